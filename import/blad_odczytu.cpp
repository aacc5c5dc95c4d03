/*
 * Names the file behind a failed read. The band's cells, given at the read's reduced resolution,
 * are scaled back to the raster's own cells. Each mosaic tile that overlaps them is reopened and
 * read again alone, at the same subsampling. The first tile whose read fails is named; otherwise
 * the raster's own name is.
 */
#include "blad_odczytu.h"

#include <gdal.h>

#include <algorithm>
#include <cstddef>

#include "obiekty.h"
#include "plan_odczytu.h"

namespace import_rastra {

namespace {

// Whether the cells x, y, kolumn x wierszy of a tile's band 1 and its mask
// read every czynnik-th, as the mosaic's read took them, a few rows at a
// time.
bool komorki_czytelne(GDALRasterBandH pasmo, int x, int y, int kolumn, int wierszy, int czynnik)
{
    constexpr std::size_t bajty_porcji = std::size_t{1} << 20;
    GDALRasterBandH maska = maska_pasma(pasmo);
    const int szerokosc = static_cast<int>(w_gore(static_cast<std::size_t>(kolumn), static_cast<std::size_t>(czynnik)));
    const int wysokosc = static_cast<int>(w_gore(static_cast<std::size_t>(wierszy), static_cast<std::size_t>(czynnik)));
    // Rows per chunk keep the buffer near 1 MiB: 1000 columns of doubles give 1048576 / 8000 = 131
    // rows, and never fewer than 1.
    const int porcja = static_cast<int>(std::max<std::size_t>(1, bajty_porcji / (szerokosc * sizeof(double))));
    std::vector<double> wartosci;
    std::vector<GByte> bajty;
    przydziel(wartosci, static_cast<std::size_t>(szerokosc) * std::min(porcja, wysokosc));
    if (maska)
        przydziel(bajty, wartosci.size());
    for (int r = 0; r < wysokosc; r += porcja) {
        const int n = std::min(porcja, wysokosc - r);
        const int y0 = y + r * czynnik;
        // The last chunk's source rows stop at the window's end: 10 rows at czynnik 4 give 3
        // output rows, but h = min(12, 10) = 10.
        const int h = std::min(n * czynnik, y + wierszy - y0);
        if (GDALRasterIO(pasmo, GF_Read, x, y0, kolumn, h, wartosci.data(), szerokosc, n, GDT_Float64, 0, 0) !=
                CE_None ||
            (maska &&
             GDALRasterIO(maska, GF_Read, x, y0, kolumn, h, bajty.data(), szerokosc, n, GDT_Byte, 0, 0) != CE_None))
            return false;
    }
    return true;
}

}  // namespace

void blad_odczytu::zglos(int x, int y, int kolumn, int wierszy) const
{
    const int x0 = x * czynnik_, y0 = y * czynnik_;
    // Back to the raster's cells, clipped to its size: czynnik 4, x 10 and kolumn 5 span columns
    // 40 to 60.
    const int x1 = std::min(C_, (x + kolumn) * czynnik_), y1 = std::min(R_, (y + wierszy) * czynnik_);
    for (const kafel_mozaiki& k : kafle_) {
        // The window's overlap with the tile, in the mosaic's cells; subtracting k.x and k.y turns
        // it into the tile's own coordinates.
        const int kx0 = std::max(x0, k.x), ky0 = std::max(y0, k.y);
        const int kx1 = std::min(x1, k.x + k.kolumn), ky1 = std::min(y1, k.y + k.wierszy);
        // A stopped load reads nothing more; its error is the stop.
        if (kx0 >= kx1 || ky0 >= ky1 || obiekty::wczytywanie_zatrzymane())
            continue;
        const GDALDatasetUniquePtr kafel(GDALDataset::Open(k.sciezka.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        GDALRasterBandH pasmo = kafel ? GDALGetRasterBand(GDALDataset::ToHandle(kafel.get()), 1) : nullptr;
        if (!pasmo || !komorki_czytelne(pasmo, kx0 - k.x, ky0 - k.y, kx1 - kx0, ky1 - ky0, czynnik_))
            obiekty::zglos_blad(obiekty::kod_blad_odczytu, k.nazwa);
    }
    // Reached when no overlapping tile fails, or when there are no tiles at all, as for a single
    // raster; the whole raster is then named.
    obiekty::zglos_blad(obiekty::kod_blad_odczytu, nazwa_);
}

}  // namespace import_rastra
