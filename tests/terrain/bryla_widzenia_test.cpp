// The view frustum from the frame's matrices, without a GL context: which
// boxes lie wholly out of view, partly in it, or wholly in it, and which
// columns of any height may meet it.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bryla_widzenia.h"
#include "widok_testowy.h"

using obiekty::bryla_widzenia;
using obiekty::pudlo;

namespace {

struct przypadek_bryly {
    const char* opis;
    float obrot;  // yaw, degrees; the view is edge-on, the map's centre 900 units ahead
    pudlo p;
    bryla_widzenia::polozenie oczekiwane;
};

using enum bryla_widzenia::polozenie;

// 900 units ahead the view reaches 20.8 * 9 = 187.2 units to either side.
const przypadek_bryly przypadki[] = {
    {"at the centre", 0, {{-1, -1, -1}, {1, 1, 1}}, wewnatrz},
    {"across the right edge", 0, {{180, 0, 0}, {200, 1, 1}}, czesciowo},
    {"out by less than the margin", 0, {{187.7f, 0, 0}, {188, 1, 1}}, czesciowo},
    {"out by more than the margin", 0, {{190, 0, 0}, {195, 1, 1}}, poza},
    {"far to the left", 0, {{-320, 0, 0}, {-300, 1, 1}}, poza},
    {"above the top", 0, {{0, 300, 0}, {1, 310, 1}}, poza},
    {"behind the eye", 0, {{-1, -1, 950}, {1, 1, 960}}, poza},
    {"beyond the far plane", 0, {{-1, -1, -4200}, {1, 1, -4150}}, poza},
    {"around the whole view", 0, {{-1e4f, -1e4f, -1e4f}, {1e4f, 1e4f, 1e4f}}, czesciowo},
    // Turned a quarter: the map's x axis runs away from the eye, its z axis
    // across the view.
    {"turned: along x, ahead", 90, {{300, 0, 0}, {310, 1, 1}}, wewnatrz},
    {"turned: along z, aside", 90, {{0, 0, 300}, {1, 1, 310}}, poza},
};

class BrylaWidzenia : public ::testing::TestWithParam<przypadek_bryly> {};

TEST_P(BrylaWidzenia, PlacesBoxesAgainstTheView)
{
    const auto& p = GetParam();
    const testy::widok w = testy::widok_z_gory(0, p.obrot);
    EXPECT_EQ(bryla_widzenia(w.model, w.rzut).gdzie(p.p), p.oczekiwane);
}

INSTANTIATE_TEST_SUITE_P(Rysowanie, BrylaWidzenia, ::testing::ValuesIn(przypadki), [](const auto& info) {
    std::string nazwa;
    for (const char z : std::string(info.param.opis))
        if (std::isalnum(static_cast<unsigned char>(z)))
            nazwa += z;
    return nazwa;
});

TEST(BrylaWidzenia, TakesAColumnOutOnlyWhereEveryBoxOnItIsOut)
{
    for (const auto& [pochylenie, obrot] :
         std::vector<std::pair<float, float>>{{0, 0}, {30, 0}, {30, 45}, {60, 200}, {89, 10}}) {
        SCOPED_TRACE(std::to_string(pochylenie) + " " + std::to_string(obrot));
        const testy::widok w = testy::widok_z_gory(pochylenie, obrot);
        const bryla_widzenia b(w.model, w.rzut);
        int poza = 0, w_widoku = 0;
        for (float x = -6000; x < 6000; x += 170)
            for (float z = -6000; z < 6000; z += 170) {
                const bool slup = b.slup_w_widoku(x, x + 40, z, z + 40);
                (slup ? w_widoku : poza) += 1;
                for (const float y : {-5000.0f, -1000.0f, -100.0f, 0.0f, 100.0f, 900.0f, 3000.0f}) {
                    if (b.gdzie({{x, y, z}, {x + 40, y + 10, z + 40}}) != bryla_widzenia::polozenie::poza) {
                        ASSERT_TRUE(slup) << x << " " << y << " " << z;
                    }
                }
            }
        // The shadow of a frustum 5000 deep and about 2080 wide at its far
        // end leaves most of this square out.
        EXPECT_GT(w_widoku, 0);
        EXPECT_GT(poza, 3 * w_widoku);
    }
}

TEST(BrylaWidzenia, SeesFromAboveAsFarAsItsFarPlaneReaches)
{
    // Straight down, the far plane reaches 5000 * 0.208 = 1040 units aside.
    const testy::widok w = testy::widok_z_gory(90, 0);
    const bryla_widzenia b(w.model, w.rzut);
    EXPECT_TRUE(b.slup_w_widoku(-10, 10, -10, 10));
    EXPECT_TRUE(b.slup_w_widoku(1000, 1030, 0, 10));
    EXPECT_TRUE(b.slup_w_widoku(1000, 1030, 1000, 1030));
    EXPECT_FALSE(b.slup_w_widoku(1050, 1100, 0, 10));
    EXPECT_FALSE(b.slup_w_widoku(0, 10, -1100, -1050));
}

}  // namespace
