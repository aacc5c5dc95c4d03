#pragma once

// The rasters the streamed table opens, written once into a cache folder
// and taken from there while they are whole.

#include <string>
#include <vector>

namespace lawka_klatek {

struct raster_strumienia {
    std::string opis;        // the table's name of it
    std::string sciezka;     // what the program is given
    int bok = 0;             // the file's cells on a side
    double bajtow = 0;       // on the disk, every file of it
    double sekundy = 0;      // how long writing it took
    bool z_pamieci = false;  // found whole in the cache, not written now
};

// The cache folder: $MELVAN_LAWKA_DANE, else /var/tmp/melvan3d-lawka.
std::string folder_rastrow_strumienia();

// A 3601² GeoTIFF tile, a 10801² mosaic of nine SRTM tiles, a 40000²
// DEFLATE tiled GeoTIFF with its overviews inside and a sparse 100000²
// tiled GeoTIFF without and with them, each written unless the cache holds
// it whole.
std::vector<raster_strumienia> przygotuj_rastry_strumienia();

}  // namespace lawka_klatek
