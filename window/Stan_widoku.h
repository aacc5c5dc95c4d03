#pragma once

// The view state of the main window and the navigation rules, with no GL
// and no widget: the window keeps one stan_widoku, its handlers call these
// functions and its frame applies przeksztalcenie_widoku.

#include <array>
#include <cstdint>

struct stan_widoku {
    double spinx = 0.0;  // pitch, degrees, held within 0..90.5 by the mouse
    double spiny = 0.0;  // yaw, degrees, unbounded
    std::int32_t Odleglosc = 0;  // the scene sits Odleglosc - 100 along Z
    std::int32_t sx = 0, sy = 0;  // last mouse position seen, client pixels
    std::int32_t przes = 0, przes2 = 0;  // pan in eye space: right, up
    int reszta_kolka = 0;  // the wheel's turn short of a whole notch

    // The scene switches, shown by the check marks "Teren", "Poziom zerowy"
    // and "Ustaw oświetlenie": what the frame draws and whether it lights.
    bool teren = false;
    bool poziom_zerowy = false;
    bool oswietlenie = false;
};

// The pointer at (x, y): with the left button held the view turns by half a
// degree a pixel from the last position seen, the pitch held to 0..90.5
// (anything past 90 becomes 90.5); the position is kept either way.
void przesun_mysz(stan_widoku& widok, bool lewy_przycisk, int x, int y);

// The arrow keys pan the picture one unit: left moves it right, down up.
enum class strzalka { w_lewo, w_prawo, w_dol, w_gore };
void nacisnij_strzalke(stan_widoku& widok, strzalka klawisz);

// A typed character: "+" nearer, "-" farther, by one step; others nothing.
void wpisz_znak(stan_widoku& widok, char32_t znak);

// The wheel turned by kat (120 a notch, positive away from the user): each
// whole notch is one "+" or "-"; parts of a notch are summed with the next
// until one is whole.
void obroc_kolko(stan_widoku& widok, int kat);

// The window shown: edge-on, nothing else reset.
void pokaz_z_boku(stan_widoku& widok);

// A tick of the horizontal rotation: one degree of yaw.
void obroc_o_stopien(stan_widoku& widok);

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
// in eye space, sideways on the screen whatever the angles.
std::array<operacja_macierzy, 3> przeksztalcenie_widoku(const stan_widoku& widok);
