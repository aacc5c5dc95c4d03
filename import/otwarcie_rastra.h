#pragma once

// Finding and opening the rasters a user hands the viewer: a raster file, a
// raster packed in an archive, and several tiles (files, or the members of
// one archive) joined into one mosaic.

#include <string>
#include <vector>

#include "gdal_wspolne.h"

namespace import_rastra {

// Whether the file nazwa is a raster GDAL reads, or an archive holding at
// least one (a look at its first bytes, its name and the archive's list of
// files, no more).
bool rozpoznaj_raster(const std::string& nazwa);

// A tile a mosaic was joined from: GDAL's name of it, the user's, and the
// cells it covers in the mosaic's grid.
struct kafel_mozaiki {
    std::string sciezka;
    std::string nazwa;
    int x = 0, y = 0;
    int kolumn = 0, wierszy = 0;
};

// An open raster, and where it is a mosaic, the tiles it was joined from:
// GDAL reads them inside its reading of the mosaic, and its failure does
// not say which one failed.
struct otwarty_raster {
    GDALDatasetUniquePtr zbior;
    std::vector<kafel_mozaiki> kafle;
};

// The raster dataset of the file nazwa: the file's own, an archive's only
// raster, or the mosaic of an archive's rasters; nothing where it holds none.
// Raises kod_niepasujace_kafle naming a tile that does not fit the first.
otwarty_raster otworz_raster(const std::string& nazwa);

// The rasters of all the files nazwy as one dataset, as otworz_raster takes
// each. Raises kod_nieobslugiwany_format naming a file that holds no raster,
// and kod_niepasujace_kafle naming a tile whose cell size, coordinate system,
// grid alignment or cell type is not the first tile's, that does not say
// where it lies, or that GDAL does not join to the first for a reason of
// its own; kod_blad_odczytu naming a tile GDAL opens once and not again.
otwarty_raster otworz_rastry(const std::vector<std::string>& nazwy);

}  // namespace import_rastra
