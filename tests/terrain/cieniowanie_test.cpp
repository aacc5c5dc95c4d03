// A raster's shaded relief through the recording GL: the colours drawn
// against Horn's hillshade computed here, the light's direction, tiles at
// different levels meeting in colour, and colours that follow every change
// of the settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "barwy.h"
#include "bufory_terenu.h"
#include "gl_nagrywarka.h"
#include "model_testowy.h"
#include "odcinki_terenu.h"
#include "rysowanie.h"
#include "widok_testowy.h"
#include "zakres_rysowania.h"

using namespace obiekty;
using nagrywarka::prymityw;

namespace {

using wysokosc_punktu = std::int32_t (*)(std::int32_t c, std::int32_t r);
using brak_punktu = bool (*)(std::int32_t c, std::int32_t r);

// A raster of k x w cells, filled, in tiles of 8 x 8 cells: heights
// wysokosc(c, r), drawn at (h - odniesienie) / skala_mapy.
template <typename Wysokosc>
void raster(std::int32_t k, std::int32_t w, Wysokosc&& wysokosc, double skala_mapy, double odniesienie,
            brak_punktu brak = nullptr)
{
    skala = skala_mapy;
    poziom_odniesienia = odniesienie;
    ustaw_pasma({-100, -5, -5, 200, 199, 400, 399, 700});
    ksztalt_platu = {64, 8};
    testy::wypelnij_siatke(k, w, wysokosc, brak);
    tryb_rysowania = "wypelnienie";
    precyzja = 1;
    poziomy_szczegolow = true;
}

// A cone 600 high at the middle of a 64 x 64 map, falling 10 a cell to 0.
std::int32_t stozek(std::int32_t c, std::int32_t r)
{
    return std::max(0, static_cast<std::int32_t>(600 - 10 * std::hypot(c - 32.0, r - 32.0)));
}
std::int32_t pochyla(std::int32_t c, std::int32_t r) { return 5 * c - 3 * r + 300; }
// Rolling hills around 150.
std::int32_t fale(std::int32_t c, std::int32_t r)
{
    return static_cast<std::int32_t>(40 * std::sin(c * 0.3) + 30 * std::cos(r * 0.23)) + (c * r) % 7 + 150;
}
// A hole in the cone's flank and scattered points.
bool dziury(std::int32_t c, std::int32_t r)
{
    return (c >= 20 && c < 24 && r >= 30 && r < 33) || (c * 5 + r * 3) % 31 == 0;
}

// Horn's hillshade, light from the azimuth 315 degrees at 45 degrees above
// the horizon, of the 3 x 3 window a b c / d e f / g h i (north row first,
// west column first) spaced odstep apart.
double hillshade(const std::array<double, 9>& okno, double odstep)
{
    const auto [a, b, c, d, e, f, g, h, i] = okno;
    (void)e;
    const double dz_dx = ((c + 2 * f + i) - (a + 2 * d + g)) / (8 * odstep);
    const double dz_dy = ((g + 2 * h + i) - (a + 2 * b + c)) / (8 * odstep);
    const double nachylenie = std::atan(std::hypot(dz_dx, dz_dy));
    const double ekspozycja = std::atan2(dz_dy, -dz_dx);
    const double zenit = 45.0 * std::numbers::pi / 180, azymut = (360.0 - 315.0 + 90.0) * std::numbers::pi / 180;
    return std::max(0.0, std::cos(zenit) * std::cos(nachylenie) +
                             std::sin(zenit) * std::sin(nachylenie) * std::cos(azymut - ekspozycja));
}

// The hillshade of grid point (c, r) from its neighbours odstep grid units
// away, as drawn; a neighbour off the map or without data taken as the
// point itself.
double hillshade_punktu(std::int64_t c, std::int64_t r, std::int64_t odstep)
{
    const auto jest = [](std::int64_t x, std::int64_t y) {
        return x >= 1 && x <= kolumny && y >= 1 && y <= wiersze &&
               (brak_danych.empty() || !brak_danych(static_cast<std::size_t>(x), static_cast<std::size_t>(y)));
    };
    const double srodek = wysokosc_rysowana(wysokosci[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)]);
    std::array<double, 9> okno{};
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            const std::int64_t x = c + dc * odstep, y = r + dr * odstep;
            okno[static_cast<std::size_t>(3 * (dr + 1) + dc + 1)] =
                jest(x, y) ? wysokosc_rysowana(wysokosci[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)])
                           : srodek;
        }
    return hillshade(okno, static_cast<double>(odstep));
}

std::vector<prymityw> klatka()
{
    nagrywarka::wyczysc();
    rysuj_teren();
    EXPECT_EQ(nagrywarka::bledy(), 0);
    return nagrywarka::elementy(nagrywarka::prymitywy());
}

// The grid point a drawn vertex stands on.
std::pair<std::int64_t, std::int64_t> punkt_siatki(const nagrywarka::punkt& p)
{
    return {static_cast<std::int64_t>(p.x) + kolumny / 2, static_cast<std::int64_t>(p.z) + wiersze / 2};
}

bool bliskie(float a, float b) { return std::abs(a - b) <= 1e-4f * std::max(1.0f, std::abs(b)); }

class Cieniowanie : public testy::ModelTerenu {
protected:
    void TearDown() override
    {
        nagrywarka::domyslne_macierze();
        testy::ModelTerenu::TearDown();
    }
};

struct przypadek_cieni {
    const char* opis;
    wysokosc_punktu wysokosc;
    double skala, odniesienie;
    brak_punktu brak;
    std::int32_t krok, wyroznienie;
    bool koloruj;
    int poziom;  // every tile's, for the view chosen
};

void PrintTo(const przypadek_cieni& p, std::ostream* o) { *o << p.opis; }

class Hillshade : public Cieniowanie, public ::testing::WithParamInterface<przypadek_cieni> {};

TEST_P(Hillshade, EveryVertexIsItsColourAsItShowsTimesTheHillshadeOfTheDrawnSlopesAtTheLevelsSpacing)
{
    const przypadek_cieni& p = GetParam();
    raster(64, 64, p.wysokosc, p.skala, p.odniesienie, p.brak);
    precyzja = p.krok;
    wyroznienie = p.wyroznienie;
    koloruj = p.koloruj;
    // Cells of the level come out within its range for each step of the
    // stride: 4.2 pixels across at full detail, 3.4 at the ground when
    // coarser, as a tile turns coarser only under 3 / 1.25 and the relief
    // comes nearer the eye.
    const auto w = testy::widok_w_pikselach(3.0 * std::sqrt(2.0) / std::ldexp(p.poziom > 0 ? 1.25 : 1.0, p.poziom));
    nagrywarka::ustaw_macierze(w.model, w.rzut);
    const auto elementy = klatka();
    ASSERT_GT(elementy.size(), 20u);

    // The cells' sides: the level's step, longer at the ends of some tiles.
    std::map<double, int> boki;
    for (const auto& e : elementy)
        ++boki[std::abs(e.wierzcholki[0].p.x - e.wierzcholki[1].p.x)];
    const std::int64_t odstep = std::int64_t{p.krok} << p.poziom;
    ASSERT_EQ(std::max_element(boki.begin(), boki.end(), [](auto& a, auto& b) { return a.second < b.second; })->first,
              static_cast<double>(odstep))
        << "the points are drawn at the level expected";

    float najjasniejsza = 0.0f;
    std::set<long> cienie;  // hillshades seen, to a hundredth
    for (const auto& e : elementy)
        for (const auto& v : e.wierzcholki) {
            const auto [c, r] = punkt_siatki(v.p);
            const std::int32_t h = wysokosci[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
            std::optional<barwa> b;
            wybierz_barwy(h, [&](const barwa& ma) { b = ma; });
            ASSERT_TRUE(b) << "every height here sets a colour";
            najjasniejsza = std::max({najjasniejsza, b->r, b->g, b->b});
            const double cien = hillshade_punktu(c, r, odstep);
            cienie.insert(std::lround(cien * 100));
            const double mnoznik = 0.35 + 0.65 * cien;
            const auto pokazana = [&](float s) { return static_cast<float>(std::clamp(s, 0.0f, 5.0f) * mnoznik); };
            ASSERT_TRUE(bliskie(v.k[0], pokazana(b->r)) && bliskie(v.k[1], pokazana(b->g)) &&
                        bliskie(v.k[2], pokazana(b->b)))
                << "point " << c << "," << r << " height " << h << ": drawn " << v.k[0] << " " << v.k[1] << " "
                << v.k[2] << ", shade " << cien;
        }
    EXPECT_GT(cienie.size(), 3u) << "the slopes face several ways";
    if (p.wyroznienie == 3) {
        EXPECT_GT(najjasniejsza, 5.0f) << "components past saturation are shaded as saturated";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rastry, Hillshade,
    ::testing::Values(przypadek_cieni{"ConePlainFullDetail", stozek, 4.0, 100.0, nullptr, 1, 0, false, 0},
                      przypadek_cieni{"ConeInBandsCoarse", stozek, 4.0, 100.0, nullptr, 1, 0, true, 2},
                      przypadek_cieni{"ConeHighlightedStride2Coarse", stozek, 5.0, 0.0, nullptr, 2, 4, false, 1},
                      przypadek_cieni{"ConeWithVoidsFullDetail", stozek, 4.0, 100.0, dziury, 1, 1, false, 0},
                      przypadek_cieni{"ConeWithVoidsCoarse", stozek, 4.0, 100.0, dziury, 1, 4, false, 2},
                      przypadek_cieni{"TiltedPlaneFullDetail", pochyla, 8.0, 0.0, nullptr, 1, 0, true, 0},
                      przypadek_cieni{"TiltedPlaneHighlightedCoarse", pochyla, 6.0, 400.0, nullptr, 1, 3, false, 3}),
    [](const auto& info) { return std::string(info.param.opis); });

TEST_F(Cieniowanie, ASlopeFacingTheNorthWestIsTheLightestAndOneFacingTheSouthEastTheDarkest)
{
    // Planes rising half a unit a grid unit each way they rise: the colour
    // of the middle point, by the way the slope faces (it falls that way).
    struct stok {
        const char* strona;
        int na_wschod, na_poludnie;  // how it rises: to the east (columns), to the south (rows)
    };
    std::map<std::string, float> jasnosc;
    for (const stok& s : {stok{"flat", 0, 0}, stok{"N", 0, 1}, stok{"NE", -1, 1}, stok{"E", -1, 0}, stok{"SE", -1, -1},
                          stok{"S", 0, -1}, stok{"SW", 1, -1}, stok{"W", 1, 0}, stok{"NW", 1, 1}}) {
        raster(
            64, 64, [&](std::int32_t c, std::int32_t r) { return 1000 + s.na_wschod * c + s.na_poludnie * r; }, 2.0,
            1000.0);
        // At stride 2 the drawn heights step by whole units.
        precyzja = 2;
        const auto w = testy::widok_w_pikselach(4.0);
        nagrywarka::ustaw_macierze(w.model, w.rzut);
        bool jest = false;
        for (const auto& e : klatka())
            for (const auto& v : e.wierzcholki)
                if (punkt_siatki(v.p) == std::pair<std::int64_t, std::int64_t>{32, 32}) {
                    jasnosc[s.strona] = v.k[1];
                    jest = true;
                }
        ASSERT_TRUE(jest) << s.strona;
    }
    const auto rowne = [&](const char* a, const char* b) { EXPECT_NEAR(jasnosc[a], jasnosc[b], 1e-6f) << a << b; };
    const auto jasniejsza = [&](const char* a, const char* b) { EXPECT_GT(jasnosc[a], jasnosc[b] + 0.01f) << a << b; };
    jasniejsza("NW", "N");
    rowne("N", "W");
    jasniejsza("N", "flat");
    jasniejsza("flat", "NE");
    rowne("NE", "SW");
    jasniejsza("NE", "E");
    rowne("E", "S");
    jasniejsza("E", "SE");
    // Flat ground faces the light 45 degrees up.
    EXPECT_NEAR(jasnosc["flat"], 0.9f * (0.35f + 0.65f * std::sqrt(0.5f)), 1e-5f);
}

// The vertices lying on the line z = polozenie (wzdluz_wiersza) or
// x = polozenie, from the quadrilaterals on one side of it: for each, the
// edge it has on the line, as (position along the line, height and colour)
// at both ends.
struct wartosc_brzegu {
    double wzdluz;
    std::array<double, 4> w;  // height, red, green, blue
};
using brzeg = std::vector<std::pair<wartosc_brzegu, wartosc_brzegu>>;

std::array<brzeg, 2> brzegi_linii(const std::vector<prymityw>& czworokaty, bool wzdluz_wiersza, double polozenie)
{
    std::array<brzeg, 2> wynik;  // the side before the line, the side after it
    for (const auto& q : czworokaty) {
        // A, B, C', D: the first two on the cell's north edge, the last two
        // on its south one; A and D on the east.
        const auto& v = q.wierzcholki;
        const auto na = [&](const nagrywarka::wierzcholek& p) {
            return wartosc_brzegu{wzdluz_wiersza ? p.p.x : p.p.z, {p.p.y, p.k[0], p.k[1], p.k[2]}};
        };
        const auto dodaj = [&](int strona, const nagrywarka::wierzcholek& p, const nagrywarka::wierzcholek& r) {
            const double a = wzdluz_wiersza ? p.p.z : p.p.x, b = wzdluz_wiersza ? r.p.z : r.p.x;
            if (a == polozenie && b == polozenie)
                wynik[static_cast<std::size_t>(strona)].push_back({na(p), na(r)});
        };
        if (wzdluz_wiersza) {
            dodaj(0, v[2], v[3]);  // south edge: the cell lies before the line
            dodaj(1, v[1], v[0]);
        } else {
            dodaj(0, v[0], v[3]);  // east edge
            dodaj(1, v[1], v[2]);
        }
    }
    return wynik;
}

// The greatest difference, in height or colour, between what one side of a
// line has at each of its edges' ends and what the other side's edges have
// there, wherever both have one.
double niezgodnosc(const brzeg& a, const brzeg& b)
{
    double najwiecej = 0;
    for (const auto& [p, q] : a)
        for (const wartosc_brzegu& koniec : {p, q})
            for (const auto& [r, s] : b) {
                const double od = std::min(r.wzdluz, s.wzdluz), do_ = std::max(r.wzdluz, s.wzdluz);
                if (koniec.wzdluz < od || koniec.wzdluz > do_)
                    continue;
                const double u = (koniec.wzdluz - r.wzdluz) / (s.wzdluz - r.wzdluz);
                for (std::size_t k = 0; k < 4; ++k)
                    najwiecej = std::max(najwiecej, std::abs(r.w[k] + (s.w[k] - r.w[k]) * u - koniec.w[k]));
            }
    return najwiecej;
}

TEST_F(Cieniowanie, EveryTileBorderInViewHasOneHeightAndColourSeenFromEitherSide)
{
    raster(96, 96, fale, 1.0, 150.0);
    koloruj = true;
    for (const float obrot : {0.0f, 35.0f, 120.0f, 225.0f}) {
        SCOPED_TRACE("yaw " + std::to_string(obrot));
        zwolnij_bufory();
        const auto w = testy::widok_z_gory(25, obrot, 12.5f);
        nagrywarka::ustaw_macierze(w.model, w.rzut);
        nagrywarka::ustaw_okno({0, 0, 61, 49});
        const auto czworokaty = klatka();
        // The sides of the quadrilaterals drawn tell the levels.
        std::set<double> boki;
        for (const auto& q : czworokaty)
            boki.insert(std::abs(q.wierzcholki[0].p.x - q.wierzcholki[1].p.x));
        ASSERT_TRUE(boki.count(1.0) && boki.count(2.0) && boki.count(4.0)) << "tiles at three levels or more";

        const auto z = *zakres_terenu();
        odcinki_klatki k;
        uloz_platy(k, z);
        std::set<double> wiersze_brzegow, kolumny_brzegow;
        for (std::size_t nr = 0; nr < k.platy.size(); ++nr) {
            const obszar_platu t = k.obszar(z, nr);
            wiersze_brzegow.insert(static_cast<double>(t.i0 * z.s - z.z0));
            kolumny_brzegow.insert(static_cast<double>(t.j0 * z.s - z.x0));
        }
        int porownanych = 0;
        for (const bool wzdluz_wiersza : {true, false})
            for (const double linia : wzdluz_wiersza ? wiersze_brzegow : kolumny_brzegow) {
                const auto [przed, po] = brzegi_linii(czworokaty, wzdluz_wiersza, linia);
                if (przed.empty() || po.empty())
                    continue;
                ++porownanych;
                EXPECT_LT(std::max(niezgodnosc(przed, po), niezgodnosc(po, przed)), 1e-4)
                    << (wzdluz_wiersza ? "row " : "column ") << linia;
            }
        EXPECT_GT(porownanych, 5);
    }
}

// Raises the heights of a block across most tiles by o.
void podnies(std::int32_t o)
{
    for (std::size_t c = 5; c < 60; ++c)
        for (std::size_t r = 5; r < 60; ++r)
            wysokosci[c][r] += o;
    wysokosci.zmieniono();
}

TEST_F(Cieniowanie, AFrameAfterAnyChangeOfTheSettingsIsTheOneDrawnFromNothing)
{
    raster(64, 64, stozek, 4.0, 100.0, dziury);
    const auto w = testy::widok_z_gory(40, 20, 3.0f);
    nagrywarka::ustaw_macierze(w.model, w.rzut);
    const auto od_nowa = [] {
        zwolnij_bufory();
        return klatka();
    };
    struct zmiana {
        const char* opis;
        void (*zmien)();
    };
    const auto pierwsza = od_nowa();
    // One change after another, each on top of those before.
    for (const zmiana& m :
         {zmiana{"mesh", [] { ustaw_tryb_rysowania("siatka"); }},
          zmiana{"fill again", [] { ustaw_tryb_rysowania("wypelnienie"); }},
          zmiana{"band colouring", [] { ustaw_kolorowanie(true); }},
          zmiana{"a highlight", [] { ustaw_wyroznienie(2); }},
          // Under light 0 a component saturates at 2.5, and is
          // shaded from there.
          zmiana{"the light on", [] { ustaw_swiatlo(true); }}, zmiana{"stride 2", [] { ustaw_precyzje(2); }},
          zmiana{"steeper", [] { skala = 3.0; }}, zmiana{"another reference", [] { poziom_odniesienia = -30; }},
          zmiana{"heights written", [] { podnies(50); }}}) {
        SCOPED_TRACE(m.opis);
        const auto przed = klatka();
        m.zmien();
        const auto po_zmianie = klatka();
        EXPECT_TRUE(po_zmianie == od_nowa());
        EXPECT_FALSE(po_zmianie == przed);
    }
    // Back to the first settings, the first frame.
    ustaw_swiatlo(false);
    ustaw_precyzje(1);
    ustaw_wyroznienie(0);
    ustaw_kolorowanie(false);
    skala = 4.0;
    poziom_odniesienia = 100.0;
    podnies(-50);
    EXPECT_TRUE(klatka() == pierwsza);
}

}  // namespace
