#pragma once

// The terrain's two drawings: rysuj_teren draws from the buffers
// (bufory_terenu.h) unless told to walk the cells.

namespace obiekty {

// The straightforward walk: one glBegin/glEnd per cell, a colour decision and
// a vertex call per vertex. The reference the buffered drawing is checked and
// measured against, and what a frame falls back on when the buffers cannot
// be built.
void rysuj_teren_wprost();

// Whether rysuj_teren draws from the buffers (the default) or walks the
// cells directly.
extern bool rysuj_z_buforow;

}  // namespace obiekty
