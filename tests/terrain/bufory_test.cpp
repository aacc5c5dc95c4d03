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
};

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
                        const std::string opis = std::string(tryb) + " stride " + std::to_string(krok) +
                                                 " highlight " + std::to_string(wyr) + " colour " +
                                                 std::to_string(kol) + " plane " + std::to_string(poziom);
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
                             mapa_testowa{"NonSquareWide", 23, 57, 1.5},
                             mapa_testowa{"NonSquareTall", 61, 19, 0.7},
                             mapa_testowa{"Tiny", 3, 3, 1.0},
                             mapa_testowa{"ZeroScale", 20, 20, 0.0},
                             // Heights no float holds exactly.
                             mapa_testowa{"HeightsBeyondFloatPrecision", 20, 20, 1e-5},
                             // Several tiles across a row, narrower than a run
                             // and of several runs.
                             mapa_testowa{"ManyTilesAcrossARow", 40, 90, 1.0, {120, 13}},
                             mapa_testowa{"TilesOfSeveralRuns", 60, 170, 2.0, {2000, 40}},
                             mapa_testowa{"HeightsInBandsAndOnTheirBounds", 30, 60, 1.0, {200, 16}, true},
                             mapa_testowa{"HeightsInBandsOneTileABand", 30, 60, 1.0, {}, true}),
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
    wypelnij({"", 600, 700, 20.0});
    tryb_rysowania = "wypelnienie";
    precyzja = 1;
    koloruj = true;
    for (const auto& [pochylenie, obrot] : std::vector<std::pair<float, float>>{{30, 0}, {30, 45}, {5, 200}, {89, 10}}) {
        SCOPED_TRACE(std::to_string(pochylenie) + " " + std::to_string(obrot));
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

}  // namespace
