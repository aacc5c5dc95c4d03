#pragma once

// The header values an imported raster gets: band bounds and height divisor
// derived from the heights themselves, since rasters carry neither.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "maska_brakow.h"

namespace import_rastra {

struct pasma {
    std::int32_t depresje_od, depresje_do;
    std::int32_t doliny_od, doliny_do;
    std::int32_t wyzyny_od, wyzyny_do;
    std::int32_t gory_od, gory_do;
};

// A raster's cells where they lie in a larger grid: wiersze runs of kolumny
// cells, each run krok cells after the one before, the first cell at point
// (kolumna0, wiersz0) of the grid.
struct komorki_rastra {
    const std::int32_t* pierwsza;
    std::size_t kolumny;
    std::size_t wiersze;
    std::size_t krok;
    std::size_t kolumna0 = 0, wiersz0 = 0;

    // f(kolumna, wiersz, h) for each cell, row after row, at its point of
    // the grid.
    template <typename F>
    void dla_kazdej(F&& f) const
    {
        for (std::size_t r = 0; r < wiersze; ++r) {
            const std::int32_t* w = pierwsza + r * krok;
            for (std::size_t c = 0; c < kolumny; ++c)
                f(kolumna0 + c, wiersz0 + r, w[c]);
        }
    }
};

// komorki: every cell of the raster, nodata cells already filled; brak: the
// grid's points without data (empty when there is none). At least one cell
// is valid. Every integer height falls in exactly one band of the colouring
// except doliny_od itself, which is picked where few cells lie.
pasma wyznacz_pasma(const komorki_rastra& komorki, const obiekty::maska_brakow& brak);
// The cells as one row, point (i, 0) of brak the i-th.
pasma wyznacz_pasma(std::span<const std::int32_t> komorki, const obiekty::maska_brakow& brak);

// The highest drawn height, up or down, that keeps a grid of kolumny x
// wiersze cells inside the window's view, edge-on and from above, at any yaw
// (for a grid small enough to lie whole in it).
double najwyzej_w_widoku(std::int32_t kolumny, std::int32_t wiersze);

// The divisor the relief alone asks for, heights najnizsza..najwyzsza on a
// grid of kolumny x wiersze cells, each komorka wide in the heights' own unit
// (0 or not finite when unknown): true scale when its relief is between 1/5
// and 1/3 of the map's longer side, otherwise the nearer of the two.
double skala_rzezby(std::int32_t najnizsza, std::int32_t najwyzsza, double komorka, std::int32_t kolumny,
                    std::int32_t wiersze);

// The height divisor of an imported raster: skala_rzezby, or more where a
// height would be drawn farther from 0 than najwyzej_w_widoku.
double wyznacz_skale(std::int32_t najnizsza, std::int32_t najwyzsza, double komorka, std::int32_t kolumny,
                     std::int32_t wiersze);

}  // namespace import_rastra
