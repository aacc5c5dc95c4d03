// Map loader benchmark: obiekty::wczytaj_mape against a plain std::ifstream
// >> int loop over the same generated map, with each phase's time and peak
// memory.
//
//   bench_wczytywanie [side] [runs]     (defaults: 4097 cells a side, 5 runs)

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "obiekty.h"

namespace {

constexpr double mib = 1024.0 * 1024.0;

// --- The map ----------------------------------------------------------------

std::uint64_t mieszaj(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Long swells, ridges and small-scale roughness; mostly three-digit heights
// with some negative and four-digit ones, as a real survey in metres has.
class teren {
public:
    explicit teren(int bok)
    {
        for (int i = 0; i <= bok; ++i) {
            sin_c613_.push_back(std::sin(i / 613.0));
            cos_r457_.push_back(std::cos(i / 457.0));
            sin_c211_.push_back(std::sin(i / 211.0));
            cos_c211_.push_back(std::cos(i / 211.0));
            sin_r211_.push_back(std::sin(2.0 * i / 211.0));
            cos_r211_.push_back(std::cos(2.0 * i / 211.0));
            sin_c47_.push_back(std::sin(3.0 * i / 47.0));
            cos_c47_.push_back(std::cos(3.0 * i / 47.0));
            sin_r47_.push_back(std::sin(i / 47.0));
            cos_r47_.push_back(std::cos(i / 47.0));
        }
    }

    std::int32_t operator()(int c, int r) const
    {
        const double fala = 300.0 * sin_c613_[c] * cos_r457_[r];
        // sin(a + b) and sin(a - b) from the tables.
        const double grzbiet = 180.0 * (sin_c211_[c] * cos_r211_[r] + cos_c211_[c] * sin_r211_[r]);
        const double pagorki = 60.0 * (sin_c47_[c] * cos_r47_[r] - cos_c47_[c] * sin_r47_[r]);
        const auto szum = static_cast<int>(mieszaj(static_cast<std::uint64_t>(r) << 32 | static_cast<unsigned>(c)) % 51) - 25;
        return static_cast<std::int32_t>(450.0 + fala + std::abs(grzbiet) + pagorki) + szum;
    }

private:
    std::vector<double> sin_c613_, cos_r457_, sin_c211_, cos_c211_, sin_r211_, cos_r211_,
        sin_c47_, cos_c47_, sin_r47_, cos_r47_;
};

// Streams the map out through a small buffer; the whole text is never held.
std::uintmax_t zapisz_mape(const std::string& sciezka, int bok)
{
    std::FILE* f = std::fopen(sciezka.c_str(), "wb");
    if (!f) {
        std::perror(sciezka.c_str());
        std::exit(1);
    }
    std::vector<char> bufor(1 << 20);
    std::size_t n = 0;
    const auto pisz = [&](auto wartosc) {
        if (bufor.size() - n < 32) {
            std::fwrite(bufor.data(), 1, n, f);
            n = 0;
        }
        n = static_cast<std::size_t>(std::to_chars(bufor.data() + n, bufor.data() + bufor.size(), wartosc).ptr - bufor.data());
        bufor[n++] = '\n';
    };
    pisz(bok);
    pisz(bok);
    pisz(4);
    for (const int pasmo : {-200, 0, 0, 300, 300, 800, 800, 1400})
        pisz(pasmo);
    const teren t(bok);
    for (int r = 1; r <= bok; ++r)
        for (int c = 1; c <= bok; ++c)
            pisz(t(c, r));
    std::fwrite(bufor.data(), 1, n, f);
    if (std::fclose(f) != 0) {
        std::perror(sciezka.c_str());
        std::exit(1);
    }
    return std::filesystem::file_size(sciezka);
}

// --- Measuring ----------------------------------------------------------------

// A field of /proc/self/status, in bytes.
double status_kb(const char* pole)
{
    std::ifstream f("/proc/self/status");
    std::string linia;
    const std::string szukane = std::string(pole) + ":";
    while (std::getline(f, linia))
        if (linia.rfind(szukane, 0) == 0)
            return std::strtod(linia.c_str() + szukane.size(), nullptr) * 1024.0;
    return 0.0;
}

// Resets VmHWM to the current resident size, so the next reading is the
// peak of what follows.
void wyzeruj_szczyt()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

struct pomiar {
    double sekundy;
    double rss_przed;  // bytes resident when the phase started
    double szczyt;     // VmHWM at its end
};

// przygotuj runs inside the memory reading but outside the clock.
template <typename P, typename F>
pomiar zmierz(P&& przygotuj, F&& faza)
{
    wyzeruj_szczyt();
    const double przed = status_kb("VmRSS");
    przygotuj();
    const auto start = std::chrono::steady_clock::now();
    faza();
    const auto koniec = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(koniec - start).count(), przed, status_kb("VmHWM")};
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The reference: what a straightforward reader of the format would write.
std::int64_t wczytaj_strumieniem(const std::string& sciezka, std::vector<std::int32_t>& siatka, int bok)
{
    std::ifstream f(sciezka);
    int wiersze = 0, kolumny = 0;
    double skala = 0.0;
    int pasma[8];
    f >> wiersze >> kolumny >> skala;
    for (int& p : pasma)
        f >> p;
    const std::size_t szer = static_cast<std::size_t>(bok) + 1;
    std::int64_t suma = 0;
    int h;
    for (std::size_t r = 1; r <= static_cast<std::size_t>(wiersze); ++r)
        for (std::size_t c = 1; c <= static_cast<std::size_t>(kolumny) && f >> h; ++c) {
            siatka[r * szer + c] = h;
            suma += h;
        }
    return suma + pasma[0];
}

std::int64_t suma_modelu()
{
    std::int64_t suma = 0;
    for (std::int32_t r = 1; r <= obiekty::wiersze; ++r) {
        const std::int32_t* w = obiekty::wysokosci.wiersz(static_cast<std::size_t>(r));
        for (std::int32_t c = 1; c <= obiekty::kolumny; ++c)
            suma += w[c];
    }
    return suma + obiekty::depresje_od;
}

struct usun_przy_wyjsciu {
    std::string sciezka;
    ~usun_przy_wyjsciu() { std::remove(sciezka.c_str()); }
};

void wypisz(const char* nazwa, const std::vector<pomiar>& p, double bajty_pliku, double bajty_siatki)
{
    std::vector<double> czasy;
    double szczyt = 0.0, przyrost = 0.0;
    for (const pomiar& x : p) {
        czasy.push_back(x.sekundy);
        szczyt = std::max(szczyt, x.szczyt);
        przyrost = std::max(przyrost, x.szczyt - x.rss_przed);
    }
    const double t = mediana(czasy);
    std::printf("%-24s %8.1f ms %7.0f MB/s   peak %6.1f MiB, +%5.1f MiB in the phase = grid %+6.1f MiB\n", nazwa,
                t * 1e3, bajty_pliku / 1e6 / t, szczyt / mib, przyrost / mib, (przyrost - bajty_siatki) / mib);
}

}  // namespace

int main(int argc, char** argv)
{
    const int bok = argc > 1 ? std::atoi(argv[1]) : 4097;
    const int przebiegi = argc > 2 ? std::atoi(argv[2]) : 5;
    if (bok < 1 || przebiegi < 1) {
        std::fprintf(stderr, "usage: %s [side] [runs]\n", argv[0]);
        return 2;
    }

    std::string wzor = (std::filesystem::temp_directory_path() / "melvan_bench_XXXXXX.ckrv").string();
    const int fd = ::mkstemps(wzor.data(), 5);
    if (fd < 0) {
        std::perror("mkstemps");
        return 1;
    }
    ::close(fd);
    const usun_przy_wyjsciu sprzatanie{wzor};

    const double bajty_pliku = static_cast<double>(zapisz_mape(wzor, bok));
    const std::size_t komorek = (static_cast<std::size_t>(bok) + 1) * (static_cast<std::size_t>(bok) + 1);
    const double bajty_siatki = static_cast<double>(komorek * sizeof(std::int32_t));
    std::printf("map %d x %d, %.1f MB of text (%.2f bytes a value), grid %.1f MiB, median of %d runs\n\n", bok, bok,
                bajty_pliku / 1e6, bajty_pliku / (static_cast<double>(bok) * bok + 11), bajty_siatki / mib, przebiegi);

    std::vector<pomiar> loader, ponowny, strumien;
    std::int64_t suma_loadera = 0, suma_strumienia = 0;
    for (int i = 0; i < przebiegi; ++i) {
        // Each load starts from an empty model, as the first map of a run does.
        obiekty::zwolnij_model();
        // The grid's allocation and first touch are part of a load.
        loader.push_back(zmierz([] {}, [&] { obiekty::wczytaj_mape(wzor); }));
        suma_loadera = suma_modelu();
        // Again into the grid it left: no allocation, no first touch of
        // fresh pages, so the difference is what the grid's memory costs.
        ponowny.push_back(zmierz([] {}, [&] { obiekty::wczytaj_mape(wzor); }));
        obiekty::zwolnij_model();

        // Like the loader's first load, the loop reads into a grid it makes,
        // and its time counts that grid's allocation and first touch.
        strumien.push_back(zmierz([] {}, [&] {
            std::vector<std::int32_t> siatka(komorek);
            suma_strumienia = wczytaj_strumieniem(wzor, siatka, bok);
        }));
    }

    wypisz("obiekty::wczytaj_mape", loader, bajty_pliku, bajty_siatki);
    wypisz("  again, into its grid", ponowny, bajty_pliku, bajty_siatki);
    wypisz("std::ifstream >> int", strumien, bajty_pliku, bajty_siatki);

    std::vector<double> tl, ts;
    double przyrost = 0.0;
    for (const pomiar& p : loader) {
        tl.push_back(p.sekundy);
        przyrost = std::max(przyrost, p.szczyt - p.rss_przed);
    }
    for (const pomiar& p : strumien)
        ts.push_back(p.sekundy);
    std::vector<double> tp;
    for (const pomiar& p : ponowny)
        tp.push_back(p.sekundy);
    const double stosunek = mediana(ts) / mediana(tl);
    const bool szybko = stosunek >= 8.0;
    const bool oszczednie = przyrost <= bajty_siatki + 32 * mib;
    std::printf("\nloader is %.1fx faster than the iostream loop (goal 8x: %s); %.1fx into a kept grid\n", stosunek,
                szybko ? "met" : "MISSED", mediana(ts) / mediana(tp));
    std::printf("loader's peak is the grid %+.1f MiB (goal at most +32 MiB: %s)\n", (przyrost - bajty_siatki) / mib,
                oszczednie ? "met" : "MISSED");
    if (suma_loadera != suma_strumienia) {
        std::printf("the two readers disagree: checksums %lld and %lld\n", static_cast<long long>(suma_loadera),
                    static_cast<long long>(suma_strumienia));
        return 1;
    }
    return 0;
}
