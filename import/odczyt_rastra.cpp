// A raster dataset read into the terrain model.

#include "odczyt_rastra.h"

#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "obiekty.h"
#include "pasma_rastra.h"

namespace import_rastra {

namespace {

// Nearest integer, halves away from zero, held to the 32-bit range.
std::int32_t zaokraglij(double v)
{
    const double r = std::round(v);
    if (r >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// The band's nodata value, if it has one. A Float32 band's cells compare
// with it in single precision, as they were stored.
struct brak_danych {
    bool jest = false;
    double wartosc = 0.0;
    bool pojedyncza = false;

    explicit brak_danych(GDALRasterBandH pasmo)
    {
        int ma = 0;
        const GDALDataType typ = GDALGetRasterDataType(pasmo);
#if GDAL_VERSION_NUM >= GDAL_COMPUTE_VERSION(3, 5, 0)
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
        pojedyncza = typ == GDT_Float32 && std::abs(wartosc) <= std::numeric_limits<float>::max();
    }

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

// The cell size in metres (in feet where the heights are in feet), or 0 when
// the raster does not say where it lies.
double rozmiar_komorki(GDALDatasetH zbior, GDALRasterBandH pasmo, int kolumny, int wiersze)
{
    double gt[6];
    if (GDALGetGeoTransform(zbior, gt) != CE_None)
        return 0.0;
    const double dx = std::hypot(gt[1], gt[4]);
    const double dy = std::hypot(gt[2], gt[5]);
    double na_metry_x = 1.0, na_metry_y = 1.0;
    if (OGRSpatialReferenceH uklad = GDALGetSpatialRef(zbior)) {
        if (OSRIsGeographic(uklad)) {
            // Angles: a unit of latitude is the same length everywhere, a
            // unit of longitude shrinks with the cosine of the latitude.
            constexpr double promien_ziemi = 6371008.8;
            const double radiany = OSRGetAngularUnits(uklad, nullptr);
            const double szerokosc = (gt[3] + gt[4] * kolumny / 2.0 + gt[5] * wiersze / 2.0) * radiany;
            na_metry_y = radiany * promien_ziemi;
            na_metry_x = na_metry_y * std::abs(std::cos(szerokosc));
        } else if (OSRIsProjected(uklad)) {
            na_metry_x = na_metry_y = OSRGetLinearUnits(uklad, nullptr);
        }
    }
    double komorka = (dx * na_metry_x + dy * na_metry_y) / 2.0;
    const char* jednostka = GDALGetRasterUnitType(pasmo);
    if (jednostka && (EQUAL(jednostka, "ft") || EQUAL(jednostka, "foot") || EQUAL(jednostka, "feet")))
        komorka /= 0.3048;
    return std::isfinite(komorka) ? komorka : 0.0;
}

// The raster is read whole into its own cells before the model is touched;
// with those cells, the old grid and the new one, a load takes about twice a
// grid's memory, so that is what the guard is asked about.
std::pair<std::size_t, std::size_t> sprawdz_rozmiar(std::int32_t kolumny, std::int32_t wiersze)
{
    const auto wymiary = obiekty::wymiary_siatki(kolumny, wiersze);
    const std::int32_t mniejszy = std::min(kolumny, wiersze);
    if (mniejszy > (std::numeric_limits<std::int32_t>::max() - 1) / 2)
        obiekty::zglos_blad(obiekty::kod_brak_pamieci);
    try {
        if (kolumny <= wiersze)
            obiekty::wymiary_siatki(2 * kolumny + 1, wiersze);
        else
            obiekty::wymiary_siatki(kolumny, 2 * wiersze + 1);
    } catch (const obiekty::blad_mapy&) {
        obiekty::zglos_blad(obiekty::kod_brak_pamieci);
    }
    return wymiary;
}

}  // namespace

void wczytaj_zbior(zbior_danych zbior, const std::string& nazwa)
{
    const cichy_gdal cichy;
    if (!zbior || GDALGetRasterCount(zbior.get()) < 1)
        obiekty::zglos_blad(obiekty::kod_nieobslugiwany_format, nazwa);
    GDALRasterBandH pasmo = GDALGetRasterBand(zbior.get(), 1);
    const int C = GDALGetRasterXSize(zbior.get());
    const int R = GDALGetRasterYSize(zbior.get());
    if (!pasmo || C < 1 || R < 1)
        obiekty::zglos_blad(obiekty::kod_nieobslugiwany_format, nazwa);
    const auto [k1, w1] = sprawdz_rozmiar(C, R);
    const std::size_t kolumn = static_cast<std::size_t>(C);
    const std::size_t komorek = kolumn * static_cast<std::size_t>(R);

    const brak_danych czy_brak(pasmo);
    // A mask other than the nodata value (an alpha band, a TIFF mask) marks
    // cells without data too.
    const int flagi_maski = GDALGetMaskFlags(pasmo);
    GDALRasterBandH maska = (flagi_maski & (GMF_ALL_VALID | GMF_NODATA)) ? nullptr : GDALGetMaskBand(pasmo);

    std::vector<std::int32_t> komorki;
    std::vector<bool> brak;
    std::vector<double> wiersz;
    std::vector<GByte> wiersz_maski;
    try {
        komorki.resize(komorek);
        wiersz.resize(kolumn);
        if (maska)
            wiersz_maski.resize(kolumn);
    } catch (const std::bad_alloc&) {
        obiekty::zglos_blad(obiekty::kod_brak_pamieci);
    }

    std::size_t waznych = 0;
    std::int32_t najnizsza = std::numeric_limits<std::int32_t>::max();
    std::int32_t najwyzsza = std::numeric_limits<std::int32_t>::min();
    for (int r = 0; r < R; ++r) {
        if (GDALRasterIO(pasmo, GF_Read, 0, r, C, 1, wiersz.data(), C, 1, GDT_Float64, 0, 0) != CE_None ||
            (maska &&
             GDALRasterIO(maska, GF_Read, 0, r, C, 1, wiersz_maski.data(), C, 1, GDT_Byte, 0, 0) != CE_None))
            obiekty::zglos_blad(obiekty::kod_blad_odczytu, nazwa);
        std::int32_t* cel = komorki.data() + static_cast<std::size_t>(r) * kolumn;
        for (std::size_t c = 0; c < kolumn; ++c) {
            if (czy_brak(wiersz[c]) || (maska && wiersz_maski[c] == 0)) {
                if (brak.empty()) {
                    try {
                        brak.resize(komorek, false);
                    } catch (const std::bad_alloc&) {
                        obiekty::zglos_blad(obiekty::kod_brak_pamieci);
                    }
                }
                brak[static_cast<std::size_t>(r) * kolumn + c] = true;
                continue;
            }
            const std::int32_t h = zaokraglij(wiersz[c]);
            cel[c] = h;
            najnizsza = std::min(najnizsza, h);
            najwyzsza = std::max(najwyzsza, h);
            ++waznych;
        }
    }
    const double komorka = rozmiar_komorki(zbior.get(), pasmo, C, R);
    zbior.reset();
    std::vector<double>().swap(wiersz);

    if (waznych == 0)
        obiekty::zglos_blad(obiekty::kod_brak_wysokosci, nazwa);
    // Nodata sinks to the floor of the relief instead of standing out.
    if (!brak.empty())
        for (std::size_t i = 0; i < komorek; ++i)
            if (brak[i])
                komorki[i] = najnizsza;

    const pasma p = wyznacz_pasma(komorki, brak);
    const double skala = wyznacz_skale(najnizsza, najwyzsza, komorka, C, R);

    // The only step that may fail from here on leaves the grid as it was.
    try {
        obiekty::wysokosci.zmien_wymiary(k1, w1);
    } catch (const std::bad_alloc&) {
        obiekty::zglos_blad(obiekty::kod_brak_pamieci);
    }
    // Every cell is written, row 0 and column 0 included, so nothing of the
    // map before survives even where the dimensions did not change.
    std::fill_n(obiekty::wysokosci.wiersz(0), k1, 0);
    for (std::size_t r = 1; r < w1; ++r) {
        std::int32_t* cel = obiekty::wysokosci.wiersz(r);
        cel[0] = 0;
        std::memcpy(cel + 1, komorki.data() + (r - 1) * kolumn, kolumn * sizeof(std::int32_t));
    }
    obiekty::wysokosci.zmieniono();

    obiekty::wiersze = R;
    obiekty::kolumny = C;
    obiekty::skala = skala;
    obiekty::depresje_od = p.depresje_od;
    obiekty::depresje_do = p.depresje_do;
    obiekty::doliny_od = p.doliny_od;
    obiekty::doliny_do = p.doliny_do;
    obiekty::wyzyny_od = p.wyzyny_od;
    obiekty::wyzyny_do = p.wyzyny_do;
    obiekty::gory_od = p.gory_od;
    obiekty::gory_do = p.gory_do;
}

}  // namespace import_rastra
