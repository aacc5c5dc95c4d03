#pragma once

// Records the GL calls made between two points of a test, so that the exact
// stream of primitives, colours and vertices can be checked without a
// display.

#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

namespace nagrywarka {

enum class rodzaj { begin, end, color, vertex, enable, disable, light_model, light, clear_color };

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

}  // namespace nagrywarka
