#pragma once

// The viewer's side of the raster reader: every file that is no ".ckrv"
// text map goes to a reader process (melvan3d-czytnik), which recognises
// it, reads it through GDAL confined, and sends the map back; the viewer
// runs no GDAL of its own. While the reader works the viewer keeps telling
// the progress hook, so its events run and "Anuluj" is seen; a stopped load
// kills the reader at once, and a reader that dies is the load's error.

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "zamkniecie.h"

namespace czytnik {

// Makes obiekty::wczytaj_mape and wczytaj_mapy hand rasters, archives and
// packed text maps to the reader at path program; empty: the one beside
// the running program (installed, or in the build tree).
void zarejestruj_czytnik(std::string program = {});

// Starts the reader of the next load now, so that its start-up overlaps
// the viewer's own (the program's map is known to need one).
void przygotuj_czytnik();

// What the reader of the last load said of its confinement, and its
// process while one runs or streams a raster (0 otherwise); for the tests.
stan_zamkniecia zamkniecie_ostatniego();
pid_t proces_czytnika();

// What the last reader reaped used, for the benchmarks: its CPU, all its
// threads, the part of it spent starting (up to its first word), and its
// peak resident size.
struct zuzycie_czytnika {
    double procesor = 0.0;   // seconds
    double start = 0.0;      // seconds
    std::size_t szczyt = 0;  // bytes
};
zuzycie_czytnika zuzycie_ostatniego();

// Where the reader is looked for beside the program at path wlasny.
std::string program_czytnika(const std::string& wlasny);

}  // namespace czytnik
