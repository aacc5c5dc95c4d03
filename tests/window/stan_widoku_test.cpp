// The view state's rules without a window: drags, keys, the wheel, the show
// and the rotation tick, and the view transform as the frame applies it.

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "Stan_widoku.h"

namespace {

// One pointer position, with the left button held or not.
struct ruch {
    bool lewy;
    int x, y;
};

struct przypadek_myszy {
    const char* opis;
    std::vector<ruch> ruchy;
    double spinx, spiny;
    int sx, sy;
};

TEST(StanWidoku, RuchyMyszy)
{
    const std::vector<przypadek_myszy> przypadki = {
        {"bez przycisku nie obraca", {{false, 100, 100}, {false, 140, 60}}, 0, 0, 140, 60},
        // The first drag is measured from the last position seen without it.
        {"od ostatniej pozycji bez przycisku", {{false, 100, 100}, {false, 120, 100}, {true, 110, 100}}, 0, 5, 110, 100},
        {"nieparzyste piksele dają pół stopnia", {{false, 100, 100}, {true, 97, 100}}, 0, 1.5, 97, 100},
        {"w prawo zmniejsza odchylenie", {{false, 100, 100}, {true, 130, 100}, {true, 160, 100}}, 0, -30, 160, 100},
        {"w górę staje na 90.5", {{false, 100, 400}, {true, 100, 100}}, 90.5, 0, 100, 100},
        {"dalej w górę zostaje, piksel w dół daje 90",
         {{false, 100, 400}, {true, 100, 100}, {true, 100, 50}, {true, 100, 51}}, 90, 0, 100, 51},
        {"dokładnie 90 zostaje 90", {{false, 0, 180}, {true, 0, 0}}, 90, 0, 0, 0},
        {"w dół od poziomu zostaje 0", {{false, 100, 100}, {true, 100, 200}}, 0, 0, 100, 200},
        {"ukośnie", {{false, 300, 300}, {true, 290, 280}}, 10, 5, 290, 280},
        {"poza okno, ujemne położenie", {{false, 100, 100}, {true, -40, 100}}, 0, 70, -40, 100},
    };
    for (const przypadek_myszy& p : przypadki) {
        SCOPED_TRACE(p.opis);
        stan_widoku widok;
        widok.Odleglosc = -800;
        for (const ruch& r : p.ruchy)
            przesun_mysz(widok, r.lewy, r.x, r.y);
        EXPECT_EQ(widok.spinx, p.spinx);
        EXPECT_EQ(widok.spiny, p.spiny);
        EXPECT_EQ(widok.sx, p.sx);
        EXPECT_EQ(widok.sy, p.sy);
        // A drag turns the view and nothing else.
        EXPECT_EQ(widok.Odleglosc, -800);
        EXPECT_EQ(widok.przes, 0);
        EXPECT_EQ(widok.przes2, 0);
    }
}

TEST(StanWidoku, StrzalkiPrzesuwajaObraz)
{
    stan_widoku widok;
    for (const strzalka s : {strzalka::w_lewo, strzalka::w_lewo, strzalka::w_prawo, strzalka::w_dol,
                             strzalka::w_gore, strzalka::w_gore})
        nacisnij_strzalke(widok, s);
    EXPECT_EQ(widok.przes, 1);
    EXPECT_EQ(widok.przes2, -1);
    EXPECT_EQ(widok.Odleglosc, 0);
    EXPECT_EQ(widok.spinx, 0);
    EXPECT_EQ(widok.spiny, 0);
}

TEST(StanWidoku, ZnakiPrzyblizajaIOddalaja)
{
    struct przypadek {
        std::u32string znaki;
        std::int32_t odleglosc;
    };
    const std::vector<przypadek> przypadki = {
        {U"+", -790}, {U"-", -810}, {U"--+", -810}, {std::u32string(80, U'+'), 0},
        // Other characters, "=" beside "+" and the like, do nothing.
        {U"=a_ 0\u0142", -800},
    };
    for (const przypadek& p : przypadki) {
        SCOPED_TRACE(std::to_string(p.znaki.size()) + " znaków");
        stan_widoku widok;
        widok.Odleglosc = -800;
        for (const char32_t z : p.znaki)
            wpisz_znak(widok, z);
        EXPECT_EQ(widok.Odleglosc, p.odleglosc);
    }
}

TEST(StanWidoku, KolkoZabkamiZReszta)
{
    struct przypadek {
        const char* opis;
        std::vector<int> katy;
        std::int32_t odleglosc;
        int reszta;
    };
    const std::vector<przypadek> przypadki = {
        {"ząbek od siebie", {120}, -790, 0},
        {"dwa do siebie", {-120, -120}, -820, 0},
        {"trzy naraz", {360}, -770, 0},
        {"drobne składają się w ząbek", {30, 30, 30, 30}, -790, 0},
        {"mniej niż ząbek nic", {119}, -800, 119},
        {"reszta do następnego", {90, 60, 90}, -780, 0},
        {"reszta w dół też", {-100, -50, -90}, -820, 0},
        {"tam i z powrotem", {60, -60, 100, 20}, -790, 0},
        {"reszta ze znakiem obrotu", {119, -60}, -800, 59},
    };
    for (const przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        stan_widoku widok;
        widok.Odleglosc = -800;
        for (const int kat : p.katy)
            obroc_kolko(widok, kat);
        EXPECT_EQ(widok.Odleglosc, p.odleglosc);
        EXPECT_EQ(widok.reszta_kolka, p.reszta);
    }
}

// The remainder and a turn are summed in 64 bits: the largest turn twice
// does not wrap.
TEST(StanWidoku, KolkoBezPrzepelnienia)
{
    stan_widoku widok;
    obroc_kolko(widok, INT_MAX);
    obroc_kolko(widok, INT_MAX);
    constexpr long long razem = 2LL * INT_MAX;
    EXPECT_EQ(widok.reszta_kolka, razem % 120);
    EXPECT_EQ(widok.Odleglosc, razem / 120 * 10);
}

TEST(StanWidoku, PokazanieZerujeTylkoKaty)
{
    stan_widoku widok{50, 370, -790, 80, 20, 1, -2, 30, true, true, true};
    pokaz_z_boku(widok);
    EXPECT_EQ(widok.spinx, 0);
    EXPECT_EQ(widok.spiny, 0);
    EXPECT_EQ(widok.Odleglosc, -790);
    EXPECT_EQ(widok.sx, 80);
    EXPECT_EQ(widok.sy, 20);
    EXPECT_EQ(widok.przes, 1);
    EXPECT_EQ(widok.przes2, -2);
    EXPECT_EQ(widok.reszta_kolka, 30);
    EXPECT_TRUE(widok.teren && widok.poziom_zerowy && widok.oswietlenie);
}

TEST(StanWidoku, ObrotBezGranic)
{
    stan_widoku widok;
    widok.spiny = 359;
    for (int i = 0; i < 3; ++i)
        obroc_o_stopien(widok);
    EXPECT_EQ(widok.spiny, 362);  // no wrapping
    EXPECT_EQ(widok.spinx, 0);
}

TEST(StanWidoku, PrzeksztalcenieJakoOperacje)
{
    stan_widoku widok;
    widok.przes = 3;
    widok.przes2 = -4;
    widok.Odleglosc = -800;
    widok.spinx = 90.5;
    widok.spiny = -12.5;
    using r = operacja_macierzy::rodzaj;
    const std::array<operacja_macierzy, 3> oczekiwane{{
        {r::przesuniecie, 0, 3, -4, -900},
        {r::obrot, 90.5f, 1, 0, 0},
        {r::obrot, -12.5f, 0, 1, 0},
    }};
    EXPECT_EQ(przeksztalcenie_widoku(widok), oczekiwane);

    // The distance less 100 is taken before it narrows to a float.
    widok.Odleglosc = INT32_MIN;
    EXPECT_EQ(przeksztalcenie_widoku(widok)[0].z, static_cast<float>(-2147483748.0));
}

// A column-major 4×4 matrix with GL's own products, to see where the view
// transform puts a point.
using macierz = std::array<double, 16>;

macierz jednostkowa() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

macierz iloczyn(const macierz& a, const macierz& b)
{
    macierz c{};
    for (int kolumna = 0; kolumna < 4; ++kolumna)
        for (int wiersz = 0; wiersz < 4; ++wiersz)
            for (int k = 0; k < 4; ++k)
                c[kolumna * 4 + wiersz] += a[k * 4 + wiersz] * b[kolumna * 4 + k];
    return c;
}

// As glTranslatef and glRotatef multiply the current matrix.
macierz zastosuj(const stan_widoku& widok)
{
    macierz m = jednostkowa();
    for (const operacja_macierzy& o : przeksztalcenie_widoku(widok)) {
        macierz t = jednostkowa();
        if (o.co == operacja_macierzy::rodzaj::przesuniecie) {
            t[12] = o.x;
            t[13] = o.y;
            t[14] = o.z;
        } else {
            const double a = o.kat * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
            const double x = o.x, y = o.y, z = o.z;  // unit axes here
            t = {x * x * (1 - c) + c,     y * x * (1 - c) + z * s, x * z * (1 - c) - y * s, 0,
                 x * y * (1 - c) - z * s, y * y * (1 - c) + c,     y * z * (1 - c) + x * s, 0,
                 x * z * (1 - c) + y * s, y * z * (1 - c) - x * s, z * z * (1 - c) + c,     0,
                 0,                       0,                       0,                       1};
        }
        m = iloczyn(m, t);
    }
    return m;
}

std::array<double, 3> w_oku(const macierz& m, double x, double y, double z)
{
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
}

// The pan comes after the rotations: one step of it moves the picture one
// unit sideways (or up) on the screen whatever the angles; the terrain's
// centre sits at the pan and Odleglosc - 100 in front of the eye.
TEST(StanWidoku, PrzesuniecieWOkuNiezaleznieOdKatow)
{
    for (const auto& [spinx, spiny] : std::vector<std::pair<double, double>>{{0, 0}, {45, 30}, {90.5, -200}}) {
        SCOPED_TRACE(std::to_string(spinx) + ", " + std::to_string(spiny));
        stan_widoku widok;
        widok.spinx = spinx;
        widok.spiny = spiny;
        widok.Odleglosc = -800;
        const auto srodek = w_oku(zastosuj(widok), 0, 0, 0);
        EXPECT_NEAR(srodek[0], 0, 1e-9);
        EXPECT_NEAR(srodek[1], 0, 1e-9);
        EXPECT_NEAR(srodek[2], -900, 1e-9);

        const auto punkt = w_oku(zastosuj(widok), 7, 5, -3);
        nacisnij_strzalke(widok, strzalka::w_prawo);
        nacisnij_strzalke(widok, strzalka::w_dol);
        const auto po = w_oku(zastosuj(widok), 7, 5, -3);
        EXPECT_NEAR(po[0] - punkt[0], -1, 1e-4);  // right arrow: the picture left
        EXPECT_NEAR(po[1] - punkt[1], 1, 1e-4);   // down arrow: the picture up
        EXPECT_NEAR(po[2] - punkt[2], 0, 1e-4);
    }
}

// The yaw turns the terrain about its vertical axis first, then the pitch
// tilts it: at 90 the terrain's vertical points at the eye.
TEST(StanWidoku, NajpierwOdchyleniePotemNachylenie)
{
    stan_widoku widok;
    widok.spinx = 90;
    widok.spiny = 90;
    const macierz m = zastosuj(widok);
    const auto gora = w_oku(m, 0, 1, 0), zero = w_oku(m, 0, 0, 0);
    EXPECT_NEAR(gora[2] - zero[2], 1, 1e-6);  // up toward the viewer
    const auto wschod = w_oku(m, 1, 0, 0);
    // The yaw of 90 took +X to -Z, which the pitch then turns to +Y.
    EXPECT_NEAR(wschod[1] - zero[1], 1, 1e-6);
}

}  // namespace
