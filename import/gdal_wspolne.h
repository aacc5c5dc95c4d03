#pragma once

// What the import's files share of GDAL: its messages kept quiet, datasets
// closed however a load ends, and its drivers registered once.

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

#include <memory>

namespace import_rastra {

// GDAL would print its own messages on stderr; the import turns every
// failure into a blad_mapy instead.
class cichy_gdal {
public:
    cichy_gdal()
    {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~cichy_gdal() { CPLPopErrorHandler(); }
    cichy_gdal(const cichy_gdal&) = delete;
    cichy_gdal& operator=(const cichy_gdal&) = delete;
};

struct zamykacz {
    void operator()(void* zbior) const { GDALClose(static_cast<GDALDatasetH>(zbior)); }
};
using zbior_danych = std::unique_ptr<void, zamykacz>;

// Registers GDAL's drivers, once for the process.
void zarejestruj_sterowniki();

}  // namespace import_rastra
