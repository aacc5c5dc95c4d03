/*
 * Reads one file or a list of them into a mapa_rastra inside pod_straza, and for the wczytaj_
 * calls then hands the result to obiekty::ustaw_raster. zarejestruj_import_rastrow plugs these
 * calls into obiekty::inne_mapy.
 */
#include "import_rastra.h"

#include "archiwa.h"
#include "obiekty.h"
#include "odczyt_rastra.h"
#include "otwarcie_rastra.h"
#include "straz_plikow.h"

namespace import_rastra {

// What the guard refused anywhere in the load fails it, before the model
// is replaced.
obiekty::mapa_rastra czytaj_raster(const std::string& nazwa)
{
    return pod_straza([&] { return czytaj_zbior(otworz_raster(nazwa), nazwa); });
}

obiekty::mapa_rastra czytaj_rastry(const std::vector<std::string>& nazwy)
{
    // Checked first, because front() below needs at least one name.
    if (nazwy.empty())
        obiekty::zglos_blad(obiekty::kod_zla_nazwa);
    return pod_straza([&] { return czytaj_zbior(otworz_rastry(nazwy), nazwy.front()); });
}

void wczytaj_raster(const std::string& nazwa)
{
    // The map is read whole before the model is touched, so a failure leaves the model as it was.
    obiekty::mapa_rastra mapa = czytaj_raster(nazwa);
    obiekty::ustaw_raster(mapa);
}

void wczytaj_rastry(const std::vector<std::string>& nazwy)
{
    obiekty::mapa_rastra mapa = czytaj_rastry(nazwy);
    obiekty::ustaw_raster(mapa);
}

void zarejestruj_import_rastrow()
{
    obiekty::inne_mapy.rozpoznaj = &rozpoznaj_raster;
    obiekty::inne_mapy.wczytaj = &wczytaj_raster;
    obiekty::inne_mapy.wczytaj_kilka = &wczytaj_rastry;
    obiekty::inne_mapy.otworz_spakowana = &otworz_spakowana_mape;
}

}  // namespace import_rastra
