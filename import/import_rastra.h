#pragma once

// Elevation rasters read through GDAL into the terrain model: GeoTIFF, SRTM
// .hgt tiles, ESRI ASCII grids and any other raster GDAL opens. Band 1 gives
// the heights; the raster's first row is the grid's row 1, its first column
// column 1.

#include <string>

namespace import_rastra {

// Replaces the whole terrain model (header, band bounds and every grid cell)
// with the raster at path nazwa. Throws obiekty::blad_mapy on failure (codes
// kod_nieobslugiwany_format, kod_blad_odczytu, kod_brak_wysokosci,
// kod_brak_pamieci, kod_zakres) and then leaves the model as it was.
void wczytaj_raster(const std::string& nazwa);

// Makes obiekty::wczytaj_mape hand every file GDAL recognises as a raster to
// wczytaj_raster. Called once at program start.
void zarejestruj_import_rastrow();

}  // namespace import_rastra
