#pragma once

// The view matrices a frame of the window sets up, made by hand, for tests
// of what lies in view.

#include <array>
#include <cmath>

namespace testy {

struct widok {
    std::array<float, 16> model, rzut;
};

// A view of the sample-like map from the default distance, pitched down;
// for a raster, drawn skala as large (its columns proporcja as wide) with the
// near plane at blisko, as the window draws it.
inline widok widok_z_gory(float pochylenie, float obrot, float skala = 1.0f, float blisko = 100.0f,
                          float proporcja = 1.0f)
{
    // projection: glFrustum(-b, b, -b, b, blisko, 5000), b = 20.8 blisko / 100
    const float b = 20.8f * blisko / 100.0f;
    const float l = -b, r = b, d = -b, g = b, n = blisko, f = 5000.0f;
    std::array<float, 16> rzut{2 * n / (r - l),
                               0,
                               0,
                               0,
                               0,
                               2 * n / (g - d),
                               0,
                               0,
                               (r + l) / (r - l),
                               (g + d) / (g - d),
                               -(f + n) / (f - n),
                               -1,
                               0,
                               0,
                               -2 * f * n / (f - n),
                               0};
    // modelview: translate(0, 0, -900) * rotateX(pochylenie) * rotateY(obrot) * scale(skala)
    const float a = pochylenie * 3.14159265f / 180, c = obrot * 3.14159265f / 180;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(c), sb = std::sin(c);
    // Rx * Ry * S, column-major
    const float k = skala, kx = skala * proporcja;
    std::array<float, 16> m{kx * cb, kx * sa * sb, -kx * ca * sb, 0, 0, k * ca, k * sa, 0,
                            k * sb,  -k * sa * cb, k * ca * cb,   0, 0, 0,      -900,   1};
    return {m, rzut};
}

// Pixels across a grid unit seen from straight above at the default
// distance in the recording GL's default 615 x 491 viewport, drawn skala as
// large: the frustum's 4.81 over the distance 900, times half the height
// (the shorter side on screen).
inline constexpr double piksele_na_skale = 2 * 100.0 / 41.6 * 491 / 2.0 / 900;

// The view from straight above in which a grid unit comes out piksele
// pixels across.
inline widok widok_w_pikselach(double piksele)
{
    return widok_z_gory(90, 0, static_cast<float>(piksele / piksele_na_skale));
}

// w moved so that grid point (c, r) of a map of kolumny x wiersze points
// lies where its middle did.
inline widok widok_na_punkt(widok w, int c, int r, int kolumny, int wiersze)
{
    const float tx = -static_cast<float>(c - kolumny / 2), tz = -static_cast<float>(r - wiersze / 2);
    for (int i = 0; i < 3; ++i)
        w.model[12 + i] += w.model[i] * tx + w.model[8 + i] * tz;
    return w;
}

}  // namespace testy
