#pragma once

// Shaded relief of a raster's fill: each vertex's colour times the light a
// surface sloping as the drawn one does gets from the north-west, so that
// the relief reads from above, where the height colours alone show none.
// The slopes are Horn's, from the drawn heights of the point's eight
// neighbours at the spacing of the level drawn, as gdaldem hillshade
// computes them; the neighbours are read from the grid, so that tiles at
// one level give a point one shade.

#include <cstdint>

#include "barwy.h"
#include "zakres_rysowania.h"

namespace obiekty {

// The light: from the azimuth 315 degrees (north-west), 45 degrees above
// the horizon.
inline constexpr double azymut_swiatla = 315.0;
inline constexpr double wysokosc_swiatla = 45.0;

// What a slope facing away from the light keeps of its colour: the factor
// runs from it (shade 0) to 1 (a slope facing the light), so that a band's
// colour stays recognisable in the lee.
inline constexpr double najciemniej = 0.35;

// The component that renders saturated: the scene is lit by the GL's
// global ambient of 0.2, so anything past 5 shows as 5 does, and is shaded
// as 5; with light 0 on, its ambient and diffuse 0.1 each add up to 0.2
// more, and 2.5 saturates.
inline constexpr float nasycenie = 5.0f;
inline constexpr float nasycenie_w_swietle = 2.5f;

// Whether light 0 was on at the last ustaw_swiatlo: the colours the shade
// multiplies are the ones that show under it.
inline constinit bool& swiatlo_sceny = model.ustawienia.swiatlo;

// Whether the vertices of frame z are shaded: a raster's
// (poziomy_szczegolow) fill. A mesh, and every .ckrv map, keep their
// colours.
bool cieniowane(const zakres_rysowania& z);

// The hillshade, 0 to 1, of grid point (kolumna, wiersz) of the stride, as
// the builders number them, at level poziom: its neighbours 2^poziom points
// of the stride away. A neighbour off the map or without data counts as the
// point itself, so that neither the grid's unfilled row and column 0 nor a
// void's floor makes a slope; a point without data gets the flat ground's.
double cien(const zakres_rysowania& z, std::int64_t kolumna, std::int64_t wiersz, int poziom);

// The hillshade, 0 to 1, of a point whose drawn heights around it are
// w[1 + dr][1 + dc] (rows dr north -1 to south +1, columns dc west -1 to
// east +1), odstep scene units apart.
double cien_horna(const double (&w)[3][3], double odstep);

// The colour b as it shows, shaded by cien: each component taken within 0
// and what saturates (nasycenie, or nasycenie_w_swietle while swiatlo_sceny),
// then times the factor.
barwa zacieniona(const barwa& b, double cien);

}  // namespace obiekty
