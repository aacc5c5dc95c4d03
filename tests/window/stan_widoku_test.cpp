// The view state's rules without a window: drags, keys, the wheel, the show
// and the rotation tick, and the view transform as the frame applies it; a
// raster's over the terrain model itself: its proportions in any window, its
// zoom towards the point under the pointer and its pan, never into the
// terrain, its depth range, and its finest cells within reach.

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
#include <numbers>
#include <string>
#include <vector>

#include "Stan_widoku.h"
#include "model_testowy.h"
#include "widok_stanu.h"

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
        {"od ostatniej pozycji bez przycisku",
         {{false, 100, 100}, {false, 120, 100}, {true, 110, 100}},
         0,
         5,
         110,
         100},
        {"nieparzyste piksele dają pół stopnia", {{false, 100, 100}, {true, 97, 100}}, 0, 1.5, 97, 100},
        {"w prawo zmniejsza odchylenie", {{false, 100, 100}, {true, 130, 100}, {true, 160, 100}}, 0, -30, 160, 100},
        {"w górę staje na 90.5", {{false, 100, 400}, {true, 100, 100}}, 90.5, 0, 100, 100},
        {"dalej w górę zostaje, piksel w dół daje 90",
         {{false, 100, 400}, {true, 100, 100}, {true, 100, 50}, {true, 100, 51}},
         90,
         0,
         100,
         51},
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
    for (const strzalka s :
         {strzalka::w_lewo, strzalka::w_lewo, strzalka::w_prawo, strzalka::w_dol, strzalka::w_gore, strzalka::w_gore})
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
        {U"+", -790},
        {U"-", -810},
        {U"--+", -810},
        {std::u32string(80, U'+'), 0},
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

// Where the view transform puts a point (the matrices as the GL builds
// them, widok_stanu.h).
using testy::macierz;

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
        const auto srodek = w_oku(testy::przeksztalcenie(widok), 0, 0, 0);
        EXPECT_NEAR(srodek[0], 0, 1e-9);
        EXPECT_NEAR(srodek[1], 0, 1e-9);
        EXPECT_NEAR(srodek[2], -900, 1e-9);

        const auto punkt = w_oku(testy::przeksztalcenie(widok), 7, 5, -3);
        nacisnij_strzalke(widok, strzalka::w_prawo);
        nacisnij_strzalke(widok, strzalka::w_dol);
        const auto po = w_oku(testy::przeksztalcenie(widok), 7, 5, -3);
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
    const macierz m = testy::przeksztalcenie(widok);
    const auto gora = w_oku(m, 0, 1, 0), zero = w_oku(m, 0, 0, 0);
    EXPECT_NEAR(gora[2] - zero[2], 1, 1e-6);  // up toward the viewer
    const auto wschod = w_oku(m, 1, 0, 0);
    // The yaw of 90 took +X to -Z, which the pitch then turns to +Y.
    EXPECT_NEAR(wschod[1] - zero[1], 1, 1e-6);
}

// --- A raster ------------------------------------------------------------------

// Puts a raster of kolumny x wiersze points in the model, heights h(c, r)
// drawn as they are, placed as the import places one: as large as the 256
// x 256 sample map, columns proporcja as wide as rows are long.
void raster_w_modelu(int kolumny, int wiersze, double proporcja, const std::function<int(int, int)>& h)
{
    using namespace obiekty;
    obiekty::kolumny = kolumny;
    obiekty::wiersze = wiersze;
    skala = 1.0;
    poziom_odniesienia = 0.0;
    proporcja_komorek = proporcja;
    skala_widoku = 256.0 / std::max(kolumny * proporcja, static_cast<double>(wiersze));
    wysokosci.zmien_wymiary(static_cast<std::size_t>(kolumny) + 1, static_cast<std::size_t>(wiersze) + 1);
    for (int c = 1; c <= kolumny; ++c)
        for (int r = 1; r <= wiersze; ++r)
            wysokosci[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] = h(c, r);
    wysokosci.zmieniono();
    poziomy_szczegolow = true;
    ustaw_tryb_rysowania("siatka");
    ustaw_precyzje(1);
}

// The pitch set as the user sets it, dragging with the left button.
void pochyl(stan_widoku& w, double pochylenie)
{
    przesun_mysz(w, false, 500, 500);
    przesun_mysz(w, true, 500, static_cast<int>(std::lround(500 - 2 * (pochylenie - w.spinx))));
}

// How far the eye may come: to the terrain, or down to its lowest level
// beside it.
double odleglosc(const stan_widoku& w, const punkt_sceny& p)
{
    return std::min(w.teren_rastra->odleglosc(p.x, p.y, p.z), std::max(0.0, p.y - w.teren_rastra->y_od));
}

// How high p stands over the surface under it; infinite where none is.
double nad_powierzchnia(const stan_widoku& w, const punkt_sceny& p)
{
    const double h = w.teren_rastra->wysokosc(p.x, p.z);
    return std::isfinite(h) ? p.y - h : HUGE_VAL;
}

double dlugosc(const punkt_sceny& a, const punkt_sceny& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// The eye moved from a to b without going under the surface on the way.
void sprawdz_droge(const stan_widoku& w, const punkt_sceny& a, const punkt_sceny& b)
{
    for (int i = 0; i <= 64; ++i) {
        const double t = i / 64.0;
        const punkt_sceny p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
        ASSERT_GT(nad_powierzchnia(w, p), 0.0) << "at " << t << " of the way";
    }
}

class Raster : public testy::ModelTerenu {};

// Relief for the zoom's table, on 129 x 129 points: a plain, a pit 70 units
// deep, a peak 120 units high with flanks of up to 75 degrees.
double od_srodka(int c, int r) { return (c - 65) * (c - 65) + (r - 65) * (r - 65); }
int rownina(int, int) { return 0; }
int dol(int c, int r) { return static_cast<int>(std::lround(40 - 35 * std::exp(-od_srodka(c, r) / 288.0))); }
int szczyt(int c, int r) { return static_cast<int>(std::lround(5 + 60 * std::exp(-od_srodka(c, r) / 200.0))); }

// Notch after notch towards the point under the pointer: each takes the eye
// and what it turns about ulamek_przyblizenia of the way there, the point
// staying under the pointer, until the eye would come nearer the terrain
// than it may; then it goes on over the ground at that distance. Never on
// the way does it pass under the surface; notches back take it away again.
TEST_F(Raster, ZblizaSieDoPunktuPodKursoremNigdyPrzezTeren)
{
    struct przypadek {
        const char* opis;
        int (*rzezba)(int, int);
        double pochylenie;
        double x, y;  // the pointer, as shares of the window's width and height
    };
    const przypadek przypadki[] = {
        {"plain from above, the middle", rownina, 90, 0.5, 0.5},
        {"plain at 45 degrees, off the middle", rownina, 45, 0.3, 0.7},
        {"plain edge-on, the ground ahead", rownina, 0, 0.5, 0.8},
        {"pit from above, its floor", dol, 90, 0.5, 0.5},
        {"pit at 45 degrees", dol, 45, 0.5, 0.5},
        {"pit edge-on, its far wall", dol, 0, 0.5, 0.6},
        {"peak from above, its top", szczyt, 90, 0.5, 0.5},
        {"peak at 45 degrees, a flank", szczyt, 45, 0.6, 0.55},
        {"peak edge-on", szczyt, 0, 0.5, 0.5},
        {"peak at 45 degrees, the sky above it", szczyt, 45, 0.5, 0.02},
    };
    constexpr int szer = 1920, wys = 1080;
    for (const przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        raster_w_modelu(129, 129, 1.0, p.rzezba);
        stan_widoku w = testy::widok_rastra(szer, wys);
        pochyl(w, p.pochylenie);
        const double odstep = najmniejszy_odstep(*w.teren_rastra);
        const int px = static_cast<int>(p.x * szer), py = static_cast<int>(p.y * wys);
        punkt_sceny e = oko(w);
        ASSERT_GE(odleglosc(w, e), odstep);
        int prowadzonych = 0;  // notches that took the eye exactly the share of the way
        int pod_kursorem = 0;  // notches with terrain under the pointer
        for (int n = 0; n < 40; ++n) {
            const std::optional<punkt_sceny> q = punkt_pod_kursorem(w, px, py);
            obroc_kolko(w, 120, px, py);
            const punkt_sceny po = oko(w);
            SCOPED_TRACE("notch " + std::to_string(n + 1));
            ASSERT_GE(nad_powierzchnia(w, po), odstep * (1 - 1e-6));
            ASSERT_GE(odleglosc(w, po), odstep * (1 - 1e-6));
            sprawdz_droge(w, e, po);
            if (q) {
                ++pod_kursorem;
                const punkt_sceny cel{q->x + (e.x - q->x) * (1 - ulamek_przyblizenia),
                                      q->y + (e.y - q->y) * (1 - ulamek_przyblizenia),
                                      q->z + (e.z - q->z) * (1 - ulamek_przyblizenia)};
                bool wolna = true;  // the straight way there stays clear
                for (int i = 0; i <= 64; ++i) {
                    const double t = i / 64.0;
                    wolna = wolna && odleglosc(w, {e.x + (cel.x - e.x) * t, e.y + (cel.y - e.y) * t,
                                                   e.z + (cel.z - e.z) * t}) >= odstep * (1 + 1e-6);
                }
                if (wolna) {
                    EXPECT_LT(dlugosc(po, cel), 1e-6 * dlugosc(e, *q));
                    const auto na_ekranie = testy::macierze_klatki(w).rzutuj(*q, szer, wys);
                    ASSERT_TRUE(na_ekranie);
                    EXPECT_NEAR(na_ekranie->x, px, 0.5);
                    EXPECT_NEAR(na_ekranie->y, py, 0.5);
                    ++prowadzonych;
                } else {
                    // Held off the terrain, short of the share or beside it:
                    // never farther from the point.
                    EXPECT_LE(dlugosc(po, *q), dlugosc(e, *q) * (1 + 1e-6));
                }
            }
            e = po;
        }
        if (p.pochylenie >= 45 && pod_kursorem >= 10) {
            EXPECT_GE(prowadzonych, 10);
        }
        // The pointer on terrain: the eye came as near as it may.
        if (punkt_pod_kursorem(w, px, py)) {
            EXPECT_LT(odleglosc(w, e), 2 * odstep);
        }
        const auto do_terenu = [&](const punkt_sceny& a) { return w.teren_rastra->odleglosc(a.x, a.y, a.z); };
        const double najblizej = do_terenu(e);
        for (int n = 0; n < 40; ++n) {
            const std::optional<punkt_sceny> q = punkt_pod_kursorem(w, px, py);
            obroc_kolko(w, -120, px, py);
            const punkt_sceny po = oko(w);
            SCOPED_TRACE("notch back " + std::to_string(n + 1));
            ASSERT_GE(nad_powierzchnia(w, po), odstep * (1 - 1e-6));
            sprawdz_droge(w, e, po);
            if (q) {
                EXPECT_GE(dlugosc(po, *q), dlugosc(e, *q) * (1 - 1e-6));
            }
            e = po;
        }
        const teren_widoku& t = *w.teren_rastra;
        const punkt_sceny m{(t.x_od + t.x_do) / 2, (t.y_od + t.y_do) / 2, (t.z_od + t.z_do) / 2};
        EXPECT_TRUE(do_terenu(e) > 5 * najblizej || dlugosc(e, m) > najdalej_oka * 0.999) << do_terenu(e);
    }
}

// "+" and "-" are a notch at the window's middle, and a raster's view
// leaves the .ckrv map's distance and pan as they were.
TEST_F(Raster, ZnakiToZabkiWSrodkuOkna)
{
    raster_w_modelu(129, 129, 1.0, szczyt);
    for (const auto& [znak, kat] : {std::pair{U'+', 120}, std::pair{U'-', -120}}) {
        stan_widoku klawisze = testy::widok_rastra(614, 490), kolko = klawisze;
        klawisze.Odleglosc = -800;
        klawisze.przes = 3;
        for (int i = 0; i < 5; ++i) {
            wpisz_znak(klawisze, znak);
            obroc_kolko(kolko, kat, 307, 245);
        }
        EXPECT_NEAR(dlugosc(oko(klawisze), oko(kolko)), 0.0, 1e-9);
        EXPECT_EQ(klawisze.Odleglosc, -800);
        EXPECT_EQ(klawisze.przes, 3);
        EXPECT_EQ(klawisze.przes2, 0);
    }
}

// A right-drag carries the ground point under the pointer along with it,
// an arrow as a drag of a twentieth of the window's height from its middle;
// into a peak's flank the eye climbs, never through it.
TEST_F(Raster, PrzeciagniecieNiesieGrunt)
{
    struct przypadek {
        const char* opis;
        double pochylenie;
        int plusy;                              // "+" pressed first
        std::vector<std::array<int, 2>> droga;  // pointer positions, the right button held from the second
    };
    const przypadek przypadki[] = {
        {"from above, sideways", 90, 8, {{900, 500}, {950, 500}, {1000, 520}, {1100, 560}}},
        {"at 45 degrees, away and back", 45, 8, {{960, 700}, {960, 600}, {960, 500}, {900, 650}}},
        {"edge-on, the ground ahead", 0, 20, {{700, 900}, {800, 900}, {800, 950}}},
    };
    constexpr int szer = 1920, wys = 1080;
    raster_w_modelu(129, 129, 1.0, rownina);
    for (const przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        stan_widoku w = testy::widok_rastra(szer, wys);
        pochyl(w, p.pochylenie);
        for (int i = 0; i < p.plusy; ++i)
            wpisz_znak(w, U'+');
        przesun_mysz(w, false, false, p.droga[0][0], p.droga[0][1]);
        for (std::size_t i = 1; i < p.droga.size(); ++i) {
            const auto [x0, y0] = p.droga[i - 1];
            const auto [x1, y1] = p.droga[i];
            const std::optional<punkt_sceny> g = punkt_pod_kursorem(w, x0, y0);
            ASSERT_TRUE(g);
            przesun_mysz(w, false, true, x1, y1);
            const auto na_ekranie = testy::macierze_klatki(w).rzutuj(*g, szer, wys);
            ASSERT_TRUE(na_ekranie);
            EXPECT_NEAR(na_ekranie->x, x1, 0.5) << "step " << i;
            EXPECT_NEAR(na_ekranie->y, y1, 0.5) << "step " << i;
        }
    }

    stan_widoku w = testy::widok_rastra(szer, wys);
    pochyl(w, 90);
    const punkt_sceny srodek{0, 0, 0};
    for (const auto& [klawisz, dx, dy] : {std::tuple{strzalka::w_lewo, 54, 0}, std::tuple{strzalka::w_prawo, -54, 0},
                                          std::tuple{strzalka::w_dol, 0, -54}, std::tuple{strzalka::w_gore, 0, 54}}) {
        const auto przed = testy::macierze_klatki(w).rzutuj(srodek, szer, wys);
        nacisnij_strzalke(w, klawisz);
        const auto po = testy::macierze_klatki(w).rzutuj(srodek, szer, wys);
        EXPECT_NEAR(po->x - przed->x, dx, 0.5);
        EXPECT_NEAR(po->y - przed->y, dy, 0.5);
    }

    // Low over the plain, dragged towards the peak: over it, not through.
    raster_w_modelu(129, 129, 1.0, szczyt);
    w = testy::widok_rastra(szer, wys);
    pochyl(w, 10);
    for (int i = 0; i < 20; ++i)
        obroc_kolko(w, 120, 960, 1000);
    const double odstep = najmniejszy_odstep(*w.teren_rastra);
    przesun_mysz(w, false, false, 960, 1000);
    punkt_sceny e = oko(w);
    for (int y = 990; y > 600; y -= 10) {
        przesun_mysz(w, false, true, 960, y);
        const punkt_sceny po = oko(w);
        ASSERT_GE(nad_powierzchnia(w, po), odstep * (1 - 1e-6)) << y;
        sprawdz_droge(w, e, po);
        e = po;
    }
}

// Turning (dragged, or the rotation's ticks) swings the eye about what it
// looks at, never under the surface: near a peak's flank it rises instead,
// and turned back it is where it was.
TEST_F(Raster, ObrotWokolCeluNadPowierzchnia)
{
    raster_w_modelu(129, 129, 1.0, szczyt);
    stan_widoku w = testy::widok_rastra(1920, 1080);
    pochyl(w, 60);
    for (int i = 0; i < 25; ++i)
        obroc_kolko(w, 120, 1100, 560);
    const double odstep = najmniejszy_odstep(*w.teren_rastra);
    const punkt_sceny cel = w.cel, poczatek = oko(w);
    punkt_sceny e = poczatek;
    przesun_mysz(w, false, 500, 500);
    int y = 500;
    for (int krok = 0; krok < 240; ++krok) {
        if (krok < 120)
            przesun_mysz(w, true, 500, y += 1);  // down to edge-on
        else
            obroc_o_stopien(w);
        const punkt_sceny po = oko(w);
        ASSERT_GE(nad_powierzchnia(w, po), odstep * (1 - 1e-6)) << krok;
        ASSERT_GE(odleglosc(w, po), odstep * (1 - 1e-6)) << krok;
        e = po;
        EXPECT_EQ(w.cel, cel);
    }
    EXPECT_EQ(w.spinx, 0.0);
    w.spiny -= 120;
    przesun_mysz(w, true, 500, 500);
    EXPECT_LT(dlugosc(oko(w), poczatek), 1e-9 * dlugosc(poczatek, cel));
}

// Every corner of a square, a 2:1 and a raster square on the ground only
// through its cells' proportions comes out in its ground's proportions in
// any window, and the whole raster in it, at the start and from above.
TEST_F(Raster, WProporcjachGruntuWKazdymOknie)
{
    struct raster_t {
        int kolumny, wiersze;
        double proporcja;
    };
    for (const raster_t r :
         {raster_t{65, 65, 1.0}, raster_t{129, 65, 1.0}, raster_t{65, 129, 1.0}, raster_t{129, 65, 0.5}}) {
        raster_w_modelu(r.kolumny, r.wiersze, r.proporcja, rownina);
        const double grunt = (r.kolumny - 1) * r.proporcja / (r.wiersze - 1);
        for (const auto& [szer, wys] : {std::pair{615, 491}, std::pair{1920, 1061}, std::pair{491, 900}}) {
            SCOPED_TRACE(std::to_string(r.kolumny) + " x " + std::to_string(r.wiersze) + " at " +
                         std::to_string(r.proporcja) + " in " + std::to_string(szer) + " x " + std::to_string(wys));
            stan_widoku w = testy::widok_rastra(szer, wys);
            for (const double pochylenie : {pochylenie_startowe, 90.0}) {
                pochyl(w, pochylenie);
                const testy::macierze_klatki m(w);
                double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
                for (const int c : {1, r.kolumny})
                    for (const int rz : {1, r.wiersze}) {
                        const auto p = m.rzutuj(c - r.kolumny / 2, 0, rz - r.wiersze / 2, szer, wys);
                        ASSERT_TRUE(p);
                        EXPECT_GE(p->x, 0);
                        EXPECT_LE(p->x, szer);
                        EXPECT_GE(p->y, 0);
                        EXPECT_LE(p->y, wys);
                        x0 = std::min(x0, p->x), x1 = std::max(x1, p->x);
                        y0 = std::min(y0, p->y), y1 = std::max(y1, p->y);
                    }
                if (pochylenie == 90.0) {
                    EXPECT_NEAR((x1 - x0) / (y1 - y0), grunt, 0.02 * grunt);
                }
            }
        }
    }
}

// The depth range holds all of the terrain in view however near the eye
// comes: every grid point inside the frustum's sides lies between the near
// and the far plane, and the far one within najwiekszy_stosunek_glebi of
// the near one.
TEST_F(Raster, GlebiaObejmujeTerenWWidoku)
{
    struct widok_t {
        const char* opis;
        double pochylenie, odchylenie;
        int zabki;
        std::array<int, 2> kursor;
    };
    const widok_t widoki[] = {
        {"start", pochylenie_startowe, 0, 0, {960, 540}},
        {"from above, near the top", 90, 0, 40, {960, 540}},
        {"at 45 degrees, turned, near the slope", 45, 30, 40, {1000, 600}},
        {"edge-on, low", 0, 0, 40, {960, 900}},
        {"low, looking along the ground", 5, 200, 60, {960, 1000}},
    };
    constexpr int szer = 1920, wys = 1080;
    for (const auto rzezba : {szczyt, dol}) {
        raster_w_modelu(129, 129, 1.0, rzezba);
        for (const widok_t& v : widoki) {
            SCOPED_TRACE(v.opis);
            stan_widoku w = testy::widok_rastra(szer, wys);
            pochyl(w, v.pochylenie);
            w.spiny = v.odchylenie;
            obroc_kolko(w, 120 * v.zabki, v.kursor[0], v.kursor[1]);
            const testy::macierze_klatki m(w);
            const rzut_widoku& b = m.bryla;
            EXPECT_LE(b.blisko, blisko_bryly);
            EXPECT_LE(b.daleko / b.blisko, najwiekszy_stosunek_glebi * (1 + 1e-12));
            EXPECT_NEAR(b.prawo / b.gora, double(szer) / wys, 1e-12);
            EXPECT_NEAR(b.gora / b.blisko, bok_bryly / blisko_bryly, 1e-12);
            int w_widoku = 0;
            for (int c = 1; c <= 129; ++c)
                for (int r = 1; r <= 129; ++r) {
                    const auto h = obiekty::wysokosci[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
                    const auto p = m.w_oku(c - 64, h, r - 64);
                    const double g = -p[2];
                    if (std::abs(p[0]) > g * b.prawo / b.blisko || std::abs(p[1]) > g * b.gora / b.blisko)
                        continue;
                    ++w_widoku;
                    ASSERT_GE(g, b.blisko) << c << ", " << r;
                    ASSERT_LE(g, b.daleko) << c << ", " << r;
                }
            EXPECT_GT(w_widoku, 0);
        }
    }
}

// A plain as the view needs it, of kolumny x wiersze points placed as the
// import places them, with no grid behind it.
teren_widoku rownina_rastra(int kolumny, int wiersze, double proporcja)
{
    const double skala = 256.0 / std::max(kolumny * proporcja, static_cast<double>(wiersze));
    teren_widoku t;
    t.x_od = (1 - kolumny / 2) * skala * proporcja;
    t.x_do = (kolumny - kolumny / 2) * skala * proporcja;
    t.z_od = (1 - wiersze / 2) * skala;
    t.z_do = (wiersze - wiersze / 2) * skala;
    t.komorka = skala * std::min(1.0, proporcja);
    const auto poza = [](double a, double od, double do_) { return std::max({0.0, od - a, a - do_}); };
    t.wysokosc = [t](double x, double z) {
        return x >= t.x_od && x <= t.x_do && z >= t.z_od && z <= t.z_do ? 0.0 : NAN;
    };
    t.odleglosc = [t, poza](double x, double y, double z) {
        return std::hypot(poza(x, t.x_od, t.x_do), std::max(0.0, y), poza(z, t.z_od, t.z_do));
    };
    return t;
}

// From the start view, made as the window opens (615 x 491) and then
// maximised to 1920 x 1080, 30 notches with the pointer over a point bring
// the cells there to 3 pixels across (as the level of detail measures them:
// seen face-on at that depth), which draws them at full detail: the middle
// and a far corner of an SRTM 1" tile and of a mosaic of nine, square cells
// and cells narrowed by the latitude, from above and at 45 degrees.
TEST(RasterZasieg, TrzydziesciZabkowDoPelnychSzczegolow)
{
    for (const int bok : {3601, 10801})
        for (const double proporcja : {1.0, std::cos(51.0 * std::numbers::pi / 180)})
            for (const double pochylenie : {90.0, 45.0})
                for (const bool w_rogu : {false, true}) {
                    SCOPED_TRACE(std::to_string(bok) + " at " + std::to_string(proporcja) + ", pitch " +
                                 std::to_string(pochylenie) + (w_rogu ? ", far corner" : ", middle"));
                    stan_widoku w;
                    w.szerokosc_okna = 615;
                    w.wysokosc_okna = 491;
                    w.teren_rastra = rownina_rastra(bok, bok, proporcja);
                    widok_startowy(w);
                    w.szerokosc_okna = 1920;
                    w.wysokosc_okna = 1080;
                    pochyl(w, pochylenie);
                    const teren_widoku& t = *w.teren_rastra;
                    // A hundredth of the sides in from the corner: a few pixels.
                    const double bok_x = t.x_do - t.x_od, bok_z = t.z_do - t.z_od;
                    const punkt_sceny gdzie =
                        w_rogu ? punkt_sceny{t.x_od + bok_x / 100, 0, t.z_od + bok_z / 100} : punkt_sceny{0, 0, 0};
                    const auto przed = testy::macierze_klatki(w, {1, 1, 1}).rzutuj(gdzie, 1920, 1080);
                    ASSERT_TRUE(przed);
                    ASSERT_TRUE(przed->x >= 0 && przed->x <= 1920 && przed->y >= 0 && przed->y <= 1080);
                    const int x = static_cast<int>(std::lround(przed->x)), y = static_cast<int>(std::lround(przed->y));
                    const std::optional<punkt_sceny> cel = punkt_pod_kursorem(w, x, y);
                    ASSERT_TRUE(cel);
                    for (int n = 0; n < 30; ++n)
                        obroc_kolko(w, 120, x, y);
                    const testy::macierze_klatki m(w, {1, 1, 1});
                    const auto po = m.rzutuj(*cel, 1920, 1080);
                    ASSERT_TRUE(po);
                    EXPECT_NEAR(po->x, x, 1.0);
                    EXPECT_NEAR(po->y, y, 1.0);
                    const double szerokosc = bok * proporcja > bok ? 1.0 : proporcja;
                    const double komorka = 256.0 / std::max(bok * proporcja, double(bok)) * szerokosc;
                    EXPECT_GE(komorka * m.rzut[5] * 540.0 / po->glebokosc, 3.0) << "depth " << po->glebokosc;
                }
}

// Without a raster the projection is the fixed square one whatever the
// window, and a raster's rules are not a .ckrv map's.
TEST(StanWidoku, MapaBezRastraMaStalyRzut)
{
    stan_widoku w;
    w.szerokosc_okna = 1920;
    w.wysokosc_okna = 400;
    w.Odleglosc = -800;
    EXPECT_EQ(rzut_klatki(w), (rzut_widoku{-20.8, 20.8, -20.8, 20.8, 100, 5000}));
    w.cel = {5, 6, 7};
    w.odleglosc_celu = 50;
    w.spinx = 40;
    widok_startowy(w);
    pokaz_widok(w);
    EXPECT_EQ(w.spinx, 0);
    EXPECT_EQ(przeksztalcenie_widoku(w)[0],
              (operacja_macierzy{operacja_macierzy::rodzaj::przesuniecie, 0, 0, 0, -900}));
    EXPECT_FALSE(punkt_pod_kursorem(w, 960, 200));
}

}  // namespace
