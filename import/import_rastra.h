#pragma once

// Elevation rasters read through GDAL into the terrain model: GeoTIFF, SRTM
// .hgt tiles, ESRI ASCII grids and any other raster GDAL opens. Band 1 gives
// the heights; the raster's first row is the grid's row 1, its first column
// column 1.

#include <string>

namespace import_rastra {

// Error codes of obiekty::blad_mapy raised by the import, beside the
// loader's own 201 "Range check error" and 203 "Out of memory".
inline constexpr int kod_blad_odczytu = 100;            // "Read error - <name>"
inline constexpr int kod_nieobslugiwany_format = 1001;  // "Unsupported map format - <name>"
inline constexpr int kod_brak_wysokosci = 1002;         // every cell nodata

// Replaces the whole terrain model (header, band bounds and every grid cell)
// with the raster at path nazwa. Throws obiekty::blad_mapy on failure and
// then leaves the model as it was.
void wczytaj_raster(const std::string& nazwa);

// Makes obiekty::wczytaj_mape hand every name not ending in ".ckrv" to
// wczytaj_raster. Called once at program start.
void zarejestruj_import_rastrow();

}  // namespace import_rastra
