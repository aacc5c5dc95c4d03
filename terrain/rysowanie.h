#pragma once

// The terrain's two drawings: rysuj_teren draws from the buffers
// (bufory_terenu.h) unless told to walk the cells.

#include <cstdint>

#include "barwy.h"
#include "zakres_rysowania.h"

namespace obiekty {

// The straightforward walk: one glBegin/glEnd per cell, a colour decision and
// a vertex call per vertex; a cell with a corner without data is left out. The reference the buffered drawing is checked and
// measured against, and what a frame falls back on when the buffers cannot
// be built.
void rysuj_teren_wprost();

// The walk's cells [j0, j1) of row i, those with a corner without data
// left out. Where the frame is shaded (cieniowanie.h), podstawa is the
// colour unshaded that a vertex setting none keeps, carried on from vertex
// to vertex; otherwise the GL's current colour is, and podstawa is unused.
void rysuj_komorki_wprost(const zakres_rysowania& z, std::int64_t i, std::int64_t j0, std::int64_t j1, barwa& podstawa);

// Whether rysuj_teren draws from the buffers (the default) or walks the
// cells directly.
extern bool rysuj_z_buforow;

}  // namespace obiekty
