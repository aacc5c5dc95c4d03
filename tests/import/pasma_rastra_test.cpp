// Band bounds derived from a raster's heights, checked against the colouring
// that reads them.

#include <cmath>

#include "gl_nagrywarka.h"
#include "model_testowy.h"
#include "pasma_rastra.h"

using namespace obiekty;

namespace {

// One case for the parameterised test: a label, the heights to split, and whether the band-area
// check at the end of the test applies.
struct rozklad {
    const char* opis;
    std::vector<std::int32_t> wysokosci;
    bool rozlozony;  // spread enough for three bands of similar area
};

// Returns each height from od to do_ inclusive, repeated powtorzen times in rising order, so
// rampa(1, 2, 2) gives 1, 1, 2, 2; it returns an empty vector when od > do_.
std::vector<std::int32_t> rampa(std::int32_t od, std::int32_t do_, int powtorzen = 1)
{
    std::vector<std::int32_t> w;
    for (std::int32_t h = od; h <= do_; ++h)
        for (int i = 0; i < powtorzen; ++i)
            w.push_back(h);
    return w;
}

// a is taken by value, so the result is a copy of a with b appended and the caller's vector is
// left unchanged.
std::vector<std::int32_t> polacz(std::vector<std::int32_t> a, const std::vector<std::int32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Joins the terrain fixture, which supplies ustaw_pasma, koloruj and kolor_wysokosci, with the
// rozklad parameter.
class Pasma : public testy::ModelTerenu, public ::testing::WithParamInterface<rozklad> {};

TEST_P(Pasma, SplitTheHeightsIntoOrderedBandsTheColouringTells)
{
    const auto& w = GetParam().wysokosci;
    const auto p = import_rastra::wyznacz_pasma(w, {});
    // Dereferencing the min and max elements needs a non-empty w, which every case below provides.
    const std::int64_t mn = *std::min_element(w.begin(), w.end());
    const std::int64_t mx = *std::max_element(w.begin(), w.end());

    EXPECT_LT(p.doliny_od, p.doliny_do);
    EXPECT_LT(p.wyzyny_od, p.wyzyny_do);
    EXPECT_LT(p.gory_od, p.gory_do);
    EXPECT_LE(p.doliny_do, p.wyzyny_do);
    EXPECT_LE(p.wyzyny_do, p.gory_do);
    EXPECT_GT(p.gory_do, mx) << "the highest height must fall in the mountains";
    EXPECT_LT(mn, p.doliny_od) << "the lowest height shows as a depression";
    if (mn < 0) {
        EXPECT_GE(p.doliny_od, 0) << "below sea level is a depression";
        EXPECT_LE(p.doliny_od, 2);
    }
    // The allowance is one cell in a hundred: for rampa(0, 999), at most 10 cells may equal
    // doliny_od.
    EXPECT_LE(std::count(w.begin(), w.end(), p.doliny_od), static_cast<std::ptrdiff_t>(w.size() / 100))
        << "a height equal to doliny_od gets no colour, so few may lie there";

    if (GetParam().rozlozony) {
        std::size_t doliny = 0, wyzyny = 0, gory = 0;
        for (const std::int32_t h : w) {
            // Both comparisons are strict, so a height equal to a band bound counts in no band
            // here.
            doliny += p.doliny_od < h && h < p.doliny_do;
            wyzyny += p.wyzyny_od < h && h < p.wyzyny_do;
            gory += p.gory_od < h && h < p.gory_do;
        }
        // Each band must hold more than a fifth and less than half of the counted cells: with 1000
        // counted cells, each band needs between 201 and 499.
        const std::size_t powyzej = doliny + wyzyny + gory;
        for (const std::size_t pasmo : {doliny, wyzyny, gory}) {
            EXPECT_GT(pasmo, powyzej / 5);
            EXPECT_LT(pasmo, powyzej / 2);
        }
    }

    ustaw_pasma(p);
    koloruj = true;
    // Visits every integer between the extremes, including heights absent from w. h is 64-bit so
    // that h <= mx still ends the loop if mx is the largest int32 value; the recorder is cleared
    // first so kolory holds only this call's colours.
    for (std::int64_t h = mn; h <= mx; ++h) {
        nagrywarka::wyczysc();
        kolor_wysokosci(static_cast<std::int32_t>(h));
        const auto kolory = nagrywarka::kolory();
        // Every height gets exactly one band; only doliny_od matches none.
        ASSERT_EQ(kolory.size(), h == p.doliny_od ? 0u : 1u) << "height " << h;
        for (const auto& k : kolory)
            for (const float s : k)
                ASSERT_TRUE(std::isfinite(s)) << "height " << h;
    }
}

// Cases marked false are too narrow or too lopsided for three bands of similar area, so they skip
// that check.
INSTANTIATE_TEST_SUITE_P(
    Rozklady, Pasma,
    ::testing::Values(
        rozklad{"an even slope from 0 to 999", rampa(0, 999), true},
        rozklad{"land on a high plateau", rampa(1200, 1899, 3), true},
        rozklad{"below and above sea level", rampa(-200, 800), true},
        // A coastal tile: a third of the cells are sea at exactly 0.
        rozklad{"sea at 0 beside hills", polacz(std::vector<std::int32_t>(500, 0), rampa(1, 1000)), true},
        rozklad{"sea at 0 and a little below", polacz(std::vector<std::int32_t>(500, 0), rampa(-3, 900)), true},
        rozklad{"all below sea level", rampa(-300, -10), false},
        rozklad{"flat", std::vector<std::int32_t>(50, 250), false},
        rozklad{"two heights", polacz(std::vector<std::int32_t>(40, 0), std::vector<std::int32_t>(60, 1)), false},
        rozklad{"flat at 0", std::vector<std::int32_t>(10, 0), false},
        rozklad{"a plain with one peak", polacz(rampa(100, 140, 40), rampa(141, 3000)), false}));

// Covers the extreme int32 values alone and together with 0.
TEST(Pasma, HoldAtTheEdgesOfThe32BitRange)
{
    for (const auto& w : std::vector<std::vector<std::int32_t>>{
             {std::numeric_limits<std::int32_t>::min(), 0, std::numeric_limits<std::int32_t>::max()},
             {std::numeric_limits<std::int32_t>::max()},
             {std::numeric_limits<std::int32_t>::min()}}) {
        const auto p = import_rastra::wyznacz_pasma(w, {});
        EXPECT_LT(p.doliny_od, p.doliny_do);
        EXPECT_LT(p.wyzyny_od, p.wyzyny_do);
        EXPECT_LT(p.gory_od, p.gory_do);
        // The colouring subtracts these in 32 bits.
        EXPECT_GE(std::int64_t{p.doliny_do} - p.doliny_od, 1);
        EXPECT_LE(std::int64_t{p.doliny_do} - p.doliny_od, std::numeric_limits<std::int32_t>::max());
        EXPECT_NE(p.depresje_od, 0);
        EXPECT_NE(p.wyzyny_do, 0);
        EXPECT_NE(p.gory_do, 0);
    }
}

TEST(Pasma, LeaveNodataCellsOutOfTheQuantiles)
{
    // Half the cells are nodata filled with the lowest height: the bands are
    // those of the valid half alone.
    std::vector<std::int32_t> w = rampa(0, 999);
    obiekty::maska_brakow brak;
    // A mask sized to the 1000 valid cells in one row, with no cell marked.
    brak.zmien_wymiary(w.size(), 1);
    const auto sama = import_rastra::wyznacz_pasma(w, brak);
    // Appends 1000 zeros, the lowest height, which would pull the lower quantiles down if they
    // were counted.
    w.resize(2000, 0);
    brak.zmien_wymiary(w.size(), 1);
    for (std::size_t c = 1000; c < w.size(); ++c)
        brak.ustaw(c, 0);
    const auto z_brakami = import_rastra::wyznacz_pasma(w, brak);
    // Only the upper bounds of the three bands are compared.
    EXPECT_EQ(z_brakami.doliny_do, sama.doliny_do);
    EXPECT_EQ(z_brakami.wyzyny_do, sama.wyzyny_do);
    EXPECT_EQ(z_brakami.gory_do, sama.gory_do);
}

}  // namespace
