#pragma once

// Elevation rasters read through GDAL into the terrain model: GeoTIFF, SRTM
// .hgt tiles, ESRI ASCII grids and any other raster GDAL opens. Band 1 gives
// the heights; the raster's first row is the grid's row 1, its first column
// column 1.

#include <string>
#include <vector>

#include "obiekty.h"

namespace import_rastra {

// The raster at path nazwa, read aside the model; the same errors as
// wczytaj_raster. The reader process sends it on.
obiekty::mapa_rastra czytaj_raster(const std::string& nazwa);
obiekty::mapa_rastra czytaj_rastry(const std::vector<std::string>& nazwy);

// Replaces the whole terrain model (header, band bounds and every grid cell)
// with the raster at path nazwa. Throws obiekty::blad_mapy on failure (codes
// kod_nieobslugiwany_format, kod_blad_odczytu, kod_brak_wysokosci,
// kod_brak_pamieci, kod_zakres) and then leaves the model as it was.
void wczytaj_raster(const std::string& nazwa);

// The rasters of the files nazwy (tiles, each a raster file or an archive of
// them) as one map, the same way; kod_niepasujace_kafle names a tile that
// does not fit the first, kod_nieobslugiwany_format a file with no raster.
void wczytaj_rastry(const std::vector<std::string>& nazwy);

// Makes obiekty::wczytaj_mape hand every file GDAL recognises as a raster,
// or as an archive of rasters, to wczytaj_raster, read text maps packed in
// archives, and join several files through wczytaj_rastry. Called once at
// program start.
void zarejestruj_import_rastrow();

}  // namespace import_rastra
