/*
 * Shared helpers of the import tests: reading the loaded grid back as rows, choosing the terrain's
 * reader of other formats, capturing the information box, and writing one-band GeoTIFFs through
 * GDAL. zapisz_geotiff sets nodata, geotransform and spatial reference only when the description
 * has them, then writes all values in one call.
 */
#include "rastry_testowe.h"

#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <cstdlib>

#include "import_rastra.h"
#include "klient.h"

namespace testy {

std::vector<std::vector<std::int32_t>> wiersze_siatki()
{
    using namespace obiekty;
    std::vector<std::vector<std::int32_t>> w;
    // wysokosci is indexed [column][row] from 1, so this transposes it: a 2 x 2 grid gives
    // {{w[1][1], w[2][1]}, {w[1][2], w[2][2]}}.
    for (std::int32_t r = 1; r <= wiersze; ++r) {
        w.emplace_back();
        for (std::int32_t c = 1; c <= kolumny; ++c)
            w.back().push_back(wysokosci[c][r]);
    }
    return w;
}

// MELVAN_CZYTNIK_TESTOW names the reader program: the same tests then go
// through it, as the viewer's loads do.
void zarejestruj_import()
{
    // A set but empty variable counts as unset.
    if (const char* czytnik = std::getenv("MELVAN_CZYTNIK_TESTOW"); czytnik && *czytnik)
        czytnik::zarejestruj_czytnik(czytnik);
    else
        import_rastra::zarejestruj_import_rastrow();
}

std::vector<std::string> ImportZBudzetem::informacje;

void ImportZBudzetem::SetUp()
{
    Import::SetUp();
    // Cleared first, so each test sees only its own messages.
    informacje.clear();
    obiekty::pokaz_informacje = [](const std::string& tekst) { informacje.push_back(tekst); };
}

void zapisz_geotiff(const std::string& sciezka, const geotiff& t)
{
    GDALAllRegister();
    std::vector<const char*> opcje = t.opcje;
    // GDAL reads the option list up to a null entry; the copy leaves t untouched.
    opcje.push_back(nullptr);
    GDALDatasetH z = GDALCreate(GDALGetDriverByName("GTiff"), sciezka.c_str(), t.kolumny, t.wiersze, 1, t.typ,
                                const_cast<char**>(opcje.data()));
    ASSERT_NE(z, nullptr);
    GDALRasterBandH b = GDALGetRasterBand(z, 1);
    if (t.brak)
        GDALSetRasterNoDataValue(b, *t.brak);
    if (t.komorka) {
        // North-up: the top-left corner is at (zachod, polnoc), and rows step south by the cell
        // size.
        double gt[6] = {t.zachod, *t.komorka, 0.0, t.polnoc, 0.0, -*t.komorka};
        GDALSetGeoTransform(z, gt);
    }
    if (t.epsg) {
        OGRSpatialReferenceH u = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(u, t.epsg);
        // Keeps EPSG:4326 in longitude, latitude order, matching the geotransform's x.
        OSRSetAxisMappingStrategy(u, OAMS_TRADITIONAL_GIS_ORDER);
        GDALSetSpatialRef(z, u);
        OSRDestroySpatialReference(u);
    }
    // GDALRasterIO takes a non-const buffer; the values go in as Float64 and GDAL converts them to
    // t.typ.
    std::vector<double> w = t.wartosci;
    ASSERT_EQ(GDALRasterIO(b, GF_Write, 0, 0, t.kolumny, t.wiersze, w.data(), t.kolumny, t.wiersze, GDT_Float64, 0,
                           0),
              CE_None);
    GDALClose(z);
}

}  // namespace testy
