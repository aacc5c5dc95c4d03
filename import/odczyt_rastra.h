#pragma once

// Band 1 of an open raster dataset into the terrain model.

#include <string>

#include "gdal_wspolne.h"

namespace import_rastra {

// Replaces the whole terrain model (header, band bounds and every grid cell)
// with the raster, nazwa naming it in errors. Throws obiekty::blad_mapy on
// failure and then leaves the model as it was.
void wczytaj_zbior(zbior_danych zbior, const std::string& nazwa);

}  // namespace import_rastra
