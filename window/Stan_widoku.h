#pragma once

// The view state of the main window and the navigation rules, with no GL
// and no widget: the window keeps one stan_widoku, its handlers call these
// functions and its frame applies rzut_klatki and przeksztalcenie_widoku.
//
// A .ckrv map is seen through the fixed square frustum, moved by whole units
// (Odleglosc, przes, przes2) and turned about the terrain's centre. A raster
// (the window hands its terrain in, teren_rastra) is seen through a frustum
// of the window's own proportions and moved by its own rules, in the scene's
// units: the view turns about the point it looks at (cel), "+", "-" and the
// wheel move the eye a share of its distance to what lies under the
// pointer, a right-drag carries the ground with the pointer, and the eye
// never comes nearer the terrain than najmniejszy_odstep, nor into it, nor
// below its lowest point beside it.
//
// The code by job: Stan_widoku.cpp (the input, a .ckrv map's rules),
// Stan_widoku_rastra.cpp (a raster's moves and start view) and
// Stan_widoku_rzut.cpp (the projection and the view transform); what they
// share is Stan_widoku_wewnetrzne.h.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// The frustum every .ckrv map is drawn in: half its side at the near plane,
// the near and far planes. A raster's keeps its vertical angle.
inline constexpr double bok_bryly = 20.8;
inline constexpr double blisko_bryly = 100.0;
inline constexpr double daleko_bryly = 5000.0;

// A raster's view rules, in the scene's units: the share of the way to the
// point under the pointer one "+", "-" or notch of the wheel moves the eye;
// the pitch a raster opens with; the nearest the eye comes to the terrain,
// in grid cells; how far the eye may go from the terrain's middle; the
// most the far plane may lie beyond the near one (the depth buffer has 16
// bits).
inline constexpr double ulamek_przyblizenia = 0.15;
inline constexpr double pochylenie_startowe = 35.0;
inline constexpr double odstep_w_komorkach = 10.0;
inline constexpr double najdalej_oka = 3000.0;
inline constexpr double najwiekszy_stosunek_glebi = 2000.0;

// A point or a direction in the scene: the terrain's drawn coordinates after
// the model's scale.
struct punkt_sceny {
    double x = 0.0, y = 0.0, z = 0.0;
    bool operator==(const punkt_sceny&) const = default;
};

// A raster's terrain as its view needs it, in the scene's units.
struct teren_widoku {
    // What the frame draws spans, the zero-level plane's 0 among the heights.
    double x_od = 0.0, x_do = 0.0, z_od = 0.0, z_do = 0.0;
    double y_od = 0.0, y_do = 0.0;
    // A grid cell's shorter side.
    double komorka = 1.0;
    // The drawn surface's height over (x, z); NaN where nothing is drawn.
    std::function<double(double x, double z)> wysokosc;
    // How far a point is at least from the terrain, everything under its
    // surface counted in: never more than the true distance, and never
    // changing faster than the point moves.
    std::function<double(double x, double y, double z)> odleglosc;
};

struct stan_widoku {
    double spinx = 0.0;                  // pitch, degrees, held within 0..90.5 by the mouse
    double spiny = 0.0;                  // yaw, degrees, unbounded
    std::int32_t Odleglosc = 0;          // the scene sits Odleglosc - 100 along Z
    std::int32_t sx = 0, sy = 0;         // last mouse position seen, client pixels
    std::int32_t przes = 0, przes2 = 0;  // pan in eye space: right, up
    int reszta_kolka = 0;                // the wheel's turn short of a whole notch

    // The scene switches, shown by the check marks "Teren", "Poziom zerowy"
    // and "Ustaw oświetlenie": what the frame draws and whether it lights.
    bool teren = false;
    bool poziom_zerowy = false;
    bool oswietlenie = false;

    // The surface's size in pixels; until known it is taken as square.
    int szerokosc_okna = 0, wysokosc_okna = 0;

    // The raster shown, or nothing for a .ckrv map. A raster's view is the
    // point it turns about (cel) and the eye's distance from it
    // (odleglosc_celu) along the view's axis, at spinx and spiny: Odleglosc,
    // przes and przes2 are left as they are, for the next .ckrv map.
    std::optional<teren_widoku> teren_rastra{};
    punkt_sceny cel{};
    double odleglosc_celu = 0.0;
};

// The pointer at (x, y): with the left button held the view turns by half a
// degree a pixel from the last position seen, the pitch held to 0..90.5
// (anything past 90 becomes 90.5); a raster's turns about its cel. With
// the right button alone, a raster's ground moves with the pointer. The
// position is kept either way.
void przesun_mysz(stan_widoku& widok, bool lewy_przycisk, bool prawy_przycisk, int x, int y);
void przesun_mysz(stan_widoku& widok, bool lewy_przycisk, int x, int y);

// The arrow keys pan the picture one unit: left moves it right, down up.
// A raster's picture moves a twentieth of the window's height, as a
// right-drag would move it.
enum class strzalka { w_lewo, w_prawo, w_dol, w_gore };
void nacisnij_strzalke(stan_widoku& widok, strzalka klawisz);

// A typed character: "+" nearer, "-" farther, by one step; others nothing.
// A raster's step is one notch of the wheel at the window's middle.
void wpisz_znak(stan_widoku& widok, char32_t znak);

// The wheel turned by kat (120 a notch, positive away from the user) with
// the pointer at (x, y): each whole notch is one "+" or "-", a raster's
// towards or away from the point under the pointer; parts of a notch are
// summed with the next until one is whole. Without a position, the
// window's middle.
void obroc_kolko(stan_widoku& widok, int kat, int x, int y);
void obroc_kolko(stan_widoku& widok, int kat);

// The window shown: edge-on, nothing else reset.
void pokaz_z_boku(stan_widoku& widok);
// The same for a .ckrv map; a raster's start view (widok_startowy).
void pokaz_widok(stan_widoku& widok);

// A raster's start view: pitched pochylenie_startowe, no yaw, turning about
// the middle of what the frame draws, from as far as keeps it whole in the
// window at that pitch and seen from straight above alike, turned any way.
// Nothing for a .ckrv map.
void widok_startowy(stan_widoku& widok);

// A tick of the horizontal rotation: one degree of yaw.
void obroc_o_stopien(stan_widoku& widok);

// Where the eye is, in the scene: a raster's behind its cel, raised where
// the angles would put it nearer the terrain than najmniejszy_odstep.
punkt_sceny oko(const stan_widoku& widok);
// The nearest a raster's eye comes to its terrain.
double najmniejszy_odstep(const teren_widoku& teren);

// The frame's projection, as glFrustum takes it. A .ckrv map's is the
// fixed square frustum, stretched over the window by the viewport. A
// raster's keeps the vertical angle and widens or narrows across with the
// window; its near plane lies half the eye's distance to the terrain away
// (at most blisko_bryly), its far plane just past the farthest of the
// terrain's box in view, within najwiekszy_stosunek_glebi of the near one.
struct rzut_widoku {
    double lewo, prawo, dol, gora, blisko, daleko;
    bool operator==(const rzut_widoku&) const = default;
};
inline constexpr rzut_widoku rzut_mapy{-bok_bryly, bok_bryly, -bok_bryly, bok_bryly, blisko_bryly, daleko_bryly};
rzut_widoku rzut_klatki(const stan_widoku& widok);

// The point of the terrain under the pixel (x, y), or nothing where the
// pointer's ray meets none of it. A raster's only.
std::optional<punkt_sceny> punkt_pod_kursorem(const stan_widoku& widok, double x, double y);

// One GL matrix operation of the view transform, as glTranslatef or
// glRotatef take it.
struct operacja_macierzy {
    enum class rodzaj { przesuniecie, obrot };
    rodzaj co;
    float kat;  // degrees, obrot only
    float x, y, z;

    bool operator==(const operacja_macierzy&) const = default;
};

// The view transform after the modelview's identity: the pan and the
// distance, then the pitch about X, then the yaw about Y. The pan thus acts
// in eye space, sideways on the screen whatever the angles. A raster's
// translation is what puts its eye (oko) at the origin.
std::array<operacja_macierzy, 3> przeksztalcenie_widoku(const stan_widoku& widok);
