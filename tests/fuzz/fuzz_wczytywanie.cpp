// libFuzzer target: the input bytes are a map file for obiekty::wczytaj_mape.
//
// Every input starts from the same model (a small map already loaded), so a
// crash reproduces from the input alone, and the re-dimensioning always has
// an old grid to carry over. After the input the small map is loaded again,
// over whatever the input left.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "czytnik_tekstu.h"  // parsuj_calkowita
#include "obiekty.h"

namespace {

int plik_mapy = -1;
std::string sciezka;

// 3 rows of 4 columns.
constexpr char mapa_wstepna[] = "3\n4\n2.5\n-10\n0\n0\n10\n10\n20\n20\n30\n"
                                "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n";

void zapisz(const std::uint8_t* dane, std::size_t n)
{
    if (::ftruncate(plik_mapy, 0) != 0)
        std::abort();
    std::size_t zapisane = 0;
    while (zapisane < n) {
        const ssize_t k = ::pwrite(plik_mapy, dane + zapisane, n - zapisane, static_cast<off_t>(zapisane));
        if (k <= 0)
            std::abort();
        zapisane += static_cast<std::size_t>(k);
    }
}

void wczytaj()
{
    try {
        obiekty::wczytaj_mape(sciezka);
    } catch (const obiekty::blad_mapy&) {
        // Refusing bad input is the loader's job; anything else escaping
        // (std::bad_alloc, std::length_error, ...) is a fault.
    }
}

// Grids the loader accepts can reach half the machine's memory. Allocating
// one is cheap, but freeing it under AddressSanitizer poisons an eighth of
// its size in shadow memory, which would slow the run to a few inputs a
// second; the fuzzer leaves those sizes to the unit tests. Headers refused
// before allocation (range, memory) are still fuzzed, whatever their size.
constexpr double najwieksza_siatka = 64 << 20;

// One header integer by the format's rules: blanks and control characters
// skipped, at most 32 characters of the run taken, the rest of the line
// skipped, byte 26 ending the file. Kept apart from the loader's reader,
// whose 1 MiB buffer costs more under AddressSanitizer than the load itself.
bool calkowita(const std::uint8_t*& p, const std::uint8_t* koniec, std::int32_t& wynik)
{
    while (p < koniec && *p <= ' ' && *p != 26)
        ++p;
    const std::uint8_t* poczatek = p;
    while (p<koniec&& * p> ' ' && *p != 26 && p - poczatek < 32)
        ++p;
    const auto n = static_cast<std::size_t>(p - poczatek);
    wynik = 0;
    const bool dobra = n == 0 || obiekty::parsuj_calkowita(reinterpret_cast<const char*>(poczatek), n, wynik);
    while (p < koniec && *p != '\n' && *p != 26)
        ++p;
    if (p < koniec)
        ++p;
    return dobra;
}

bool siatka_za_duza_dla_fuzzera(const std::uint8_t* dane, std::size_t n)
{
    // The dimensions the grid gets, even from a load that fails: a value
    // that is no number reads as 0, and a failure on the first line leaves
    // the columns of the map before.
    const std::uint8_t* p = dane;
    std::int32_t wiersze = 0, kolumny = 0;
    if (!calkowita(p, dane + n, wiersze))
        kolumny = obiekty::kolumny;
    else
        calkowita(p, dane + n, kolumny);
    // In double: 2147483647 squared overflows 64 bits once times 4.
    const double bajty = (static_cast<double>(wiersze) + 1) * (static_cast<double>(kolumny) + 1) * 4;
    const double granica_pamieci = double(::sysconf(_SC_PHYS_PAGES)) * double(::sysconf(_SC_PAGE_SIZE)) / 2;
    return wiersze >= 0 && kolumny >= 0 && bajty > najwieksza_siatka && bajty <= granica_pamieci;
}

// The drawing indexes the grid by wiersze and kolumny: whatever a load did,
// the two must agree (or the model is still the empty one it starts as).
void sprawdz_model(const char* kiedy)
{
    using namespace obiekty;
    const bool zgodny = static_cast<std::int64_t>(wysokosci.size()) == std::int64_t{kolumny} + 1 &&
                        static_cast<std::int64_t>(wysokosci.liczba_wierszy()) == std::int64_t{wiersze} + 1;
    const bool pusty = wysokosci.empty() && wysokosci.liczba_wierszy() == 0 && wiersze == 0 && kolumny == 0;
    if (!zgodny && !pusty) {
        std::fprintf(stderr, "%s: wiersze %d, kolumny %d but the grid is %zu x %zu\n", kiedy, wiersze, kolumny,
                     wysokosci.size(), wysokosci.liczba_wierszy());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    plik_mapy = ::memfd_create("mapa.ckrv", MFD_CLOEXEC);
    if (plik_mapy < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    sciezka = "/proc/self/fd/" + std::to_string(plik_mapy);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t n)
{
    const auto* wstepna = reinterpret_cast<const std::uint8_t*>(mapa_wstepna);
    obiekty::zwolnij_model();
    obiekty::wiersze = obiekty::kolumny = 0;
    zapisz(wstepna, sizeof mapa_wstepna - 1);
    wczytaj();
    sprawdz_model("the first map");

    if (siatka_za_duza_dla_fuzzera(dane, n))
        return -1;  // not kept in the corpus
    zapisz(dane, n);
    wczytaj();
    sprawdz_model("the input");

    zapisz(wstepna, sizeof mapa_wstepna - 1);
    wczytaj();
    sprawdz_model("the map after the input");
    return 0;
}
