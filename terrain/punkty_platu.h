#pragma once

// Grid points of a tile's cells, shared by the builders and the rows'
// colours: a point's raw height and the colour it sets, and a cell's corners.

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <optional>

#include "barwy.h"
#include "obiekty.h"
#include "zakres_rysowania.h"

namespace obiekty {

inline std::int32_t wysokosc(const zakres_rysowania& z, std::int64_t kolumna, std::int64_t wiersz)
{
    return wysokosci.wiersz(static_cast<std::size_t>(wiersz * z.s))[kolumna * z.s];
}

// The four grid points of cell (i, j), in drawing order: A, B, C', D.
struct punkt {
    std::int64_t kolumna, wiersz;
};
inline std::array<punkt, 4> rogi(std::int64_t i, std::int64_t j)
{
    return {{{j + 1, i}, {j, i}, {j, i + 1}, {j + 1, i + 1}}};
}

// Writes the indices of a cell of vertices a, b, c, d (its corners A, B,
// C', D) at w and returns past them: the fill's quad, or the mesh's three
// GL_LINES segments A-B, B-C', C'-D, which light the pixels of the walk's
// strip. A mesh may leave out its segment along the top (A-B) or the bottom
// (C'-D), where a coarser neighbour draws that border.
template <typename Wyjscie>
inline Wyjscie indeksy_komorki(Wyjscie w, bool linie, GLushort a, GLushort b, GLushort c, GLushort d,
                               bool z_gora = true, bool z_dolem = true)
{
    if (!linie) {
        *w++ = a, *w++ = b, *w++ = c, *w++ = d;
        return w;
    }
    if (z_gora)
        *w++ = a, *w++ = b;
    *w++ = b, *w++ = c;
    if (z_dolem)
        *w++ = c, *w++ = d;
    return w;
}
}  // namespace obiekty
