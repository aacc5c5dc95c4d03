#pragma once

// The terrain's buffered drawing. rysuj_teren draws exactly the picture of
// the cell-by-cell immediate-mode walk, but from vertex, colour and index
// arrays built once per change of the map, a display setting or the colour a
// frame starts with, and skips runs of cells wholly outside the view. Code
// that writes cells of wysokosci directly says so with wysokosci.zmieniono().

#include <cstddef>
#include <cstdint>

namespace obiekty {

// The straightforward walk: one glBegin/glEnd per cell, a colour decision and
// a vertex call per vertex. The reference the buffered drawing is checked and
// measured against.
void rysuj_teren_wprost();

// Whether rysuj_teren draws from the buffers (the default) or walks the
// cells directly.
extern bool rysuj_z_buforow;

// Bytes the buffers hold now.
std::size_t pamiec_buforow();

// Drops every buffer (the next frame builds what it needs).
void zwolnij_bufory();

}  // namespace obiekty
