#include "komorka_terenu.h"

#include <ogr_srs_api.h>

#include <cmath>

namespace import_rastra {

namespace {

// Whether a raster with no coordinate system is taken to be in degrees: its
// whole extent within longitude and latitude, its cells under a tenth of a
// unit, as no projected grid's metres or feet are.
bool w_stopniach_bez_ukladu(const double gt[6], int kolumny, int wiersze)
{
    const double x[] = {gt[0], gt[0] + gt[1] * kolumny + gt[2] * wiersze};
    const double y[] = {gt[3], gt[3] + gt[4] * kolumny + gt[5] * wiersze};
    for (int i = 0; i < 2; ++i)
        if (!(std::abs(x[i]) <= 180.0 && std::abs(y[i]) <= 90.0))
            return false;
    return std::hypot(gt[1], gt[4]) < 0.1 && std::hypot(gt[2], gt[5]) < 0.1;
}

}  // namespace

komorka_terenu rozmiar_komorki(GDALDatasetH zbior, GDALRasterBandH pasmo, int kolumny, int wiersze)
{
    double gt[6];
    if (GDALGetGeoTransform(zbior, gt) != CE_None)
        return {};
    const double dx = std::hypot(gt[1], gt[4]);
    const double dy = std::hypot(gt[2], gt[5]);
    double na_metry_x = 1.0, na_metry_y = 1.0;
    OGRSpatialReferenceH uklad = GDALGetSpatialRef(zbior);
    const bool katowy = uklad ? OSRIsGeographic(uklad) != 0 : w_stopniach_bez_ukladu(gt, kolumny, wiersze);
    if (katowy) {
        // Angles: a unit of latitude is the same length everywhere, a unit
        // of longitude shrinks with the cosine of the latitude, taken at
        // the raster's middle.
        constexpr double promien_ziemi = 6371008.8;
        constexpr double stopien = 0.017453292519943295;
        const double radiany = uklad ? OSRGetAngularUnits(uklad, nullptr) : stopien;
        const double szerokosc = (gt[3] + gt[4] * kolumny / 2.0 + gt[5] * wiersze / 2.0) * radiany;
        na_metry_y = radiany * promien_ziemi;
        na_metry_x = na_metry_y * std::abs(std::cos(szerokosc));
    } else if (uklad && OSRIsProjected(uklad)) {
        na_metry_x = na_metry_y = OSRGetLinearUnits(uklad, nullptr);
    }
    komorka_terenu k;
    k.dlugosc = dy * na_metry_y;
    const double szerokosc_komorki = dx * na_metry_x;
    if (std::isfinite(k.dlugosc) && k.dlugosc > 0.0 && std::isfinite(szerokosc_komorki) && szerokosc_komorki > 0.0)
        k.proporcja = szerokosc_komorki / k.dlugosc;
    const char* jednostka = GDALGetRasterUnitType(pasmo);
    if (jednostka && (EQUAL(jednostka, "ft") || EQUAL(jednostka, "foot") || EQUAL(jednostka, "feet")))
        k.dlugosc /= 0.3048;
    if (!std::isfinite(k.dlugosc) || k.dlugosc < 0.0)
        k.dlugosc = 0.0;
    return k;
}

}  // namespace import_rastra
