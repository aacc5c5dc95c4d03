#pragma once

// How a band is read: whole, or every k-th cell of every k-th row, from the
// band or one of its overviews, so that the grid and what is read alongside
// it fit the memory guard.

#include <gdal.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "obiekty.h"

namespace import_rastra {

// Types whose every value is a 32-bit integer: read as such straight into
// the grid, no rounding, nodata compared as an integer.
bool calkowity(GDALDataType typ);

// A mask other than the nodata value (an alpha band, a TIFF mask) marks
// cells without data too; nothing where there is none.
GDALRasterBandH maska_pasma(GDALRasterBandH pasmo);

inline std::size_t w_gore(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

// A read's buffer of n values; no room for it is the map's lack of memory.
template <typename T>
void przydziel(std::vector<T>& v, std::size_t n)
{
    obiekty::przydziel_albo_zglos([&] { v.resize(n); });
}

// The bands' sample takes at most this many heights.
inline constexpr std::size_t probka_pasm = std::size_t{1} << 20;
// A strip of full-resolution rows holds about this many bytes.
inline constexpr std::size_t bajty_pasa = std::size_t{4} << 20;

// A band (the raster's own or one of its overviews) read every krok-th cell
// of every krok-th row, from the first: kolumn x wierszy cells.
struct odczyt {
    GDALRasterBandH pasmo = nullptr;
    GDALRasterBandH maska = nullptr;
    int C = 0, R = 0;
    int krok = 1;
    int krok_mapy = 1;  // the step over the raster's own cells
    std::size_t kolumn = 0, wierszy = 0;
    int blok_x = 1, blok_y = 1;
    GDALDataType typ = GDT_Unknown;

    odczyt(GDALRasterBandH p, int k, int czynnik = 1);

    std::size_t rozmiar_typu() const;
    // Rows of a full-resolution strip: whole rows of blocks, so that GDAL
    // decodes a strip's blocks together, on every core it is allowed.
    std::size_t wierszy_pasa() const;
    // Bytes the grid and everything read alongside it take: GDAL's blocks
    // of a strip (or one block), the values converted, the mask band, the
    // mask of points without data kept with the grid, and the bands'
    // sample; and what the drawing needs beside its buffers.
    std::size_t potrzeba() const;
    bool miesci_sie() const;
};

// The finest reading that fits the memory guard: the whole band, or every
// k-th cell for the smallest k >= 2 that fits, from the finest overview
// whose factor divides k where the raster has one. Refuses what would leave
// fewer than 2 x 2 cells.
odczyt wybierz_odczyt(GDALRasterBandH pasmo, int C, int R);

// The band read every k-th cell, from the finest overview whose factor
// divides k where the raster has one that fits.
odczyt najlepszy_podglad(GDALRasterBandH pasmo, int C, int R, int k);

}  // namespace import_rastra
