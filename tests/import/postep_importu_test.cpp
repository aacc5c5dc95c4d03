// A raster's import told through the terrain's progress hook, row by row,
// and stopped by it: stopped anywhere, it leaves the model as a failed
// import does, as it was.

#include <gdal.h>

#include <cstddef>
#include <string>
#include <vector>

#include "model_testowy.h"
#include "rastry_testowe.h"

using namespace obiekty;

namespace {

struct odczyt_t {
    const char* opis;
    std::size_t limit;  // the memory guard for the load, when set
};

void PrintTo(const odczyt_t& o, std::ostream* s) { *s << o.opis; }

class PostepImportu : public testy::Import, public ::testing::WithParamInterface<odczyt_t> {
protected:
    void SetUp() override
    {
        testy::Import::SetUp();
        // Several strips of rows, read whole, or every other cell once the
        // guard is lowered below the grid.
        testy::geotiff t(2048, 1024, GDT_Int16);
        for (int i = 0; i < t.kolumny * t.wiersze; ++i)
            t.wartosci.push_back(i % 3001);
        sciezka_ = sciezka("duzy.tif");
        testy::zapisz_geotiff(sciezka_, t);
        wczytaj(testy::mapa(4, 5, "2.5", {-10, 0, 0, 100, 90, 500, 490, 900}, std::vector<int>(20, 9)));
        if (GetParam().limit)
            limit_pamieci_mapy = GetParam().limit;
    }
    std::vector<double> wczytaj_z_postepem(std::size_t przerwij = 0)
    {
        return testy::wczytaj_z_postepem(sciezka_, przerwij);
    }

    std::string sciezka_;
};

TEST_P(PostepImportu, IsToldTheRowsReadRisingToOneAndStoppedAnywhereLeavesTheModelAsItWas)
{
    // Through the reader the hook is told as the reader's words and the
    // waits for them come, 1 among them more than once: a stop there and
    // the model left as it was are the reader's tests'.
    if (testy::czytnik_testow())
        GTEST_SKIP() << "told as the reader's words come";
    const testy::stan_modelu przed = testy::stan();
    const std::vector<double> ulamki = wczytaj_z_postepem();
    ASSERT_EQ(wiersze, GetParam().limit ? 512 : 1024);
    ASSERT_GE(ulamki.size(), 4u);
    for (std::size_t i = 0; i + 1 < ulamki.size(); ++i) {
        EXPECT_GE(ulamki[i], 0.0);
        EXPECT_LT(ulamki[i], 1.0);
        EXPECT_LE(ulamki[i], ulamki[i + 1]);
    }
    EXPECT_EQ(ulamki.back(), 1.0);
    const testy::stan_modelu wczytany = testy::stan();

    for (const std::size_t k : {std::size_t{1}, std::size_t{2}, ulamki.size() / 2, ulamki.size()}) {
        wczytaj(testy::mapa(4, 5, "2.5", {-10, 0, 0, 100, 90, 500, 490, 900}, std::vector<int>(20, 9)));
        EXPECT_EQ(wczytaj_z_postepem(k).size(), k) << "no word after the import was stopped";
        EXPECT_EQ(testy::stan(), przed) << "stopped at call " << k;
    }
    wczytaj_z_postepem();
    EXPECT_EQ(testy::stan(), wczytany);
}

INSTANTIATE_TEST_SUITE_P(Odczyty, PostepImportu,
                         ::testing::Values(odczyt_t{"whole, strip by strip", 0},
                                           odczyt_t{"every other cell, block row by block row", 6u << 20}));

}  // namespace
