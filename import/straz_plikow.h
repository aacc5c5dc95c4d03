#pragma once

// The guard over everything GDAL opens on the viewer's behalf, not only the
// file the user named: the files a raster, a mosaic or an archive names
// inside it too.
//
// - Local files are read only where they are regular files off the
//   kernel's special file systems: a FIFO, a device, /dev/stdin, /proc or
//   /sys is refused before it can block a read; nothing is ever written.
// - Every virtual file system that reaches the network or a stream is
//   replaced by one that finds nothing; the archives, memory and parts of
//   local files stay.
// - Every driver's open is handed only a local file, an allowed virtual
//   one, a subdataset of one, or nothing that can be reached: connection
//   strings and web addresses, which some drivers' libraries open
//   themselves, are refused whatever names them.
//
// What was refused fails the load (kod_brak_dostepu, naming it). Reads of
// local files keep the load's progress dialog alive, and stop once the user
// stopped the load.

#include <cstdint>
#include <string>
#include <string_view>

#include "obiekty.h"

namespace import_rastra {

// Told of every local file the guard opens for GDAL while a load runs, once
// it found it a regular file: the reader process lets the libraries under
// GDAL open no other file of the user's. Nothing where unset.
extern void (*plik_przepuszczony)(const char* nazwa);

// Installs the guard, once for the process, after GDAL's drivers.
void postaw_straz();

// Whether GDAL may be handed the name nazwa (the drivers' rule, above).
bool nazwa_dozwolona(const std::string& nazwa);

// A load's watch: refusals recorded from its start, and the thread the
// load runs on (only there may the progress hook be told). A
// nested one shares the outer one's record.
class straz_wczytywania {
public:
    straz_wczytywania();
    ~straz_wczytywania();
    straz_wczytywania(const straz_wczytywania&) = delete;
    straz_wczytywania& operator=(const straz_wczytywania&) = delete;

    // Raises kod_brak_dostepu naming the first thing refused so far.
    static void sprawdz();

private:
    bool zewnetrzna_;
};

// f() under a load's watch: a refusal, whether f fails for it or not, is
// the load's error.
template <typename F>
auto pod_straza(F f)
{
    const straz_wczytywania straz;
    try {
        auto wynik = f();
        straz_wczytywania::sprawdz();
        return wynik;
    } catch (...) {
        straz_wczytywania::sprawdz();
        throw;
    }
}

// Bytes read from local files by the process so far (during loads).
std::uint64_t przeczytane_bajty();

// GDAL's progress callback for the load under way: pZakres points to a
// zakres_postepu, over which GDAL's own fraction is spread. False (the
// work stops) once the user stopped the load; on GDAL's worker threads it
// only answers.
struct zakres_postepu {
    double od = 0.0;
    double do_ = 0.0;
};
int postep_gdal(double ulamek, const char* tekst, void* zakres);

// --- Between the guard's files -----------------------------------------------

// Records a refusal of nazwa in the load under way; the first one is the
// load's error, with the code kod.
void odmow(const std::string& nazwa, int kod = obiekty::kod_niedozwolony_plik);

// Whether nazwa is, after links, a regular local file off the special file
// systems (or, with folder_tez, a folder).
bool lokalny_obiekt_dozwolony(const std::string& nazwa, bool folder_tez);

// Whether anything, even a dangling link, is at nazwa.
bool istnieje(const std::string& nazwa);

// Whether nazwa names one of the virtual file systems kept (nazwa starting
// with "/vsi").
bool dozwolony_wirtualny(std::string_view nazwa);

// Installs the guard of driver opens (straz_sterownikow.cpp).
void strzez_sterownikow();

}  // namespace import_rastra
