#pragma once

// The window's view state seen as the frame sets it up, for the tests that
// link stan_widoku with the terrain model: a raster's view with its terrain
// handed over as the window hands it (teren_widoku_modelu), and the frame's
// matrices built as the GL builds them from the calls the frame makes
// (glFrustum of rzut_klatki, the operations of przeksztalcenie_widoku, the
// model's glScaled as the recording GL saw ustaw_skale_widoku issue it).

#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "Stan_widoku.h"
#include "Teren_widoku.h"
#include "gl_nagrywarka.h"
#include "obiekty.h"
#include "widok_testowy.h"

namespace testy {

// A view of the model's raster in a surface of szerokosc x wysokosc pixels,
// in its start view.
inline stan_widoku widok_rastra(int szerokosc, int wysokosc)
{
    stan_widoku w;
    w.szerokosc_okna = szerokosc;
    w.wysokosc_okna = wysokosc;
    w.teren_rastra = teren_widoku_modelu();
    widok_startowy(w);
    return w;
}

using macierz = std::array<double, 16>;

inline macierz iloczyn(const macierz& a, const macierz& b)
{
    macierz c{};
    for (int kolumna = 0; kolumna < 4; ++kolumna)
        for (int wiersz = 0; wiersz < 4; ++wiersz)
            for (int k = 0; k < 4; ++k)
                c[kolumna * 4 + wiersz] += a[k * 4 + wiersz] * b[kolumna * 4 + k];
    return c;
}

inline macierz jednostkowa() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The factors ustaw_skale_widoku multiplies the modelview by.
inline std::array<double, 3> skala_modelu()
{
    nagrywarka::wyczysc_wywolania();
    obiekty::ustaw_skale_widoku();
    for (const nagrywarka::wywolanie& w : nagrywarka::wywolania())
        if (w.co == nagrywarka::rodzaj::scale)
            return {w.v[0], w.v[1], w.v[2]};
    return {1, 1, 1};
}

// The view transform as glTranslatef and glRotatef multiply the identity
// with przeksztalcenie_widoku's operations.
inline macierz przeksztalcenie(const stan_widoku& w)
{
    macierz m = jednostkowa();
    for (const operacja_macierzy& o : przeksztalcenie_widoku(w)) {
        macierz t = jednostkowa();
        if (o.co == operacja_macierzy::rodzaj::przesuniecie) {
            t[12] = o.x;
            t[13] = o.y;
            t[14] = o.z;
        } else {
            const double a = o.kat * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
            const double x = o.x, y = o.y, z = o.z;  // unit axes here
            t = {x * x * (1 - c) + c,
                 y * x * (1 - c) + z * s,
                 x * z * (1 - c) - y * s,
                 0,
                 x * y * (1 - c) - z * s,
                 y * y * (1 - c) + c,
                 y * z * (1 - c) + x * s,
                 0,
                 x * z * (1 - c) + y * s,
                 y * z * (1 - c) - x * s,
                 z * z * (1 - c) + c,
                 0,
                 0,
                 0,
                 0,
                 1};
        }
        m = iloczyn(m, t);
    }
    return m;
}

// The frame's projection and modelview (the terrain's own coordinates,
// grid units, in; eye space out), with the model's scale.
struct macierze_klatki {
    macierz rzut, widok;
    rzut_widoku bryla;
    std::array<double, 3> skala;

    macierze_klatki(const stan_widoku& w, const std::array<double, 3>& skala_ = skala_modelu())
        : bryla(rzut_klatki(w)), skala(skala_)
    {
        const rzut_widoku& b = bryla;
        rzut = {2 * b.blisko / (b.prawo - b.lewo),
                0,
                0,
                0,
                0,
                2 * b.blisko / (b.gora - b.dol),
                0,
                0,
                (b.prawo + b.lewo) / (b.prawo - b.lewo),
                (b.gora + b.dol) / (b.gora - b.dol),
                -(b.daleko + b.blisko) / (b.daleko - b.blisko),
                -1,
                0,
                0,
                -2 * b.daleko * b.blisko / (b.daleko - b.blisko),
                0};
        widok = iloczyn(przeksztalcenie(w), {skala[0], 0, 0, 0, 0, skala[1], 0, 0, 0, 0, skala[2], 0, 0, 0, 0, 1});
    }

    // As the GL takes them, for the frustum and the level of detail.
    testy::widok jako_gl() const
    {
        testy::widok w;
        for (std::size_t i = 0; i < 16; ++i) {
            w.model[i] = static_cast<float>(widok[i]);
            w.rzut[i] = static_cast<float>(rzut[i]);
        }
        return w;
    }

    // A point of the terrain's coordinates in the eye's.
    std::array<double, 3> w_oku(double x, double y, double z) const
    {
        return {widok[0] * x + widok[4] * y + widok[8] * z + widok[12],
                widok[1] * x + widok[5] * y + widok[9] * z + widok[13],
                widok[2] * x + widok[6] * y + widok[10] * z + widok[14]};
    }

    // Where it comes out in a surface of szerokosc x wysokosc pixels (y
    // down, as the pointer's), and how deep; nothing behind the eye.
    struct na_ekranie {
        double x, y, glebokosc;
    };
    std::optional<na_ekranie> rzutuj(double x, double y, double z, int szerokosc, int wysokosc) const
    {
        const auto e = w_oku(x, y, z);
        const double cx = rzut[0] * e[0] + rzut[8] * e[2], cy = rzut[5] * e[1] + rzut[9] * e[2], cw = -e[2];
        if (!(cw > 0))
            return std::nullopt;
        return na_ekranie{(cx / cw + 1) / 2 * szerokosc, (1 - cy / cw) / 2 * wysokosc, cw};
    }
    // The same for a point of the scene (the terrain's after the scale).
    std::optional<na_ekranie> rzutuj(const punkt_sceny& p, int szerokosc, int wysokosc) const
    {
        return rzutuj(p.x / skala[0], p.y / skala[1], p.z / skala[2], szerokosc, wysokosc);
    }
};

}  // namespace testy
