// A streamed raster whose grid holds every 4th of the file's cells, seen
// near: the tiles near the view ask for windows of the file's cells and,
// once those are in, draw the file's own heights, meeting each other and
// the tiles drawn from the grid without a crack; the windows kept within
// their bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "bufory_terenu.h"
#include "doczytywanie.h"
#include "gl_nagrywarka.h"
#include "model_testowy.h"
#include "odcinki_terenu.h"
#include "rysowanie.h"
#include "szczegoly.h"
#include "widok_testowy.h"

using namespace obiekty;

namespace {

// The grid: 240 x 240 points, every f-th of a raster of 959 x 959 cells
// (the last two beyond the grid's reach), in tiles of 120 x 34 points, four
// pieces of a window across.
constexpr std::int32_t punktow = 240, f = 4, komorek_rastra = (punktow - 1) * f + 3;

std::int32_t teren(std::int32_t c, std::int32_t r)
{
    return static_cast<std::int32_t>(60 * std::sin(c * 0.021) + 40 * std::cos(r * 0.017) +
                                     9 * std::sin(c * 0.9) * std::cos(r * 0.7));
}
bool dziura(std::int32_t c, std::int32_t r) { return (c * 7 + r * 3) % 97 == 0; }
bool bez_dziur(std::int32_t, std::int32_t) { return false; }
bool (*pustka)(std::int32_t, std::int32_t) = bez_dziur;

// The reader stood in for: the windows asked, how many it takes at once.
std::vector<std::pair<std::uint32_t, okno_rastra>> zadane_okna;
std::size_t pojemnosc = 1000;
bool zadaj_blok(std::uint32_t) { return false; }
bool zadaj_okno_(std::uint32_t nr, const okno_rastra& o)
{
    if (zadane_okna.size() >= pojemnosc)
        return false;
    zadane_okna.emplace_back(nr, o);
    return true;
}
void odbierz() {}
void zakoncz() { doczytywanie = {}; }

// A view from above (pitched pochylenie) of grid point (c, r), the grid's
// cells skala times the scale's pixels.
testy::widok widok_na(float pochylenie, std::int32_t c, std::int32_t r, float skala)
{
    return testy::widok_na_punkt(testy::widok_z_gory(pochylenie, 0, skala), c, r, punktow, punktow);
}

class Szczegoly : public testy::ModelTerenu {
protected:
    void SetUp() override
    {
        testy::ModelTerenu::SetUp();
        zadane_okna.clear();
        pojemnosc = 1000;
    }
    void TearDown() override
    {
        nagrywarka::domyslne_macierze();
        testy::ModelTerenu::TearDown();
    }

    // The model as a stream whose grid's blocks are all read.
    void strumien(bool z_dziurami)
    {
        pustka = z_dziurami ? dziura : bez_dziur;
        skala = 1.0;
        ustaw_pasma({-200, -20, -20, 0, 0, 30, 30, 200});
        ksztalt_platu = {4096, 128};
        testy::wypelnij_siatke(
            punktow, punktow, [](std::int32_t c, std::int32_t r) { return teren((c - 1) * f, (r - 1) * f); },
            z_dziurami ? +[](std::int32_t c, std::int32_t r) { return dziura((c - 1) * f, (r - 1) * f); } : nullptr);
        tryb_rysowania = "wypelnienie";
        precyzja = 1;
        poziomy_szczegolow = true;
        od_pierwszej_komorki = true;
        bloki_mapy& b = model.mapa.bloki;
        b.bok = 16;
        b.krok_zgrubny = 8;
        b.kolumn = b.wierszy = (punktow + 15) / 16;
        b.stan.assign(static_cast<std::size_t>(b.kolumn * b.wierszy), stan_bloku::wczytany);
        b.kolumn_rastra = b.wierszy_rastra = komorek_rastra;
        b.krok_siatki = f;
        doczytywanie = {.zadaj = &zadaj_blok, .zadaj_okno = &zadaj_okno_, .odbierz = &odbierz, .zakoncz = &zakoncz};
    }

    // The first ile windows asked for as the reader would bring them: the
    // file's cells; the rest stay on their way.
    void dostarcz_okna(std::size_t ile = static_cast<std::size_t>(-1))
    {
        ile = std::min(ile, zadane_okna.size());
        for (std::size_t n = 0; n < ile; ++n) {
            const auto& [nr, o] = zadane_okna[n];
            const auto k = okno_do_zapisu(nr);
            if (!k)
                continue;
            ASSERT_EQ(k->okno, o);
            for (std::uint32_t r = 0; r < o.h; ++r)
                for (std::uint32_t c = 0; c < o.w; ++c) {
                    const auto x = static_cast<std::int32_t>(o.x0 + c * o.krok);
                    const auto y = static_cast<std::int32_t>(o.y0 + r * o.krok);
                    k->wysokosci[r * o.w + c] = teren(x, y);
                    k->braki[r * o.w + c] = pustka(x, y);
                }
            okno_wczytane(nr);
        }
        zadane_okna.erase(zadane_okna.begin(), zadane_okna.begin() + static_cast<std::ptrdiff_t>(ile));
    }

    // Frames until nothing more is asked or waited for, each bringing what
    // the last asked; each checked with sprawdz where given.
    std::vector<nagrywarka::prymityw>
    klatki_az_do_konca(void (*sprawdz)(const std::vector<nagrywarka::prymityw>&) = nullptr)
    {
        std::vector<nagrywarka::prymityw> p = klatka();
        for (int n = 0; n < 50 && (!zadane_okna.empty() || doczytywanie_teraz().czekajacych_platow > 0); ++n) {
            dostarcz_okna();
            p = klatka();
            if (sprawdz)
                sprawdz(p);
        }
        EXPECT_TRUE(zadane_okna.empty()) << "the frames never stopped asking";
        return p;
    }

    std::vector<nagrywarka::prymityw> klatka()
    {
        nagrywarka::wyczysc();
        rysuj_teren();
        return nagrywarka::elementy(nagrywarka::prymitywy());
    }
};

// The raster point a vertex lies on: its scene place times f from the
// grid's first point.
struct punkt_rastra {
    double c, r;
};
punkt_rastra w_rastrze(const nagrywarka::wierzcholek& v)
{
    return {(v.p.x + punktow / 2 - 1) * f, (v.p.z + punktow / 2 - 1) * f};
}
bool calkowity(double v) { return std::abs(v - std::round(v)) < 1e-3; }

// The raster's columns and rows where pieces of windows meet: every tile's
// first, and each piece's within it.
std::pair<std::set<std::int32_t>, std::set<std::int32_t>> granice_kawalkow()
{
    const zakres_rysowania z = *zakres_terenu();
    odcinki_klatki k;
    uloz_platy(k, z);
    std::set<std::int32_t> kolumny, wiersze;
    for (std::size_t nr = 0; nr < k.platy.size(); ++nr) {
        const obszar_platu t = k.obszar(z, nr);
        // At stride s a tile's first point is the grid's j0 s, the pieces
        // every s-th of the file's cells.
        const auto od = [&](std::int64_t j) { return (j * z.s - 1) * f; };
        for (std::int64_t x = od(t.j0); x <= od(t.j1); x += kawalek_szczegolu_bok * z.s)
            kolumny.insert(static_cast<std::int32_t>(x));
        for (std::int64_t y = od(t.i0); y <= od(t.i1); y += kawalek_szczegolu_bok * z.s)
            wiersze.insert(static_cast<std::int32_t>(y));
        kolumny.insert(static_cast<std::int32_t>(od(t.j1)));
        wiersze.insert(static_cast<std::int32_t>(od(t.i1)));
    }
    return {kolumny, wiersze};
}

// Every axis-aligned edge of the fill's quads, by the line it lies on:
// where quads on both sides of a line cover a stretch of it, both give each
// of their points there one height and one colour.
void sprawdz_szczelnosc(const std::vector<nagrywarka::prymityw>& p)
{
    // A point along an edge: where on the line, its height and colour.
    using punkt_linii = std::array<double, 5>;
    using odcinek_linii = std::pair<punkt_linii, punkt_linii>;  // from the lesser place
    std::map<std::pair<int, long>, std::array<std::vector<odcinek_linii>, 2>> linie;
    for (const auto& q : p) {
        if (q.tryb != GL_QUADS)
            continue;
        for (std::size_t n = 0; n + 3 < q.wierzcholki.size(); n += 4) {
            double sx = 0, sz = 0;
            for (std::size_t i = 0; i < 4; ++i)
                sx += q.wierzcholki[n + i].p.x / 4, sz += q.wierzcholki[n + i].p.z / 4;
            for (std::size_t i = 0; i < 4; ++i) {
                const auto& a = q.wierzcholki[n + i];
                const auto& b = q.wierzcholki[n + (i + 1) % 4];
                for (int os = 0; os < 2; ++os) {
                    const double la = os == 0 ? a.p.x : a.p.z, lb = os == 0 ? b.p.x : b.p.z;
                    if (la != lb)
                        continue;
                    const auto punkt = [&](const nagrywarka::wierzcholek& v) {
                        return punkt_linii{os == 0 ? v.p.z : v.p.x, v.p.y, v.k[0], v.k[1], v.k[2]};
                    };
                    odcinek_linii o{punkt(a), punkt(b)};
                    if (o.first[0] > o.second[0])
                        std::swap(o.first, o.second);
                    if (o.first[0] < o.second[0])
                        linie[{os, std::lround(la * 1024)}][(os == 0 ? sx : sz) < la ? 0 : 1].push_back(o);
                }
            }
        }
    }
    // A side's edges, by where they start, do not overlap: the one that
    // starts last at or before t is the one that may hold it.
    for (auto& [linia, boki] : linie)
        for (auto& bok : boki)
            std::sort(bok.begin(), bok.end(),
                      [](const odcinek_linii& a, const odcinek_linii& b) { return a.first[0] < b.first[0]; });
    const auto na_boku = [](const std::vector<odcinek_linii>& bok, double t) -> std::optional<punkt_linii> {
        auto o = std::upper_bound(bok.begin(), bok.end(), t + 1e-4,
                                  [](double x, const odcinek_linii& a) { return x < a.first[0]; });
        for (int i = 0; i < 2 && o != bok.begin(); ++i) {
            --o;
            const auto& [a, b] = *o;
            if (t < a[0] - 1e-4 || t > b[0] + 1e-4)
                continue;
            const double u = (t - a[0]) / (b[0] - a[0]);
            punkt_linii w;
            for (std::size_t k = 0; k < 5; ++k)
                w[k] = a[k] + (b[k] - a[k]) * u;
            return w;
        }
        return std::nullopt;
    };
    std::size_t porownane = 0;
    for (const auto& [linia, boki] : linie)
        for (int s = 0; s < 2; ++s)
            for (const auto& o : boki[s])
                for (const punkt_linii& v : {o.first, o.second}) {
                    const std::optional<punkt_linii> inny = na_boku(boki[1 - s], v[0]);
                    if (!inny)
                        continue;
                    ++porownane;
                    for (std::size_t i = 1; i < 5; ++i)
                        ASSERT_NEAR((*inny)[i], v[i], i == 1 ? 1e-3 : 1e-4)
                            << (i == 1 ? "a crack" : "a seam in colour") << " along "
                            << (linia.first == 0 ? "x = " : "z = ") << linia.second / 1024.0 << " at " << v[0];
                }
    EXPECT_GT(porownane, 0u);
}

// Every vertex of a frame on a raster point, the file's height there but on
// the pieces' borders, where a stitched edge's points lie between the
// coarser neighbour's; how many lie between the grid's points.
std::size_t z_pliku(const std::vector<nagrywarka::prymityw>& klatka)
{
    const auto [granice_c, granice_r] = granice_kawalkow();
    std::size_t drobnych = 0;
    for (const auto& p : klatka)
        for (const auto& v : p.wierzcholki) {
            const punkt_rastra pr = w_rastrze(v);
            EXPECT_TRUE(calkowity(pr.c) && calkowity(pr.r)) << pr.c << ", " << pr.r;
            const auto c = static_cast<std::int32_t>(std::lround(pr.c));
            const auto r = static_cast<std::int32_t>(std::lround(pr.r));
            EXPECT_LE(c, (punktow - 1) * f);
            EXPECT_LE(r, (punktow - 1) * f);
            if (c % f != 0 || r % f != 0)
                ++drobnych;
            if (!granice_c.count(c) && !granice_r.count(r) && v.p.y != static_cast<float>(teren(c, r))) {
                ADD_FAILURE() << "not the file's height at " << c << ", " << r;
                return drobnych;
            }
        }
    return drobnych;
}

TEST_F(Szczegoly, ANearViewDrawsTheFilesOwnCellsOnceItsWindowsAreInWithoutACrack)
{
    struct miejsce {
        const char* opis;
        std::int32_t c, r;
    };
    // At stride 2 the pieces take every other of the file's cells, from
    // twice as near.
    for (const auto& [dziury, krok] : {std::pair{false, 1}, {true, 1}, {false, 2}})
        for (const auto& [pochylenie, skala] : {std::pair{90.0f, 24.0f}, {35.0f, 10.0f}, {15.0f, 6.0f}})
            for (const miejsce m : {miejsce{"the middle", 120, 120}, {"a corner", 8, 232}, {"a tiles' edge", 61, 69}}) {
                SCOPED_TRACE(std::string(m.opis) + (dziury ? ", voids" : "") + ", pitch " + std::to_string(pochylenie) +
                             ", stride " + std::to_string(krok));
                testy::wyzeruj_model();
                zadane_okna.clear();
                strumien(dziury);
                precyzja = krok;
                // A stride's cell coming out s times the least, as near again.
                const auto w = widok_na(pochylenie, m.c, m.r, skala * static_cast<float>(krok));
                nagrywarka::ustaw_macierze(w.model, w.rzut);
                const auto z_siatki = klatka();
                ASSERT_FALSE(zadane_okna.empty());
                EXPECT_GT(doczytywanie_teraz().czekajacych_platow, 0u);
                for (const auto& p : z_siatki)
                    for (const auto& v : p.wierzcholki) {
                        const punkt_rastra pr = w_rastrze(v);
                        ASSERT_TRUE(calkowity(pr.c / f) && calkowity(pr.r / f))
                            << "a point between the grid's before any window: " << pr.c << ", " << pr.r;
                    }
                // One tile's window in: it meets the tiles drawn from the
                // grid around it; then every window in.
                dostarcz_okna(1);
                const auto jeden = klatka();
                if (!zadane_okna.empty()) {
                    EXPECT_GT(doczytywanie_teraz().czekajacych_platow, 0u)
                        << "tiles wait for the windows still to come";
                }
                z_pliku(jeden);
                sprawdz_szczelnosc(jeden);
                // While pieces are still being built, the tiles drawn from the
                // grid meet them too.
                const auto blisko = klatki_az_do_konca(dziury || krok > 1 ? nullptr : sprawdz_szczelnosc);
                EXPECT_EQ(doczytywanie_teraz().czekajacych_platow, 0u);
                EXPECT_GT(z_pliku(blisko), 1000u) << "the file's cells between the grid's are drawn";
                sprawdz_szczelnosc(blisko);
                if (dziury)
                    continue;
                tryb_rysowania = "siatka";
                const auto siatka = klatki_az_do_konca();
                std::size_t drobnych_w_siatce = 0;
                for (const auto& p : siatka)
                    for (const auto& v : p.wierzcholki) {
                        const punkt_rastra pr = w_rastrze(v);
                        drobnych_w_siatce += !calkowity(pr.c / f) || !calkowity(pr.r / f);
                    }
                EXPECT_GT(drobnych_w_siatce, 1000u) << "the mesh too";
            }
}

TEST_F(Szczegoly, AFarViewAStrideNotAPowerOfTwoOrAsLongAsTheGridsStepAndAMapReadWholeAskForNoWindow)
{
    strumien(false);
    const auto daleko = widok_na(90, 60, 60, 2.0f);
    nagrywarka::ustaw_macierze(daleko.model, daleko.rzut);
    klatka();
    EXPECT_TRUE(zadane_okna.empty()) << "cells of the grid a couple of pixels across";
    const auto blisko = widok_na(90, 60, 60, 24.0f);
    nagrywarka::ustaw_macierze(blisko.model, blisko.rzut);
    for (const std::int32_t krok : {3, 4}) {
        precyzja = krok;
        klatka();
        EXPECT_TRUE(zadane_okna.empty())
            << "stride " << krok << ": the file's cells every " << krok
            << "th: none finer than the grid, or meeting no grid point of the tiles around";
    }
    precyzja = 1;
    klatka();
    EXPECT_FALSE(zadane_okna.empty());
    zadane_okna.clear();
    zwolnij_bufory();
    model.mapa.bloki = {};
    klatka();
    EXPECT_TRUE(zadane_okna.empty()) << "a map read whole";
}

TEST_F(Szczegoly, WindowsStayWithinTheirBoundTheLeastRecentlyWantedDroppedFirst)
{
    strumien(false);
    // Tiles of 30 x 34 points, room for the windows of nine.
    ksztalt_platu = {1024, 32};
    limit_okien = 9 * (32 * f + 1) * (36 * f + 1) * 5;
    const auto bajtow = [] {
        std::size_t n = 0;
        for (const auto& [nr, o] : model.mapa.bloki.okna)
            n += o.okno.komorek() * 5;
        return n;
    };
    std::set<std::uint32_t> pierwsze;
    // Each view at a tile's middle.
    for (const std::int32_t c : {16, 106, 196}) {
        for (const std::int32_t r : {18, 120, 222}) {
            const auto w = widok_na(90, c, r, 40.0f);
            nagrywarka::ustaw_macierze(w.model, w.rzut);
            klatki_az_do_konca();
            EXPECT_LE(bajtow(), limit_okien);
            EXPECT_EQ(doczytywanie_teraz().czekajacych_platow, 0u) << c << ", " << r;
            if (pierwsze.empty())
                for (const auto& [nr, o] : model.mapa.bloki.okna)
                    pierwsze.insert(nr);
        }
    }
    for (const std::uint32_t nr : pierwsze)
        EXPECT_EQ(model.mapa.bloki.okna.count(nr), 0u) << "the first view's windows are gone";
    // A window on its way when the map is replaced writes nothing.
    const auto w = widok_na(90, 20, 20, 40.0f);
    nagrywarka::ustaw_macierze(w.model, w.rzut);
    klatka();
    ASSERT_FALSE(zadane_okna.empty());
    const std::uint32_t nr = zadane_okna.front().first;
    testy::wyzeruj_model();
    EXPECT_FALSE(okno_do_zapisu(nr));
}

}  // namespace

namespace {

TEST_F(Szczegoly, ATileComingNearerIsDrawnFromItsCoarserWindowUntilTheFinerOneIsIn)
{
    strumien(false);
    // From above a tile's cells of the file come out a pixel or two
    // across: its window every other cell; then nearer, every cell.
    const auto wyzej = widok_na(90, 120, 120, 4.0f);
    nagrywarka::ustaw_macierze(wyzej.model, wyzej.rzut);
    klatka();
    ASSERT_FALSE(zadane_okna.empty());
    for (const auto& [nr, o] : zadane_okna)
        EXPECT_EQ(o.krok, 2u) << "window " << nr;
    klatki_az_do_konca();
    const std::size_t zgrubnych = model.mapa.bloki.okna.size();
    const auto nizej = widok_na(90, 120, 120, 24.0f);
    nagrywarka::ustaw_macierze(nizej.model, nizej.rzut);
    const auto z_grubszego = klatka();
    ASSERT_FALSE(zadane_okna.empty());
    for (const auto& [nr, o] : zadane_okna)
        EXPECT_EQ(o.krok, 1u) << "window " << nr;
    EXPECT_GT(doczytywanie_teraz().czekajacych_platow, 0u);
    // Meanwhile every other cell of the file, none from the grid alone.
    std::size_t co_drugi = 0;
    for (const auto& p : z_grubszego)
        for (const auto& v : p.wierzcholki) {
            const punkt_rastra pr = w_rastrze(v);
            ASSERT_TRUE(calkowity(pr.c / 2) && calkowity(pr.r / 2)) << pr.c << ", " << pr.r;
            co_drugi += !calkowity(pr.c / f) || !calkowity(pr.r / f);
        }
    EXPECT_GT(co_drugi, 1000u);
    sprawdz_szczelnosc(z_grubszego);
    const auto blisko = klatki_az_do_konca();
    EXPECT_EQ(doczytywanie_teraz().czekajacych_platow, 0u);
    EXPECT_GT(model.mapa.bloki.okna.size(), zgrubnych) << "the coarser windows kept while there is room";
    std::size_t kazdy = 0;
    for (const auto& p : blisko)
        for (const auto& v : p.wierzcholki)
            kazdy += !calkowity(w_rastrze(v).c / 2);
    EXPECT_GT(kazdy, 1000u) << "the file's every cell";
    sprawdz_szczelnosc(blisko);
}

}  // namespace
