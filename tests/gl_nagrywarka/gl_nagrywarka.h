#pragma once

// Records the GL calls made between two points of a test, so that the exact
// stream of primitives, colours and vertices can be checked without a
// display.

#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

namespace nagrywarka {

// Vertices drawn from arrays are recorded as begin, (kolor_tablicy, vertex)
// per index, end; kolor_tablicy is no glColor3f call.
enum class rodzaj { begin, end, color, vertex, enable, disable, light_model, light, clear_color, kolor_tablicy, scale };

struct wywolanie {
    rodzaj co;
    GLenum nazwa = 0;   // mode, capability, light or parameter
    GLenum nazwa2 = 0;  // light parameter
    std::array<double, 4> v{};
    bool operator==(const wywolanie&) const = default;
};

using kolor = std::array<float, 3>;
struct punkt {
    double x, y, z;
    bool operator==(const punkt&) const = default;
};

// One vertex with the current colour it was given.
struct wierzcholek {
    punkt p;
    kolor k;
    bool operator==(const wierzcholek&) const = default;
};

struct prymityw {
    GLenum tryb;
    std::vector<wierzcholek> wierzcholki;
    bool operator==(const prymityw&) const = default;
};

// Forgets what was recorded; the current colour goes back to the GL's
// initial white, as in a context just made.
void wyczysc();
// Forgets the calls only; the current colour carries over, as between frames.
void wyczysc_wywolania();

const std::vector<wywolanie>& wywolania();
std::vector<prymityw> prymitywy();
// Colours set with glColor3f, in order.
std::vector<kolor> kolory();
kolor biezacy_kolor();
// Calls that broke the begin/end pairing (nested begin, end without begin,
// a vertex outside a primitive).
int bledy();

std::string opis(const wywolanie& w);

// The primitives cut into their elements: every line segment of a strip or
// of GL_LINES as a GL_LINES primitive of two vertices, every quadrilateral
// as a GL_QUADS primitive of four. Two streams that light the same pixels
// the same way, in the same order, give the same elements.
std::vector<prymityw> elementy(const std::vector<prymityw>& p);

// The matrices glGetFloatv reports (column-major). By default they put every
// point well inside the view volume.
void ustaw_macierze(const std::array<float, 16>& widok, const std::array<float, 16>& rzut);
void domyslne_macierze();
// The viewport glGetIntegerv reports: the window's client at start by
// default (domyslne_macierze puts it back).
void ustaw_okno(const std::array<int, 4>& okno);
// Array draws recorded so far (glDrawElements calls).
int rysowan_z_tablic();

}  // namespace nagrywarka
