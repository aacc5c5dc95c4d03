// Elevation colouring. Components are deliberately unclamped: the scene is
// lit by the GL's global ambient of 0.2 alone unless light 0 is on, so a
// component of 5.0 renders at full intensity.

#include <GL/gl.h>

#include <cmath>

#include "obiekty.h"

namespace obiekty {

namespace {

constexpr double wzmocnienie = 5.0;

// A zero band value makes its ratio infinite (and NaN for h = 0). Such a
// component is passed as full intensity, none, or 0, so the GL never sees
// an infinity or a NaN.
float skladowa(double v)
{
    if (std::isnan(v))
        return 0.0f;
    if (std::isinf(v))
        return v > 0 ? static_cast<float>(wzmocnienie) : -static_cast<float>(wzmocnienie);
    return static_cast<float>(v);
}

double udzial(std::int32_t h, std::int32_t pasmo)
{
    return (wzmocnienie / static_cast<double>(pasmo)) * h;
}

void kolor(double r, double g, double b) { glColor3f(skladowa(r), skladowa(g), skladowa(b)); }

void zwykly() { glColor3f(0.0f, 0.9f, 0.9f); }

void szary(std::int32_t h)
{
    const double g = udzial(h, gory_do);
    kolor(g, g, g);
}

void jasnoszary(std::int32_t h)
{
    const double g = udzial(h, gory_do) + 0.8;
    kolor(g, g, g);
}

void niebieski_depresji(std::int32_t h) { kolor(0.0, 0.0, wzmocnienie - 0.5 * udzial(h, depresje_od)); }

void zielony_doliny(std::int32_t h)
{
    // The band's width in the 32-bit arithmetic of the format, wrapping.
    const auto szerokosc = static_cast<std::int32_t>(static_cast<std::uint32_t>(doliny_do) -
                                                     static_cast<std::uint32_t>(doliny_od));
    kolor(0.0, udzial(h, szerokosc), 0.0);
}

void zolty_wyzyny(std::int32_t h)
{
    const double y = udzial(h, wyzyny_do);
    kolor(y, y, 0.0);
}

void czerwony_gor(std::int32_t h) { kolor(wzmocnienie - 0.5 * udzial(h, gory_do), 0.0, 0.0); }

}  // namespace

void kolor_wysokosci(std::int32_t h)
{
    switch (wyroznienie) {
    case 0:
        if (!koloruj) {
            zwykly();
            break;
        }
        // Every test is made; where bands overlap the last match wins, and
        // where none matches the vertex keeps the colour before it.
        if (h < doliny_od)
            niebieski_depresji(h);
        if (doliny_od < h && h < doliny_do)
            zielony_doliny(h);
        if (wyzyny_od < h && h < wyzyny_do)
            zolty_wyzyny(h);
        if (gory_od < h && h < gory_do)
            czerwony_gor(h);
        break;
    case 1:
        if (h > doliny_od)
            szary(h);
        else
            niebieski_depresji(h);
        break;
    case 2:
        // The lower limit is 0, not the valley band's own.
        if (0 < h && h < doliny_do)
            zielony_doliny(h);
        else
            szary(h);
        break;
    case 3:
        if (wyzyny_od < h && h < wyzyny_do)
            zolty_wyzyny(h);
        else
            jasnoszary(h);
        break;
    case 4:
        if (gory_od < h && h < gory_do)
            czerwony_gor(h);
        else
            jasnoszary(h);
        break;
    default:
        break;
    }
}

}  // namespace obiekty
