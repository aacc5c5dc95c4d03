// A raster's level of detail: the level a tile's cells take, edges that
// meet between tiles at any two levels, a view going back and forth across
// the threshold, voids at coarse levels, and every cell exactly as
// without it where cells come out large.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "bufory_terenu.h"
#include "gl_nagrywarka.h"
#include "model_testowy.h"
#include "odcinki_terenu.h"
#include "poziomy_szczegolow.h"
#include "poziomy_w_widoku.h"
#include "rysowanie.h"
#include "widok_testowy.h"

using namespace obiekty;

namespace {

// A raster-like model of k x w cells in tiles of 8 x 8: rolling heights
// (flat: 0 and 1 alternating), points without data where dziury says.
void rzezba(std::int32_t k, std::int32_t w, bool plaska = false, bool (*dziury)(std::int32_t, std::int32_t) = nullptr)
{
    skala = 1.0;
    ustaw_pasma({-100, 0, 0, 20, 20, 50, 50, 200});
    ksztalt_platu = {64, 8};
    testy::wypelnij_siatke(
        k, w,
        [plaska](std::int32_t c, std::int32_t r) {
            return plaska ? (c + r) % 2
                          : static_cast<std::int32_t>(40 * std::sin(c * 0.3) + 30 * std::cos(r * 0.23)) + (c * r) % 7;
        },
        dziury, 0, 0);
    tryb_rysowania = "wypelnienie";
    precyzja = 1;
    poziomy_szczegolow = true;
    od_pierwszej_komorki = true;
}

// Scattered points and a line across tiles' edges.
bool dziury(std::int32_t c, std::int32_t r) { return (c * 5 + r * 3) % 29 == 0 || (r == 20 && c > 10 && c < 40); }

void z_gory(double piksele)
{
    const auto w = testy::widok_w_pikselach(piksele);
    nagrywarka::ustaw_macierze(w.model, w.rzut);
}

std::size_t zbudowanych() { return zbudowane_platy.po_punktach + zbudowane_platy.ogolnie + zbudowane_platy.zgrubnie; }

class PoziomySzczegolow : public testy::ModelTerenu {
protected:
    void TearDown() override
    {
        nagrywarka::domyslne_macierze();
        testy::ModelTerenu::TearDown();
    }
};

TEST(PoziomDla, IsTheFinestWithCellsOfThreePixelsAndHoldsUntilPassedByTheMargin)
{
    struct przypadek {
        double piksele;
        int obecny, najwyzszy, poziom;
    };
    for (const auto& p : std::initializer_list<przypadek>{
             {3.0, 0, 8, 0},
             {20.0, 0, 8, 0},
             {2.5, 0, 8, 0},  // within the margin below 3
             {2.3, 0, 8, 1},
             {1.5, 0, 8, 1},
             {1.4, 0, 8, 2},
             {0.1, 0, 8, 5},
             {2.9, 1, 8, 1},  // finer only once cells reach 3 pixels
             {3.0, 1, 8, 0},
             {7.0, 2, 8, 0},
             {1.2, 1, 8, 1},
             {1.15, 1, 8, 2},
             {0.01, 0, 4, 4},  // never past the tile's coarsest
             {0.0, 0, 3, 3},
             {std::nan(""), 2, 3, 3},  // nothing on screen
             {INFINITY, 3, 8, 0},      // the eye inside it
         }) {
        SCOPED_TRACE(std::to_string(p.piksele) + " px at level " + std::to_string(p.obecny));
        EXPECT_EQ(poziom_dla(p.piksele, p.obecny, p.najwyzszy), p.poziom);
    }
}

// A tile's vertices on the line x = const (wzdluz_x false: z = const), as
// (the other coordinate, height), from the cells it draws.
std::map<float, float> na_krawedzi(const odcinek& o, bool pionowa, float polozenie)
{
    std::map<float, float> punkty;
    for (const GLushort v : o.indeksy) {
        const float x = o.polozenia.empty() ? static_cast<float>(o.polozenia_calkowite[3 * v]) : o.polozenia[3 * v];
        const float y =
            o.polozenia.empty() ? static_cast<float>(o.polozenia_calkowite[3 * v + 1]) : o.polozenia[3 * v + 1];
        const float z =
            o.polozenia.empty() ? static_cast<float>(o.polozenia_calkowite[3 * v + 2]) : o.polozenia[3 * v + 2];
        if ((pionowa ? x : z) == polozenie)
            punkty[pionowa ? z : x] = y;
    }
    return punkty;
}

// How far the points of a lie off the polyline b, which spans them all.
float odstep(const std::map<float, float>& a, const std::map<float, float>& b)
{
    float najwiecej = 0;
    for (const auto& [t, y] : a) {
        auto nad = b.lower_bound(t);
        if (nad == b.end())
            return INFINITY;
        if (nad->first == t) {
            najwiecej = std::max(najwiecej, std::abs(nad->second - y));
            continue;
        }
        if (nad == b.begin())
            return INFINITY;
        const auto pod = std::prev(nad);
        const float na_linii = pod->second + (nad->second - pod->second) * (t - pod->first) / (nad->first - pod->first);
        najwiecej = std::max(najwiecej, std::abs(na_linii - y));
    }
    return najwiecej;
}

TEST_F(PoziomySzczegolow, NeighbouringTilesEdgesMeetAtEveryPairOfLevels)
{
    rzezba(48, 48);
    const auto z = *zakres_terenu();
    for (const bool pionowa : {true, false})
        for (int la = 0; la <= 3; ++la)
            for (int lb = 0; lb <= 3; ++lb)
                for (const bool zszyte : {true, false}) {
                    SCOPED_TRACE(std::string(pionowa ? "side by side" : "one above the other") + ", levels " +
                                 std::to_string(la) + " and " + std::to_string(lb) + (zszyte ? "" : " unstitched"));
                    odcinki_klatki k;
                    uloz_platy(k, z);
                    const std::size_t a = 7, b = pionowa ? a + 1 : a + static_cast<std::size_t>(k.w_pasie);
                    const auto wspolny = static_cast<std::int8_t>(zszyte ? std::max(la, lb) : 0);
                    poziomy_platu pa{static_cast<std::int8_t>(la), {}}, pb{static_cast<std::int8_t>(lb), {}};
                    pa.krawedzie.fill(pa.poziom);
                    pb.krawedzie.fill(pb.poziom);
                    pa.krawedzie[pionowa ? prawa : dolna] = std::max(pa.poziom, wspolny);
                    pb.krawedzie[pionowa ? lewa : gorna] = std::max(pb.poziom, wspolny);
                    zbuduj_plat(k, z, a, barwa{}, pa);
                    zbuduj_plat(k, z, b, barwa{}, pb);
                    const obszar_platu t = k.obszar(z, a);
                    const float linia =
                        pionowa ? static_cast<float>(t.j1 * z.s - z.x0) : static_cast<float>(t.i1 * z.s - z.z0);
                    const auto ka = na_krawedzi(k.odcinki[static_cast<std::size_t>(k.platy[a].nr)], pionowa, linia);
                    const auto kb = na_krawedzi(k.odcinki[static_cast<std::size_t>(k.platy[b].nr)], pionowa, linia);
                    ASSERT_GE(ka.size(), 2u);
                    ASSERT_GE(kb.size(), 2u);
                    EXPECT_EQ(ka.begin()->first, kb.begin()->first);
                    EXPECT_EQ(ka.rbegin()->first, kb.rbegin()->first);
                    const float przerwa = std::max(odstep(ka, kb), odstep(kb, ka));
                    if (zszyte || la == lb)
                        EXPECT_LT(przerwa, 1e-3f);
                    else
                        EXPECT_GT(przerwa, 0.1f) << "the heights vary, so an edge left as it is shows a gap";
                }
}

TEST_F(PoziomySzczegolow, EachEdgeTakesTheCoarserOfItsTwoTilesWhereBothAreInView)
{
    rzezba(96, 96);
    const auto z = *zakres_terenu();
    // Large, tilted and in a small viewport, so that the near tiles keep
    // their cells, the far ones are coarse and many lie out of view.
    for (const float obrot : {0.0f, 35.0f, 120.0f}) {
        SCOPED_TRACE("yaw " + std::to_string(obrot));
        const auto v = testy::wyznacz_w_widoku(z, testy::widok_z_gory(25, obrot, 12.5f), {0, 0, 61, 49});
        ASSERT_LT(v.w_widoku.size(), v.k.platy.size());
        testy::sprawdz_krawedzie(v);
        const std::set<int>& poziomy = v.poziomy;
        EXPECT_GE(poziomy.size(), 3u) << "the view should hold tiles at several levels";
        EXPECT_EQ(*poziomy.begin(), 0);
    }
}

// A mesh's segments on the ground: along a row (z fixed) or a column.
struct odcinek_linii {
    bool wzdluz_wiersza;
    double linia, od, do_;   // its line, and where it runs along it
    nagrywarka::punkt a, b;  // its ends, the nearer the line's start first
    bool operator<(const odcinek_linii& o) const
    {
        return std::tie(wzdluz_wiersza, linia, od, do_, a.y, b.y) <
               std::tie(o.wzdluz_wiersza, o.linia, o.od, o.do_, o.a.y, o.b.y);
    }
};

std::set<odcinek_linii> odcinki_siatki(const std::vector<nagrywarka::prymityw>& elementy)
{
    std::set<odcinek_linii> wynik;
    for (const auto& e : elementy) {
        auto p = e.wierzcholki[0].p, q = e.wierzcholki[1].p;
        const bool wzdluz_wiersza = p.z == q.z;
        EXPECT_TRUE(wzdluz_wiersza || p.x == q.x) << "a segment along a row or a column";
        const auto wzdluz = [&](const nagrywarka::punkt& t) { return wzdluz_wiersza ? t.x : t.z; };
        if (wzdluz(q) < wzdluz(p))
            std::swap(p, q);
        wynik.insert({wzdluz_wiersza, wzdluz_wiersza ? p.z : p.x, wzdluz(p), wzdluz(q), p, q});
    }
    return wynik;
}

TEST_F(PoziomySzczegolow, InAMeshNoTwoSegmentsOfALineOverlapSoEveryBorderIsDrawnAsTheLinesInsideATile)
{
    // Inside a tile a line between two rows of cells is drawn by both, with
    // the same segments. Along a border between tiles at two levels both
    // draw it too: with the same segments, never one in pieces of the
    // other's, which come out a pixel apart and make the line thicker.
    rzezba(96, 96);
    tryb_rysowania = "siatka";
    for (const float obrot : {0.0f, 35.0f, 120.0f, 225.0f}) {
        SCOPED_TRACE("yaw " + std::to_string(obrot));
        zwolnij_bufory();
        const auto w = testy::widok_z_gory(25, obrot, 12.5f);
        nagrywarka::ustaw_macierze(w.model, w.rzut);
        nagrywarka::ustaw_okno({0, 0, 61, 49});
        nagrywarka::wyczysc();
        rysuj_teren();
        const auto odcinki = odcinki_siatki(nagrywarka::elementy(nagrywarka::prymitywy()));
        std::set<double> dlugosci;
        for (const auto& o : odcinki)
            dlugosci.insert(o.do_ - o.od);
        ASSERT_TRUE(dlugosci.count(1.0) && dlugosci.count(2.0) && dlugosci.count(4.0)) << "tiles at three levels";
        // Sorted by line and start: each segment must start where those
        // before it on its line end.
        const odcinek_linii* poprzedni = nullptr;
        double koniec = 0;
        for (const auto& o : odcinki) {
            if (poprzedni && poprzedni->wzdluz_wiersza == o.wzdluz_wiersza && poprzedni->linia == o.linia) {
                ASSERT_GE(o.od, koniec) << (o.wzdluz_wiersza ? "row " : "column ") << o.linia << " from " << o.od
                                        << " to " << o.do_ << ", one before it ends at " << koniec;
                koniec = std::max(koniec, o.do_);
            } else {
                koniec = o.do_;
            }
            poprzedni = &o;
        }
    }
}

TEST_F(PoziomySzczegolow, AtACoarseLevelNoTwoLinesOfAMeshLieCloserThanTheLevelsStep)
{
    // Tiles 13 cells wide and 10 high: no level's step divides both, so
    // each tile's side ends short of a whole step. Seen from straight above,
    // every tile at the level.
    for (const std::int32_t krok : {1, 2})
        for (const int poziom : {1, 2, 3}) {
            SCOPED_TRACE("stride " + std::to_string(krok) + " level " + std::to_string(poziom));
            rzezba(150, 130, true);
            ksztalt_platu = {130, 13};
            tryb_rysowania = "siatka";
            precyzja = krok;
            z_gory(3.0 * std::sqrt(2.0) / std::ldexp(krok, poziom));
            nagrywarka::wyczysc();
            rysuj_teren();
            std::set<double> kolumny_linii, wiersze_linii;
            for (const auto& o : odcinki_siatki(nagrywarka::elementy(nagrywarka::prymitywy()))) {
                (o.wzdluz_wiersza ? wiersze_linii : kolumny_linii).insert(o.linia);
                (o.wzdluz_wiersza ? kolumny_linii : wiersze_linii).insert(o.od);
                (o.wzdluz_wiersza ? kolumny_linii : wiersze_linii).insert(o.do_);
            }
            const auto z = *zakres_terenu();
            odcinki_klatki k;
            uloz_platy(k, z);
            // Up to the last tile of a row and of a column, which may be
            // narrower than a step itself.
            const obszar_platu ostatni = k.obszar(z, k.platy.size() - 1);
            const double krok_poziomu = std::ldexp(krok, poziom);
            const auto sprawdz = [&](const std::set<double>& linie, double do_) {
                ASSERT_GT(linie.size(), 6u);
                for (auto a = linie.begin(), b = std::next(a); b != linie.end() && *b <= do_; ++a, ++b)
                    ASSERT_GE(*b - *a, krok_poziomu) << "lines at " << *a << " and " << *b;
            };
            sprawdz(kolumny_linii, static_cast<double>(ostatni.j0 * z.s - z.x0));
            sprawdz(wiersze_linii, static_cast<double>(ostatni.i0 * z.s - z.z0));
        }
}

TEST_F(PoziomySzczegolow, AViewGoingBackAndForthAcrossTheThresholdBuildsOnlyWhenPassedByTheMargin)
{
    rzezba(64, 64, true);
    const auto z = *zakres_terenu();
    const std::size_t wszystkie = static_cast<std::size_t>(z.wierszy_komorek() * z.kolumn_komorek());
    const auto klatka = [](double piksele) {
        z_gory(piksele);
        nagrywarka::wyczysc();
        const std::size_t przed = zbudowanych();
        rysuj_teren();
        return zbudowanych() - przed;
    };
    const std::size_t platy = klatka(2.8);
    EXPECT_GT(platy, 40u);
    EXPECT_EQ(komorki_klatki(), wszystkie) << "cells of 2.8 pixels are within the margin of 3";
    EXPECT_EQ(klatka(2.0), platy) << "every tile turns coarser";
    EXPECT_LT(komorki_klatki(), wszystkie / 3);
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(klatka(2.8), 0u) << "cells of 5.6 pixels at the coarse level stay so until 3 at the fine one";
        EXPECT_EQ(klatka(2.0), 0u);
    }
    EXPECT_EQ(klatka(3.1), platy) << "from 3 pixels on, every cell";
    EXPECT_EQ(komorki_klatki(), wszystkie);
    EXPECT_EQ(klatka(2.6), 0u);
    EXPECT_EQ(klatka(3.5), 0u);
    EXPECT_EQ(nagrywarka::bledy(), 0);
}

TEST_F(PoziomySzczegolow, ACoarseCellWithACornerWithoutDataIsLeftOutAndScatteredVoidsLeaveTheRest)
{
    rzezba(64, 64, false, dziury);
    for (const char* tryb : {"wypelnienie", "siatka"})
        for (const double piksele : {1.0, 0.5, 0.2}) {
            SCOPED_TRACE(std::string(tryb) + " at " + std::to_string(piksele) + " px");
            tryb_rysowania = tryb;
            z_gory(piksele);
            nagrywarka::wyczysc();
            rysuj_teren();
            const auto z = *zakres_terenu();
            EXPECT_LT(komorki_klatki(), static_cast<std::size_t>(z.wierszy_komorek() * z.kolumn_komorek()) / 3);
            std::set<std::pair<double, double>> rogi;
            for (const auto& p : nagrywarka::elementy(nagrywarka::prymitywy()))
                for (const auto& w : p.wierzcholki) {
                    const auto c = static_cast<std::size_t>(w.p.x + static_cast<double>(z.x0));
                    const auto r = static_cast<std::size_t>(w.p.z + static_cast<double>(z.z0));
                    ASSERT_FALSE(brak_danych(c, r)) << "a cell drawn with a corner at " << c << "," << r;
                    rogi.insert({w.p.x, w.p.z});
                }
            // About one point in 29 has no data, so most of the lattice's
            // cells have four corners with data.
            EXPECT_GT(rogi.size(), 30u);
        }
}

TEST_F(PoziomySzczegolow, EveryStrideTileShapeAndViewDrawsOnlyPointsOfTheGrid)
{
    for (const bool z_dziurami : {false, true})
        for (const ksztalt_platow ksztalt :
             {ksztalt_platow{1, 1}, ksztalt_platow{16, 16}, ksztalt_platow{64, 8}, ksztalt_platow{}})
            for (const std::int32_t krok : {1, 2, 3, 5}) {
                SCOPED_TRACE("tiles of " + std::to_string(ksztalt.komorek) + " stride " + std::to_string(krok) +
                             (z_dziurami ? " with voids" : ""));
                rzezba(61, 47, false, z_dziurami ? dziury : nullptr);
                ksztalt_platu = ksztalt;
                precyzja = krok;
                std::size_t zgrubnie = zbudowane_platy.zgrubnie;
                for (const float skala_widoku_testu : {0.05f, 0.4f, 3.0f})
                    for (const float pochylenie : {5.0f, 60.0f})
                        for (const float obrot : {0.0f, 130.0f}) {
                            const auto w = testy::widok_z_gory(pochylenie, obrot, skala_widoku_testu);
                            nagrywarka::ustaw_macierze(w.model, w.rzut);
                            nagrywarka::wyczysc();
                            rysuj_teren();
                            ASSERT_EQ(nagrywarka::bledy(), 0);
                            const auto z = *zakres_terenu();
                            for (const auto& p : nagrywarka::prymitywy())
                                for (const auto& v : p.wierzcholki) {
                                    const double c = v.p.x + static_cast<double>(z.x0);
                                    const double r = v.p.z + static_cast<double>(z.z0);
                                    ASSERT_EQ(std::fmod(c, krok), 0.0) << c;
                                    ASSERT_EQ(std::fmod(r, krok), 0.0) << r;
                                    ASSERT_GE(c, krok) << "no cell before the first";
                                    ASSERT_GE(r, krok);
                                    ASSERT_LE(c, kolumny);
                                    ASSERT_LE(r, wiersze);
                                    if (z_dziurami) {
                                        ASSERT_FALSE(
                                            brak_danych(static_cast<std::size_t>(c), static_cast<std::size_t>(r)));
                                    }
                                }
                        }
                if (ksztalt.komorek > 1) {
                    EXPECT_GT(zbudowane_platy.zgrubnie, zgrubnie) << "the far views are drawn coarse";
                }
                zgrubnie = zbudowane_platy.zgrubnie;
            }
}

TEST_F(PoziomySzczegolow, WhereEveryCellComesOutThreePixelsOrMoreTheFrameIsTheFullDetailOne)
{
    // Call for call the frame drawn without levels; a fill the same
    // quadrilaterals, shaded. And then exactly the walk's, which shades
    // alike.
    rzezba(64, 64, false, dziury);
    // A common height, 10, in no band: its vertices keep the colour before.
    ustaw_pasma({-100, 10, 10, 20, 20, 50, 50, 200});
    const std::size_t ogolnie = zbudowane_platy.ogolnie;
    struct barwienie {
        std::int32_t wyroznienie;
        bool koloruj;
    };
    for (const char* tryb : {"wypelnienie", "siatka"})
        for (const std::int32_t krok : {1, 2})
            for (const float pochylenie : {90.0f, 50.0f})
                for (const barwienie b :
                     {barwienie{0, false}, barwienie{0, true}, barwienie{3, false}, barwienie{7, false}}) {
                    SCOPED_TRACE(std::string(tryb) + " stride " + std::to_string(krok) + " pitch " +
                                 std::to_string(pochylenie) + " highlight " + std::to_string(b.wyroznienie) +
                                 (b.koloruj ? " bands" : ""));
                    tryb_rysowania = tryb;
                    precyzja = krok;
                    wyroznienie = b.wyroznienie;
                    koloruj = b.koloruj;
                    // Cells of a grid unit at least 3.5 pixels across at the
                    // far end of the tilted view.
                    const auto w = testy::widok_z_gory(pochylenie, 30, 4.0f);
                    nagrywarka::ustaw_macierze(w.model, w.rzut);
                    const auto klatka = [](bool szczegoly) {
                        poziomy_szczegolow = szczegoly;
                        nagrywarka::wyczysc();
                        rysuj_teren();
                        return std::pair{nagrywarka::wywolania(), nagrywarka::elementy(nagrywarka::prymitywy())};
                    };
                    const std::size_t zgrubnie = zbudowane_platy.zgrubnie;
                    const auto [pelna, pelne_elementy] = klatka(false);
                    const auto [z_poziomami, elementy] = klatka(true);
                    const auto kolor_po = nagrywarka::biezacy_kolor();
                    EXPECT_EQ(zbudowane_platy.zgrubnie, zgrubnie);
                    EXPECT_GT(pelna.size(), 100u);
                    if (tryb_rysowania == "siatka") {
                        EXPECT_EQ(z_poziomami, pelna);
                    } else {
                        ASSERT_EQ(elementy.size(), pelne_elementy.size());
                        std::size_t innych_barw = 0;
                        for (std::size_t e = 0; e < elementy.size(); ++e)
                            for (std::size_t v = 0; v < 4; ++v) {
                                ASSERT_EQ(elementy[e].wierzcholki[v].p, pelne_elementy[e].wierzcholki[v].p) << e;
                                innych_barw += elementy[e].wierzcholki[v].k != pelne_elementy[e].wierzcholki[v].k;
                            }
                        EXPECT_GT(innych_barw, elementy.size()) << "the fill is shaded";
                    }
                    rysuj_z_buforow = false;
                    nagrywarka::wyczysc();
                    rysuj_teren();
                    rysuj_z_buforow = true;
                    EXPECT_EQ(nagrywarka::elementy(nagrywarka::prymitywy()), elementy);
                    EXPECT_EQ(nagrywarka::biezacy_kolor(), kolor_po);
                }
    EXPECT_GT(zbudowane_platy.ogolnie, ogolnie);
}

}  // namespace
