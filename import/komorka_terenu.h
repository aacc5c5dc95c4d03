#pragma once

// A raster's cell on the ground, from where its dataset says it lies.

#include <gdal.h>

namespace import_rastra {

// A cell on the ground: its length along a column (north to south) in
// metres, or in feet where the heights are in feet, 0 where the raster does
// not say where it lies; and its width over that length.
struct komorka_terenu {
    double dlugosc = 0.0;
    double proporcja = 1.0;
};

// The cell of the dataset zbior, of kolumny x wiersze cells; its heights'
// unit is band pasmo's.
komorka_terenu rozmiar_komorki(GDALDatasetH zbior, GDALRasterBandH pasmo, int kolumny, int wiersze);

}  // namespace import_rastra
