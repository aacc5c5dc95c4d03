#pragma once

// The frame benchmark's tables and the runs of itself they make, each
// printing markdown on the standard output.

#include <string>
#include <vector>

// One start of the program on mapa, to its first frame shown (run by the
// start-up table in a process of its own).
int pierwsza_klatka(const char* mapa, int argc, char** argv);
// One start of the program on mapa, run as the user runs it, up to its
// first frame shown: wall from the spawn, the viewer's CPU and its raster
// reader's, in milliseconds. False where the start failed.
struct pierwszy_obraz {
    double sciana = 0, procesor = 0, czytnik = 0;
};
bool zmierz_pierwszy_obraz(const std::string& mapa, pierwszy_obraz& wynik);
// The start-up to the first frame shown on maps of the given sides (and on
// rasters, with the import), beside F3D's.
void tabela_startu(const std::vector<int>& boki);

// One generated map's frame rows (run by the frame table, a process a map).
int klatki_mapy(int ile, int bok, int argc, char** argv);
// The frames of the turning view on maps of the given sides, beside their
// floors, and whole turns.
void tabela_klatek(int ile, const std::vector<int>& boki);
// The whole frame of the running window, swap included, beside a bare clear
// and swap and beside the scene's floor, on the sample map probka.
int klatki_calosci(int ile, const char* probka, int argc, char** argv);
#ifdef MELVAN_GDAL
// The streamed rasters' table: the first picture, the viewer's peak memory
// and the frames while blocks stream, a wait of at most sekundy at each view.
void tabela_strumienia(double sekundy);
// One streamed raster's run of views (run by that table, a process each).
int widoki_strumienia(const char* raster, int bok, double sekundy, int argc, char** argv);
// A full SRTM 1" tile seen whole, edge-on and from above.
int klatki_rastra(int ile, int argc, char** argv);
// A raster's level of detail: a tile and a mosaic seen whole and near,
// beside the sample map probka.
int klatki_szczegolow(int ile, const char* probka, int argc, char** argv);
#endif
