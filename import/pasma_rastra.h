#pragma once

// The header values an imported raster gets: band bounds and height divisor
// derived from the heights themselves, since rasters carry neither.

#include <cstdint>
#include <span>
#include <vector>

namespace import_rastra {

struct pasma {
    std::int32_t depresje_od, depresje_do;
    std::int32_t doliny_od, doliny_do;
    std::int32_t wyzyny_od, wyzyny_do;
    std::int32_t gory_od, gory_do;
};

// komorki: every cell of the raster, nodata cells already filled; brak: the
// nodata flag of each cell (empty when there is none). At least one cell is
// valid. Every integer height falls in exactly one band of the colouring
// except doliny_od itself, which is picked where few cells lie.
pasma wyznacz_pasma(std::span<const std::int32_t> komorki, const std::vector<bool>& brak);

// Height divisor for heights najnizsza..najwyzsza on a grid of kolumny x
// wiersze cells, each komorka wide in the heights' own unit (0 or not finite
// when unknown): true scale when its relief is between 1/5 and 1/3 of the
// map's longer side, otherwise the nearer of the two.
double wyznacz_skale(std::int32_t najnizsza, std::int32_t najwyzsza, double komorka, std::int32_t kolumny,
                     std::int32_t wiersze);

}  // namespace import_rastra
