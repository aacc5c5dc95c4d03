#pragma once

// Finding and opening the rasters a user hands the viewer.

#include <string>

#include "gdal_wspolne.h"

namespace import_rastra {

// Whether GDAL recognises the file nazwa as a raster it reads (a look at its
// first bytes and name, no more).
bool rozpoznaj_raster(const std::string& nazwa);

// The raster dataset of the file nazwa; nothing where GDAL opens none.
zbior_danych otworz_raster(const std::string& nazwa);

}  // namespace import_rastra
