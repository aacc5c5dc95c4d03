// Small files declaring 30000 x 30000 (or 20000 x 20000) cells: each loads
// at a step that fits the budget, or fails with its box's text, and neither
// the load nor the frame drawn after it takes more than the budget.

#include <gdal.h>

#include <functional>
#include <string>
#include <vector>

#include "bufory_terenu.h"
#include "gl_nagrywarka.h"
#include "model_testowy.h"
#include "rastry_testowe.h"

using namespace obiekty;

namespace {

constexpr double mib = 1024.0 * 1024.0;
constexpr std::size_t budzet = std::size_t{256} << 20;
// GDAL's own state and the recording GL's record of the frame come on top.
constexpr double zapas = 48 * mib;

// 20000 x 20000 cells in 75 KB: every tile but one never written.
std::string rzadki_geotiff(const std::string& folder)
{
    const std::string s = folder + "/rzadki.tif";
    GDALAllRegister();
    const char* opcje[] = {"TILED=YES", "SPARSE_OK=TRUE", "COMPRESS=DEFLATE", nullptr};
    GDALDatasetH z =
        GDALCreate(GDALGetDriverByName("GTiff"), s.c_str(), 20000, 20000, 1, GDT_Int16, const_cast<char**>(opcje));
    std::vector<std::int16_t> blok(256 * 256, 700);
    if (z) {
        if (GDALRasterIO(GDALGetRasterBand(z, 1), GF_Write, 5120, 5120, 256, 256, blok.data(), 256, 256, GDT_Int16, 0,
                         0) != CE_None)
            ADD_FAILURE() << "the raster's one tile not written";
        GDALClose(z);
    }
    return s;
}

struct wrogi_plik {
    const char* opis;
    std::function<std::string(const std::string& folder)> plik;
    int kod;            // 0: the map loads
    const char* tekst;  // the error's, the file's name after it where it ends in " - "
    int bok = 30000;
};

class Wrogie : public testy::ImportZBudzetem, public ::testing::WithParamInterface<wrogi_plik> {};

TEST_P(Wrogie, LoadOrFailWithinTheBudget)
{
    const auto& p = GetParam();
    const std::string plik = p.plik(pliki.folder().string());
    limit_pamieci_mapy = budzet;
    testy::wyzeruj_szczyt_pamieci();
    const double przed = testy::pamiec_procesu("VmRSS");
    try {
        wczytaj_mape(plik);
        EXPECT_EQ(p.kod, 0) << "loaded";
    } catch (const blad_mapy& b) {
        EXPECT_EQ(b.kod(), p.kod);
        const std::string tekst = p.tekst;
        EXPECT_EQ(b.what(), tekst.ends_with(" - ") ? tekst + plik : tekst);
    }
    if (p.kod == 0) {
        // Read at the step the budget allows, and said so; streamed (through
        // the reader), a view coming near reads its own cells, and no word
        // speaks of a step.
        const bloki_mapy& b = model.mapa.bloki;
        if (b.strumien() && b.krok_siatki <= najwiekszy_krok_okien) {
            EXPECT_TRUE(informacje.empty());
        } else {
            ASSERT_EQ(informacje.size(), 1u);
            EXPECT_EQ(informacje[0].rfind(
                          "Mapa " + std::to_string(p.bok) + " \u00d7 " + std::to_string(p.bok) + " wczytana co ", 0),
                      0u)
                << informacje[0];
        }
        EXPECT_LT(kolumny, p.bok);
        EXPECT_LE(wysokosci.size() * wysokosci.liczba_wierszy() * sizeof(std::int32_t), budzet);

        // A frame of the map seen from above, at the default stride.
        testy::przygotuj_klatke_z_gory(2);
        rysuj_teren();
        EXPECT_GT(nagrywarka::prymitywy().size(), 0u);
        nagrywarka::wyczysc();
    } else {
        EXPECT_TRUE(informacje.empty());
    }
    const double szczyt = testy::pamiec_procesu("VmHWM");
    if (!testy::pod_sanitizerem) {
        EXPECT_LE(szczyt - przed, static_cast<double>(budzet) + zapas) << (szczyt - przed) / mib << " MiB";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Import, Wrogie,
    ::testing::Values(wrogi_plik{"TextHeader",
                                 [](const std::string&) { return testy::dane("terrain/dane/naglowek_30000.ckrv"); },
                                 kod_brak_pamieci, "Out of memory"},
                      wrogi_plik{"AsciiGridOneValue",
                                 [](const std::string&) { return testy::dane("import/dane/jedna_wartosc_30000.asc"); },
                                 kod_blad_odczytu, "Read error - "},
                      wrogi_plik{"AsciiGridHeaderAlone",
                                 [](const std::string&) { return testy::dane("import/dane/sam_naglowek_30000.asc"); },
                                 kod_nieobslugiwany_format, "Unsupported map format - "},
                      wrogi_plik{"MosaicWithNoSources",
                                 [](const std::string&) { return testy::dane("import/dane/bez_zrodel_30000.vrt"); }, 0,
                                 ""},
                      wrogi_plik{"SparseGeoTiff", rzadki_geotiff, 0, "", 20000}),
    [](const auto& info) { return std::string(info.param.opis); });

}  // namespace
