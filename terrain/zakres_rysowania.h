#pragma once

// What one frame's terrain covers: the stride, the cell loops' bounds and
// the grid's centre offsets and the points without data, shared by the straightforward and the buffered
// drawing so that both walk exactly the same cells.

#include <GL/gl.h>

#include <cstdint>
#include <optional>

#include "maska_brakow.h"

namespace obiekty {

struct zakres_rysowania {
    GLenum prymityw;      // GL_QUADS (fill) or GL_LINE_STRIP (mesh)
    std::int64_t s;       // stride
    std::int64_t k0;      // first cell index, in both directions
    std::int64_t i_max;   // last cell row, inclusive
    std::int64_t j_max;   // last cell column, inclusive
    std::int64_t x0, z0;  // C div 2 and R div 2
    // The grid's points without data; nothing where every point has one.
    const maska_brakow* braki;

    // Whether cell (i, j) has a corner without data, and so is not drawn.
    // One test of the four bits, for the loops that walk cells.
    bool bez_danych(std::int64_t i, std::int64_t j) const
    {
        const auto c0 = static_cast<std::size_t>(j * s), c1 = static_cast<std::size_t>((j + 1) * s);
        const auto r0 = static_cast<std::size_t>(i * s), r1 = static_cast<std::size_t>((i + 1) * s);
        const maska_brakow& m = *braki;
        return (int{m(c0, r0)} | int{m(c1, r0)} | int{m(c0, r1)} | int{m(c1, r1)}) != 0;
    }

    // f(j) for every cell [j0, j1) of row i that is drawn. Without a mask
    // the loop is a plain one.
    template <typename F>
    void dla_rysowanych(std::int64_t i, std::int64_t j0, std::int64_t j1, F&& f) const
    {
        if (!braki) {
            for (std::int64_t j = j0; j < j1; ++j)
                f(j);
            return;
        }
        for (std::int64_t j = j0; j < j1; ++j)
            if (!bez_danych(i, j))
                f(j);
    }

    std::int64_t wierszy_komorek() const { return i_max >= k0 ? i_max - k0 + 1 : 0; }
    std::int64_t kolumn_komorek() const { return j_max >= k0 ? j_max - k0 + 1 : 0; }
};

// The current frame's, from the model; nothing when no drawing mode is
// chosen. A mask of other dimensions than the grid's is no mask of it, and
// is left out.
std::optional<zakres_rysowania> zakres_terenu();

// round((h - poziom_odniesienia) / skala), ties to even, into 32 bits, as
// drawn. A zero skala
// gives a quotient that is not finite; such a vertex is drawn at height 0,
// and one beyond 32 bits at the nearest 32-bit value, so no frame ever fails.
std::int32_t wysokosc_rysowana(std::int32_t h);

}  // namespace obiekty
