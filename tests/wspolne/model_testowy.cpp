/*
 * Helpers for the terrain tests, all working on the global model in obiekty. They reset it,
 * snapshot what a load leaves behind, load a map through a progress hook that records and can
 * cancel, fill the height grid directly, and hold written map files in a temporary folder.
 * ModelTerenu calls wyzeruj_model before and after every test, so each helper may assume the
 * globals start from their defaults.
 */
#include "model_testowy.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "bufory_terenu.h"
#include "doczytywanie.h"
#include "gl_nagrywarka.h"
#include "odcinki_terenu.h"
#include "postep.h"
#include "rysowanie.h"
#include "widok_testowy.h"
#include "zapis_mapy.h"

namespace testy {

void wyzeruj_model()
{
    using namespace obiekty;
    // A raster streaming ends with the test that loaded it.
    if (doczytywanie.zakoncz)
        doczytywanie.zakoncz();
    // The stop hook is called before the struct is cleared, since clearing it first would drop the
    // hook and leave the streaming running.
    doczytywanie = {};
    wez_wczytane_bloki();
    wez_wczytane_okna();
    zwolnij_bufory();
    // The largest size_t, so the buffers have no memory limit.
    limit_pamieci_buforow = static_cast<std::size_t>(-1);
    ksztalt_platu = {};
    zbudowane_platy = {};
    model = {};
    postep_wczytywania = nullptr;
    trwa_wczytywanie = false;
    zacznij_postep();
    inne_mapy = {};
    pokaz_informacje = nullptr;
    limit_pamieci_mapy = 0;
    nagrywarka::domyslne_macierze();
}

void PrintTo(const stan_modelu& s, std::ostream* o)
{
    const obiekty::wartosci_mapy& w = s.wartosci;
    const obiekty::ulozenie_mapy& u = w.ulozenie;
    *o << w.wiersze << " x " << w.kolumny << ", scale " << w.skala << ", bands ";
    obiekty::PrintTo(w.pasma, o);
    *o << ", reference " << u.poziom_odniesienia << ", view scale " << u.skala_widoku << ", cell ratio "
       << u.proporcja_komorek << ", levels " << u.poziomy_szczegolow << ", from the first cell "
       << u.od_pierwszej_komorki;
    *o << ", grid " << s.kolumn_siatki << " x " << s.wierszy_siatki << ", cells";
    // Large grids would flood a failure message, so only the first 48 cells are printed and " ..."
    // marks the rest.
    constexpr std::size_t najwyzej = 48;
    for (std::size_t i = 0; i < std::min(s.komorki.size(), najwyzej); ++i)
        *o << ' ' << s.komorki[i];
    if (s.komorki.size() > najwyzej)
        *o << " ...";
    *o << ", " << s.braki.size() << " without data";
}

stan_modelu stan()
{
    using namespace obiekty;
    // The grid's columns come from size() and its rows from liczba_wierszy(); komorki and braki
    // start empty.
    stan_modelu s{model.mapa, wysokosci.size(), wysokosci.liczba_wierszy(), {}, {}};
    // Rows are the outer loop while the grid is indexed column first, so komorki runs row after
    // row: with 2 x 2 it holds [0][0], [1][0], [0][1], [1][1].
    for (std::size_t r = 0; r < wysokosci.liczba_wierszy(); ++r)
        for (std::size_t c = 0; c < wysokosci.size(); ++c)
            s.komorki.push_back(wysokosci[c][r]);
    brak_danych.dla_oznaczonych([&](std::size_t c, std::size_t r) { s.braki.push_back({c, r}); });
    return s;
}

std::vector<double> wczytaj_z_postepem(const std::string& sciezka, std::size_t przerwij)
{
    using namespace obiekty;
    std::vector<double> ulamki;
    // The hook answers false only on call number przerwij. The list is never empty after
    // push_back, so przerwij 0 never cancels.
    postep_wczytywania = [&](double u) {
        EXPECT_TRUE(trwa_wczytywanie);
        ulamki.push_back(u);
        return ulamki.size() != przerwij;
    };
    if (przerwij)
        EXPECT_THROW(wczytaj_mape(sciezka), wczytywanie_przerwane);
    else
        wczytaj_mape(sciezka);
    // The hook captures the local ulamki by reference, so it is cleared before that vector goes
    // out of scope.
    postep_wczytywania = nullptr;
    EXPECT_FALSE(trwa_wczytywanie);
    return ulamki;
}

std::int32_t bok_za_duzej_siatki()
{
    // Physical memory in bytes, as page count times page size.
    const double pamiec =
        static_cast<double>(::sysconf(_SC_PHYS_PAGES)) * static_cast<double>(::sysconf(_SC_PAGE_SIZE));
    // Four bytes a cell: a square of this side needs all of the memory, and
    // the guard allows half.
    return static_cast<std::int32_t>(std::ceil(std::sqrt(pamiec / 4))) + 1;
}

pliki_testowe::pliki_testowe()
{
    std::string wzor = (std::filesystem::temp_directory_path() / "melvan-testy-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, hence the mutable string buffer.
    if (!::mkdtemp(wzor.data()))
        throw std::runtime_error("mkdtemp failed");
    folder_ = wzor;
}

pliki_testowe::~pliki_testowe()
{
    std::error_code blad;
    // Owner rights come back first so remove_all can enter folders a test made unreadable; the
    // error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, blad);
    std::filesystem::remove_all(folder_, blad);
}

std::string pliki_testowe::zapisz(const std::string& nazwa, const std::string& tresc) const
{
    const auto sciezka = folder_ / nazwa;
    std::ofstream plik(sciezka, std::ios::binary);
    plik << tresc;
    return sciezka.string();
}

std::string mapa(int wiersze, int kolumny, const std::string& skala, const std::vector<int>& pasma,
                 const std::vector<int>& wysokosci)
{
    return zapis_mapy::tekst_mapy(wiersze, kolumny, skala, pasma, wysokosci);
}

std::string dane(const std::string& nazwa) { return std::string(DANE_TESTOW) + "/" + nazwa; }

void wypelnij_siatke(std::int32_t k, std::int32_t w, const wysokosc_w_punkcie& wysokosc, brak_w_punkcie brak,
                     std::int32_t od, std::int32_t od_brakow)
{
    using namespace obiekty;
    kolumny = k;
    wiersze = w;
    // The sizes are k + 1 and w + 1 because index 0 is the border row and column, and the loops
    // run up to k and w inclusive.
    wysokosci.zmien_wymiary(static_cast<std::size_t>(k + 1), static_cast<std::size_t>(w + 1));
    for (std::int32_t c = od; c <= k; ++c)
        for (std::int32_t r = od; r <= w; ++r)
            wysokosci[c][r] = wysokosc(c, r);
    wysokosci.zmieniono();
    // Old no-data marks are dropped on every call; the mask is sized again only when brak is
    // given.
    brak_danych.zwolnij();
    if (!brak)
        return;
    brak_danych.zmien_wymiary(wysokosci.size(), wysokosci.liczba_wierszy());
    for (std::int32_t c = od_brakow; c <= k; ++c)
        for (std::int32_t r = od_brakow; r <= w; ++r)
            if (brak(c, r))
                brak_danych.ustaw(static_cast<std::size_t>(c), static_cast<std::size_t>(r));
}

void przygotuj_klatke_z_gory(int krok)
{
    obiekty::tryb_rysowania = "siatka";
    obiekty::precyzja = krok;
    const widok w = widok_z_gory(89, 0);
    nagrywarka::ustaw_macierze(w.model, w.rzut);
    nagrywarka::wyczysc();
}

}  // namespace testy

namespace obiekty {

void PrintTo(const pasma_wysokosci& p, std::ostream* o)
{
    *o << p.depresje_od << ' ' << p.depresje_do << ' ' << p.doliny_od << ' ' << p.doliny_do << ' ' << p.wyzyny_od << ' '
       << p.wyzyny_do << ' ' << p.gory_od << ' ' << p.gory_do;
}

}  // namespace obiekty
