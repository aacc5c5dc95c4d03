// The buffered drawing against the cell-by-cell walk: the same elements
// (line segments and quadrilaterals, with every vertex's position and
// colour) in the same order, and the same colour left for what follows.

#include <algorithm>
#include <array>
#include <cmath>

#include "bufory_terenu.h"
#include "gl_nagrywarka.h"
#include "model_testowy.h"
#include "odcinki_terenu.h"
#include "rysowanie.h"
#include "widok_testowy.h"

using namespace obiekty;
using nagrywarka::prymityw;

namespace {

struct mapa_testowa {
    const char* opis;
    std::int32_t wiersze, kolumny;
    double skala;
    ksztalt_platow ksztalt{};
    // Heights inside bands but in one patch, so that band colouring finds
    // tiles where no vertex keeps the colour before it, and others where
    // some do.
    bool w_pasmach = false;
    // The grid points without data (kolumny, wiersze and the point), if any.
    bool (*brak)(std::int32_t, std::int32_t, std::int32_t, std::int32_t) = nullptr;
};

// Points without data for the maps below. Lines across the tiles' edges
// and scattered points.
bool dziury(std::int32_t, std::int32_t, std::int32_t c, std::int32_t r)
{
    return (c == 15 && r >= 3 && r < 30) || (r == 14 && c >= 20 && c < 70) || (c * 7 + r * 3) % 23 == 0;
}
// The first and last rows and columns a stride of 1 to 3 draws, in part.
bool brzegi(std::int32_t k, std::int32_t w, std::int32_t c, std::int32_t r)
{
    const bool brzeg = r <= 3 || r >= w - 3 || c <= 3 || c >= k - 3;
    return brzeg && (c + 2 * r) % 5 != 0;
}
// A country on a sea of nodata: every tile along its border partly drawn,
// many not at all.
bool kraj(std::int32_t k, std::int32_t w, std::int32_t c, std::int32_t r)
{
    const double x = (c - k / 2.0) / (k * 0.4), y = (r - w / 2.0) / (w * 0.35);
    return x * x + y * y > 1.0 + 0.2 * std::sin(c * 0.5);
}
// Only the four corners of the stride-1 cell (i, j) = (5, 7) have data.
bool jedna_komorka(std::int32_t, std::int32_t, std::int32_t c, std::int32_t r)
{
    return !((c == 7 || c == 8) && (r == 5 || r == 6));
}

// Terrain-like heights across every band, with gaps between bands, values
// on band bounds and heights above the top, so that many vertices match no
// band and keep the colour before them.
void wypelnij(const mapa_testowa& m)
{
    wiersze = m.wiersze;
    kolumny = m.kolumny;
    skala = m.skala;
    depresje_od = -200;
    depresje_do = 0;
    doliny_od = 0;
    doliny_do = 300;
    wyzyny_od = 350;
    wyzyny_do = 600;
    gory_od = 650;
    gory_do = 900;
    if (m.w_pasmach) {
        // Bands that meet, as the raster import makes them: a height on a
        // bound but doliny_od lies in a band.
        wyzyny_od = 299;
        gory_od = 599;
    }
    ksztalt_platu = m.ksztalt;
    wysokosci.zmien_wymiary(static_cast<std::size_t>(m.kolumny + 1), static_cast<std::size_t>(m.wiersze + 1));
    for (std::int32_t c = 0; c <= m.kolumny; ++c)
        for (std::int32_t r = 0; r <= m.wiersze; ++r) {
            auto h = static_cast<std::int32_t>(400 * std::sin(c * 0.21) + 350 * std::cos(r * 0.17) + (c * r) % 41);
            if (m.w_pasmach) {
                h = std::clamp(h, -150, 899);
                if (h == doliny_od)
                    h = 1;
                if ((c + 3 * r) % 7 == 0)
                    h = std::array{doliny_do, wyzyny_od, wyzyny_do, gory_od}[static_cast<std::size_t>(c + r) % 4];
                if (c >= 9 && c < 13 && r >= 5 && r < 8)
                    h = (c + r) % 2 == 0 ? doliny_od : gory_do + c;
            } else {
                if ((c + 3 * r) % 7 == 0)
                    h = doliny_od;
                if ((2 * c + r) % 11 == 0)
                    h = 1000 + c;
            }
            wysokosci[c][r] = h;
        }
    wysokosci.zmieniono();
    brak_danych.zwolnij();
    if (m.brak) {
        brak_danych.zmien_wymiary(wysokosci.size(), wysokosci.liczba_wierszy());
        for (std::int32_t c = 0; c <= m.kolumny; ++c)
            for (std::int32_t r = 0; r <= m.wiersze; ++r)
                if (m.brak(m.kolumny, m.wiersze, c, r))
                    brak_danych.ustaw(static_cast<std::size_t>(c), static_cast<std::size_t>(r));
    }
}

// The cells a frame draws, in the walk's order, as (i, j): those with no
// corner without data.
std::size_t komorek_z_danymi(std::int32_t s)
{
    const auto z = zakres_terenu();
    if (brak_danych.empty())
        return static_cast<std::size_t>(z->wierszy_komorek() * z->kolumn_komorek());
    std::size_t n = 0;
    for (std::int64_t i = z->k0; i <= z->i_max; ++i)
        for (std::int64_t j = z->k0; j <= z->j_max; ++j) {
            bool brak = false;
            for (const auto& [c, r] : {std::pair{j, i}, {j + 1, i}, {j, i + 1}, {j + 1, i + 1}})
                brak = brak || brak_danych(static_cast<std::size_t>(c * s), static_cast<std::size_t>(r * s));
            n += !brak;
        }
    return n;
}

struct klatka {
    std::vector<prymityw> elementy;
    nagrywarka::kolor po;
};

// Draws the terrain with one of the two drawings (and the plane after it if
// asked) onto the current colour, and returns what was drawn and the colour
// left for what follows.
klatka narysuj(void (*teren)(), bool poziom_po = false)
{
    nagrywarka::wyczysc_wywolania();
    teren();
    if (poziom_po)
        rysuj_poziom_zerowy();
    EXPECT_EQ(nagrywarka::bledy(), 0);
    return {nagrywarka::elementy(nagrywarka::prymitywy()), nagrywarka::biezacy_kolor()};
}

// Two frames in a row, each terrain then (optionally) the plane, from the
// GL's initial white; what each drew and the colour it left.
std::vector<klatka> dwie_klatki(void (*teren)(), bool poziom_przed, bool poziom_po)
{
    nagrywarka::wyczysc();
    if (poziom_przed)
        rysuj_poziom_zerowy();
    std::vector<klatka> wynik;
    for (int n = 0; n < 2; ++n)
        wynik.push_back(narysuj(teren, poziom_po));
    return wynik;
}

class Bufory : public testy::ModelTerenu, public ::testing::WithParamInterface<mapa_testowa> {
protected:
    void TearDown() override
    {
        nagrywarka::domyslne_macierze();
        limit_pamieci_mapy = 0;
        testy::ModelTerenu::TearDown();
    }
};

TEST_P(Bufory, DrawTheSameElementsAsTheWalkForEverySetting)
{
    wypelnij(GetParam());
    int porownan = 0;
    liczniki_budowy pod_pasmami{};
    for (const char* tryb : {"siatka", "wypelnienie"})
        for (std::int32_t krok = 1; krok <= 6; ++krok)
            for (std::int32_t wyr : {0, 1, 2, 3, 4, 7})
                for (bool kol : {false, true})
                    for (int poziom = 0; poziom < 3; ++poziom) {
                        if (wyr != 0 && kol)
                            continue;  // a highlight ignores band colouring
                        tryb_rysowania = tryb;
                        precyzja = krok;
                        wyroznienie = wyr;
                        koloruj = kol;
                        const bool przed = poziom == 1, po = poziom == 2;
                        const auto wprost = dwie_klatki(rysuj_teren_wprost, przed, po);
                        const liczniki_budowy zbudowane = zbudowane_platy;
                        const auto z_buforow = dwie_klatki(rysuj_teren, przed, po);
                        if (kol && wyr == 0) {
                            pod_pasmami.po_punktach += zbudowane_platy.po_punktach - zbudowane.po_punktach;
                            pod_pasmami.ogolnie += zbudowane_platy.ogolnie - zbudowane.ogolnie;
                        }
                        const std::string opis = std::string(tryb) + " stride " + std::to_string(krok) + " highlight " +
                                                 std::to_string(wyr) + " colour " + std::to_string(kol) + " plane " +
                                                 std::to_string(poziom);
                        const std::size_t na_komorke = tryb_rysowania == "siatka" ? 3 : 1;
                        ASSERT_EQ(wprost[0].elementy.size(), komorek_z_danymi(krok) * na_komorke + po) << opis;
                        for (int n = 0; n < 2; ++n) {
                            ASSERT_EQ(z_buforow[n].elementy.size(), wprost[n].elementy.size()) << opis;
                            for (std::size_t e = 0; e < wprost[n].elementy.size(); ++e)
                                ASSERT_EQ(z_buforow[n].elementy[e], wprost[n].elementy[e])
                                    << opis << ", frame " << n << ", element " << e;
                            ASSERT_EQ(z_buforow[n].po, wprost[n].po) << opis << ", frame " << n;
                        }
                        ++porownan;
                    }
    EXPECT_GT(porownan, 0);
    if (GetParam().w_pasmach) {
        // Under band colouring the tiles away from the patch take one vertex
        // a grid point, the others the general way.
        EXPECT_GT(pod_pasmami.po_punktach, 0u);
        EXPECT_GT(pod_pasmami.ogolnie, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rysowanie, Bufory,
                         ::testing::Values(
                             // More cells than one tile holds.
                             mapa_testowa{"LargerThanOneTile", 150, 130, 3.0},
                             mapa_testowa{"NonSquareWide", 23, 57, 1.5}, mapa_testowa{"NonSquareTall", 61, 19, 0.7},
                             mapa_testowa{"Tiny", 3, 3, 1.0}, mapa_testowa{"ZeroScale", 20, 20, 0.0},
                             // Heights no float holds exactly.
                             mapa_testowa{"HeightsBeyondFloatPrecision", 20, 20, 1e-5},
                             // Several tiles across a row, narrower than a run
                             // and of several runs.
                             mapa_testowa{"ManyTilesAcrossARow", 40, 90, 1.0, {120, 13}},
                             mapa_testowa{"TilesOfSeveralRuns", 60, 170, 2.0, {2000, 40}},
                             mapa_testowa{"HeightsInBandsAndOnTheirBounds", 30, 60, 1.0, {200, 16}, true},
                             mapa_testowa{"HeightsInBandsOneTileABand", 30, 60, 1.0, {}, true},
                             // Points without data: no cell touching one is
                             // drawn, by either drawing.
                             mapa_testowa{"NodataAcrossTileEdges", 40, 90, 1.0, {120, 13}, false, dziury},
                             mapa_testowa{"NodataAcrossTileEdgesInBands", 40, 90, 1.0, {120, 13}, true, dziury},
                             mapa_testowa{
                                 "NodataInTheFirstAndLastRowsAndColumns", 41, 52, 1.0, {150, 16}, false, brzegi},
                             mapa_testowa{"NodataAroundACountry", 150, 130, 3.0, {300, 20}, false, kraj},
                             mapa_testowa{"NodataButOneCell", 20, 24, 1.0, {40, 8}, false, jedna_komorka}),
                         [](const auto& info) { return std::string(info.param.opis); });

TEST_F(Bufory, FollowTheMapAndTheSettingsFromFrameToFrame)
{
    // One buffered frame after another, changing one thing at a time: each
    // must match the walk's frame for the state it is drawn in.
    wypelnij({"", 40, 50, 2.0});
    tryb_rysowania = "siatka";
    precyzja = 1;
    const auto porownaj = [](const char* co) {
        const klatka wprost = narysuj(rysuj_teren_wprost);
        const klatka z_buforow = narysuj(rysuj_teren);
        EXPECT_EQ(z_buforow.elementy, wprost.elementy) << co;
        EXPECT_EQ(z_buforow.po, wprost.po) << co;
    };
    porownaj("first frame");
    porownaj("same again");
    ustaw_kolorowanie(true);
    porownaj("band colouring");
    ustaw_tryb_rysowania("wypelnienie");
    porownaj("fill");
    ustaw_precyzje(3);
    porownaj("stride 3");
    ustaw_wyroznienie(4);
    porownaj("mountains");
    gory_do = 700;
    porownaj("another band bound");
    skala = 0.5;
    porownaj("another scale");
    wysokosci[10][10] = -5000;
    wysokosci.zmieniono();
    porownaj("a cell written");
    const std::string plik = pliki.zapisz("m.ckrv", testy::mapa(30, 30, "1", {-1, 0, 0, 5, 5, 9, 9, 20}, {1, 2, 3}));
    wczytaj_mape(plik);
    porownaj("another map");
}

bool wewnatrz(const testy::widok& w, const nagrywarka::punkt& p)
{
    std::array<double, 4> oko{}, klip{};
    const double v[4] = {p.x, p.y, p.z, 1};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            oko[r] += double{w.model[k * 4 + r]} * v[k];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            klip[r] += double{w.rzut[k * 4 + r]} * oko[k];
    return std::abs(klip[0]) <= klip[3] && std::abs(klip[1]) <= klip[3] && std::abs(klip[2]) <= klip[3];
}

TEST_F(Bufory, LeaveOutOnlyWhatLiesWhollyOutsideTheView)
{
    // Without a mask, and with masks that leave cells out of tiles partly
    // in view, whole runs too.
    for (const auto brak : {static_cast<decltype(mapa_testowa::brak)>(nullptr), dziury, kraj}) {
        zwolnij_bufory();
        wypelnij({"", 600, 700, 20.0, {}, false, brak});
        tryb_rysowania = "wypelnienie";
        precyzja = 1;
        koloruj = true;
        std::vector<std::pair<float, float>> widoki{{30, 45}, {5, 200}};
        if (!brak)
            widoki.insert(widoki.end(), {{30, 0}, {89, 10}});
        for (const auto& [pochylenie, obrot] : widoki) {
            SCOPED_TRACE(std::to_string(pochylenie) + " " + std::to_string(obrot) + (brak ? " masked" : ""));
            const testy::widok w = testy::widok_z_gory(pochylenie, obrot);
            nagrywarka::ustaw_macierze(w.model, w.rzut);
            nagrywarka::wyczysc();
            const klatka wprost = narysuj(rysuj_teren_wprost);
            nagrywarka::wyczysc();
            const klatka z_buforow = narysuj(rysuj_teren);
            const auto& wszystkie = wprost.elementy;
            const auto& narysowane = z_buforow.elementy;
            EXPECT_EQ(z_buforow.po, wprost.po);

            // What is drawn is the walk's elements in the walk's order, each
            // element with a vertex in view among them, and fewer in all.
            std::size_t k = 0, widocznych = 0;
            for (const auto& e : wszystkie) {
                bool widoczny = false;
                for (const auto& v : e.wierzcholki)
                    widoczny = widoczny || wewnatrz(w, v.p);
                widocznych += widoczny;
                if (k < narysowane.size() && narysowane[k] == e)
                    ++k;
                else
                    EXPECT_FALSE(widoczny) << "a visible element was left out";
            }
            EXPECT_EQ(k, narysowane.size()) << "something drawn that the walk does not draw, or out of order";
            EXPECT_GT(widocznych, 0u);
            EXPECT_LT(narysowane.size(), wszystkie.size());
        }
    }
}

TEST_F(Bufory, BuildOnlyWhatIsInView)
{
    // A long strip seen from above: a row crosses the view, most of it out.
    wypelnij({"", 60, 4000, 20.0});
    tryb_rysowania = "siatka";
    precyzja = 1;
    nagrywarka::wyczysc();
    narysuj(rysuj_teren);
    const std::size_t calosc = zajeta_pamiec_buforow();

    zwolnij_bufory();
    const testy::widok w = testy::widok_z_gory(89, 0);
    nagrywarka::ustaw_macierze(w.model, w.rzut);
    nagrywarka::wyczysc();
    const klatka z_buforow = narysuj(rysuj_teren);
    EXPECT_GT(z_buforow.elementy.size(), 0u);
    // About a tenth of the strip lies in view.
    EXPECT_LT(zajeta_pamiec_buforow(), calosc / 4);
}

TEST_F(Bufory, FrameShortOfMemoryDrawsWhatFitsAndWalksTheRest)
{
    // Many tiles, so that memory can run out after some of them are built;
    // the plane before, so that the frame starts with a colour band
    // colouring carries into vertices matching no band.
    wypelnij({"", 150, 130, 3.0, {1500, 40}});
    tryb_rysowania = "wypelnienie";
    precyzja = 1;
    koloruj = true;
    nagrywarka::wyczysc();
    narysuj(rysuj_teren);
    const std::size_t calosc = zajeta_pamiec_buforow();
    ASSERT_GT(calosc, std::size_t{1} << 20);
    struct przypadek {
        const char* opis;
        std::size_t limit;
        bool tablice;  // whether some tiles still fit
    };
    for (const auto& p : {przypadek{"nothing fits", 0, false}, przypadek{"some tiles fit", calosc / 2, true},
                          przypadek{"all but the last allocation", calosc - 1, true}}) {
        SCOPED_TRACE(p.opis);
        zwolnij_bufory();
        nagrywarka::wyczysc();
        rysuj_poziom_zerowy();
        const auto wprost = dwie_klatki(rysuj_teren_wprost, true, false);

        limit_pamieci_buforow = p.limit;
        nagrywarka::wyczysc();
        rysuj_poziom_zerowy();
        std::vector<klatka> z_buforow;
        for (int n = 0; n < 2; ++n) {
            EXPECT_NO_THROW(z_buforow.push_back(narysuj(rysuj_teren)));
            EXPECT_EQ(nagrywarka::rysowan_z_tablic() > 0, p.tablice) << "frame " << n;
            EXPECT_TRUE(bufory_bez_pamieci());
            EXPECT_LE(zajeta_pamiec_buforow(), p.limit);
        }
        limit_pamieci_buforow = static_cast<std::size_t>(-1);
        for (int n = 0; n < 2; ++n) {
            EXPECT_EQ(z_buforow[n].elementy, wprost[n].elementy) << "frame " << n;
            EXPECT_EQ(z_buforow[n].po, wprost[n].po) << "frame " << n;
        }

        // Memory back: the next frame builds what was missing, with nothing
        // changed.
        const klatka po = narysuj(rysuj_teren);
        EXPECT_FALSE(bufory_bez_pamieci());
        EXPECT_EQ(zajeta_pamiec_buforow(), calosc);
        EXPECT_EQ(po.elementy, narysuj(rysuj_teren_wprost).elementy);
    }
}

TEST_F(Bufory, AMaskedMapWithNoRoomForArraysIsWalkedWithItsHoles)
{
    // The budget holds the grid, its mask and the drawing's tables at the
    // finest stride, nothing more; tiles so small that one would fit in the
    // mask's bytes, were the mask not counted, and each with cells to draw. Coarser strides need smaller
    // tables and build what then fits.
    wypelnij({"", 300, 300, 2.0, {64, 8}, false, dziury});
    ASSERT_FALSE(brak_danych.empty());
    limit_pamieci_mapy = wysokosci.size() * wysokosci.liczba_wierszy() * sizeof(std::int32_t) + brak_danych.pamiec() +
                         pamiec_rysowania_siatki(wysokosci.size(), wysokosci.liczba_wierszy());
    for (const char* tryb : {"siatka", "wypelnienie"})
        for (std::int32_t krok = 1; krok <= 3; ++krok) {
            SCOPED_TRACE(std::string(tryb) + " stride " + std::to_string(krok));
            tryb_rysowania = tryb;
            precyzja = krok;
            const auto wprost = dwie_klatki(rysuj_teren_wprost, false, true);
            nagrywarka::wyczysc();
            const klatka z_buforow = narysuj(rysuj_teren, true);
            if (krok == 1) {
                EXPECT_TRUE(bufory_bez_pamieci());
                EXPECT_EQ(nagrywarka::rysowan_z_tablic(), 0);
            }
            EXPECT_EQ(z_buforow.elementy.size(), komorek_z_danymi(krok) * (tryb_rysowania == "siatka" ? 3 : 1) + 1)
                << "the cells with data and the plane";
            EXPECT_EQ(z_buforow.elementy, wprost[0].elementy);
            EXPECT_EQ(z_buforow.po, wprost[0].po);
        }
}

}  // namespace
