// Elevation colouring into the GL's current colour.

#include "barwy.h"

#include <GL/gl.h>

namespace obiekty {

void kolor_wysokosci(std::int32_t h)
{
    wybierz_barwy(h, [](const barwa& b) { glColor3f(b.r, b.g, b.b); });
}

}  // namespace obiekty
