// A raster lies whole in the window's view at any size, with its relief
// drawn by one rule whatever its altitude: every vertex the drawing issues,
// placed as the window places it (skala_widoku, the view state's start view
// and projection), lies inside the frustum and its depth range, in the
// pitched start view, from above and turned; the same relief at another
// base is drawn as high; and from the start view the wheel brings the
// finest cells to full detail.

#include <gdal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bryla_widzenia.h"
#include "gl_nagrywarka.h"
#include "import_rastra.h"
#include "odcinki_terenu.h"
#include "pasma_rastra.h"
#include "rastry_testowe.h"
#include "widok_stanu.h"
#include "widok_testowy.h"
#include "zakres_rysowania.h"

using namespace obiekty;

namespace {

// Hills and valleys of a few wavelengths, between 0 and 1, so that the
// extremes stand inside the grid as well as at its edges; sums of products
// of a column's and a row's waves, cheap for a mosaic of 10801 x 10801.
struct rzezba {
    rzezba(int kolumny, int wiersze) : x(static_cast<std::size_t>(kolumny)), y(static_cast<std::size_t>(wiersze))
    {
        for (int c = 0; c < kolumny; ++c) {
            const double u = static_cast<double>(c) / std::max(1, kolumny - 1);
            x[static_cast<std::size_t>(c)] = {std::sin(6.1 * u + 1.3), std::sin(17.0 * u), std::cos(23.0 * u)};
        }
        for (int r = 0; r < wiersze; ++r) {
            const double v = static_cast<double>(r) / std::max(1, wiersze - 1);
            y[static_cast<std::size_t>(r)] = {std::cos(4.7 * v), std::cos(13.0 * v), std::sin(11.0 * v)};
        }
    }
    double operator()(int c, int r) const
    {
        const auto& a = x[static_cast<std::size_t>(c)];
        const auto& b = y[static_cast<std::size_t>(r)];
        return std::clamp(0.5 + 0.25 * a[0] * b[0] + 0.15 * a[1] * b[1] + 0.1 * a[2] * b[2], 0.0, 1.0);
    }
    std::vector<std::array<double, 3>> x, y;
};

struct teren_t {
    const char* opis;
    int kolumny, wiersze;
    double najnizsza, najwyzsza;
    int epsg = 0;                   // 0: no georeferencing
    std::optional<double> komorka;  // in the coordinate system's unit
    double polnoc = 0.0;
    bool brzeg_bez_danych = false;  // a border of nodata, 10 % of each side
};

void PrintTo(const teren_t& t, std::ostream* o) { *o << t.opis; }

testy::geotiff raster(const teren_t& p, int x0 = 0, int y0 = 0, int kolumny = 0, int wiersze = 0)
{
    const int C = kolumny ? kolumny : p.kolumny, R = wiersze ? wiersze : p.wiersze;
    // A full tile or more as a real one comes, in whole metres, packed.
    const bool duzy = static_cast<std::int64_t>(C) * R > 4'000'000;
    testy::geotiff t(C, R, duzy ? GDT_Int16 : GDT_Float32);
    t.epsg = p.epsg;
    t.komorka = p.komorka;
    t.polnoc = p.polnoc;
    t.opcje = {"TILED=YES"};
    if (duzy)
        t.opcje.insert(t.opcje.end(), {"COMPRESS=DEFLATE", "ZLEVEL=1", "PREDICTOR=2"});
    const rzezba h(p.kolumny, p.wiersze);
    if (p.brzeg_bez_danych)
        t.brak = -9999.0;
    t.wartosci.reserve(static_cast<std::size_t>(C) * static_cast<std::size_t>(R));
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
            const int gc = x0 + c, gr = y0 + r;
            const bool brzeg = p.brzeg_bez_danych && (gc < p.kolumny / 10 || gc >= p.kolumny - p.kolumny / 10 ||
                                                      gr < p.wiersze / 10 || gr >= p.wiersze - p.wiersze / 10);
            t.wartosci.push_back(brzeg ? -9999.0 : p.najnizsza + (p.najwyzsza - p.najnizsza) * h(gc, gr));
        }
    return t;
}

struct widok_t {
    const char* opis;
    double pochylenie, obrot;
};

// The start (pitched), the top view, the mouse's highest pitch, and a turn,
// each turned from the start view about what it looks at, in the window as
// it opens.
const widok_t widoki[] = {
    {"the start view", pochylenie_startowe, 0.0},
    {"from above", 90.0, 0.0},
    {"from just past above", 90.5, 0.0},
    {"the start view turned 45 degrees", pochylenie_startowe, 45.0},
};
constexpr int szerokosc_okna = 615, wysokosc_okna = 491;

stan_widoku widok_okna(const widok_t& w)
{
    stan_widoku v = testy::widok_rastra(szerokosc_okna, wysokosc_okna);
    v.spinx = w.pochylenie;
    v.spiny = w.obrot;
    return v;
}

testy::widok widok_rastra(const widok_t& w) { return testy::macierze_klatki(widok_okna(w)).jako_gl(); }

// Everything the frame draws of the map at the window's start settings
// (mesh at stride 2, or coarser for a large grid so that the record stays
// small), as one box, the drawn heights of the relief's extremes included.
pudlo rysowane(std::int32_t najnizsza, std::int32_t najwyzsza)
{
    ustaw_tryb_rysowania("siatka");
    const std::int64_t komorek = static_cast<std::int64_t>(kolumny) * wiersze;
    ustaw_precyzje(std::max<std::int32_t>(2, static_cast<std::int32_t>(std::sqrt(komorek / 100000.0))));
    nagrywarka::domyslne_macierze();
    nagrywarka::wyczysc();
    rysuj_teren();
    rysuj_poziom_zerowy();
    constexpr float duzo = std::numeric_limits<float>::max();
    pudlo p{{duzo, duzo, duzo}, {-duzo, -duzo, -duzo}};
    for (const auto& pr : nagrywarka::prymitywy())
        for (const auto& v : pr.wierzcholki) {
            const std::array<float, 3> a{static_cast<float>(v.p.x), static_cast<float>(v.p.y),
                                         static_cast<float>(v.p.z)};
            p.dodaj(pudlo{a, a});
        }
    for (const std::int32_t h : {najnizsza, najwyzsza}) {
        const float y = static_cast<float>(wysokosc_rysowana(h));
        p.dodaj(pudlo{{p.min[0], y, p.min[2]}, {p.max[0], y, p.max[2]}});
    }
    // The grid's own corners, wherever the stride stops short of them.
    p.dodaj(pudlo{{static_cast<float>(1 - kolumny / 2), p.min[1], static_cast<float>(1 - wiersze / 2)},
                  {static_cast<float>(kolumny - kolumny / 2), p.max[1], static_cast<float>(wiersze - wiersze / 2)}});
    return p;
}

// The relief's height on screen, in pixels of a window 1080 high: how far
// apart its lowest and highest drawn points are seen, in the start view.
double wysokosc_na_ekranie(std::int32_t najnizsza, std::int32_t najwyzsza)
{
    const testy::widok w = widok_rastra(widoki[0]);
    const auto y_ekranu = [&](double y) {
        const auto& m = w.model;
        const auto& p = w.rzut;
        // The map's centre, at the drawn height y.
        const double ye = m[5] * y + m[13], ze = m[6] * y + m[14], we = m[7] * y + m[15];
        const double yc = p[5] * ye + p[9] * ze + p[13] * we, wc = p[7] * ye + p[11] * ze + p[15] * we;
        return yc / wc * 540.0;
    };
    return y_ekranu(wysokosc_rysowana(najwyzsza)) - y_ekranu(wysokosc_rysowana(najnizsza));
}

// The lowest and highest height of the grid's valid cells (nodata takes the
// lowest).
std::pair<std::int32_t, std::int32_t> skrajne()
{
    std::int32_t mn = std::numeric_limits<std::int32_t>::max(), mx = std::numeric_limits<std::int32_t>::min();
    for (std::int32_t c = 1; c <= kolumny; ++c)
        for (std::int32_t r = 1; r <= wiersze; ++r) {
            mn = std::min(mn, wysokosci[c][r]);
            mx = std::max(mx, wysokosci[c][r]);
        }
    return {mn, mx};
}

void sprawdz_widoki()
{
    const auto [najnizsza, najwyzsza] = skrajne();
    const pudlo p = rysowane(najnizsza, najwyzsza);
    // In scene units, so that the test's margin of a unit is one of the
    // scene's, however large a small raster is drawn.
    const std::array<double, 3> skale = testy::skala_modelu();
    pudlo w_scenie = p;
    for (int os = 0; os < 3; ++os) {
        w_scenie.min[os] = static_cast<float>(p.min[os] * skale[static_cast<std::size_t>(os)]);
        w_scenie.max[os] = static_cast<float>(p.max[os] * skale[static_cast<std::size_t>(os)]);
    }
    for (const widok_t& w : widoki) {
        const testy::widok m = testy::macierze_klatki(widok_okna(w), {1.0, 1.0, 1.0}).jako_gl();
        const bryla_widzenia bryla(m.model, m.rzut);
        EXPECT_EQ(bryla.gdzie(w_scenie), bryla_widzenia::polozenie::wewnatrz)
            << w.opis << ": drawn over x " << p.min[0] << ".." << p.max[0] << ", y " << p.min[1] << ".." << p.max[1]
            << ", z " << p.min[2] << ".." << p.max[2] << ", scale " << skala << ", view scale " << skala_widoku;
    }
    // From the start view, maximised and turned to look straight down, 30
    // notches at the window's middle: the cells there come out 3 pixels or
    // more across, as the level of detail measures them, which draws them
    // at full detail.
    stan_widoku w = testy::widok_rastra(szerokosc_okna, wysokosc_okna);
    w.szerokosc_okna = 1920;
    w.wysokosc_okna = 1080;
    w.spinx = 90;
    const std::optional<punkt_sceny> srodek = punkt_pod_kursorem(w, 960, 540);
    ASSERT_TRUE(srodek);
    for (int n = 0; n < 30; ++n)
        obroc_kolko(w, 120, 960, 540);
    const testy::macierze_klatki m(w);
    const auto na_ekranie = m.rzutuj(*srodek, 1920, 1080);
    ASSERT_TRUE(na_ekranie);
    const double komorka = skala_widoku * std::min(1.0, proporcja_komorek);
    EXPECT_GE(komorka * m.rzut[5] * 540.0 / na_ekranie->glebokosc, 3.0) << "depth " << na_ekranie->glebokosc;
}

class WidokRastra : public testy::ImportZBudzetem, public ::testing::WithParamInterface<teren_t> {};

TEST_P(WidokRastra, LiesWholeInTheStartViewAndTheTopViewWithItsFinestCellsWithinReach)
{
    const auto& p = GetParam();
    const std::string s = sciezka("teren.tif");
    testy::zapisz_geotiff(s, raster(p));
    wczytaj_mape(s);
    ASSERT_EQ(kolumny, p.kolumny);
    ASSERT_EQ(wiersze, p.wiersze);
    sprawdz_widoki();
}

// Neither flat nor needle-like: the relief stands between a fifteenth and a
// quarter of the longer side.
TEST_P(WidokRastra, ItsReliefStandsBetweenAFifteenthAndAQuarterOfItsLongerSide)
{
    const auto& p = GetParam();
    const std::string s = sciezka("teren.tif");
    testy::zapisz_geotiff(s, raster(p));
    wczytaj_mape(s);
    const auto [mn, mx] = skrajne();
    if (mx > mn) {
        const double bok = std::max(kolumny * proporcja_komorek, static_cast<double>(wiersze));
        const double rzezba = (mx - mn) / skala;
        EXPECT_GE(rzezba, bok / 15.0 * 0.98);
        EXPECT_LE(rzezba, bok / 4.0 * 1.02);
    }
}

// 1/3600 of a degree is an SRTM 1" cell, 1/1200 a USGS 3" one.
INSTANTIATE_TEST_SUITE_P(
    Tereny, WidokRastra,
    ::testing::Values(
        teren_t{"lowland 0 to 1000 m", 161, 161, 0.0, 1000.0, 0, std::nullopt},
        teren_t{"high tile 4500 to 5500 m, 90 m cells", 161, 161, 4500.0, 5500.0, 32633, 90.0, 5600000.0},
        teren_t{"below sea level, -400 to +200 m", 161, 161, -400.0, 200.0, 0, std::nullopt},
        teren_t{"deep trench, -5000 to -4000 m, 30 m cells", 161, 161, -5000.0, -4000.0, 32633, 30.0, 5600000.0},
        teren_t{"flat plateau at 3000 m", 161, 161, 3000.0, 3000.0, 0, std::nullopt},
        teren_t{"long strip 4500 to 5500 m", 250, 40, 4500.0, 5500.0, 0, std::nullopt},
        teren_t{"small tile 4500 to 5500 m", 12, 12, 4500.0, 5500.0, 0, std::nullopt},
        teren_t{"USGS-like 3\" DEM, 403 x 344", 403, 344, 180.0, 1450.0, 4326, 1.0 / 1200, 47.0},
        teren_t{"topography and bathymetry, 120 x 91", 120, 91, -4200.0, 2600.0, 4326, 1.0 / 12, 60.0},
        teren_t{"a country with a nodata border, 95 x 90", 95, 90, 90.0, 2400.0, 4326, 1.0 / 30, 52.0, true},
        teren_t{"SRTM-like 1\" tile, 3601 x 3601", 3601, 3601, 210.0, 2490.0, 4326, 1.0 / 3600, 51.0}));

TEST_F(WidokRastra, AMosaicOfNineFullTilesLiesWholeInView)
{
    // Nine SRTM-like tiles of 3601 x 3601, sharing their edges as real ones
    // do: 10801 x 10801 cells.
    const teren_t p{"mosaic", 10801, 10801, 0.0, 2900.0, 4326, 1.0 / 3600, 53.0};
    std::vector<std::string> kafle;
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 3; ++tx) {
            testy::geotiff t = raster(p, tx * 3600, ty * 3600, 3601, 3601);
            t.polnoc = p.polnoc - ty * 1.0;
            t.zachod = tx * 1.0;
            // A std::string first: GCC 12 takes a literal + a temporary string for an overlapping copy.
            kafle.push_back(sciezka(std::string("N") + std::to_string(ty) + "E" + std::to_string(tx) + ".tif"));
            testy::zapisz_geotiff(kafle.back(), t);
        }
    wczytaj_mapy(kafle);
    ASSERT_EQ(kolumny, 10801);
    ASSERT_EQ(wiersze, 10801);
    sprawdz_widoki();
}

TEST_F(WidokRastra, ARasterReadDecimatedLiesWholeInView)
{
    limit_pamieci_mapy = std::size_t{256} << 20;
    // 100000 x 100000 cells in a few kilobytes: every tile but one never
    // written, read every k-th cell to fit the lowered budget.
    const std::string s = sciezka("rzadki.tif");
    GDALAllRegister();
    const char* opcje[] = {"TILED=YES", "SPARSE_OK=TRUE", "COMPRESS=DEFLATE", nullptr};
    GDALDatasetH z =
        GDALCreate(GDALGetDriverByName("GTiff"), s.c_str(), 100000, 100000, 1, GDT_Int16, const_cast<char**>(opcje));
    ASSERT_NE(z, nullptr);
    std::vector<std::int16_t> blok(256 * 256, 1800);
    ASSERT_EQ(
        GDALRasterIO(GDALGetRasterBand(z, 1), GF_Write, 51200, 51200, 256, 256, blok.data(), 256, 256, GDT_Int16, 0, 0),
        CE_None);
    GDALClose(z);
    wczytaj_mape(s);
    ASSERT_LT(kolumny, 100000);
    ASSERT_GT(kolumny, 1000);
    sprawdz_widoki();
}

TEST_F(WidokRastra, TheSameReliefAtAnyBaseIsDrawnAsHighAndInView)
{
    // The USGS-like DEM, raised and lowered whole.
    std::optional<double> odniesienie;
    for (const double podstawa : {0.0, -400.0, 1500.0, 4500.0, 8000.0}) {
        SCOPED_TRACE(podstawa);
        const teren_t p{"plateau", 403, 344, podstawa + 180.0, podstawa + 1450.0, 4326, 1.0 / 1200, 47.0};
        const std::string s = sciezka("plaskowyz.tif");
        testy::zapisz_geotiff(s, raster(p));
        wczytaj_mape(s);
        sprawdz_widoki();
        const auto [mn, mx] = skrajne();
        const double na_ekranie = wysokosc_na_ekranie(mn, mx);
        if (!odniesienie)
            odniesienie = na_ekranie;
        EXPECT_NEAR(na_ekranie, *odniesienie, *odniesienie * 0.10);
        // Sea level lies within this relief, or as near as it is high: the
        // zero-level plane is drawn there; else at the relief's low edge.
        if (podstawa <= 0.0)
            EXPECT_EQ(poziom_odniesienia, 0.0);
        else
            EXPECT_EQ(poziom_odniesienia, mn);
    }
}

TEST_F(WidokRastra, ATextMapAfterARasterIsDrawnCallForCallAsBefore)
{
    const auto nagraj = [] {
        nagrywarka::domyslne_macierze();
        nagrywarka::wyczysc();
        ustaw_skale_widoku();
        rysuj_teren();
        rysuj_poziom_zerowy();
        stan_widoku w;
        w.teren_rastra = teren_widoku_modelu();
        return std::pair{nagrywarka::wywolania(), rzut_klatki(w)};
    };
    ustaw_tryb_rysowania("wypelnienie");
    ustaw_precyzje(1);
    const std::string mapa = testy::mapa(4, 5, "2.5", {-10, 0, 0, 100, 90, 500, 490, 900},
                                         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    wczytaj(mapa);
    const auto przed = nagraj();
    EXPECT_EQ(przed.second, rzut_mapy);
    for (const auto& w : przed.first)
        EXPECT_NE(w.co, nagrywarka::rodzaj::scale);

    const teren_t p{"tile", 3601, 400, 2000.0, 3000.0, 4326, 1.0 / 3600, 51.0};
    testy::zapisz_geotiff(sciezka("kafel.tif"), raster(p));
    wczytaj_mape(sciezka("kafel.tif"));
    const auto rastra = nagraj();
    ASSERT_FALSE(rastra.first.empty());
    EXPECT_EQ(rastra.first.front(),
              (nagrywarka::wywolanie{
                  nagrywarka::rodzaj::scale, 0, 0, {skala_widoku * proporcja_komorek, skala_widoku, skala_widoku, 0}}));
    EXPECT_NE(rastra.second, rzut_mapy);
    // Seen from this far, the raster's tiles are drawn coarse.
    EXPECT_TRUE(poziomy_szczegolow);
    EXPECT_GT(zbudowane_platy.zgrubnie, 0u);

    wczytaj(mapa);
    EXPECT_FALSE(poziomy_szczegolow);
    EXPECT_EQ(nagraj(), przed);
}

TEST(OdniesienieRzezby, IsSeaLevelNearTheReliefAndItsNearestEdgeFarFromIt)
{
    struct przypadek {
        std::int32_t najnizsza, najwyzsza;
        double odniesienie;
    };
    for (const przypadek& p : {przypadek{0, 1000, 0.0}, przypadek{-400, 200, 0.0}, przypadek{500, 1500, 0.0},
                               przypadek{1001, 2000, 1001.0}, przypadek{4500, 5500, 4500.0},
                               przypadek{-5000, -4000, -4000.0}, przypadek{3000, 3000, 3000.0}, przypadek{0, 0, 0.0}})
        EXPECT_EQ(import_rastra::wyznacz_odniesienie(p.najnizsza, p.najwyzsza), p.odniesienie)
            << p.najnizsza << ".." << p.najwyzsza;
}

}  // namespace
