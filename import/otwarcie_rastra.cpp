#include "otwarcie_rastra.h"

#include <mutex>

namespace import_rastra {

void zarejestruj_sterowniki()
{
    static std::once_flag raz;
    std::call_once(raz, [] { GDALAllRegister(); wlacz_watki_dekodowania(); });
}

bool rozpoznaj_raster(const std::string& nazwa)
{
    zarejestruj_sterowniki();
    const cichy_gdal cichy;
    return GDALIdentifyDriverEx(nazwa.c_str(), GDAL_OF_RASTER, nullptr, nullptr) != nullptr;
}

zbior_danych otworz_raster(const std::string& nazwa)
{
    zarejestruj_sterowniki();
    const cichy_gdal cichy;
    return zbior_danych(GDALOpenEx(nazwa.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

}  // namespace import_rastra
