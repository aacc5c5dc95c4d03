#pragma once

// The terrain's buffered drawing (how it works: bufory_terenu.cpp). Code
// that writes cells of wysokosci directly says so with wysokosci.zmieniono().

#include <cstddef>

namespace obiekty {

// The frame's terrain from the buffers: exactly the picture of
// rysuj_teren_wprost, but where a raster's tiles come out too small on
// screen for their cells (poziomy_szczegolow.h).
void rysuj_teren_z_buforow();

// Bytes the buffers hold now.
std::size_t pamiec_buforow();

// Drops every buffer (the next frame builds what it needs).
void zwolnij_bufory();

// Whether the buffers could not be built for lack of memory, so that frames
// walk the cells until the map or a setting changes.
bool bufory_bez_pamieci();

// The cells the last frame drew from the buffers (a coarse tile's lattice
// cells counted as one each).
std::size_t komorki_klatki();

}  // namespace obiekty
