#pragma once

// What the import tests share: rasters written with GDAL's own drivers, and a
// fresh terrain model with the raster import registered.

#include <gdal.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model_testowy.h"

namespace testy {

struct geotiff {
    geotiff(int k, int w, GDALDataType t = GDT_Float32) : kolumny(k), wiersze(w), typ(t) {}
    int kolumny, wiersze;
    std::vector<double> wartosci;  // row after row, the first row first
    GDALDataType typ;
    std::optional<double> brak;
    int epsg = 0;                   // 0: no spatial reference
    std::optional<double> komorka;  // no geotransform when absent
    double polnoc = 0.0;            // the top edge's coordinate
    double zachod = 0.0;            // the left edge's
    std::vector<const char*> opcje;
};

// Writes a GeoTIFF with GDAL's own driver.
void zapisz_geotiff(const std::string& sciezka, const geotiff& t);

// Heights of rows 1.. as the grid holds them, columns 1..kolumny.
std::vector<std::vector<std::int32_t>> wiersze_siatki();

// Registers the raster import as the terrain's reader of other formats.
void zarejestruj_import();

// A fresh model with the raster import registered, and unregistered after.
class Import : public ModelTerenu {
protected:
    void SetUp() override
    {
        ModelTerenu::SetUp();
        zarejestruj_import();
    }
    // A fresh model within a test, the import registered again as SetUp
    // left it.
    void wyzeruj_model_z_importem()
    {
        wyzeruj_model();
        zarejestruj_import();
    }
    std::string sciezka(const std::string& nazwa) const { return (pliki.folder() / nazwa).string(); }
};

// An import test that lowers the memory budget and captures the information
// box; both put back after it.
class ImportZBudzetem : public Import {
protected:
    void SetUp() override;
    // What the information box would have shown, in order.
    static std::vector<std::string> informacje;
};

}  // namespace testy
