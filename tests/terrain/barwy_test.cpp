// Elevation colouring: which glColor3f calls one height makes.

#include "gl_nagrywarka.h"
#include "model_testowy.h"

using namespace obiekty;
using nagrywarka::kolor;

namespace {

// Bounds of the four bands, as ustaw_pasma takes them, less the depressions' upper bound, which
// the test fills with a placeholder because the colouring never reads it.
struct pasma_t {
    std::int32_t dep_od, dol_od, dol_do, wyz_od, wyz_do, gory_od, gory_do;
};

// Valley and upland bands overlap between 300 and 400.
constexpr pasma_t zwykle{-100, 20, 400, 300, 1000, 1000, 2000};

// One call of kolor_wysokosci: tryb goes to wyroznienie and koloruj to the global of that name
// before the call; oczekiwane lists every glColor3f call in order, and an empty list means the
// height sets no colour at all.
struct przypadek {
    const char* opis;
    std::int32_t tryb;
    bool koloruj;
    pasma_t pasma;
    std::int32_t h;
    std::vector<kolor> oczekiwane;
};

// Expected components are worked out in double, as 350 * 5.0 / 380, and narrowed here so
// EXPECT_FLOAT_EQ compares them with the floats the recorder kept.
kolor k(double r, double g, double b) { return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)}; }

// The one colour set with no highlight and no band colouring, whatever the height: PlainLow at
// -5000 and PlainHigh at 1500 both expect it.
const kolor zwykly{0.0f, 0.9f, 0.9f};

class Kolor : public testy::ModelTerenu, public ::testing::WithParamInterface<przypadek> {};

TEST_P(Kolor, MakesTheExpectedCalls)
{
    const auto& p = GetParam();
    // The mode and the flag are globals read by kolor_wysokosci, so each case sets both before the
    // call.
    wyroznienie = p.tryb;
    koloruj = p.koloruj;
    ustaw_pasma({.depresje_od = p.pasma.dep_od,
                 .depresje_do = 12345,  // never read
                 .doliny_od = p.pasma.dol_od,
                 .doliny_do = p.pasma.dol_do,
                 .wyzyny_od = p.pasma.wyz_od,
                 .wyzyny_do = p.pasma.wyz_do,
                 .gory_od = p.pasma.gory_od,
                 .gory_do = p.pasma.gory_do});
    // Cleared after ustaw_pasma so the recorder holds only the calls this one height makes.
    nagrywarka::wyczysc();
    kolor_wysokosci(p.h);
    const auto kolory = nagrywarka::kolory();
    // Asserted, not expected, so the loop below never indexes past either list.
    ASSERT_EQ(kolory.size(), p.oczekiwane.size());
    for (std::size_t i = 0; i < kolory.size(); ++i)
        for (int s = 0; s < 3; ++s)
            EXPECT_FLOAT_EQ(kolory[i][s], p.oczekiwane[i][s]) << "call " << i << " component " << s;
    // Nothing but colour calls.
    EXPECT_EQ(nagrywarka::wywolania().size(), kolory.size());
}

// The divisors show in the numbers: valleys scale by their width, 400 - 20 = 380, so 100 gives
// green 100 * 5.0 / 380, about 1.316; uplands at 500 give 500 * 5.0 / 1000 = 2.5; the depression
// grey scales by the mountains' top, 25 * 5.0 / 2000 = 0.0625, and 200 * 5.0 / 200 = 5 where that
// top is 200; a band-coloured 10 gives blue 5 - 0.5 * (10 * 5.0 / -100) = 5.25.
INSTANTIATE_TEST_SUITE_P(
    Kolorowanie, Kolor,
    ::testing::Values(
        // No highlight, plain.
        przypadek{"PlainLow", 0, false, zwykle, -5000, {zwykly}},
        przypadek{"PlainHigh", 0, false, zwykle, 1500, {zwykly}},
        // No highlight, band colouring: each matching test makes its own call.
        przypadek{"BandsDepression", 0, true, zwykle, -50, {k(0, 0, 5.0 - 0.5 * (-50 * 5.0 / -100))}},
        przypadek{"BandsBelowValleyStartIsDepression", 0, true, zwykle, 10, {k(0, 0, 5.25)}},
        przypadek{"BandsValleyLowerBoundMatchesNothing", 0, true, zwykle, 20, {}},
        przypadek{"BandsValley", 0, true, zwykle, 100, {k(0, 100 * 5.0 / 380, 0)}},
        przypadek{"BandsOverlapLastMatchWins", 0, true, zwykle, 350, {k(0, 350 * 5.0 / 380, 0), k(1.75, 1.75, 0)}},
        przypadek{"BandsGapBetweenUplandAndMountain", 0, true, zwykle, 1000, {}},
        przypadek{"BandsMountain", 0, true, zwykle, 1500, {k(3.125, 0, 0)}},
        przypadek{"BandsAboveTop", 0, true, zwykle, 2000, {}},
        // Highlights take precedence over band colouring.
        przypadek{"DepressionsGreyAbove", 1, true, zwykle, 25, {k(25 * 5.0 / 2000, 25 * 5.0 / 2000, 25 * 5.0 / 2000)}},
        przypadek{"DepressionsBlueAtValleyStart", 1, false, zwykle, 20, {k(0, 0, 5.5)}},
        przypadek{"DepressionsFullWhiteGrey", 1, false, {-100, 20, 400, 300, 1000, 1000, 200}, 200, {k(5, 5, 5)}},
        przypadek{"DepressionsDarkGrey", 1, false, {-100, 20, 400, 300, 1000, 1000, 200}, 40, {k(1, 1, 1)}},
        przypadek{"ValleysLowerLimitIsZero", 2, false, zwykle, 10, {k(0, 10 * 5.0 / 380, 0)}},
        przypadek{"ValleysZeroIsGrey", 2, false, zwykle, 0, {k(0, 0, 0)}},
        przypadek{"ValleysTopIsGrey", 2, true, zwykle, 400, {k(1, 1, 1)}},
        przypadek{"Uplands", 3, false, zwykle, 500, {k(2.5, 2.5, 0)}},
        przypadek{"UplandsOutsideLightGrey", 3, false, zwykle, 1000, {k(3.3, 3.3, 3.3)}},
        przypadek{"Mountains", 4, false, zwykle, 1500, {k(3.125, 0, 0)}},
        przypadek{"MountainsTopIsStrict", 4, false, zwykle, 2000, {k(5.8, 5.8, 5.8)}},
        przypadek{"UnknownModeSetsNothing", 5, true, zwykle, 100, {}},
        przypadek{"NegativeModeSetsNothing", -1, false, zwykle, 100, {}},
        // Zero divisors: an infinite component is passed as full intensity,
        // a NaN as 0, and only the branch that divides is touched.
        przypadek{"ZeroTopGivesInfiniteGrey", 1, false, {-100, -10, 400, 300, 1000, -50, 0}, 25, {k(5, 5, 5)}},
        przypadek{"ZeroTopAndZeroHeightGivesNaNGrey", 1, false, {-100, -10, 400, 300, 1000, -50, 0}, 0, {k(0, 0, 0)}},
        przypadek{"ZeroTopNegativeHeightMountain", 4, false, {-100, -10, 400, 300, 1000, -50, 0}, -5, {k(5, 0, 0)}},
        przypadek{"ZeroDepressionBound", 1, false, {0, 20, 400, 300, 1000, 1000, 2000}, 5, {k(0, 0, -5)}},
        przypadek{"EmptyValleyBand", 2, false, {-100, 20, 20, 300, 1000, 1000, 2000}, 10, {k(0, 5, 0)}},
        // The valley width wraps in 32-bit arithmetic: 2147483647 - (-2147483648) is -1.
        przypadek{"ValleyWidthWraps",
                  2,
                  false,
                  {-100, -2147483647 - 1, 2147483647, 300, 1000, 1000, 2000},
                  3,
                  {k(0, -15, 0)}}),
    [](const auto& info) { return std::string(info.param.opis); });

}  // namespace
