#pragma once

// The view matrices a frame of the window sets up, made by hand, for tests
// of what lies in view.

#include <array>
#include <cmath>

namespace testy {

// A view of the sample-like map from the default distance, pitched down.
struct widok {
    std::array<float, 16> model, rzut;
};

inline widok widok_z_gory(float pochylenie, float obrot)
{
    // projection: glFrustum(-20.8, 20.8, -20.8, 20.8, 100, 5000)
    const float l = -20.8f, r = 20.8f, d = -20.8f, g = 20.8f, n = 100.0f, f = 5000.0f;
    std::array<float, 16> rzut{2 * n / (r - l), 0, 0, 0, 0, 2 * n / (g - d), 0, 0, (r + l) / (r - l),
                               (g + d) / (g - d), -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    // modelview: translate(0, 0, -900) * rotateX(pochylenie) * rotateY(obrot)
    const float a = pochylenie * 3.14159265f / 180, b = obrot * 3.14159265f / 180;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // Rx * Ry, column-major
    std::array<float, 16> m{cb, sa * sb, -ca * sb, 0, 0, ca, sa, 0, sb, -sa * cb, ca * cb, 0, 0, 0, -900, 1};
    return {m, rzut};
}

}  // namespace testy
