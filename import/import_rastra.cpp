#include "import_rastra.h"

#include "archiwa.h"
#include "obiekty.h"
#include "odczyt_rastra.h"
#include "otwarcie_rastra.h"

namespace import_rastra {

void wczytaj_raster(const std::string& nazwa) { wczytaj_zbior(otworz_raster(nazwa), nazwa); }

void wczytaj_rastry(const std::vector<std::string>& nazwy)
{
    if (nazwy.empty())
        obiekty::zglos_blad(obiekty::kod_zla_nazwa);
    wczytaj_zbior(otworz_rastry(nazwy), nazwy.front());
}

void zarejestruj_import_rastrow()
{
    obiekty::inne_mapy.rozpoznaj = &rozpoznaj_raster;
    obiekty::inne_mapy.wczytaj = &wczytaj_raster;
    obiekty::inne_mapy.wczytaj_kilka = &wczytaj_rastry;
    obiekty::inne_mapy.otworz_spakowana = &otworz_spakowana_mape;
}

}  // namespace import_rastra
