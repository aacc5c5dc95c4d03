#pragma once

// Band 1 of an open raster dataset into the terrain model.

#include <string>

#include "gdal_wspolne.h"
#include "obiekty.h"

namespace import_rastra {

// The raster whole, built aside the model, nazwa naming it in errors.
// Throws obiekty::blad_mapy on failure.
obiekty::mapa_rastra czytaj_zbior(zbior_danych zbior, const std::string& nazwa);

}  // namespace import_rastra
