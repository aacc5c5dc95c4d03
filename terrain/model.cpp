#include "obiekty.h"

#include <atomic>

#include "postep.h"

namespace obiekty {

std::int32_t wiersze = 0;
std::int32_t kolumny = 0;
double skala = 0.0;
double poziom_odniesienia = 0.0;
double skala_widoku = 1.0;
bool poziomy_szczegolow = false;
std::int32_t depresje_od = 0, depresje_do = 0;
std::int32_t doliny_od = 0, doliny_do = 0;
std::int32_t wyzyny_od = 0, wyzyny_do = 0;
std::int32_t gory_od = 0, gory_do = 0;
siatka_wysokosci wysokosci;
maska_brakow brak_danych;

std::string tryb_rysowania;
std::int32_t precyzja = 0;
bool koloruj = false;
std::int32_t wyroznienie = 0;

std::function<bool(double)> postep_wczytywania;
bool trwa_wczytywanie = false;

namespace {
double ostatni_ulamek = 0.0;
// Read by GDAL's worker threads too.
std::atomic<bool> zatrzymane = false;
}  // namespace

void zacznij_postep()
{
    ostatni_ulamek = 0.0;
    zatrzymane = false;
}

bool wczytywanie_zatrzymane() { return zatrzymane; }

bool postep_trwa(double ulamek)
{
    if (zatrzymane)
        return false;
    ostatni_ulamek = ulamek;
    zatrzymane = postep_wczytywania && !postep_wczytywania(ulamek);
    return !zatrzymane.load();
}

bool postep_trwa() { return postep_trwa(ostatni_ulamek); }

void zglos_postep(double ulamek)
{
    if (!postep_trwa(ulamek))
        throw wczytywanie_przerwane();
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
