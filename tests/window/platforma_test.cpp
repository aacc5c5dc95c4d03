// The window system chosen before the application is built: X11 wherever an
// X display answers, Wayland only without one, and the user's own choice
// always left to Qt. No display: the environment and the X probe are given.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platforma.h"

namespace {

// One case for wybrana_platforma: the environment it reads, the arguments it sees, how the X probe
// answers, and the platform expected, std::nullopt where none should be named and the choice stays
// with Qt.
struct przypadek {
    const char* opis;
    std::map<std::string, std::string> srodowisko;
    std::vector<std::string> argumenty;  // after the program's own
    // What the fake X probe returns for every display it is asked about.
    bool x_odpowiada;
    std::optional<std::string> platforma;
};

// Both WAYLAND_DISPLAY and DISPLAY are set, so the X probe alone decides between xcb and wayland;
// most cases start from this map through z.
const std::map<std::string, std::string> sesja_wayland = {
    {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}};

// Takes the map by value, so the shared sessions stay as they are; sets or overwrites one
// variable. For example, z(sesja_wayland, "DISPLAY", "") gives the same three variables with
// DISPLAY empty.
std::map<std::string, std::string> z(std::map<std::string, std::string> srodowisko, const std::string& nazwa,
                                     const std::string& wartosc)
{
    srodowisko[nazwa] = wartosc;
    return srodowisko;
}

const przypadek przypadki[] = {
    {"a Wayland session with XWayland", sesja_wayland, {}, true, "xcb"},
    {"a Wayland session whose X display does not answer", sesja_wayland, {}, false, "wayland"},
    {"a Wayland session with no X display", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true, "wayland"},
    {"an empty DISPLAY is none", z(sesja_wayland, "DISPLAY", ""), {}, true, "wayland"},
    {"an X session", {{"DISPLAY", ":0"}}, {}, true, "xcb"},
    {"an X display that does not answer, no Wayland", {{"DISPLAY", ":0"}}, {}, false, std::nullopt},
    {"no display at all", {}, {}, true, std::nullopt},
    {"QT_QPA_PLATFORM is the user's", z(sesja_wayland, "QT_QPA_PLATFORM", "wayland"), {}, true, std::nullopt},
    {"QT_QPA_PLATFORM offscreen", z(sesja_wayland, "QT_QPA_PLATFORM", "offscreen"), {}, true, std::nullopt},
    {"an empty QT_QPA_PLATFORM is no choice", z(sesja_wayland, "QT_QPA_PLATFORM", ""), {}, true, "xcb"},
    {"-platform is the user's", sesja_wayland, {"-platform", "wayland"}, true, std::nullopt},
    {"--platform as Qt reads it too", sesja_wayland, {"'mapa.ckrv'", "--platform", "wayland"}, true, std::nullopt},
    {"-platform with no name after it is no choice", sesja_wayland, {"-platform"}, true, "xcb"},
    {"a map named -platform is a map", sesja_wayland, {"'-platform'", "x"}, true, "xcb"},
    {"another option of Qt's", sesja_wayland, {"-platformtheme", "gtk3"}, true, "xcb"},
};

// Empty fixture, there only to run the one test over every entry of przypadki.
class Platforma : public ::testing::TestWithParam<przypadek> {};

TEST_P(Platforma, IsX11WhereAnXDisplayAnswersAndTheUsersOwnChoiceStands)
{
    const przypadek& p = GetParam();
    SCOPED_TRACE(p.opis);
    // The program's name goes first, so the function sees a whole argument list, as in main.
    std::vector<std::string> argumenty = {"melvan3d"};
    argumenty.insert(argumenty.end(), p.argumenty.begin(), p.argumenty.end());
    std::vector<std::string> sprawdzone;
    // The environment, the arguments and the X probe all come in as functions, so no real variable
    // or display is read. The lookup returns nullptr for an unset variable and an empty string for
    // an empty one, and the cases tell the two apart.
    const auto wynik = wybrana_platforma(
        [&](const char* nazwa) -> const char* {
            const auto z = p.srodowisko.find(nazwa);
            return z == p.srodowisko.end() ? nullptr : z->second.c_str();
        },
        argumenty,
        [&](const std::string& ekran) {
            // Records each display probed, for the checks below.
            sprawdzone.push_back(ekran);
            return p.x_odpowiada;
        });
    EXPECT_EQ(wynik, p.platforma);
    // The display tried is the one DISPLAY names, and none when it names none.
    for (const std::string& ekran : sprawdzone)
        EXPECT_EQ(ekran, p.srodowisko.at("DISPLAY"));
    // With DISPLAY unset or empty there must be no probe at all. The at() above throws if a probe
    // ran without DISPLAY, which fails the test as well.
    if (!p.srodowisko.contains("DISPLAY") || p.srodowisko.at("DISPLAY").empty()) {
        EXPECT_TRUE(sprawdzone.empty());
    }
}

// A std::string first: GCC 12 takes a literal + a temporary string for an overlapping copy.
INSTANTIATE_TEST_SUITE_P(Przypadki, Platforma, ::testing::ValuesIn(przypadki),
                         [](const ::testing::TestParamInfo<przypadek>& i) {
                             // Test names are built from the index because the descriptions hold
                             // spaces, which gtest does not take in parameter names.
                             return std::string("p") + std::to_string(i.index);
                         });

// The real probe: a display no server listens on answers nothing, at once.
TEST(EkranX, NoServerIsNotReachable)
{
    // Real probes: a display number no server listens on, a string that names no display, and a
    // socket path that does not exist all answer false.
    EXPECT_FALSE(ekran_x_osiagalny(":59999"));
    EXPECT_FALSE(ekran_x_osiagalny("nie ekran"));
    EXPECT_FALSE(gniazdo_wayland_osiagalne("/nonexistent/wayland-0"));
}

// No display to show the window on: what the program says it tried, or
// nothing where one answers or the choice is Qt's to judge. The X display
// :0 and the socket /run/u/wayland-0 answer; any other does not.
struct brak_t {
    // The expected message from brak_ekranu, or std::nullopt where a display answers or the
    // platform is Qt's to judge.
    const char* opis;
    std::map<std::string, std::string> srodowisko;
    std::vector<std::string> argumenty;  // after the program's own
    std::optional<std::string> brak;
};

// The runtime directory a bare WAYLAND_DISPLAY name is looked up in: wayland-0 becomes
// /run/u/wayland-0, the one socket the fake answers for.
const std::map<std::string, std::string> katalog = {{"XDG_RUNTIME_DIR", "/run/u"}};

// With no WAYLAND_DISPLAY, a chosen Wayland platform looks for wayland-0 in XDG_RUNTIME_DIR:
// /run/v/wayland-0 in one case, which the fake rejects, so it is reported.
const brak_t braki[] = {
    {"nothing named", {}, {}, "ekran X: brak DISPLAY, Wayland: brak WAYLAND_DISPLAY"},
    {"a dead X display", {{"DISPLAY", ":129"}}, {}, "ekran X :129 nie odpowiada, Wayland: brak WAYLAND_DISPLAY"},
    {"a mistyped X display", {{"DISPLAY", "122"}}, {}, "ekran X 122 nie odpowiada, Wayland: brak WAYLAND_DISPLAY"},
    {"a live X display", {{"DISPLAY", ":0"}}, {}, std::nullopt},
    {"a dead Wayland socket",
     z(katalog, "WAYLAND_DISPLAY", "wayland-9"),
     {},
     "ekran X: brak DISPLAY, gniazdo Wayland /run/u/wayland-9 nie odpowiada"},
    {"a live Wayland socket", z(katalog, "WAYLAND_DISPLAY", "wayland-0"), {}, std::nullopt},
    {"a live Wayland socket named whole", {{"WAYLAND_DISPLAY", "/run/u/wayland-0"}}, {}, std::nullopt},
    {"a Wayland name with nowhere to look",
     {{"WAYLAND_DISPLAY", "wayland-0"}},
     {},
     "ekran X: brak DISPLAY, gniazdo Wayland wayland-0 nie odpowiada"},
    {"X chosen, and dead",
     z(z(katalog, "WAYLAND_DISPLAY", "wayland-0"), "QT_QPA_PLATFORM", "xcb"),
     {},
     "ekran X: brak DISPLAY"},
    {"Wayland chosen: libwayland's default socket", z(katalog, "QT_QPA_PLATFORM", "wayland"), {}, std::nullopt},
    {"Wayland chosen, and dead",
     {{"QT_QPA_PLATFORM", "wayland-egl"}, {"XDG_RUNTIME_DIR", "/run/v"}},
     {},
     "gniazdo Wayland /run/v/wayland-0 nie odpowiada"},
    {"a list, one of them live", z(z(katalog, "QT_QPA_PLATFORM", "xcb;wayland"), "DISPLAY", ":5"), {}, std::nullopt},
    {"chosen with -platform", {{"DISPLAY", ":5"}}, {"-platform", "xcb:nomitshm"}, "ekran X :5 nie odpowiada"},
    {"another platform is Qt's to judge", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, std::nullopt},
    {"a list with another platform", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, {}, std::nullopt},
};

TEST(BrakEkranu, TellsWhatWasTriedWhereNoDisplayAnswers)
{
    // One loop over the table; SCOPED_TRACE names the case that fails.
    for (const brak_t& p : braki) {
        SCOPED_TRACE(p.opis);
        std::vector<std::string> argumenty = {"melvan3d"};
        argumenty.insert(argumenty.end(), p.argumenty.begin(), p.argumenty.end());
        // The fakes: the X probe answers only for ":0" and the socket probe only for
        // "/run/u/wayland-0".
        const auto wynik = brak_ekranu(
            [&](const char* nazwa) -> const char* {
                const auto z = p.srodowisko.find(nazwa);
                return z == p.srodowisko.end() ? nullptr : z->second.c_str();
            },
            argumenty, [](const std::string& ekran) { return ekran == ":0"; },
            [](const std::string& sciezka) { return sciezka == "/run/u/wayland-0"; });
        EXPECT_EQ(wynik, p.brak);
    }
}

}  // namespace
