#pragma once

// What the view state's files share, and nothing else includes: the scene's
// vectors, the view's rotation, the frustum's angle and the window's
// proportions, the terrain's middle and the distance kept from it, and the
// two moves of a raster's eye that the input handlers call.

#include "Stan_widoku.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wewnetrzne_widoku {

using wektor = punkt_sceny;

inline wektor operator+(wektor a, wektor b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline wektor operator-(wektor a, wektor b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline wektor operator*(wektor a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dlugosc(wektor a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// The view's rotation: the yaw about Y, then the pitch about X, as the
// frame's glRotatef calls make it; do_oka turns a scene direction into the
// eye's, do_sceny back.
struct obrot {
    double ca, sa, cb, sb;
    explicit obrot(const stan_widoku& w) : obrot(w.spinx, w.spiny) {}
    obrot(double pochylenie, double odchylenie)
    {
        const double a = pochylenie * std::numbers::pi / 180.0, b = odchylenie * std::numbers::pi / 180.0;
        ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    }
    wektor do_oka(wektor v) const
    {
        const double x = cb * v.x + sb * v.z, z = -sb * v.x + cb * v.z;
        return {x, ca * v.y - sa * z, sa * v.y + ca * z};
    }
    wektor do_sceny(wektor v) const
    {
        const double y = ca * v.y + sa * v.z, z = -sa * v.y + ca * v.z;
        return {cb * v.x - sb * z, y, sb * v.x + cb * z};
    }
    wektor naprzod() const { return do_sceny({0.0, 0.0, -1.0}); }
};

// The frustum's half width and height at a distance of 1.
constexpr double tangens_pionowy = bok_bryly / blisko_bryly;
inline double proporcja_okna(const stan_widoku& w)
{
    return w.szerokosc_okna > 0 && w.wysokosc_okna > 0 ? static_cast<double>(w.szerokosc_okna) / w.wysokosc_okna : 1.0;
}

inline wektor srodek(const teren_widoku& t)
{
    return {(t.x_od + t.x_do) / 2, (t.y_od + t.y_do) / 2, (t.z_od + t.z_do) / 2};
}

// How far p is at least from the terrain, all below its lowest point
// counted in as well, beside it too: the eye never looks at the terrain
// from under it.
inline double do_terenu(const teren_widoku& t, wektor p)
{
    return std::min(t.odleglosc(p.x, p.y, p.z), std::max(0.0, p.y - t.y_od));
}

inline double srodek_x(const stan_widoku& w) { return std::max(1, w.szerokosc_okna) / 2.0; }
inline double srodek_y(const stan_widoku& w) { return std::max(1, w.wysokosc_okna) / 2.0; }

// A raster's moves: zabki notches of the wheel at pixel (x, y) nearer
// (positive) or farther; the ground under pixel (x0, y0) carried to (x1, y1).
void przybliz(stan_widoku& w, double x, double y, long long zabki);
void przeciagnij(stan_widoku& w, double x0, double y0, double x1, double y1);

}  // namespace wewnetrzne_widoku
