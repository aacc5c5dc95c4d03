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
#include "wspolne.h"

namespace {

using namespace lawka;

// --- Measuring ----------------------------------------------------------------

struct pomiar {
    double sekundy;
    double rss_przed;  // bytes resident when the phase started
    double szczyt;     // VmHWM at its end
};

// przygotuj runs inside the memory reading but outside the clock.
template <typename P, typename F>
pomiar zmierz(P&& przygotuj, F&& faza)
{
    wyzeruj_szczyt_pamieci();
    const double przed = pamiec_procesu("VmRSS");
    przygotuj();
    const auto start = std::chrono::steady_clock::now();
    faza();
    const auto koniec = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(koniec - start).count(), przed, pamiec_procesu("VmHWM")};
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
        strumien.push_back(zmierz([] {},
                                  [&] {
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
