// The view frustum from the frame's matrices, without a GL context: which
// boxes lie wholly out of view, partly in it, or wholly in it.

#include <gtest/gtest.h>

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

}  // namespace
