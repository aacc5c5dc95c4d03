#pragma once

// What the import tests share: a fresh terrain model with the raster import
// registered, the grid's heights as rows, and rasters written with GDAL's
// own drivers (zapis_rastra.h). Header only: a test that includes it links
// the import, the reader's client and GDAL (import_gdal, czytnik_klient,
// GDAL::GDAL), which the terrain's tests, sharing model_testowy.h, do not.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "import_rastra.h"
#include "klient.h"
#include "model_testowy.h"
#include "zapis_rastra.h"

namespace testy {

// Heights of rows 1.. as the grid holds them, columns 1..kolumny.
inline std::vector<std::vector<std::int32_t>> wiersze_siatki()
{
    using namespace obiekty;
    std::vector<std::vector<std::int32_t>> w;
    for (std::int32_t r = 1; r <= wiersze; ++r) {
        w.emplace_back();
        for (std::int32_t c = 1; c <= kolumny; ++c)
            w.back().push_back(wysokosci[c][r]);
    }
    return w;
}

// Whether the tests' loads go through the reader program, which
// MELVAN_CZYTNIK_TESTOW names, as the viewer's loads do.
inline const char* czytnik_testow()
{
    const char* czytnik = std::getenv("MELVAN_CZYTNIK_TESTOW");
    return czytnik && *czytnik ? czytnik : nullptr;
}

// Registers the raster import as the terrain's reader of other formats,
// the reader program where the tests go through it.
inline void zarejestruj_import()
{
    if (const char* czytnik = czytnik_testow())
        czytnik::zarejestruj_czytnik(czytnik);
    else
        import_rastra::zarejestruj_import_rastrow();
}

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
    void SetUp() override
    {
        Import::SetUp();
        informacje.clear();
        obiekty::pokaz_informacje = [](const std::string& tekst) { informacje.push_back(tekst); };
    }
    // What the information box would have shown, in order.
    static inline std::vector<std::string> informacje;
};

}  // namespace testy
