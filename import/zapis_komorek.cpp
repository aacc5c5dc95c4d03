/*
 * Turns the cells read from a GDAL band into heights in the grid, keeping the count of valid
 * heights and their lowest and highest. wartosc_braku reads the band's nodata value once, and
 * zapis_komorek compares cells against it. Rows come either already written into the grid as int32
 * (calkowite) or as doubles to round (podwojne), and nodata points are marked in a mask that is
 * sized only when the first one appears. wypelnij_braki must come after the last row, because it
 * writes the final lowest height into every marked point. The grid has a one-point border, so cell
 * (r, c) sits at point (c + 1, r + 1).
 */
#include "zapis_komorek.h"

#include <algorithm>
#include <new>

#include "plan_odczytu.h"

namespace import_rastra {

namespace {

// Nearest integer, halves away from zero, held to the 32-bit range.
std::int32_t zaokraglij(double v)
{
    // podwojne passes only finite values here, since czy_brak_ treats NaN and infinities as
    // nodata. The range is checked in double before the cast, so a value such as 3e9 clamps to the
    // int32 maximum.
    const double r = std::round(v);
    if (r >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

}  // namespace

wartosc_braku::wartosc_braku(GDALRasterBandH pasmo)
{
    int ma = 0;
    const GDALDataType typ = GDALGetRasterDataType(pasmo);
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 5, 0)
    // 64-bit integer bands have their own nodata getters. Their value is stored as a double like
    // every other type's, and pojedyncza stays false for them.
    if (typ == GDT_Int64) {
        wartosc = static_cast<double>(GDALGetRasterNoDataValueAsInt64(pasmo, &ma));
        jest = ma != 0;
        return;
    }
    if (typ == GDT_UInt64) {
        wartosc = static_cast<double>(GDALGetRasterNoDataValueAsUInt64(pasmo, &ma));
        jest = ma != 0;
        return;
    }
#endif
    wartosc = GDALGetRasterNoDataValue(pasmo, &ma);
    jest = ma != 0;
    // A Float32 nodata outside float's range is compared in double instead.
    pojedyncza = typ == GDT_Float32 && std::abs(wartosc) <= std::numeric_limits<float>::max();
}

zapis_komorek::zapis_komorek(obiekty::siatka_wysokosci& siatka, const wartosc_braku& czy_brak, GDALDataType typ)
    : siatka_(siatka), czy_brak_(czy_brak)
{
    // An integer band's cell is nodata when it equals the value, which
    // only an integer within the type's range can.
    if (calkowity(typ) && czy_brak.jest && czy_brak.wartosc == std::trunc(czy_brak.wartosc) &&
        czy_brak.wartosc >= -2147483648.0 && czy_brak.wartosc <= 2147483647.0) {
        // With this set, calkowite tests each int32 cell against brak_wartosc_ directly. An Int16
        // band with nodata -32768 gives brak_wartosc_ = -32768, while a nodata of 1.5 or 3e9
        // leaves no integer cell nodata by its value.
        brak_calkowity_ = true;
        brak_wartosc_ = static_cast<std::int32_t>(czy_brak.wartosc);
    }
}

void zapis_komorek::calkowite(std::size_t r, std::size_t c, std::size_t n, const GByte* maska, std::size_t krok_maski)
{
    // The reader has already written these cells into the grid, so this pass only scans them. mn
    // and mx are locals that are stored back once.
    std::int32_t* cel = komorka(r, c);
    std::int32_t mn = najnizsza, mx = najwyzsza;
    if (!brak_calkowity_ && !maska) {
        // Every cell valid: a loop the compiler makes vector operations
        // of, for rasters of a billion cells.
        for (std::size_t i = 0; i < n; ++i) {
            mn = std::min(mn, cel[i]);
            mx = std::max(mx, cel[i]);
        }
        najnizsza = mn;
        najwyzsza = mx;
        waznych += n;
        return;
    }
    // Nodata cells keep whatever was read into them until wypelnij_braki overwrites them.
    std::size_t wazne = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t h = cel[i];
        if ((brak_calkowity_ && h == brak_wartosc_) || (maska && maska[i * krok_maski] == 0)) {
            oznacz(r, c + i);
            continue;
        }
        mn = std::min(mn, h);
        mx = std::max(mx, h);
        ++wazne;
    }
    najnizsza = mn;
    najwyzsza = mx;
    waznych += wazne;
}

void zapis_komorek::podwojne(std::size_t r, std::size_t c, std::size_t n, const double* wartosci, const GByte* maska,
                             std::size_t krok_maski)
{
    // A nodata cell's slot is left as it was, and wypelnij_braki fills it later.
    std::int32_t* cel = komorka(r, c);
    for (std::size_t i = 0; i < n; ++i) {
        if (czy_brak_(wartosci[i]) || (maska && maska[i * krok_maski] == 0)) {
            oznacz(r, c + i);
            continue;
        }
        const std::int32_t h = zaokraglij(wartosci[i]);
        cel[i] = h;
        najnizsza = std::min(najnizsza, h);
        najwyzsza = std::max(najwyzsza, h);
        ++waznych;
    }
}

void zapis_komorek::wypelnij_braki()
{
    // Where no cell was valid, najnizsza is still the int32 maximum, and that is what gets
    // written.
    brak.dla_oznaczonych([&](std::size_t c, std::size_t r) { siatka_.wiersz(r)[c] = najnizsza; });
}

void zapis_komorek::oznacz(std::size_t r, std::size_t c)
{
    // Only the first nodata cell allocates the mask, sized to the grid with its border, so a
    // raster without nodata never allocates one.
    if (brak.empty())
        obiekty::przydziel_albo_zglos([&] { brak.zmien_wymiary(siatka_.size(), siatka_.liczba_wierszy()); });
    // Shifted by the border, just as komorka is.
    brak.ustaw(c + 1, r + 1);
}

}  // namespace import_rastra
