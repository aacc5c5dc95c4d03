#include "import_rastra.h"

#include "obiekty.h"
#include "odczyt_rastra.h"
#include "otwarcie_rastra.h"

namespace import_rastra {

void wczytaj_raster(const std::string& nazwa) { wczytaj_zbior(otworz_raster(nazwa), nazwa); }

void zarejestruj_import_rastrow()
{
    obiekty::inne_mapy.rozpoznaj = &rozpoznaj_raster;
    obiekty::inne_mapy.wczytaj = &wczytaj_raster;
}

}  // namespace import_rastra
