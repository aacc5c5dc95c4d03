// Rasters opened through GDAL into the terrain model: the three common
// formats, rounding, nodata, scale, errors and what a failure leaves.

#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numeric>
#include <optional>
#include <set>

#include "gl_nagrywarka.h"
#include "import_rastra.h"
#include "model_testowy.h"
#include "pasma_rastra.h"
#include "rastry_testowe.h"
#include "rysowanie.h"

using namespace obiekty;
using testy::geotiff;
using testy::Import;
using testy::zapisz_geotiff;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t i32_min = std::numeric_limits<std::int32_t>::min();

// --- The three formats -----------------------------------------------------

// The same 3 x 2 map in each format: first row 10.4, nodata, 7.5; second
// row nodata, 3.5, 12. Nodata takes the lowest valid height, 4.
struct format {
    const char* opis;
    const char* nazwa;
    void (*zapisz)(const std::string& sciezka);
};

const std::vector<std::vector<std::int32_t>> oczekiwana_mapa{{10, 4, 8}, {4, 4, 12}};

const format formaty[] = {
    {"GeoTIFF with a nodata value and a NaN", "mapa.tif",
     [](const std::string& s) {
         geotiff t(3, 2);
         t.wartosci = {10.4, -9999, 7.5, nan, 3.5, 12};
         t.brak = -9999;
         zapisz_geotiff(s, t);
     }},
    {"ESRI ASCII grid", "mapa.asc",
     [](const std::string& s) {
         std::ofstream(s) << "ncols 3\nnrows 2\nxllcorner 500000\nyllcorner 5500000\ncellsize 30\n"
                             "NODATA_value -9999\n10.4 -9999 7.5\n-9999 3.5 12.0\n";
     }},
    {"GeoTIFF of 16-bit integers, upper-case name", "MAPA.TIF",
     [](const std::string& s) {
         geotiff t(3, 2, GDT_Int16);
         t.wartosci = {10, -32768, 8, -32768, 4, 12};
         t.brak = -32768;
         zapisz_geotiff(s, t);
     }},
};

class Formaty : public Import, public ::testing::WithParamInterface<format> {};

TEST_P(Formaty, OpenThroughTheLoaderWithTheFirstRowAsRowOne)
{
    const std::string s = sciezka(GetParam().nazwa);
    GetParam().zapisz(s);
    wczytaj_mape(s);
    EXPECT_EQ(wiersze, 2);
    EXPECT_EQ(kolumny, 3);
    ASSERT_EQ(wysokosci.size(), 4u);
    ASSERT_EQ(wysokosci.liczba_wierszy(), 3u);
    EXPECT_EQ(testy::wiersze_siatki(), oczekiwana_mapa);
    EXPECT_GT(skala, 0.0);
    EXPECT_TRUE(std::isfinite(skala));
}

INSTANTIATE_TEST_SUITE_P(Trzy, Formaty, ::testing::ValuesIn(formaty));

TEST_F(Import, SrtmTileOf1201Squared)
{
    // SRTM3: big-endian 16-bit heights, the northern row first, -32768 for
    // voids; GDAL knows the tile by its name.
    constexpr int n = 1201;
    const auto wysokosc = [](int c, int r) { return static_cast<std::int16_t>((c * 7 + r * 3) % 2500 - 40); };
    const auto pustka = [](int c, int r) { return (c % 97 == 5 && r % 89 == 7); };
    std::string bajty;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const auto h = static_cast<std::uint16_t>(pustka(c, r) ? -32768 : wysokosc(c, r));
            bajty += static_cast<char>(h >> 8);
            bajty += static_cast<char>(h & 0xff);
        }
    const std::string s = pliki.zapisz("N50E019.hgt", bajty);

    import_rastra::wczytaj_raster(s);
    ASSERT_EQ(wiersze, n);
    ASSERT_EQ(kolumny, n);
    for (int r = 0; r < n; r += 60)
        for (int c = 0; c < n; c += 60)
            ASSERT_EQ(wysokosci[c + 1][r + 1], pustka(c, r) ? -40 : wysokosc(c, r)) << c << "," << r;
    EXPECT_EQ(wysokosci[n][n], wysokosc(n - 1, n - 1));
    EXPECT_EQ(wysokosci[5 + 1][7 + 1], -40) << "a void takes the lowest height";
    // Cells of 3 seconds of arc are too wide for the relief to read at true
    // scale: it is raised to a fifteenth of the side.
    EXPECT_NEAR((2459.0 + 40.0) / skala, n / 15.0, 1e-9);
    EXPECT_LT(doliny_od, doliny_do);
    EXPECT_LT(gory_od, gory_do);
}

// --- Values ----------------------------------------------------------------

TEST_F(Import, RoundsToTheNearestHalvesAwayFromZeroWithinThe32BitRange)
{
    const std::vector<std::pair<double, std::int32_t>> przypadki{{2.5, 3},
                                                                 {-2.5, -3},
                                                                 {0.5, 1},
                                                                 {-0.5, -1},
                                                                 {1.4999, 1},
                                                                 {-7.51, -8},
                                                                 {1e12, i32_max},
                                                                 {-1e12, i32_min},
                                                                 {2147483646.6, i32_max},
                                                                 {-2147483648.4, i32_min},
                                                                 {1e300, i32_max},
                                                                 {0.0, 0}};
    // The same row twice: a raster of one row is refused.
    geotiff t(static_cast<int>(przypadki.size()), 2, GDT_Float64);
    for (int r = 0; r < 2; ++r)
        for (const auto& p : przypadki)
            t.wartosci.push_back(p.first);
    const std::string s = sciezka("zaokraglenia.tif");
    zapisz_geotiff(s, t);
    import_rastra::wczytaj_raster(s);
    ASSERT_EQ(kolumny, static_cast<std::int32_t>(przypadki.size()));
    for (std::size_t i = 0; i < przypadki.size(); ++i)
        for (std::size_t r : {1u, 2u})
            EXPECT_EQ(wysokosci[i + 1][r], przypadki[i].second) << przypadki[i].first;
}

struct skala_t {
    const char* opis;
    int epsg;
    std::optional<double> komorka;
    double polnoc;
    double wzgledna;  // height range
    double oczekiwana;
    double proporcja = 1.0;  // a cell's width over its length on the ground
};

class Skala : public Import, public ::testing::WithParamInterface<skala_t> {};

TEST_P(Skala, FollowsTheCellSizeWithinAFifteenthToAQuarterOfTheSide)
{
    // 100 x 100 cells rising evenly from 0 to the height range.
    const auto& p = GetParam();
    geotiff t(100, 100, GDT_Float64);
    t.epsg = p.epsg;
    t.komorka = p.komorka;
    t.polnoc = p.polnoc;
    for (int i = 0; i < 100 * 100; ++i)
        t.wartosci.push_back(std::round(p.wzgledna * i / (100 * 100 - 1)));
    const std::string s = sciezka("skala.tif");
    zapisz_geotiff(s, t);
    import_rastra::wczytaj_raster(s);
    EXPECT_NEAR(skala, p.oczekiwana, p.oczekiwana * 0.005);
    EXPECT_NEAR(proporcja_komorek, p.proporcja, 0.002);
}

// 1/1200 of a degree is 92.66 m along a meridian.
INSTANTIATE_TEST_SUITE_P(
    Komorki, Skala,
    ::testing::Values(skala_t{"UTM metres at true scale", 32633, 30.0, 5600000.0, 750.0, 30.0},
                      skala_t{"degrees at the equator", 4326, 1.0 / 1200, 0.04, 2316.0, 92.66},
                      // Along a meridian a cell is as long at any latitude;
                      // across, at 60 degrees north, half as long, and drawn
                      // half as wide.
                      skala_t{"degrees at 60 north", 4326, 1.0 / 1200, 60.04, 1737.0, 92.66, 0.5},
                      // No coordinate system, but an extent within longitude
                      // and latitude and cells under a tenth: degrees.
                      skala_t{"degrees without a system", 0, 1.0 / 1200, 60.04, 1737.0, 92.66, 0.5},
                      // Cells of a tenth or more, or an extent past the
                      // poles: units of their own, drawn square.
                      skala_t{"large cells without a system", 0, 0.1, 60.04, 25.0, 1.0},
                      skala_t{"past latitude 90 without a system", 0, 1.0 / 1200, 95.0, 10.0, 10.0 / 25.0},
                      skala_t{"lowland raised to a fifteenth", 32633, 30.0, 5600000.0, 60.0, 9.0},
                      skala_t{"hills at true scale", 32633, 30.0, 5600000.0, 300.0, 30.0},
                      skala_t{"cliff lowered to a quarter", 32633, 1.0, 5600000.0, 750.0, 30.0},
                      skala_t{"no georeferencing: an eighth", 0, std::nullopt, 0.0, 100.0, 8.0}));

// --- Errors and what they leave ---------------------------------------------

struct blad_t {
    const char* opis;
    const char* nazwa;
    void (*zapisz)(const std::string& sciezka);  // nullptr: no file at all
    int kod;
    const char* tekst;      // followed by the path where it ends in " - "
    std::size_t limit = 0;  // the memory guard for the load, when set
};

const blad_t bledy[] = {
    {"every cell nodata", "puste.asc",
     [](const std::string& s) {
         std::ofstream(s) << "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n"
                             "-9999 -9999\n-9999 -9999\n";
     },
     obiekty::kod_brak_wysokosci, "Map holds no heights, every cell is nodata - "},
    // Larger than the machine's memory, and the guard lowered below a 2 x 2
    // grid and the block it is read through: too large at any step.
    {"more cells than memory holds, at any step", "wielka.vrt",
     [](const std::string& s) {
         const std::string bok = std::to_string(testy::bok_za_duzej_siatki());
         std::ofstream(s) << "<VRTDataset rasterXSize=\"" << bok << "\" rasterYSize=\"" << bok
                          << "\">"
                             "<VRTRasterBand dataType=\"Int16\" band=\"1\"/></VRTDataset>\n";
     },
     kod_brak_pamieci, "Out of memory", 1024},
    {"grid cut short", "krotka.asc",
     [](const std::string& s) {
         std::ofstream(s) << "ncols 2\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n3 4\n";
     },
     obiekty::kod_blad_odczytu, "Read error - "},
    {"compressed strip damaged", "uszkodzona.tif",
     [](const std::string& s) {
         geotiff t(64, 64);
         t.opcje = {"COMPRESS=DEFLATE", "BLOCKYSIZE=1"};
         for (int i = 0; i < 64 * 64; ++i)
             t.wartosci.push_back(i % 251);
         zapisz_geotiff(s, t);
         // Garbage over the strip of the 40th row.
         GDALDatasetH z = GDALOpen(s.c_str(), GA_ReadOnly);
         const char* gdzie = GDALGetMetadataItem(GDALGetRasterBand(z, 1), "BLOCK_OFFSET_0_40", "TIFF");
         const long przesuniecie = gdzie ? std::stol(gdzie) : 0;
         GDALClose(z);
         ASSERT_GT(przesuniecie, 0);
         std::fstream f(s, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(przesuniecie);
         f << std::string(16, '\xff');
     },
     obiekty::kod_blad_odczytu, "Read error - "},
};

class Bledy : public Import, public ::testing::WithParamInterface<blad_t> {};

TEST_P(Bledy, RaiseTheirErrorAndLeaveTheModelAsItWas)
{
    const auto& p = GetParam();
    // A map whose dimensions no fixture shares.
    std::vector<int> hs(4 * 5);
    std::iota(hs.begin(), hs.end(), 1);
    wczytaj(testy::mapa(4, 5, "2.5", {-10, 0, 0, 100, 90, 500, 490, 900}, hs));
    const auto przed = testy::wiersze_siatki();
    const std::uint64_t zmiany = wysokosci.zmiany();
    const std::string s = sciezka(p.nazwa);
    if (p.zapisz)
        p.zapisz(s);
    if (HasFatalFailure())
        return;
    const std::size_t limit_przed = limit_pamieci_mapy;
    if (p.limit)
        limit_pamieci_mapy = p.limit;
    try {
        wczytaj_mape(s);
        limit_pamieci_mapy = limit_przed;
        FAIL() << "no error";
    } catch (const blad_mapy& b) {
        limit_pamieci_mapy = limit_przed;
        EXPECT_EQ(b.kod(), p.kod);
        const std::string tekst = p.tekst;
        EXPECT_EQ(b.what(), tekst.ends_with(" - ") ? tekst + s : tekst);
    }
    EXPECT_EQ(wiersze, 4);
    EXPECT_EQ(kolumny, 5);
    EXPECT_EQ(skala, 2.5);
    EXPECT_EQ((std::vector{depresje_od, depresje_do, doliny_od, doliny_do, wyzyny_od, wyzyny_do, gory_od, gory_do}),
              (std::vector{-10, 0, 0, 100, 90, 500, 490, 900}));
    EXPECT_EQ(wysokosci.size(), 6u);
    EXPECT_EQ(wysokosci.liczba_wierszy(), 5u);
    EXPECT_EQ(testy::wiersze_siatki(), przed);
    EXPECT_GE(wysokosci.zmiany(), zmiany);
}

INSTANTIATE_TEST_SUITE_P(Przypadki, Bledy, ::testing::ValuesIn(bledy));

// --- The grid replaced -------------------------------------------------------

class Zastapienie : public Import, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(Zastapienie, KeepsNoCellOfTheMapBefore)
{
    // The map before: every cell, row 0 and column 0 included, at 77.
    const auto [w, k] = GetParam();
    wczytaj(testy::mapa(w, k, "1", {-1, 0, 0, 10, 9, 20, 19, 100}, std::vector<int>(w * k, 77)));
    for (std::size_t c = 0; c < wysokosci.size(); ++c)
        for (std::size_t r = 0; r < wysokosci.liczba_wierszy(); ++r)
            wysokosci[c][r] = 77;
    const std::uint64_t zmiany = wysokosci.zmiany();

    const std::string s = pliki.zapisz("mala.asc", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                                                   "1 2 3\n4 5 6\n");
    wczytaj_mape(s);
    ASSERT_EQ(wysokosci.size(), 4u);
    ASSERT_EQ(wysokosci.liczba_wierszy(), 3u);
    const std::vector<std::vector<std::int32_t>> oczekiwane{{0, 0, 0, 0}, {0, 1, 2, 3}, {0, 4, 5, 6}};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_EQ(wysokosci[c][r], oczekiwane[r][c]) << c << "," << r;
    EXPECT_GT(wysokosci.zmiany(), zmiany) << "what is built from the grid must be built again";
}

INSTANTIATE_TEST_SUITE_P(MapyPrzed, Zastapienie, ::testing::Values(std::pair{6, 5}, std::pair{2, 3}, std::pair{1, 1}));

TEST_F(Import, CkrvNamesStillGoToTheMapLoader)
{
    // A ".ckrv" map that GDAL would not open, in any case of the extension.
    for (const char* nazwa : {"mapa.ckrv", "MAPA.CKRV", "Mapa.CkRv"}) {
        wczytaj(testy::mapa(1, 2, "3", {-1, 0, 0, 10, 9, 20, 19, 100}, {5, 6}), nazwa);
        EXPECT_EQ(skala, 3.0) << nazwa;
        EXPECT_EQ(wysokosci[2][1], 6) << nazwa;
    }
}

// --- Nodata left out of the drawing --------------------------------------

using punkty = std::set<std::pair<std::size_t, std::size_t>>;

punkty oznaczone()
{
    punkty p;
    brak_danych.dla_oznaczonych([&](std::size_t c, std::size_t r) { p.insert({c, r}); });
    return p;
}

// The grid points of every vertex the terrain's drawing issues now.
std::vector<punkty> punkty_komorek()
{
    nagrywarka::wyczysc();
    rysuj_teren();
    std::vector<punkty> komorki;
    for (const auto& e : nagrywarka::elementy(nagrywarka::prymitywy())) {
        komorki.emplace_back();
        for (const auto& w : e.wierzcholki)
            komorki.back().insert(
                {static_cast<std::size_t>(w.p.x + kolumny / 2), static_cast<std::size_t>(w.p.z + wiersze / 2)});
    }
    return komorki;
}

TEST_F(Import, NodataCellsAreMaskedAndNoCellTouchingThemIsDrawn)
{
    // Nodata in a corner block, along the last row and column, inside, and
    // a NaN; the rest heights of their own.
    constexpr int C = 14, R = 11;
    geotiff t(C, R);
    t.brak = -9999;
    punkty braki;
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
            const bool brak = (c < 3 && r < 3) || (c == C - 1 && r % 3 == 0) || (r == R - 1 && c > 8) ||
                              (c == 6 && r == 5) || (c == 9 && r == 2);
            t.wartosci.push_back(brak ? (c == 9 ? nan : -9999) : 50 + c * 10 + r);
            if (brak)
                braki.insert({c + 1, r + 1});
        }
    const std::string s = sciezka("braki.tif");
    zapisz_geotiff(s, t);
    wczytaj_mape(s);

    ASSERT_EQ(brak_danych.size(), wysokosci.size());
    ASSERT_EQ(brak_danych.liczba_wierszy(), wysokosci.liczba_wierszy());
    EXPECT_EQ(oznaczone(), braki);
    EXPECT_EQ(wysokosci[1][1], 50 + 3) << "nodata keeps the lowest valid height, column 0 row 3";
    // Every cell, as a view near enough for all of them draws it.
    poziomy_szczegolow = false;

    for (const char* tryb : {"siatka", "wypelnienie"})
        for (std::int32_t krok = 1; krok <= 3; ++krok)
            for (const bool z_buforow : {false, true}) {
                SCOPED_TRACE(std::string(tryb) + " stride " + std::to_string(krok) +
                             (z_buforow ? " buffered" : " walked"));
                tryb_rysowania = tryb;
                precyzja = krok;
                rysuj_z_buforow = z_buforow;
                // Every cell without a nodata corner, and no other, from
                // the raster's first row and column; 11 rows show no cell
                // at stride 3, and are drawn at 2.
                std::size_t oczekiwane = 0;
                const std::int64_t s = krok == 3 ? 2 : krok;
                for (std::int64_t i = 1; i <= R / s - s; ++i)
                    for (std::int64_t j = 1; j <= C / s - s; ++j) {
                        bool dotyka = false;
                        for (const auto& [c, r] : {std::pair{j, i}, {j + 1, i}, {j, i + 1}, {j + 1, i + 1}})
                            dotyka = dotyka || braki.count({c * s, r * s});
                        oczekiwane += !dotyka;
                    }
                const auto komorki = punkty_komorek();
                rysuj_z_buforow = true;
                EXPECT_EQ(komorki.size(), oczekiwane * (tryb_rysowania == "siatka" ? 3 : 1));
                for (const auto& k : komorki)
                    for (const auto& p : k)
                        EXPECT_FALSE(braki.count(p)) << p.first << "," << p.second;
            }

    // A raster that fails leaves the mask with the grid; a text map has none.
    const auto przed = testy::stan();
    EXPECT_THROW(wczytaj_mape(pliki.zapisz("pusty.asc", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                                                        "NODATA_value 0\n0 0 0\n0 0 0\n")),
                 blad_mapy);
    EXPECT_EQ(testy::stan(), przed);
    wczytaj(testy::mapa(2, 3, "1", {-1, 0, 0, 10, 9, 20, 19, 100}, {1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(brak_danych.empty());
}

// Every raster of two rows and two columns or more shows all its cells at
// the window's start stride and spans what the 256 x 256 sample spans; one
// of a single row or column is refused with a box naming it.
TEST_F(Import, EveryGridIsDrawnWholeAndAsLargeAsTheSampleOrRefused)
{
    struct przypadek {
        int kolumny, wiersze;
    };
    for (const przypadek p : {przypadek{1, 1}, {1, 500}, {500, 1}, {2, 2}, {3, 3}, {20, 30}, {30, 20}}) {
        SCOPED_TRACE(std::to_string(p.kolumny) + " x " + std::to_string(p.wiersze));
        geotiff t(p.kolumny, p.wiersze);
        for (int i = 0; i < p.kolumny * p.wiersze; ++i)
            t.wartosci.push_back(100.0 + i % 7);
        const std::string s = sciezka("maly.tif");
        zapisz_geotiff(s, t);
        if (p.kolumny < 2 || p.wiersze < 2) {
            try {
                wczytaj_mape(s);
                ADD_FAILURE() << "a single row or column was loaded";
            } catch (const blad_mapy& b) {
                EXPECT_EQ(b.kod(), kod_za_maly_raster);
                EXPECT_EQ(std::string(b.what()), "Raster of a single row or column, nothing to draw - " + s);
            }
            continue;
        }
        wczytaj_mape(s);
        tryb_rysowania = "wypelnienie";
        // At the start stride something is drawn, however thin the raster;
        // at stride 1 every cell, from the first row and column to the last.
        precyzja = 2;
        EXPECT_FALSE(punkty_komorek().empty());
        // Every cell, as a view near enough for all of them draws it.
        poziomy_szczegolow = false;
        precyzja = 1;
        const auto komorki = punkty_komorek();
        std::set<std::pair<std::size_t, std::size_t>> punkty;
        for (const auto& k : komorki)
            punkty.insert(k.begin(), k.end());
        EXPECT_EQ(komorki.size(), static_cast<std::size_t>((p.kolumny - 1) * (p.wiersze - 1)));
        EXPECT_EQ(punkty.count({1, 1}), 1u);
        EXPECT_EQ(punkty.count({static_cast<std::size_t>(p.kolumny), static_cast<std::size_t>(p.wiersze)}), 1u);
        const auto bok = static_cast<std::size_t>(std::max(p.kolumny, p.wiersze));
        // The longer side at 256 scene units, as the sample's.
        EXPECT_DOUBLE_EQ(skala_widoku * static_cast<double>(bok), 256.0);
    }
}

TEST_F(Import, ARasterWithoutNodataHasNoMask)
{
    // After one with nodata, of the same size.
    geotiff t(5, 4);
    for (int i = 0; i < 20; ++i)
        t.wartosci.push_back(i);
    t.brak = -9999;
    zapisz_geotiff(sciezka("pelny.tif"), t);
    t.wartosci[7] = -9999;
    zapisz_geotiff(sciezka("braki.tif"), t);
    wczytaj_mape(sciezka("braki.tif"));
    EXPECT_EQ(oznaczone(), (punkty{{3, 2}}));
    wczytaj_mape(sciezka("pelny.tif"));
    EXPECT_TRUE(brak_danych.empty());
}

// What a text map that fails part-way leaves: a mask of the grid it leaves,
// none once its heights are being read.
struct tekst_po_rastrze {
    const char* opis;
    std::string tresc;
    bool bez_maski;
};

class TekstPoRastrze : public Import, public ::testing::WithParamInterface<tekst_po_rastrze> {};

TEST_P(TekstPoRastrze, LeavesAMaskOfTheGridItLeaves)
{
    geotiff t(6, 5);
    for (int i = 0; i < 30; ++i)
        t.wartosci.push_back(i % 7 == 3 ? -9999 : i);
    t.brak = -9999;
    zapisz_geotiff(sciezka("braki.tif"), t);
    wczytaj_mape(sciezka("braki.tif"));
    ASSERT_FALSE(brak_danych.empty());
    EXPECT_THROW(wczytaj(GetParam().tresc), blad_mapy);
    EXPECT_TRUE(brak_danych.empty() ||
                (brak_danych.size() == wysokosci.size() && brak_danych.liczba_wierszy() == wysokosci.liczba_wierszy()));
    if (GetParam().bez_maski) {
        EXPECT_TRUE(brak_danych.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Przypadki, TekstPoRastrze,
    ::testing::Values(tekst_po_rastrze{"BadRows", "x\n", false}, tekst_po_rastrze{"BadScale", "5\n6\nx\n", false},
                      tekst_po_rastrze{"OtherSizeBadScale", "3\n3\nx\n", false},
                      tekst_po_rastrze{"BadBand", "5\n6\n1\nx\n", true},
                      tekst_po_rastrze{"BadHeight", "5\n6\n1\n0\n0\n0\n5\n5\n9\n9\n20\n1\nx\n", true}),
    [](const auto& info) { return std::string(info.param.opis); });

}  // namespace
