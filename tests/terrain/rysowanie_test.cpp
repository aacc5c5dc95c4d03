// Scene drawing: the stream of primitives, vertices and colours the terrain,
// the zero-level plane and the light set-up issue.

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>
#include <set>

#include "bufory_terenu.h"
#include "rysowanie.h"
#include "gl_nagrywarka.h"
#include "model_testowy.h"

using namespace obiekty;
using nagrywarka::prymityw;
using nagrywarka::punkt;

namespace {

// A map whose height at (c, r) is 100 * c + r, so every vertex tells which
// grid point it came from.
void mapa_numerowana(std::int32_t w, std::int32_t k, double s = 1.0)
{
    wiersze = w;
    kolumny = k;
    skala = s;
    // The grid holds one more point than cells each way and is indexed column first, so a map of
    // 10 rows and 10 columns has 11 x 11 points, and the point at column 3, row 7 has height 307.
    wysokosci.zmien_wymiary(static_cast<std::size_t>(k + 1), static_cast<std::size_t>(w + 1));
    for (std::int32_t c = 0; c <= k; ++c)
        for (std::int32_t r = 0; r <= w; ++r)
            wysokosci[c][r] = 100 * c + r;
}

std::vector<prymityw> narysuj_teren()
{
    // Only the recorded calls are cleared here, not the state earlier calls left, so a colour set
    // in one frame is still in force in the next; ColourCarriesOverFromTheFrameBefore relies on
    // this.
    nagrywarka::wyczysc_wywolania();
    rysuj_teren();
    EXPECT_EQ(nagrywarka::bledy(), 0);
    return nagrywarka::prymitywy();
}

// The cell-by-cell walk, call by call; the buffered drawing is checked
// against it separately.
class Rysowanie : public testy::ModelTerenu {
protected:
    void SetUp() override
    {
        testy::ModelTerenu::SetUp();
        // The full reset before each test means the first frame starts in a fresh context.
        nagrywarka::wyczysc();
        tryb_rysowania = "siatka";
        // The cell-by-cell walk is chosen here. TearDown turns buffered drawing back on, so later
        // suites do not inherit the walk.
        rysuj_z_buforow = false;
    }
    void TearDown() override
    {
        rysuj_z_buforow = true;
        testy::ModelTerenu::TearDown();
    }
};

struct przypadek_kroku {
    std::int32_t wiersze, kolumny, krok;
    // The number of cells the walk should draw, one strip each.
    std::size_t prymitywow;
    // The grid points the primitives cover, first and last, in each direction.
    std::int32_t od_wiersza, do_wiersza, od_kolumny, do_kolumny;
};

class Krok : public Rysowanie, public ::testing::WithParamInterface<przypadek_kroku> {};

TEST_P(Krok, WalksTheGridFromTheFirstIndexToTheLastWholeStep)
{
    const auto& p = GetParam();
    // With this scale every height, at most 100 * 10 + 10 = 1010, rounds to 0 when divided by 1e9,
    // so only x and z vary.
    mapa_numerowana(p.wiersze, p.kolumny, 1e9);  // heights drawn at 0: only positions count here
    precyzja = p.krok;
    const auto prymitywy = narysuj_teren();
    ASSERT_EQ(prymitywy.size(), p.prymitywow);
    if (prymitywy.empty())
        return;
    std::set<double> xs, zs;
    for (const auto& pr : prymitywy) {
        EXPECT_EQ(pr.tryb, static_cast<GLenum>(GL_LINE_STRIP));
        ASSERT_EQ(pr.wierzcholki.size(), 4u);
        for (const auto& w : pr.wierzcholki) {
            // Vertices are centred by whole halves: with 10 columns, column 2 is drawn at x = -3,
            // and adding kolumny / 2 = 5 gives back 2. kolumny is the global that mapa_numerowana
            // set.
            xs.insert(w.p.x + kolumny / 2);
            zs.insert(w.p.z + wiersze / 2);
        }
    }
    EXPECT_EQ(*zs.begin(), p.od_wiersza);
    EXPECT_EQ(*zs.rbegin(), p.do_wiersza);
    EXPECT_EQ(*xs.begin(), p.od_kolumny);
    EXPECT_EQ(*xs.rbegin(), p.do_kolumny);
    // Strides of 0 and -3 are expected to walk as stride 1, so the spacing check uses at least 1.
    const std::int32_t s = std::max(p.krok, 1);
    // Every grid point on the stride is used, and no other.
    EXPECT_EQ(xs.size(), static_cast<std::size_t>((p.do_kolumny - p.od_kolumny) / s + 1));
    EXPECT_EQ(zs.size(), static_cast<std::size_t>((p.do_wiersza - p.od_wiersza) / s + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Rysowanie, Krok,
    ::testing::Values(przypadek_kroku{10, 10, 1, 64, 2, 10, 2, 10}, przypadek_kroku{10, 10, 2, 9, 2, 8, 2, 8},
                      przypadek_kroku{10, 10, 3, 0, 0, 0, 0, 0}, przypadek_kroku{2, 2, 1, 0, 0, 0, 0, 0},
                      przypadek_kroku{3, 3, 1, 1, 2, 3, 2, 3}, przypadek_kroku{3, 3, 2, 0, 0, 0, 0, 0},
                      // A stride s needs s(s + 1) rows and columns for one cell.
                      przypadek_kroku{6, 6, 2, 1, 2, 4, 2, 4}, przypadek_kroku{5, 5, 2, 0, 0, 0, 0, 0},
                      przypadek_kroku{12, 12, 3, 1, 3, 6, 3, 6}, przypadek_kroku{42, 42, 6, 1, 6, 12, 6, 12},
                      przypadek_kroku{41, 42, 6, 0, 0, 0, 0, 0},
                      // Non-square: rows and columns limit their own loops.
                      przypadek_kroku{4, 12, 1, 20, 2, 4, 2, 12}, przypadek_kroku{13, 7, 2, 4, 2, 10, 2, 4},
                      // Strides below 1 draw as stride 1.
                      przypadek_kroku{10, 10, 0, 64, 2, 10, 2, 10}, przypadek_kroku{10, 10, -3, 64, 2, 10, 2, 10},
                      przypadek_kroku{10, 10, INT_MAX, 0, 0, 0, 0, 0}, przypadek_kroku{0, 0, 1, 0, 0, 0, 0, 0}));

TEST_F(Rysowanie, EachCellIsOneStripOfFourVerticesInOrder)
{
    mapa_numerowana(10, 10);
    precyzja = 2;
    const auto prymitywy = narysuj_teren();
    ASSERT_EQ(prymitywy.size(), 9u);
    // i = 1, j = 1: A (4, 2), B (2, 2), C' (2, 4), D (4, 4), then j = 2.
    const auto wierzcholki = [](const prymityw& p) {
        std::vector<punkt> w;
        for (const auto& v : p.wierzcholki)
            w.push_back(v.p);
        return w;
    };
    // Each point is drawn at (column - 5, 100 * column + row, row - 5), so A at column 4, row 2 is
    // (-1, 402, -3).
    EXPECT_EQ(wierzcholki(prymitywy[0]),
              (std::vector<punkt>{{4 - 5, 402, 2 - 5}, {2 - 5, 202, 2 - 5}, {2 - 5, 204, 4 - 5}, {4 - 5, 404, 4 - 5}}));
    // The next cell, j = 2, moves the columns on by the stride, to 6 and 4.
    EXPECT_EQ(wierzcholki(prymitywy[1]),
              (std::vector<punkt>{{6 - 5, 602, -3}, {4 - 5, 402, -3}, {4 - 5, 404, -1}, {6 - 5, 604, -1}}));
    // Row after row: the fourth cell is i = 2, j = 1.
    EXPECT_EQ(wierzcholki(prymitywy[3])[0], (punkt{4 - 5, 404, 4 - 5}));
}

TEST_F(Rysowanie, MeshAndFillGiveTheSameVerticesAndOtherModesNothing)
{
    mapa_numerowana(9, 7);
    precyzja = 1;
    koloruj = true;
    // The valley band covers every height on this map, so both modes emit a colour before each
    // vertex.
    doliny_od = 0;
    doliny_do = 100000;
    const auto siatka = narysuj_teren();
    tryb_rysowania = "wypelnienie";
    const auto wypelnienie = narysuj_teren();
    ASSERT_EQ(siatka.size(), wypelnienie.size());
    ASSERT_FALSE(siatka.empty());
    for (std::size_t i = 0; i < siatka.size(); ++i) {
        EXPECT_EQ(siatka[i].tryb, static_cast<GLenum>(GL_LINE_STRIP));
        EXPECT_EQ(wypelnienie[i].tryb, static_cast<GLenum>(GL_QUADS));
        EXPECT_EQ(siatka[i].wierzcholki, wypelnienie[i].wierzcholki);
    }
    // The mode name must match exactly, including case and spacing. An empty name, a capitalised
    // one or one with a trailing space draws nothing and makes no GL call at all.
    for (const char* inny : {"", "Siatka", "wypelnienie "}) {
        tryb_rysowania = inny;
        EXPECT_TRUE(narysuj_teren().empty()) << '"' << inny << '"';
        EXPECT_TRUE(nagrywarka::wywolania().empty());
    }
}

TEST_F(Rysowanie, EveryVertexIsColouredFromItsRawHeightFirst)
{
    mapa_numerowana(6, 6, 1000.0);
    precyzja = 1;
    wyroznienie = 1;
    doliny_od = -1;
    gory_do = 5;  // grey h * 5 / 5 = h, so each colour names its raw height
    nagrywarka::wyczysc_wywolania();
    rysuj_teren();
    const auto& wywolania = nagrywarka::wywolania();
    std::size_t wierzcholkow = 0;
    for (std::size_t i = 0; i < wywolania.size(); ++i) {
        if (wywolania[i].co != nagrywarka::rodzaj::vertex)
            continue;
        ++wierzcholkow;
        ASSERT_GT(i, 0u);
        const auto& kolor = wywolania[i - 1];
        ASSERT_EQ(kolor.co, nagrywarka::rodzaj::color);
        // With 6 columns and 6 rows the centring offset is 3, so x and z return to the grid column
        // and row.
        const double x = wywolania[i].v[0] + 3, z = wywolania[i].v[2] + 3;
        // The colour's first component is the raw height, 100 * column + row, before any scaling.
        EXPECT_FLOAT_EQ(kolor.v[0], static_cast<float>(100 * x + z));
        // Drawn at round(h / skala), the raw height only coloured.
        EXPECT_EQ(wywolania[i].v[1], std::nearbyint((100 * x + z) / 1000.0));
    }
    // A 6 x 6 map at stride 1 walks points 2 to 6, which is 4 x 4 = 16 cells of four vertices
    // each.
    EXPECT_EQ(wierzcholkow, 4u * 16u);
    // There is one colour call per vertex.
    EXPECT_EQ(nagrywarka::kolory().size(), wierzcholkow);
}

TEST_F(Rysowanie, HeightsAreDividedByTheScaleAndRoundedToEven)
{
    struct przypadek {
        double skala;
        std::int32_t h;
        double y;
    };
    // Halves round to even: 5 / 2 = 2.5 gives 2, 7 / 2 = 3.5 gives 4 and -5 / 2 gives -2. A scale
    // of 0, NaN or infinity draws at 0. A tiny scale drives the result to the ends of the 32-bit
    // integer range, with the sign of the height.
    const std::vector<przypadek> przypadki{
        {2.0, 5, 2.0},
        {2.0, 7, 4.0},
        {2.0, -5, -2.0},
        {2.0, 9, 4.0},
        {2.0, 3, 2.0},
        {0.5, 21, 42.0},
        {3.0, 10, 3.0},
        {-2.0, 6, -3.0},
        {0.0, 5, 0.0},
        {0.0, 0, 0.0},
        {1e-300, 1, 2147483647.0},
        {1e-300, -1, -2147483648.0},
        {std::numeric_limits<double>::quiet_NaN(), 5, 0.0},
        {std::numeric_limits<double>::infinity(), 5, 0.0},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::to_string(p.skala) + " " + std::to_string(p.h));
        // The model is reset for each case, so the mode and stride are set again after it.
        testy::wyzeruj_model();
        tryb_rysowania = "siatka";
        precyzja = 1;
        // A 3 x 3 map at stride 1 holds exactly one cell (points 2 to 3), so each case yields one
        // strip.
        wiersze = kolumny = 3;
        skala = p.skala;
        wysokosci.zmien_wymiary(4, 4);
        for (int c = 0; c <= 3; ++c)
            for (int r = 0; r <= 3; ++r)
                wysokosci[c][r] = p.h;
        const auto prymitywy = narysuj_teren();
        ASSERT_EQ(prymitywy.size(), 1u);
        for (const auto& w : prymitywy[0].wierzcholki)
            EXPECT_EQ(w.p.y, p.y);
    }
}

TEST_F(Rysowanie, OddColumnCountCentresOnColumnCDivTwo)
{
    mapa_numerowana(10, 101);
    // With 101 columns, column c is drawn at c - 50. Stride 1 reaches columns 2 to 101, which is x
    // from -48 to 51. Stride 2 stops at column 98, which is x = 48.
    for (const auto& [krok, od, do_] : std::vector<std::tuple<int, double, double>>{{1, -48, 51}, {2, -48, 48}}) {
        precyzja = krok;
        double najmniej = 1e9, najwiecej = -1e9;
        for (const auto& p : narysuj_teren())
            for (const auto& w : p.wierzcholki) {
                najmniej = std::min(najmniej, w.p.x);
                najwiecej = std::max(najwiecej, w.p.x);
            }
        EXPECT_EQ(najmniej, od) << "stride " << krok;
        EXPECT_EQ(najwiecej, do_) << "stride " << krok;
    }
}

TEST_F(Rysowanie, NeverLeavesTheGridWhenTheHeaderDisagreesWithIt)
{
    mapa_numerowana(4, 4);
    wiersze = 1000;
    kolumny = 1000;
    precyzja = 1;
    // Only cells the grid holds are drawn (the sanitizer build would catch
    // a read past it).
    EXPECT_EQ(narysuj_teren().size(), 4u);
}

struct przypadek_brakow {
    const char* opis;
    std::int32_t wiersze, kolumny, krok;
    // Each pair gives a point without data as column, row.
    std::vector<std::pair<std::size_t, std::size_t>> braki;  // column, row
    // The number of cells expected to remain once those touching a missing point are left out.
    std::size_t prymitywow;
};

class Braki : public Rysowanie, public ::testing::WithParamInterface<przypadek_brakow> {};

TEST_P(Braki, LeaveOutEveryCellWithACornerWithoutDataAndNothingElse)
{
    const auto& p = GetParam();
    mapa_numerowana(p.wiersze, p.kolumny);
    precyzja = p.krok;
    koloruj = true;
    doliny_od = 0;
    doliny_do = 100000;
    const auto bez_danych = [&](const nagrywarka::wywolanie& w) {
        for (const auto& [c, r] : p.braki)
            if (w.v[0] == static_cast<double>(c) - p.kolumny / 2 && w.v[2] == static_cast<double>(r) - p.wiersze / 2)
                return true;
        return false;
    };
    for (const char* tryb : {"siatka", "wypelnienie"}) {
        SCOPED_TRACE(tryb);
        tryb_rysowania = tryb;
        // The first pass draws with no mask, so the whole walk is recorded as the reference.
        brak_danych.zwolnij();
        narysuj_teren();
        // The walk without a mask, less every cell with a vertex on a
        // point without data, call for call.
        std::vector<nagrywarka::wywolanie> oczekiwane, komorka;
        bool dotyka = false;
        std::size_t komorek = 0;
        for (const auto& w : nagrywarka::wywolania()) {
            komorka.push_back(w);
            dotyka = dotyka || (w.co == nagrywarka::rodzaj::vertex && bez_danych(w));
            // A cell's calls run up to and including its end call. The cell is kept only if none
            // of its vertices lies on a missing point.
            if (w.co == nagrywarka::rodzaj::end) {
                if (!dotyka) {
                    oczekiwane.insert(oczekiwane.end(), komorka.begin(), komorka.end());
                    ++komorek;
                }
                komorka.clear();
                dotyka = false;
            }
        }
        // The log must close on an end call, so no partial cell is left over.
        ASSERT_TRUE(komorka.empty());
        EXPECT_EQ(komorek, p.prymitywow);

        // The mask is sized to the heights grid, columns by rows, and then marked at each missing
        // point.
        brak_danych.zmien_wymiary(wysokosci.size(), wysokosci.liczba_wierszy());
        for (const auto& [c, r] : p.braki)
            brak_danych.ustaw(c, r);
        narysuj_teren();
        // The masked frame must equal the reference less the dropped cells, call for call, so a
        // skipped cell emits nothing at all.
        EXPECT_EQ(nagrywarka::wywolania(), oczekiwane);
    }
}

INSTANTIATE_TEST_SUITE_P(Rysowanie, Braki,
                         ::testing::Values(
                             // The four cells around an inner point; at stride 2 it is a corner
                             // too, at stride 3 of no cell.
                             przypadek_brakow{"InnerPointStride1", 10, 10, 1, {{4, 4}}, 60},
                             przypadek_brakow{"InnerPointStride2", 10, 10, 2, {{4, 4}}, 5},
                             przypadek_brakow{"PointOfNoCornerStride3", 13, 13, 3, {{4, 4}}, 1},
                             przypadek_brakow{"CornerOfTheOneCellStride3", 13, 13, 3, {{6, 3}}, 0},
                             // The first and the last grid point a row draws, and the points
                             // no cell reaches (row 1, column 1, beyond the last stride).
                             przypadek_brakow{"FirstAndLastPoints", 10, 10, 1, {{2, 2}, {10, 10}}, 62},
                             przypadek_brakow{"PointsNoCellReaches", 10, 10, 1, {{1, 5}, {5, 1}, {0, 0}}, 64},
                             przypadek_brakow{"PointsBeyondTheLastStride", 11, 11, 2, {{10, 4}, {4, 10}, {11, 11}}, 9}),
                         [](const auto& info) { return std::string(info.param.opis); });

TEST_F(Rysowanie, ZeroLevelPlaneSpansTheMapAtHeightZero)
{
    struct przypadek {
        std::int32_t wiersze, kolumny;
        float W, H;
    };
    // The plane's half sizes follow the counts: 101 columns give 50, 10 rows give 5, and -1
    // columns gives 0.
    for (const auto& p : std::vector<przypadek>{{10, 101, 50, 5}, {0, 0, 0, 0}, {7, -1, 0, 3}}) {
        wiersze = p.wiersze;
        kolumny = p.kolumny;
        nagrywarka::wyczysc_wywolania();
        rysuj_poziom_zerowy();
        const auto prymitywy = nagrywarka::prymitywy();
        ASSERT_EQ(prymitywy.size(), 1u);
        EXPECT_EQ(prymitywy[0].tryb, static_cast<GLenum>(GL_QUADS));
        const nagrywarka::kolor niebieski{0.0f, 0.0f, 2.5f};
        EXPECT_EQ(prymitywy[0].wierzcholki, (std::vector<nagrywarka::wierzcholek>{{{-p.W, 0, -p.H}, niebieski},
                                                                                  {{-p.W, 0, p.H}, niebieski},
                                                                                  {{p.W, 0, p.H}, niebieski},
                                                                                  {{p.W, 0, -p.H}, niebieski}}));
        // One colour call serves the whole quad.
        EXPECT_EQ(nagrywarka::kolory().size(), 1u);
    }
}

TEST_F(Rysowanie, ColourCarriesOverFromTheFrameBefore)
{
    // Band colouring where no height matches a band: every vertex keeps the
    // colour in force when the frame began.
    mapa_numerowana(4, 4);
    precyzja = 1;
    koloruj = true;
    doliny_od = -1000000;
    // Every band bound is far below every height on the map, 0 to 404, so no vertex falls in a
    // band.
    doliny_do = wyzyny_od = wyzyny_do = gory_od = gory_do = -1000000;

    // In a context just made, that is the GL's initial white.
    auto prymitywy = narysuj_teren();
    ASSERT_FALSE(prymitywy.empty());
    // No colour is issued at all, so each vertex takes whatever colour is current.
    EXPECT_TRUE(nagrywarka::kolory().empty());
    EXPECT_EQ(prymitywy[0].wierzcholki[0].k, (nagrywarka::kolor{1.0f, 1.0f, 1.0f}));

    // After a frame that drew the zero-level plane, it is the plane's blue.
    rysuj_poziom_zerowy();
    prymitywy = narysuj_teren();
    for (const auto& p : prymitywy)
        for (const auto& w : p.wierzcholki)
            EXPECT_EQ(w.k, (nagrywarka::kolor{0.0f, 0.0f, 2.5f}));
}

TEST_F(Rysowanie, LightSetUpFollowsTheSwitch)
{
    using nagrywarka::rodzaj;
    using nagrywarka::wywolanie;
    const auto oczekiwane = [](bool wlaczone) {
        // Only the enabling of GL_LIGHT0 and the clear colour depend on the switch. The other
        // calls and their order are fixed.
        return std::vector<wywolanie>{
            {rodzaj::light_model, GL_LIGHT_MODEL_TWO_SIDE, 0, {0, 0, 0, 0}},
            {rodzaj::enable, GL_LIGHTING},
            {rodzaj::light, GL_LIGHT0, GL_AMBIENT, {0.1f, 0.1f, 0.1f, 1.0}},
            {rodzaj::light, GL_LIGHT0, GL_DIFFUSE, {0.1f, 0.1f, 0.1f, 1.0}},
            {rodzaj::light, GL_LIGHT0, GL_SPECULAR, {1.0, 0.1f, 0.1f, 1.0}},
            {rodzaj::light, GL_LIGHT0, GL_POSITION, {0.0, 30.0, 0.0, 1.0}},
            {wlaczone ? rodzaj::enable : rodzaj::disable, GL_LIGHT0},
            {rodzaj::enable, GL_COLOR_MATERIAL},
            wlaczone ? wywolanie{rodzaj::clear_color, 0, 0, {0.0, 0.0, 0.5, 0.0}}
                     : wywolanie{rodzaj::clear_color, 0, 0, {0.7f, 0.7f, 0.7f, 1.0}},
        };
    };
    for (bool wlaczone : {true, false}) {
        nagrywarka::wyczysc_wywolania();
        ustaw_swiatlo(wlaczone);
        const auto& wywolania = nagrywarka::wywolania();
        const auto spodziewane = oczekiwane(wlaczone);
        // The size is asserted first, so the indexed comparison below stays in range for both
        // vectors.
        ASSERT_EQ(wywolania.size(), spodziewane.size());
        for (std::size_t i = 0; i < wywolania.size(); ++i)
            EXPECT_EQ(wywolania[i], spodziewane[i]) << nagrywarka::opis(wywolania[i]);
    }
}

}  // namespace
