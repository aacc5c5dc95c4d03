// The model, its setters, and the hooks set from outside it: the reader of
// other formats and the information box. A load's progress is postep.cpp's,
// the memory budget budzet_pamieci.cpp's.

#include "obiekty.h"

namespace obiekty {

model_terenu model;

czytnik_innych_map inne_mapy;
void (*pokaz_informacje)(const std::string& tekst) = nullptr;

void ustaw_raster(mapa_rastra& raster)
{
    raster.ulozenie.poziomy_szczegolow = true;
    raster.ulozenie.od_pierwszej_komorki = true;
    // The map alone; the information is no part of the model.
    model.mapa = std::move(static_cast<mapa_terenu&>(raster));
    if (!raster.informacja.empty() && pokaz_informacje)
        pokaz_informacje(raster.informacja);
}

void ustaw_tryb_rysowania(const std::string& tryb) { tryb_rysowania = tryb; }
void ustaw_precyzje(std::int32_t krok) { precyzja = krok; }
void ustaw_kolorowanie(bool wlacz) { koloruj = wlacz; }
void ustaw_wyroznienie(std::int32_t tryb) { wyroznienie = tryb; }

void zwolnij_model()
{
    wysokosci.zwolnij();
    brak_danych.zwolnij();
    std::string().swap(tryb_rysowania);
}

}  // namespace obiekty
