// A load's progress: the hook postep_wczytywania, the fraction last told
// and whether the hook stopped the load; trwa_wczytywanie, which the loader
// holds set while a load runs.

#include "postep.h"

#include <atomic>

#include "obiekty.h"

namespace obiekty {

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

}  // namespace obiekty
