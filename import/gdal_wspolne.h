#pragma once

// What the import's files share of GDAL: its own helpers for its messages
// kept quiet (CPLErrorHandlerPusher with CPLQuietErrorHandler, then
// CPLErrorReset: GDAL would print its messages on stderr, and the import
// turns every failure into a blad_mapy instead) and for datasets closed
// however a load ends (GDALDatasetUniquePtr); and its drivers registered once.

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <gdal_priv.h>

namespace import_rastra {

// Registers GDAL's drivers, once for the process.
void zarejestruj_sterowniki();

}  // namespace import_rastra
