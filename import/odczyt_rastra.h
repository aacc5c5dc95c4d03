#pragma once

// Band 1 of an open raster dataset into the terrain model.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "blad_odczytu.h"
#include "obiekty.h"
#include "otwarcie_rastra.h"
#include "plan_odczytu.h"
#include "zapis_komorek.h"

namespace import_rastra {

// The raster whole, built aside the model, nazwa naming it in errors; a
// read that fails in a mosaic names the tile that fails it where one does.
// Throws obiekty::blad_mapy on failure.
obiekty::mapa_rastra czytaj_zbior(otwarty_raster raster, const std::string& nazwa);

// Band 1 of zbior, checked to hold a map (2 x 2 cells at least).
GDALRasterBandH pasmo_zbioru(const GDALDatasetUniquePtr& zbior, const std::string& nazwa);

// How a raster too large to read at once is streamed: its grid's points
// every krok_mapy of its cells (kolumn x wierszy), the first picture every
// krok_zgrubny of those, the rest read in blocks of bok_bloku x bok_bloku
// points as the view needs them.
struct plan_strumienia {
    int krok_mapy = 1;
    int krok_zgrubny = 1;
    int bok_bloku = 1;
    std::size_t kolumn = 0, wierszy = 0;
};

// The first picture of a streamed raster: its map of plan's kolumn x
// wierszy points, its grid the coarse one (every krok_zgrubny-th point),
// the bands, scale and reference from the coarse cells; wypelnienie gets
// the height points without data take.
obiekty::mapa_rastra czytaj_zgrubnie(GDALDatasetH zbior, GDALRasterBandH pasmo, const plan_strumienia& plan,
                                     const std::vector<kafel_mozaiki>& kafle, const std::string& nazwa,
                                     std::int32_t& wypelnienie);

// Every krok-th cell of o, block by block of the band (only blocks holding
// one read), or row by row (only the rows taken read).
void czytaj_blokami(const odczyt& o, zapis_komorek& zapis, const blad_odczytu& blad);
void czytaj_wierszami(const odczyt& o, zapis_komorek& zapis, const blad_odczytu& blad);

}  // namespace import_rastra
