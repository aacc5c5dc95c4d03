#pragma once

// Shared fixture pieces: a fresh terrain model for every test, and map files
// written from text into a temporary folder.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "obiekty.h"
#include "pamiec_procesu.h"

namespace testy {

// Puts the terrain model back to its state at program start: the map, the
// display settings, the hooks (progress, the reader of other formats, the
// information box), the map's memory limit, the buffers and their test
// seams (their limit, the tiles' shape, the counts of tiles built); and the
// recording GL's matrices back to their defaults. All but rysuj_z_buforow:
// drawing by the walk is a fixture's choice for all its tests, kept across
// its own calls of this and put back by it.
void wyzeruj_model();

// The side of a square grid larger than the machine's memory, which the
// memory guard refuses on any machine.
std::int32_t bok_za_duzej_siatki();

// A temporary folder that holds the files a test writes.
class pliki_testowe {
public:
    pliki_testowe();
    ~pliki_testowe();
    // Writes the bytes of tresc to a file and returns its path.
    std::string zapisz(const std::string& nazwa, const std::string& tresc) const;
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// A map's text, as zapis_mapy.h writes it: the header lines and then the
// heights, one per line.
std::string mapa(int wiersze, int kolumny, const std::string& skala, const std::vector<int>& pasma,
                 const std::vector<int>& wysokosci);

// Everything a load sets, for comparing two loads.
struct stan_modelu {
    obiekty::wartosci_mapy wartosci;  // the header, the bands, the placing
    std::size_t kolumn_siatki, wierszy_siatki;
    std::vector<std::int32_t> komorki;              // row after row, row 0 and column 0 too
    std::vector<std::array<std::size_t, 2>> braki;  // the points without data, column and row
    bool operator==(const stan_modelu&) const = default;
};
void PrintTo(const stan_modelu& s, std::ostream* o);
// The model as it stands.
stan_modelu stan();

// Loads the map at sciezka, the progress hook answering false at call
// przerwij (from 1; 0: never), and returns the fractions it was told.
std::vector<double> wczytaj_z_postepem(const std::string& sciezka, std::size_t przerwij = 0);
// A fixture file, by its path under tests/ (the hostile files in dane/).
std::string dane(const std::string& nazwa);

// The process's memory (pamiec_procesu.h), and whether a sanitizer runs.
using proces::pamiec_procesu;
using proces::pod_sanitizerem;
using proces::wyzeruj_szczyt_pamieci;

// A grid of k x w points, as a raster's: the model's kolumny and wiersze,
// heights wysokosc(c, r) at the points from od to k and w (row and column 0
// are the grid's border), points without data where brak says (nullptr:
// none), from od_brakow; the grid announced changed.
using wysokosc_w_punkcie = std::function<std::int32_t(std::int32_t c, std::int32_t r)>;
using brak_w_punkcie = bool (*)(std::int32_t c, std::int32_t r);
void wypelnij_siatke(std::int32_t k, std::int32_t w, const wysokosc_w_punkcie& wysokosc, brak_w_punkcie brak,
                     std::int32_t od = 1, std::int32_t od_brakow = 1);

// The frame a test reads in the recording GL: the mesh at stride krok, seen
// from straight above at the default distance, nothing recorded yet.
void przygotuj_klatke_z_gory(int krok);

class ModelTerenu : public ::testing::Test {
protected:
    void SetUp() override { wyzeruj_model(); }
    void TearDown() override { wyzeruj_model(); }
    // Writes a map and loads it.
    void wczytaj(const std::string& tresc, const std::string& nazwa = "mapa.ckrv")
    {
        obiekty::wczytaj_mape(pliki.zapisz(nazwa, tresc));
    }
    pliki_testowe pliki;
};

}  // namespace testy

namespace obiekty {
void PrintTo(const pasma_wysokosci& p, std::ostream* o);
}  // namespace obiekty
