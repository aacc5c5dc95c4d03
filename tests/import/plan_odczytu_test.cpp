// Rasters larger than the memory guard read every k-th cell: the step, the
// word to the user, the heights taken, the scale and the memory the load
// takes; an overview read where one matches; a raster that fits read whole.

#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "import_rastra.h"
#include "model_testowy.h"
#include "pasma_rastra.h"
#include "rastry_testowe.h"

using namespace obiekty;
using testy::geotiff;
using testy::zapisz_geotiff;

namespace {

// The memory guard lowered and the information box captured for one test.
class Przerzedzenie : public testy::ImportZBudzetem {
protected:
    // The step the box names, after checking its form and both sizes.
    int krok_z_informacji(int C, int R)
    {
        if (informacje.size() != 1) {
            ADD_FAILURE() << informacje.size() << " boxes";
            return 0;
        }
        const std::regex wzor("Mapa ([0-9]+) \u00d7 ([0-9]+) wczytana co ([0-9]+)\\. punkt: ([0-9]+) \u00d7 ([0-9]+)");
        std::smatch m;
        if (!std::regex_match(informacje[0], m, wzor)) {
            ADD_FAILURE() << informacje[0];
            return 0;
        }
        const int k = std::stoi(m[3]);
        EXPECT_GE(k, 2);
        EXPECT_EQ(std::stoi(m[1]), C);
        EXPECT_EQ(std::stoi(m[2]), R);
        EXPECT_EQ(std::stoi(m[4]), kolumny);
        EXPECT_EQ(std::stoi(m[5]), wiersze);
        return k;
    }
};

// Heights of the blocks written into the sparse raster.
std::int16_t wysokosc(int x, int y) { return static_cast<std::int16_t>(100 + (x + 2 * y) % 1500); }

TEST_F(Przerzedzenie, ASparseRasterLargerThanTheGuardIsReadEveryKthCellWithinIt)
{
    if (testy::czytnik_testow())
        GTEST_SKIP() << "the reader streams it: its grid's step and cells are the stream's tests'";
    constexpr int bok = 100000, blok = 256;
    const std::string s = sciezka("rzadka.tif");
    {
        GDALAllRegister();
        const char* opcje[] = {"TILED=YES",      "SPARSE_OK=TRUE", "BIGTIFF=YES",
                               "BLOCKXSIZE=256", "BLOCKYSIZE=256", nullptr};
        GDALDatasetH z =
            GDALCreate(GDALGetDriverByName("GTiff"), s.c_str(), bok, bok, 1, GDT_Int16, const_cast<char**>(opcje));
        ASSERT_NE(z, nullptr);
        // Cells of 8 cm: the true scale of the cells read lies within the
        // bounds the relief allows, that of the raster's own cells below.
        double gt[6] = {500000.0, 0.08, 0.0, 5600000.0, 0.0, -0.08};
        GDALSetGeoTransform(z, gt);
        OGRSpatialReferenceH u = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(u, 32633);
        GDALSetSpatialRef(z, u);
        OSRDestroySpatialReference(u);
        std::vector<std::int16_t> bufor(blok * blok);
        for (const auto& [bx, by] : {std::pair{0, 0}, std::pair{17, 5}, std::pair{200, 300}, std::pair{390, 390}}) {
            const int x0 = bx * blok, y0 = by * blok;
            const int w = std::min(blok, bok - x0), h = std::min(blok, bok - y0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    bufor[y * w + x] = wysokosc(x0 + x, y0 + y);
            ASSERT_EQ(
                GDALRasterIO(GDALGetRasterBand(z, 1), GF_Write, x0, y0, w, h, bufor.data(), w, h, GDT_Int16, 0, 0),
                CE_None);
        }
        GDALClose(z);
    }

    constexpr std::size_t limit = std::size_t{64} << 20;
    limit_pamieci_mapy = limit;
    testy::wyzeruj_szczyt_pamieci();
    const double przed = testy::pamiec_procesu("VmRSS");
    wczytaj_mape(s);
    const double szczyt = testy::pamiec_procesu("VmHWM");
    // GDAL's own state (the file's table of 150 000 tiles) comes on top. The
    // sanitizers' shadow and quarantine make a resident size that says
    // nothing of the program's.
    if (!testy::pod_sanitizerem) {
        EXPECT_LE(szczyt - przed, static_cast<double>(limit) + 16.0 * (1 << 20));
    }
    EXPECT_LE(wysokosci.size() * wysokosci.liczba_wierszy() * sizeof(std::int32_t), limit);

    const int k = krok_z_informacji(bok, bok);
    ASSERT_GE(k, 2);
    RecordProperty("krok", k);
    RecordProperty("szczyt_mib", static_cast<int>((szczyt - przed) / (1 << 20)));
    const int n = (bok + k - 1) / k;
    ASSERT_EQ(kolumny, n);
    ASSERT_EQ(wiersze, n);
    ASSERT_EQ(wysokosci.size(), static_cast<std::size_t>(n) + 1);
    // The finest step: one finer would leave a grid the guard refuses.
    const auto n_drobniej = static_cast<std::size_t>((bok + k - 2) / (k - 1));
    EXPECT_GT((n_drobniej + 1) * (n_drobniej + 1) * sizeof(std::int32_t) + (n_drobniej * n_drobniej) / 8, limit / 1.2)
        << k;

    // Cell (i, j) is the raster's (i k, j k); what was never written is 0.
    std::int32_t najwyzsza = 0;
    for (const auto& [bx, by] : {std::pair{0, 0}, std::pair{17, 5}, std::pair{200, 300}, std::pair{390, 390}}) {
        const int x0 = bx * blok, y0 = by * blok;
        for (int j = (y0 + k - 1) / k; j * k < std::min(bok, y0 + blok); ++j)
            for (int i = (x0 + k - 1) / k; i * k < std::min(bok, x0 + blok); ++i) {
                ASSERT_EQ(wysokosci[i + 1][j + 1], wysokosc(i * k, j * k)) << i << "," << j;
                najwyzsza = std::max<std::int32_t>(najwyzsza, wysokosc(i * k, j * k));
            }
    }
    EXPECT_EQ(wysokosci[n / 2][n / 3], 0);
    EXPECT_EQ(wysokosci[n][1], 0);
    EXPECT_EQ(wysokosci[0][5], 0) << "column 0 stays empty";

    // The relief keeps its proportions: the scale is that of cells k times
    // as wide.
    EXPECT_DOUBLE_EQ(skala, import_rastra::wyznacz_skale(0, najwyzsza, 0.08 * k, n, n));
}

TEST_F(Przerzedzenie, AnOverviewOfAFactorDividingTheStepIsReadInstead)
{
    // Heights unique to each cell, so the cells read tell where they came
    // from; the overviews average theirs.
    constexpr int C = 1000, R = 800;
    geotiff t(C, R, GDT_Int32);
    t.opcje = {"TILED=YES"};
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < C; ++x)
            t.wartosci.push_back(x + 1000 * y);
    const std::string s = sciezka("podglady.tif");
    zapisz_geotiff(s, t);
    {
        GDALDatasetH z = GDALOpen(s.c_str(), GA_Update);
        ASSERT_NE(z, nullptr);
        int czynniki[] = {2, 4};
        ASSERT_EQ(GDALBuildOverviews(z, "AVERAGE", 2, czynniki, 0, nullptr, nullptr, nullptr), CE_None);
        GDALClose(z);
    }

    limit_pamieci_mapy = 800 * 1024;
    wczytaj_mape(s);
    const int k = krok_z_informacji(C, R);
    ASSERT_GE(k, 2);
    ASSERT_EQ(kolumny, (C + k - 1) / k);
    ASSERT_EQ(wiersze, (R + k - 1) / k);

    // The finest overview whose factor divides k, read at step k / f.
    GDALDatasetH z = GDALOpen(s.c_str(), GA_ReadOnly);
    ASSERT_NE(z, nullptr);
    GDALRasterBandH pasmo = GDALGetRasterBand(z, 1);
    const int f = k % 4 == 0 ? 4 : (k % 2 == 0 ? 2 : 1);
    ASSERT_GT(f, 1) << "a limit for which no overview applies: " << k;
    GDALRasterBandH podglad = GDALGetOverview(pasmo, f == 4 ? 1 : 0);
    ASSERT_EQ(GDALGetRasterBandXSize(podglad), (C + f - 1) / f);
    const int oc = GDALGetRasterBandXSize(podglad), orr = GDALGetRasterBandYSize(podglad);
    std::vector<std::int32_t> komorki(static_cast<std::size_t>(oc) * orr);
    ASSERT_EQ(GDALRasterIO(podglad, GF_Read, 0, 0, oc, orr, komorki.data(), oc, orr, GDT_Int32, 0, 0), CE_None);
    GDALClose(z);
    const int m = k / f;
    int inne_niz_pelne = 0;
    for (int j = 0; j < wiersze; ++j)
        for (int i = 0; i < kolumny; ++i) {
            const std::int32_t h = komorki[static_cast<std::size_t>(j * m) * oc + i * m];
            ASSERT_EQ(wysokosci[i + 1][j + 1], h) << i << "," << j;
            inne_niz_pelne += h != (i * k) + 1000 * (j * k);
        }
    EXPECT_GT(inne_niz_pelne, 0) << "the overview's cells, not the band's";
}

TEST_F(Przerzedzenie, ARasterThatFitsIsReadWholeWithNoWord)
{
    // Room for this grid alone and what it is read through, not for a
    // second copy of it.
    constexpr int C = 300, R = 200;
    geotiff t(C, R, GDT_Int16);
    for (int i = 0; i < C * R; ++i)
        t.wartosci.push_back(i % 911);
    const std::string s = sciezka("mala.tif");
    zapisz_geotiff(s, t);
    limit_pamieci_mapy = (C + 1) * (R + 1) * 4 + C * R * 2 + (std::size_t{4} << 20) + (std::size_t{1} << 20);
    wczytaj_mape(s);
    EXPECT_TRUE(informacje.empty());
    ASSERT_EQ(kolumny, C);
    ASSERT_EQ(wiersze, R);
    for (int i = 0; i < C * R; i += 97)
        ASSERT_EQ(wysokosci[i % C + 1][i / C + 1], i % 911) << i;
}

}  // namespace
