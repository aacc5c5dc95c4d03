#pragma once

// The writer of GeoTIFF rasters the tests share, with GDAL's own driver:
// the cells given, or from a function of column and row a row at a time,
// or none (a sparse file's blocks all left out). Header only, as
// zapis_mapy.h: a test that includes it links GDAL.

#include <gdal.h>
#include <gdal_priv.h>
#include <ogr_srs_api.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testy {

struct geotiff {
    geotiff(int k, int w, GDALDataType t = GDT_Float32) : kolumny(k), wiersze(w), typ(t) {}
    int kolumny, wiersze;
    std::vector<double> wartosci;  // row after row, the first row first
    // Where set, the cells instead of wartosci: the one at column c and
    // row r, both from 0. Neither: no cell written.
    std::function<double(int c, int r)> wartosc;
    GDALDataType typ;
    std::optional<double> brak;
    int epsg = 0;                   // 0: no spatial reference
    std::optional<double> komorka;  // no geotransform when absent
    double polnoc = 0.0;            // the top edge's coordinate
    double zachod = 0.0;            // the left edge's
    std::vector<const char*> opcje;
};

// Writes the raster t to the file sciezka. Throws std::runtime_error,
// naming the file, where GDAL creates or writes nothing.
inline void zapisz_geotiff(const std::string& sciezka, const geotiff& t)
{
    const auto blad = [&] { return std::runtime_error(std::string("GDAL could not write ") + sciezka); };
    GDALAllRegister();
    std::vector<const char*> opcje = t.opcje;
    opcje.push_back(nullptr);
    const GDALDatasetUniquePtr zbior(
        GDALDataset::FromHandle(GDALCreate(GDALGetDriverByName("GTiff"), sciezka.c_str(), t.kolumny, t.wiersze, 1,
                                           t.typ, const_cast<char**>(opcje.data()))));
    if (!zbior)
        throw blad();
    const GDALDatasetH z = GDALDataset::ToHandle(zbior.get());
    GDALRasterBandH b = GDALGetRasterBand(z, 1);
    if (t.brak)
        GDALSetRasterNoDataValue(b, *t.brak);
    if (t.komorka) {
        double gt[6] = {t.zachod, *t.komorka, 0.0, t.polnoc, 0.0, -*t.komorka};
        GDALSetGeoTransform(z, gt);
    }
    if (t.epsg) {
        OGRSpatialReferenceH u = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(u, t.epsg);
        OSRSetAxisMappingStrategy(u, OAMS_TRADITIONAL_GIS_ORDER);
        GDALSetSpatialRef(z, u);
        OSRDestroySpatialReference(u);
    }
    if (t.wartosc) {
        std::vector<double> wiersz(static_cast<std::size_t>(t.kolumny));
        for (int r = 0; r < t.wiersze; ++r) {
            for (int c = 0; c < t.kolumny; ++c)
                wiersz[static_cast<std::size_t>(c)] = t.wartosc(c, r);
            if (GDALRasterIO(b, GF_Write, 0, r, t.kolumny, 1, wiersz.data(), t.kolumny, 1, GDT_Float64, 0, 0) !=
                CE_None)
                throw blad();
        }
    } else if (!t.wartosci.empty()) {
        std::vector<double> w = t.wartosci;
        if (GDALRasterIO(b, GF_Write, 0, 0, t.kolumny, t.wiersze, w.data(), t.kolumny, t.wiersze, GDT_Float64, 0, 0) !=
            CE_None)
            throw blad();
    }
}

}  // namespace testy
