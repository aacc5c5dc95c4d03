// Scene drawing: the light, the terrain grid and the zero-level plane, in
// immediate mode into the current GL context.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "bufory_terenu.h"
#include "obiekty.h"
#include "zakres_rysowania.h"

namespace obiekty {

// round(h / skala), ties to even, into 32 bits. A zero skala gives a
// quotient that is not finite; such a vertex is drawn at height 0, and one
// beyond 32 bits at the nearest 32-bit value, so no frame ever fails.
std::int32_t wysokosc_rysowana(std::int32_t h)
{
    const double q = h / skala;
    if (!std::isfinite(q))
        return 0;
    constexpr double dol = std::numeric_limits<std::int32_t>::min();
    constexpr double gora = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(q), dol, gora));
}

std::optional<zakres_rysowania> zakres_terenu()
{
    GLenum prymityw;
    if (tryb_rysowania == "wypelnienie")
        prymityw = GL_QUADS;
    else if (tryb_rysowania == "siatka")
        prymityw = GL_LINE_STRIP;
    else
        return std::nullopt;  // no drawing mode chosen yet

    // A stride below 1 (left by a failed start-up load, or typed) is drawn
    // as the finest one.
    const std::int64_t s = std::max<std::int32_t>(precyzja, 1);
    const std::int64_t R = wiersze;
    const std::int64_t C = kolumny;
    // The loops never leave the grid, even should the header disagree with it.
    const std::int64_t R_siatki =
        std::min<std::int64_t>(R, static_cast<std::int64_t>(wysokosci.liczba_wierszy()) - 1);
    const std::int64_t C_siatki = std::min<std::int64_t>(C, static_cast<std::int64_t>(wysokosci.size()) - 1);
    return zakres_rysowania{prymityw, s, s == 1 ? 2 : 1, R_siatki / s - s, C_siatki / s - s, C / 2, R / 2};
}

void ustaw_swiatlo(bool wlaczone)
{
    static const GLfloat otoczenie[] = {0.1f, 0.1f, 0.1f, 1.0f};
    static const GLfloat rozproszenie[] = {0.1f, 0.1f, 0.1f, 1.0f};
    static const GLfloat odbicie[] = {1.0f, 0.1f, 0.1f, 1.0f};
    static const GLfloat polozenie[] = {0.0f, 30.0f, 0.0f, 1.0f};

    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glEnable(GL_LIGHTING);
    glLightfv(GL_LIGHT0, GL_AMBIENT, otoczenie);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, rozproszenie);
    glLightfv(GL_LIGHT0, GL_SPECULAR, odbicie);
    glLightfv(GL_LIGHT0, GL_POSITION, polozenie);
    if (wlaczone)
        glEnable(GL_LIGHT0);
    else
        glDisable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    if (wlaczone)
        glClearColor(0.0f, 0.0f, 0.5f, 0.0f);
    else
        glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
}

void rysuj_teren_wprost()
{
    const auto z = zakres_terenu();
    if (!z)
        return;
    const std::int64_t s = z->s;
    const auto wierzcholek = [&](std::int64_t c, std::int64_t r) {
        const std::int32_t h = wysokosci[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
        kolor_wysokosci(h);
        glVertex3d(static_cast<double>(c - z->x0), wysokosc_rysowana(h), static_cast<double>(r - z->z0));
    };
    for (std::int64_t i = z->k0; i <= z->i_max; ++i) {
        for (std::int64_t j = z->k0; j <= z->j_max; ++j) {
            glBegin(z->prymityw);
            wierzcholek((j + 1) * s, i * s);
            wierzcholek(j * s, i * s);
            wierzcholek(j * s, (i + 1) * s);
            wierzcholek((j + 1) * s, (i + 1) * s);
            glEnd();
        }
    }
}

void rysuj_teren()
{
    if (rysuj_z_buforow)
        rysuj_teren_z_buforow();
    else
        rysuj_teren_wprost();
}

void rysuj_poziom_zerowy()
{
    const auto W = static_cast<GLfloat>(kolumny / 2);
    const auto H = static_cast<GLfloat>(wiersze / 2);
    glBegin(GL_QUADS);
    glColor3f(0.0f, 0.0f, 2.5f);
    glVertex3f(-W, 0.0f, -H);
    glVertex3f(-W, 0.0f, H);
    glVertex3f(W, 0.0f, H);
    glVertex3f(W, 0.0f, -H);
    glEnd();
}

}  // namespace obiekty
