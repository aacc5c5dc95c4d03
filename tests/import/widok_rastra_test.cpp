// A raster's derived scale keeps the terrain in the window's view: every
// vertex the drawing issues, at the settings the window starts with, lies
// inside the frustum and its depth range, edge-on and from above, whatever
// height above sea level the raster starts at.

#include <gdal.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "bryla_widzenia.h"
#include "gl_nagrywarka.h"
#include "import_rastra.h"
#include "pasma_rastra.h"
#include "rastry_testowe.h"
#include "widok_testowy.h"

using namespace obiekty;

namespace {

struct teren_t {
    const char* opis;
    int kolumny, wiersze;
    double najnizsza, najwyzsza;
    int epsg = 0;                   // 0: no georeferencing
    std::optional<double> komorka;  // metres
};

void PrintTo(const teren_t& t, std::ostream* o) { *o << t.opis; }

// Heights at one of three levels, lowest, middle and highest, in turn, so
// that each level stands at every edge and corner of the grid.
testy::geotiff raster(const teren_t& p)
{
    testy::geotiff t(p.kolumny, p.wiersze, GDT_Float32);
    t.epsg = p.epsg;
    t.komorka = p.komorka;
    t.polnoc = p.epsg ? 5600000.0 : 0.0;
    for (int r = 0; r < p.wiersze; ++r)
        for (int c = 0; c < p.kolumny; ++c) {
            const int i = (c + r) % 3;
            t.wartosci.push_back(i == 0 ? p.najnizsza : i == 1 ? p.najwyzsza : (p.najnizsza + p.najwyzsza) / 2);
        }
    return t;
}

struct widok_t {
    const char* opis;
    float pochylenie, obrot;
};

// The start (edge-on), the top view, the mouse's highest pitch, and a turn.
const widok_t widoki[] = {
    {"edge-on, as at start", 0.0f, 0.0f},
    {"from above", 90.0f, 0.0f},
    {"from just past above", 90.5f, 0.0f},
    {"edge-on, turned 45 degrees", 0.0f, 45.0f},
};

class WidokRastra : public testy::Import, public ::testing::WithParamInterface<teren_t> {};

TEST_P(WidokRastra, EveryVertexLiesInTheStartViewAndTheTopView)
{
    const auto& p = GetParam();
    const std::string s = sciezka("teren.tif");
    testy::zapisz_geotiff(s, raster(p));
    wczytaj_mape(s);
    ASSERT_EQ(kolumny, p.kolumny);
    ASSERT_EQ(wiersze, p.wiersze);
    // The heights stay as the file has them.
    EXPECT_EQ(wysokosci[1][1], std::lround(p.najnizsza));
    EXPECT_EQ(wysokosci[2][1], std::lround(p.najwyzsza));

    // The window's settings at start; matrices that cull nothing, so that
    // every vertex is drawn and recorded.
    ustaw_tryb_rysowania("siatka");
    ustaw_precyzje(2);
    nagrywarka::domyslne_macierze();
    nagrywarka::wyczysc();
    rysuj_teren();
    const auto prymitywy = nagrywarka::prymitywy();
    ASSERT_FALSE(prymitywy.empty());

    for (const widok_t& w : widoki) {
        const auto m = testy::widok_z_gory(w.pochylenie, w.obrot);
        const bryla_widzenia bryla(m.model, m.rzut);
        int poza = 0;
        double najwyzej = 0;
        for (const auto& pr : prymitywy)
            for (const auto& v : pr.wierzcholki) {
                const std::array<float, 3> a{static_cast<float>(v.p.x), static_cast<float>(v.p.y),
                                             static_cast<float>(v.p.z)};
                if (bryla.gdzie(pudlo{a, a}) != bryla_widzenia::polozenie::wewnatrz)
                    ++poza;
                najwyzej = std::max(najwyzej, std::abs(v.p.y));
            }
        EXPECT_EQ(poza, 0) << w.opis << ": drawn up to " << najwyzej << " from 0, scale " << skala;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tereny, WidokRastra,
    ::testing::Values(teren_t{"lowland 0 to 1000 m", 161, 161, 0.0, 1000.0, 0, std::nullopt},
                      teren_t{"high tile 4500 to 5500 m", 161, 161, 4500.0, 5500.0, 0, std::nullopt},
                      teren_t{"high tile 4500 to 5500 m, 90 m cells", 161, 161, 4500.0, 5500.0, 32633, 90.0},
                      teren_t{"below sea level, -400 to +200 m", 161, 161, -400.0, 200.0, 0, std::nullopt},
                      teren_t{"deep trench, -5000 to -4000 m, 30 m cells", 161, 161, -5000.0, -4000.0, 32633, 30.0},
                      teren_t{"flat plateau at 3000 m", 161, 161, 3000.0, 3000.0, 0, std::nullopt},
                      teren_t{"flat plateau at 3000 m, 30 m cells", 161, 161, 3000.0, 3000.0, 32633, 30.0},
                      teren_t{"long strip 4500 to 5500 m", 250, 40, 4500.0, 5500.0, 0, std::nullopt},
                      teren_t{"small tile 4500 to 5500 m", 12, 12, 4500.0, 5500.0, 0, std::nullopt}));

TEST(ZasiegWidoku, FallsWithTheGridAndStopsWhereTheGridNoLongerFits)
{
    EXPECT_GT(import_rastra::najwyzej_w_widoku(2, 2), import_rastra::najwyzej_w_widoku(161, 161));
    EXPECT_GT(import_rastra::najwyzej_w_widoku(161, 161), import_rastra::najwyzej_w_widoku(300, 300));
    EXPECT_EQ(import_rastra::najwyzej_w_widoku(300, 300), import_rastra::najwyzej_w_widoku(1201, 1201));
    EXPECT_EQ(import_rastra::najwyzej_w_widoku(1201, 1201), import_rastra::najwyzej_w_widoku(100000, 3));
    EXPECT_GT(import_rastra::najwyzej_w_widoku(100000, 3), 100.0);
}

}  // namespace
