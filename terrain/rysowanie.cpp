// Scene drawing: the light, the terrain grid and the zero-level plane, in
// immediate mode into the current GL context.

#include "rysowanie.h"

#include <GL/gl.h>

#include <algorithm>

#include "barwy.h"
#include "bufory_terenu.h"
#include "cieniowanie.h"
#include "obiekty.h"
#include "zakres_rysowania.h"

namespace obiekty {

bool rysuj_z_buforow = true;

// Sets every LIGHT0 parameter on each call and switches only LIGHT0 itself; GL_COLOR_MATERIAL
// makes the glColor calls of the terrain drive the material. The clear colour is dark blue when
// lit and light grey when not, and swiatlo_sceny records the choice.
void ustaw_swiatlo(bool wlaczone)
{
    static const GLfloat otoczenie[] = {0.1f, 0.1f, 0.1f, 1.0f};
    static const GLfloat rozproszenie[] = {0.1f, 0.1f, 0.1f, 1.0f};
    static const GLfloat odbicie[] = {1.0f, 0.1f, 0.1f, 1.0f};
    // A w of 1 makes the light positional, placed at height 30 in whatever modelview is current
    // when this is called.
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
    swiatlo_sceny = wlaczone;
    glEnable(GL_COLOR_MATERIAL);
    if (wlaczone)
        glClearColor(0.0f, 0.0f, 0.5f, 0.0f);
    else
        glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
}

// podstawa carries the colour left by the last vertex from one call to the next; when shaded,
// wybierz_barwy may replace it at each height, and the shade is applied to a copy, so the unshaded
// base keeps running.
void rysuj_komorki_wprost(const zakres_rysowania& z, std::int64_t i, std::int64_t j0, std::int64_t j1, barwa& podstawa)
{
    const std::int64_t s = z.s;
    const bool cieniowanie = cieniowane(z);
    // Point (c, r) of the stride.
    const auto wierzcholek = [&](std::int64_t c, std::int64_t r) {
        const std::int32_t h = wysokosci[static_cast<std::size_t>(c * s)][static_cast<std::size_t>(r * s)];
        if (cieniowanie) {
            wybierz_barwy(h, [&](const barwa& b) { podstawa = b; });
            const barwa b = zacieniona(podstawa, cien(z, c, r, 0));
            glColor3f(b.r, b.g, b.b);
        } else {
            kolor_wysokosci(h);
        }
        glVertex3d(static_cast<double>(c * s - z.x0), wysokosc_rysowana(h), static_cast<double>(r * s - z.z0));
    };
    // Each cell gets its own glBegin/glEnd, so a GL_LINE_STRIP never joins one cell to the next.
    // Its vertices go in the order A, B, C', D, as rogi gives them.
    z.dla_rysowanych(i, j0, j1, [&](std::int64_t j) {
        glBegin(z.prymityw);
        wierzcholek(j + 1, i);
        wierzcholek(j, i);
        wierzcholek(j, i + 1);
        wierzcholek(j + 1, i + 1);
        glEnd();
    });
}

void rysuj_teren_wprost()
{
    // With no range there is nothing to draw.
    const auto z = zakres_terenu();
    if (!z)
        return;
    const bool cieniowanie = cieniowane(*z);
    barwa podstawa{};
    // Shading starts from the GL's current colour, so the first vertex that sets no colour of its
    // own uses it.
    if (cieniowanie) {
        GLfloat biezacy[4];
        glGetFloatv(GL_CURRENT_COLOR, biezacy);
        podstawa = {biezacy[0], biezacy[1], biezacy[2]};
    }
    // Draws rows k0..i_max and columns k0..j_max inclusive, the end column passed one past.
    for (std::int64_t i = z->k0; i <= z->i_max; ++i)
        rysuj_komorki_wprost(*z, i, z->k0, z->j_max + 1, podstawa);
    // What follows carries on from the colour unshaded, as after the
    // buffered drawing.
    if (cieniowanie)
        glColor3f(podstawa.r, podstawa.g, podstawa.b);
}

void rysuj_teren()
{
    if (rysuj_z_buforow)
        rysuj_teren_z_buforow();
    else
        rysuj_teren_wprost();
}

void ustaw_skale_widoku()
{
    if (skala_widoku != 1.0 || proporcja_komorek != 1.0)
        glScaled(skala_widoku * proporcja_komorek, skala_widoku, skala_widoku);
}

void rysuj_poziom_zerowy()
{
    // The division is integer before the conversion: kolumny 5 gives W 2.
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
