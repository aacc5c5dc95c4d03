#pragma once

// The colouring's rules, apart from the GL, all in one place: the colours
// a raw height sets (wybierz_barwy; kolor_wysokosci, barwy.cpp, turns each
// into a glColor3f call, the buffered drawing keeps only the last one),
// whether a vertex can keep the colour of the one before it, whether no
// colour is ever set, and what a tile's colours are made from. A new mode
// or setting changes all four here.

#include <cmath>
#include <cstdint>
#include <optional>

#include "obiekty.h"

namespace obiekty {

struct barwa {
    float r, g, b;
    bool operator==(const barwa&) const = default;
};

namespace barwy {

// Components are deliberately unclamped: the scene is lit by the GL's global
// ambient of 0.2 alone unless light 0 is on, so a component of 5.0 renders
// at full intensity.
constexpr double wzmocnienie = 5.0;

// A zero band value makes its ratio infinite (and NaN for h = 0). Such a
// component is passed as full intensity, none, or 0, so the GL never sees
// an infinity or a NaN.
inline float skladowa(double v)
{
    if (std::isnan(v))
        return 0.0f;
    if (std::isinf(v))
        return v > 0 ? static_cast<float>(wzmocnienie) : -static_cast<float>(wzmocnienie);
    return static_cast<float>(v);
}

inline double udzial(std::int32_t h, std::int32_t pasmo) { return (wzmocnienie / static_cast<double>(pasmo)) * h; }

inline barwa z_udzialow(double r, double g, double b) { return {skladowa(r), skladowa(g), skladowa(b)}; }

inline barwa zwykla() { return {0.0f, 0.9f, 0.9f}; }

inline barwa szara(std::int32_t h)
{
    const double g = udzial(h, gory_do);
    return z_udzialow(g, g, g);
}

inline barwa jasnoszara(std::int32_t h)
{
    const double g = udzial(h, gory_do) + 0.8;
    return z_udzialow(g, g, g);
}

inline barwa niebieska_depresji(std::int32_t h)
{
    return z_udzialow(0.0, 0.0, wzmocnienie - 0.5 * udzial(h, depresje_od));
}

inline barwa zielona_doliny(std::int32_t h)
{
    // The band's width in the 32-bit arithmetic of the format, wrapping.
    const auto szerokosc =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(doliny_do) - static_cast<std::uint32_t>(doliny_od));
    return z_udzialow(0.0, udzial(h, szerokosc), 0.0);
}

inline barwa zolta_wyzyny(std::int32_t h)
{
    const double y = udzial(h, wyzyny_do);
    return z_udzialow(y, y, 0.0);
}

inline barwa czerwona_gor(std::int32_t h) { return z_udzialow(wzmocnienie - 0.5 * udzial(h, gory_do), 0.0, 0.0); }

}  // namespace barwy

// Calls ustaw(barwa) once for each colour the height gets, none to four
// times; the last one is the vertex's colour, and with none the vertex keeps
// the colour before it.
template <typename Ustaw>
inline void wybierz_barwy(std::int32_t h, Ustaw&& ustaw)
{
    using namespace barwy;
    switch (wyroznienie) {
    case 0:
        if (!koloruj) {
            ustaw(zwykla());
            return;
        }
        // Every test is made; where bands overlap the last match wins.
        if (h < doliny_od)
            ustaw(niebieska_depresji(h));
        if (doliny_od < h && h < doliny_do)
            ustaw(zielona_doliny(h));
        if (wyzyny_od < h && h < wyzyny_do)
            ustaw(zolta_wyzyny(h));
        if (gory_od < h && h < gory_do)
            ustaw(czerwona_gor(h));
        return;
    case 1: ustaw(h > doliny_od ? szara(h) : niebieska_depresji(h)); return;
    case 2:
        // The lower limit is 0, not the valley band's own.
        ustaw(0 < h && h < doliny_do ? zielona_doliny(h) : szara(h));
        return;
    case 3: ustaw(wyzyny_od < h && h < wyzyny_do ? zolta_wyzyny(h) : jasnoszara(h)); return;
    case 4: ustaw(gory_od < h && h < gory_do ? czerwona_gor(h) : jasnoszara(h)); return;
    default: return;
    }
}

// The colour a vertex of height h is left with, when it sets one.
inline std::optional<barwa> barwa_punktu(std::int32_t h)
{
    std::optional<barwa> wynik;
    wybierz_barwy(h, [&](const barwa& b) { wynik = b; });
    return wynik;
}

// Whether a vertex can keep the colour of the one before it: band colouring
// where no band matches, or a highlight mode that sets no colour at all.
inline bool kolor_przechodzi() { return (wyroznienie == 0 && koloruj) || wyroznienie < 0 || wyroznienie > 4; }

// Whether no height ever sets a colour (a highlight mode there is none of):
// every vertex keeps the colour the frame starts with.
inline bool bez_barw() { return wyroznienie < 0 || wyroznienie > 4; }

// Everything wybierz_barwy reads beside the height: a tile's colours are
// built again when it changes, so whatever the rules above come to read
// belongs here too.
struct klucz_kolorowania {
    std::int32_t wyroznienie;
    bool koloruj;
    pasma_wysokosci pasma;
    bool operator==(const klucz_kolorowania&) const = default;
};
inline klucz_kolorowania kolorowanie_teraz() { return {wyroznienie, koloruj, pasma_modelu()}; }

}  // namespace obiekty
