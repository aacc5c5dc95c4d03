#pragma once

// What one frame's terrain covers: the stride, the cell loops' bounds and
// the grid's centre offsets, shared by the straightforward and the buffered
// drawing so that both walk exactly the same cells.

#include <GL/gl.h>

#include <cstdint>
#include <optional>

namespace obiekty {

struct zakres_rysowania {
    GLenum prymityw;      // GL_QUADS (fill) or GL_LINE_STRIP (mesh)
    std::int64_t s;       // stride
    std::int64_t k0;      // first cell index, in both directions
    std::int64_t i_max;   // last cell row, inclusive
    std::int64_t j_max;   // last cell column, inclusive
    std::int64_t x0, z0;  // C div 2 and R div 2

    std::int64_t wierszy_komorek() const { return i_max >= k0 ? i_max - k0 + 1 : 0; }
    std::int64_t kolumn_komorek() const { return j_max >= k0 ? j_max - k0 + 1 : 0; }
};

// The current frame's, from the model; nothing when no drawing mode is
// chosen.
std::optional<zakres_rysowania> zakres_terenu();

// round((h - poziom_odniesienia) / skala), ties to even, into 32 bits, as
// drawn. A zero skala
// gives a quotient that is not finite; such a vertex is drawn at height 0,
// and one beyond 32 bits at the nearest 32-bit value, so no frame ever fails.
std::int32_t wysokosc_rysowana(std::int32_t h);

}  // namespace obiekty
