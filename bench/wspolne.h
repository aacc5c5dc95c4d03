#pragma once

// What the benchmarks share: a generated terrain-like map written to a file,
// and readings of the process's memory.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pamiec_procesu.h"
#include "zapis_mapy.h"

namespace lawka {

inline constexpr double mib = 1024.0 * 1024.0;

// --- The map ----------------------------------------------------------------

inline std::uint64_t mieszaj(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Long swells, ridges and small-scale roughness; mostly three-digit heights
// with some negative and four-digit ones, as a real survey in metres has.
// Stretched n times (every wave n times longer) and without the roughness,
// it is a gentle terrain that compresses as a real one does, for the
// rasters too big to be written otherwise.
class teren {
public:
    explicit teren(int bok, double rozciagniecie = 1.0, bool szorstki = true) : szorstki_(szorstki)
    {
        const double n = rozciagniecie;
        for (int i = 0; i <= bok; ++i) {
            sin_c613_.push_back(std::sin(i / (613.0 * n)));
            cos_r457_.push_back(std::cos(i / (457.0 * n)));
            sin_c211_.push_back(std::sin(i / (211.0 * n)));
            cos_c211_.push_back(std::cos(i / (211.0 * n)));
            sin_r211_.push_back(std::sin(2.0 * i / (211.0 * n)));
            cos_r211_.push_back(std::cos(2.0 * i / (211.0 * n)));
            sin_c47_.push_back(std::sin(3.0 * i / (47.0 * n)));
            cos_c47_.push_back(std::cos(3.0 * i / (47.0 * n)));
            sin_r47_.push_back(std::sin(i / (47.0 * n)));
            cos_r47_.push_back(std::cos(i / (47.0 * n)));
        }
    }

    std::int32_t operator()(int c, int r) const
    {
        const double fala = 300.0 * sin_c613_[c] * cos_r457_[r];
        // sin(a + b) and sin(a - b) from the tables.
        const double grzbiet = 180.0 * (sin_c211_[c] * cos_r211_[r] + cos_c211_[c] * sin_r211_[r]);
        const double pagorki = 60.0 * (sin_c47_[c] * cos_r47_[r] - cos_c47_[c] * sin_r47_[r]);
        const auto szum =
            szorstki_
                ? static_cast<int>(mieszaj(static_cast<std::uint64_t>(r) << 32 | static_cast<unsigned>(c)) % 51) - 25
                : 0;
        return static_cast<std::int32_t>(450.0 + fala + std::abs(grzbiet) + pagorki) + szum;
    }

private:
    bool szorstki_;
    std::vector<double> sin_c613_, cos_r457_, sin_c211_, cos_c211_, sin_r211_, cos_r211_, sin_c47_, cos_c47_, sin_r47_,
        cos_r47_;
};

// The generated map of bok x bok cells written to sciezka, streamed by the
// tests' writer; its size in bytes. A file that cannot be written ends the
// benchmark.
inline std::uintmax_t zapisz_mape(const std::string& sciezka, int bok)
{
    try {
        const teren t(bok);
        return zapis_mapy::zapisz_mape(sciezka, bok, bok, "4", {-200, 0, 0, 300, 300, 800, 800, 1400},
                                       [&](int c, int r) { return t(c, r); });
    } catch (const std::exception& blad) {
        std::fprintf(stderr, "%s\n", blad.what());
        std::exit(1);
    }
}

// The process's memory, as the tests read it.
using proces::pamiec_procesu;
using proces::wyzeruj_szczyt_pamieci;

inline double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace lawka
