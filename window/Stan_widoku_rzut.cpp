// The frame's projection and view transform, a .ckrv map's and a raster's.

#include "Stan_widoku_wewnetrzne.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace wewnetrzne_widoku;

namespace {

// The deepest point of box [od, do_] inside the frustum's sides from eye e:
// its faces cut by the four planes through the eye.
double najglebiej_w_bryle(const stan_widoku& w, wektor e, wektor od, wektor do_, double tx, double ty)
{
    // Corners are taken relative to the eye and turned into its axes, so the frustum's apex sits
    // at the origin and it looks down -z.
    const obrot o(w);
    std::array<wektor, 8> rogi;
    for (int i = 0; i < 8; ++i)
        rogi[static_cast<std::size_t>(i)] =
            o.do_oka(wektor{i & 1 ? do_.x : od.x, i & 2 ? do_.y : od.y, i & 4 ? do_.z : od.z} - e);
    // Each row is one face's four corners in order around it, by index bits (1 x, 2 y, 4 z), so
    // clipping walks real edges.
    static constexpr int sciany[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    // Inside where each is at most 0: x <= -z tx, -x <= -z tx, the same in y.
    const auto plaszczyzna = [&](int nr, wektor p) {
        switch (nr) {
        case 0: return p.x + p.z * tx;
        case 1: return -p.x + p.z * tx;
        case 2: return p.y + p.z * ty;
        default: return -p.y + p.z * ty;
        }
    };
    // Stays minus infinity when no face reaches inside the planes; rzut_klatki's max then falls
    // back on twice the near distance.
    double najglebiej = -std::numeric_limits<double>::infinity();
    for (const auto& sciana : sciany) {
        std::array<wektor, 16> wielokat{}, obciety{};
        std::size_t n = 4;
        for (std::size_t i = 0; i < 4; ++i)
            wielokat[i] = rogi[static_cast<std::size_t>(sciana[i])];
        // Clipping one plane at a time; each pass adds at most one vertex, so four passes use at
        // most eight slots. Together the planes admit only z <= 0, so nothing behind the eye
        // counts.
        for (int nr = 0; nr < 4 && n > 0; ++nr) {
            std::size_t m = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const wektor a = wielokat[i], b = wielokat[(i + 1) % n];
                const double fa = plaszczyzna(nr, a), fb = plaszczyzna(nr, b);
                if (fa <= 0)
                    obciety[m++] = a;
                // A crossing point only where the ends lie strictly on different sides; a vertex
                // exactly on the plane is kept above and adds none.
                if ((fa < 0) != (fb < 0) && fa != fb)
                    obciety[m++] = a + (b - a) * (fa / (fa - fb));
            }
            wielokat = obciety;
            n = m;
        }
        for (std::size_t i = 0; i < n; ++i)
            najglebiej = std::max(najglebiej, -wielokat[i].z);
    }
    return najglebiej;
}

}  // namespace

rzut_widoku rzut_klatki(const stan_widoku& widok)
{
    if (!widok.teren_rastra)
        return rzut_mapy;
    const teren_widoku& t = *widok.teren_rastra;
    const wektor e = oko(widok);
    double najblizej = do_terenu(t, e);
    // With the zero level shown, the eye also keeps its distance from that plane under the box:
    // its height combined with how far it lies outside the box in x and z.
    if (widok.poziom_zerowy) {
        const auto poza = [](double a, double od, double do_) { return std::max({0.0, od - a, a - do_}); };
        najblizej = std::min(najblizej, std::hypot(poza(e.x, t.x_od, t.x_do), e.y, poza(e.z, t.z_od, t.z_do)));
    }
    const double odstep = najmniejszy_odstep(t);
    const double blisko = std::clamp(0.5 * najblizej, 0.25 * odstep, blisko_bryly);
    const double tx = tangens_pionowy * proporcja_okna(widok);
    const double glebia =
        najglebiej_w_bryle(widok, e, {t.x_od, t.y_od, t.z_od}, {t.x_do, t.y_do, t.z_do}, tx, tangens_pionowy);
    // Just past the deepest visible point (depth 500, cell 2: 507), never under twice the near
    // distance nor past the allowed ratio of it.
    const double daleko =
        std::min(std::max(glebia * 1.01 + t.komorka, 2.0 * blisko), najwiekszy_stosunek_glebi * blisko);
    return {-blisko * tx, blisko * tx, -blisko * tangens_pionowy, blisko * tangens_pionowy, blisko, daleko};
}

std::array<operacja_macierzy, 3> przeksztalcenie_widoku(const stan_widoku& widok)
{
    using r = operacja_macierzy::rodzaj;
    operacja_macierzy przesuniecie;
    if (widok.teren_rastra) {
        // The translation acts after both turns, so it is the eye taken into eye axes and negated;
        // the eye then lands on the origin.
        const wektor t = obrot(widok).do_oka(oko(widok)) * -1.0;
        przesuniecie = {r::przesuniecie, 0.0f, static_cast<float>(t.x), static_cast<float>(t.y),
                        static_cast<float>(t.z)};
    } else {
        // 64 bits first: Odleglosc - 100 must not wrap.
        przesuniecie = {r::przesuniecie, 0.0f, static_cast<float>(widok.przes), static_cast<float>(widok.przes2),
                        static_cast<float>(static_cast<long long>(widok.Odleglosc) - 100)};
    }
    return {{
        przesuniecie,
        {r::obrot, static_cast<float>(widok.spinx), 1.0f, 0.0f, 0.0f},
        {r::obrot, static_cast<float>(widok.spiny), 0.0f, 1.0f, 0.0f},
    }};
}
