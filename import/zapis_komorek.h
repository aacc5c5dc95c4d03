#pragma once

// Cells as they are read into the grid built aside: the band's nodata value,
// the heights, the points without data, and the range and count of the
// valid heights.

#include <gdal.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "obiekty.h"

namespace import_rastra {

// The band's nodata value, if it has one. A Float32 band's cells compare
// with it in single precision, as they were stored.
struct wartosc_braku {
    bool jest = false;
    double wartosc = 0.0;
    bool pojedyncza = false;

    explicit wartosc_braku(GDALRasterBandH pasmo);

    bool operator()(double v) const
    {
        if (!std::isfinite(v))
            return true;
        if (!jest)
            return false;
        if (pojedyncza)
            return static_cast<float>(v) == static_cast<float>(wartosc);
        return v == wartosc;
    }
};

// Cells as they are read: heights into the new grid, nodata marked in the
// new grid's mask, the range and count of valid heights kept.
class zapis_komorek {
public:
    zapis_komorek(obiekty::siatka_wysokosci& siatka, const wartosc_braku& czy_brak, GDALDataType typ);

    // The cells of output row r from column c, already in the grid as
    // integers; maska (step krok_maski) or nullptr.
    void calkowite(std::size_t r, std::size_t c, std::size_t n, const GByte* maska, std::size_t krok_maski);

    // The same from values read as doubles, rounded into the grid.
    void podwojne(std::size_t r, std::size_t c, std::size_t n, const double* wartosci, const GByte* maska,
                  std::size_t krok_maski);

    std::int32_t* komorka(std::size_t r, std::size_t c) { return siatka_.wiersz(r + 1) + 1 + c; }

    // Nodata is not drawn; its height, the floor of the relief, keeps the
    // boxes the drawing tests against the view within the relief.
    void wypelnij_braki();

    // Of the grid's size, cell (r, c) at its point (c + 1, r + 1); empty
    // until a cell is nodata.
    obiekty::maska_brakow brak;
    std::size_t waznych = 0;
    std::int32_t najnizsza = std::numeric_limits<std::int32_t>::max();
    std::int32_t najwyzsza = std::numeric_limits<std::int32_t>::min();

private:
    void oznacz(std::size_t r, std::size_t c);

    obiekty::siatka_wysokosci& siatka_;
    const wartosc_braku& czy_brak_;
    bool brak_calkowity_ = false;
    std::int32_t brak_wartosc_ = 0;
};

}  // namespace import_rastra
