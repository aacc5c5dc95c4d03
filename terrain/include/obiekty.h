#pragma once

// The terrain model: the loaded map, the display settings, the map loader,
// the elevation colouring and the scene drawing. One process-wide instance,
// model; the window changes the display settings only through the four
// setters and the map only through wczytaj_mape.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "maska_brakow.h"
#include "siatka_wysokosci.h"

namespace obiekty {

// --- The model -------------------------------------------------------------
// The eight band bounds as one value, in the map file's order: depressions,
// valleys, uplands, mountains (from, to).
struct pasma_wysokosci {
    std::int32_t depresje_od = 0, depresje_do = 0;
    std::int32_t doliny_od = 0, doliny_do = 0;
    std::int32_t wyzyny_od = 0, wyzyny_do = 0;
    std::int32_t gory_od = 0, gory_do = 0;
    bool operator==(const pasma_wysokosci&) const = default;
    // Every bound, in the file's order, which is the order above.
    std::array<std::int32_t*, 8> granice()
    {
        auto& [a, b, c, d, e, f, g, h] = *this;
        return {&a, &b, &c, &d, &e, &f, &g, &h};
    }
};

// How a map is placed in the view. Set by the raster import; every .ckrv
// map keeps these values, and with them the drawing it has always had.
struct ulozenie_mapy {
    // The height drawn at 0, where the zero-level plane lies: h is drawn at
    // round((h - poziom_odniesienia) / skala).
    double poziom_odniesienia = 0.0;
    // Scene units a grid unit takes, across and up alike: a raster is drawn
    // as large as the 256 x 256 sample map, whatever its cells, so that it
    // lies whole in the view.
    double skala_widoku = 1.0;
    // A raster's cell across (a column's width) over its cell along (a
    // row's height) on the ground: below 1 for cells in degrees away from
    // the equator. Columns are drawn that much narrower; 1 for every .ckrv
    // map.
    double proporcja_komorek = 1.0;
    // Whether tiles whose cells come out smaller than a few pixels may be
    // drawn at a coarser stride (a raster's level of detail), and whether
    // the fill is shaded by the relief, lit from the north-west. A .ckrv map
    // keeps false: every cell at the chosen stride in its height's colour,
    // as it has always been drawn.
    bool poziomy_szczegolow = false;
    // Whether the cells are drawn from the grid's first row and column,
    // where a raster's first row and column lie, and at a stride no coarser
    // than shows a cell (a raster's). A .ckrv map keeps false: from row and
    // column 2 at stride 1, 1 at any other, as it has always been drawn.
    bool od_pierwszej_komorki = false;
    bool operator==(const ulozenie_mapy&) const = default;
};

// A map's values beside its grid: the header, the bands and the placing.
struct wartosci_mapy {
    std::int32_t wiersze = 0;  // R, rows (the scene's Z direction)
    std::int32_t kolumny = 0;  // C, columns (the scene's X direction)
    double skala = 0.0;        // height divisor: h is drawn at round(h / skala)
    pasma_wysokosci pasma;
    ulozenie_mapy ulozenie;
    bool operator==(const wartosci_mapy&) const = default;
};

// A raster streamed: its first picture is read at a coarse step
// (krok_zgrubny grid points each way), every other grid point given the
// height and data of the coarse point nearest it; the reader process then
// reads the file's own cells block by block (bok x bok points) as the view
// needs them, nearest the view's middle first. A tile of the drawing whose
// blocks are not all read is drawn no finer than the coarse step.
enum class stan_bloku : std::uint8_t { zgrubny, zadany, wczytany };

// A window of the raster's own cells, every krok-th each way from
// (x0, y0), w by h of them: where the grid holds every krok_siatki-th cell
// of a raster too large for it, the view comes near through windows of the
// file's cells read apart from the grid (okna).
struct okno_rastra {
    std::uint32_t x0 = 0, y0 = 0, w = 0, h = 0;
    std::uint32_t krok = 1;  // 1 to najwiekszy_krok_okna
    std::size_t komorek() const { return std::size_t{w} * h; }
    bool operator==(const okno_rastra&) const = default;
};
inline constexpr std::uint32_t najwiekszy_krok_okna = 64;
// The grid's coarsest step windows are asked for at: a tile's window is
// then some 4 million cells (20 MiB), and its pieces 256.
inline constexpr std::int32_t najwiekszy_krok_okien = 16;

struct okno_szczegolow {
    okno_rastra okno;
    std::vector<std::int32_t> wysokosci;  // w x h, row after row
    std::vector<std::uint8_t> braki;      // 1 where a cell has no data
    bool wczytane = false;
    std::uint64_t uzyte = 0;  // the last frame that drew from it
};

struct bloki_mapy {
    std::int32_t bok = 0;  // 0: the grid is whole, nothing streamed
    std::int32_t krok_zgrubny = 1;
    std::int32_t kolumn = 0, wierszy = 0;  // blocks each way
    std::vector<stan_bloku> stan;          // row after row of blocks
    // The raster's own cells each way, and the grid's step over them: grid
    // point p (from 1) holds the raster's cell (p - 1) krok_siatki.
    std::uint32_t kolumn_rastra = 0, wierszy_rastra = 0;
    std::int32_t krok_siatki = 1;
    // The windows of the file's cells kept, by number, and how many were
    // read since the load.
    std::map<std::uint32_t, okno_szczegolow> okna;
    std::size_t okien_wczytanych = 0;
    bool strumien() const { return bok > 0; }
};

// Everything a load sets, in one value. A load builds one and puts it in
// the model with one assignment; moving a map moves its grid and mask as
// siatka_wysokosci and maska_brakow do, counted as a change of both.
struct mapa_terenu : wartosci_mapy {
    // The height grid, wysokosci[column][row], (kolumny + 1) x (wiersze + 1).
    // Column 0 and row 0 exist but no map fills them.
    siatka_wysokosci wysokosci;
    // The grid points without data, of the grid's size, or empty: every
    // text map's, and a raster's where each cell has a height. Such a point
    // keeps the lowest valid height in wysokosci, and no cell with a corner
    // on it is drawn.
    maska_brakow brak_danych;
    // A raster streamed: which blocks of the grid hold the file's own cells
    // yet; none for every text map and a raster read whole.
    bloki_mapy bloki;
};

// The display settings, changed by the window through the four setters
// below, and the light as the scene was last set up with it.
struct ustawienia_rysowania {
    std::string tryb_rysowania;    // "siatka" (mesh) or "wypelnienie" (fill)
    std::int32_t precyzja = 0;     // drawing stride in grid cells
    bool koloruj = false;          // colour by elevation band
    std::int32_t wyroznienie = 0;  // 0 none, 1..4 highlighted band
    bool swiatlo = false;          // light 0 on at the last ustaw_swiatlo
};

// The model: the map and the display settings, one instance for the
// process. Assigning {} puts it back as the program starts.
struct model_terenu {
    mapa_terenu mapa;
    ustawienia_rysowania ustawienia;
};
extern model_terenu model;

// The model's parts by their own names, read and assigned as the model's.
inline constinit std::int32_t& wiersze = model.mapa.wiersze;
inline constinit std::int32_t& kolumny = model.mapa.kolumny;
inline constinit double& skala = model.mapa.skala;
inline constinit double& poziom_odniesienia = model.mapa.ulozenie.poziom_odniesienia;
inline constinit double& skala_widoku = model.mapa.ulozenie.skala_widoku;
inline constinit double& proporcja_komorek = model.mapa.ulozenie.proporcja_komorek;
inline constinit bool& poziomy_szczegolow = model.mapa.ulozenie.poziomy_szczegolow;
inline constinit bool& od_pierwszej_komorki = model.mapa.ulozenie.od_pierwszej_komorki;
inline constinit std::int32_t& depresje_od = model.mapa.pasma.depresje_od;
inline constinit std::int32_t& depresje_do = model.mapa.pasma.depresje_do;
inline constinit std::int32_t& doliny_od = model.mapa.pasma.doliny_od;
inline constinit std::int32_t& doliny_do = model.mapa.pasma.doliny_do;
inline constinit std::int32_t& wyzyny_od = model.mapa.pasma.wyzyny_od;
inline constinit std::int32_t& wyzyny_do = model.mapa.pasma.wyzyny_do;
inline constinit std::int32_t& gory_od = model.mapa.pasma.gory_od;
inline constinit std::int32_t& gory_do = model.mapa.pasma.gory_do;
inline constinit siatka_wysokosci& wysokosci = model.mapa.wysokosci;
inline constinit maska_brakow& brak_danych = model.mapa.brak_danych;
inline constinit std::string& tryb_rysowania = model.ustawienia.tryb_rysowania;
inline constinit std::int32_t& precyzja = model.ustawienia.precyzja;
inline constinit bool& koloruj = model.ustawienia.koloruj;
inline constinit std::int32_t& wyroznienie = model.ustawienia.wyroznienie;

// The model's band bounds now, and all eight set at once.
inline pasma_wysokosci pasma_modelu() { return model.mapa.pasma; }
inline void ustaw_pasma(const pasma_wysokosci& pasma) { model.mapa.pasma = pasma; }

// --- The terrain in the scene ---------------------------------------------
// Applies skala_widoku and proporcja_komorek to the current matrix; nothing at
// all while both are 1.
void ustaw_skale_widoku();

// What the window's view of a raster needs of the map as the frame draws it,
// in scene units: the drawing's grid units after ustaw_skale_widoku (across
// skala_widoku * proporcja_komorek, along and up skala_widoku). Each reads
// the model as it is and answers nothing while a load runs.
//
// What the frame draws spans: its cells and the zero-level plane on the
// ground, their lowest and highest drawn height (0, the plane's, among
// them), and the shorter side of a grid cell.
struct zasieg_sceny {
    double x_od, x_do, z_od, z_do;
    double y_od, y_do;
    double komorka;
};
// Nothing where no cell is drawn (no drawing mode, a load under way).
std::optional<zasieg_sceny> zasieg_terenu_w_scenie();
// The drawn surface's height over (x, z): the drawn cell's corners at the
// stride, interpolated across it; NaN where no cell is drawn there (outside
// the cells, a cell without data).
double wysokosc_terenu_w_scenie(double x, double z);
// How far (x, y, z) is at least from the drawn terrain, everything under its
// surface counted as terrain: a distance to boxes over blocks of cells,
// each up to the block's highest point, so never more than the true one
// and never changing faster than the point moves. Infinite where nothing is
// drawn. The boxes come from the grid once after each change of it.
double odleglosc_od_terenu(double x, double y, double z);

// --- Errors ----------------------------------------------------------------
// Every failure the model raises, the map loader's and the raster import's.
// what() is the text the error box shows; kod() is the error's number: the
// codes below, or a system error number for "I/O error <number>".
class blad_mapy : public std::runtime_error {
public:
    blad_mapy(int kod, const std::string& tekst) : std::runtime_error(tekst), kod_(kod) {}
    int kod() const noexcept { return kod_; }

private:
    int kod_;
};

// The texts are tekst_bledu's.
inline constexpr int kod_brak_pliku = 2;                // no such file
inline constexpr int kod_zla_nazwa = 3;                 // no such folder, or a name too long
inline constexpr int kod_za_duzo_plikow = 4;            // no file handle left
inline constexpr int kod_brak_dostepu = 5;              // no read access, or not a regular file
inline constexpr int kod_blad_odczytu = 100;            // a raster's cells, or a packed map's bytes, could not be read
inline constexpr int kod_zla_liczba = 106;              // a value that is not a number of its kind
inline constexpr int kod_zakres = 201;                  // a grid size that cannot be represented
inline constexpr int kod_brak_pamieci = 203;            // no memory for the map
inline constexpr int kod_nieobslugiwany_format = 1001;  // no raster that can be read
inline constexpr int kod_brak_wysokosci = 1002;         // a raster whose every cell is nodata
inline constexpr int kod_niepasujace_kafle = 1003;      // a tile that cannot join the others into one map
inline constexpr int kod_niedozwolony_plik = 1004;      // a file a raster names that is no regular local file
inline constexpr int kod_za_duzo_czesci = 1005;         // more tiles, members or sources than one map may have
inline constexpr int kod_awaria_czytnika = 1006;        // the raster reader's process ended or could not start
inline constexpr int kod_za_maly_raster = 1007;         // a raster of fewer rows or columns than a cell needs drawn
inline constexpr int kod_za_gleboko = 1008;             // rasters naming rasters deeper than najwiecej_zagniezdzen
inline constexpr int kod_raster_nazywa_siebie = 1009;   // a raster naming itself, directly or through others
// The most tiles (files, or an archive's members) and the most sources a
// raster may name, nested ones counted, in one map.
inline constexpr std::size_t najwiecej_czesci = 4096;
inline constexpr std::size_t najwiecej_zrodel = 65536;
// How deep rasters may name one another (a .vrt naming a .vrt ...), the
// file opened counted.
inline constexpr int najwiecej_zagniezdzen = 8;
// A refusal names what a file names, which may be of any length: past this
// many characters the name is cut, an ellipsis after it.
inline constexpr std::size_t najdluzsza_nazwa_odmowy = 200;

// The text of error kod, naming the file nazwa where the text has a name;
// a code not listed above is a system error number, "I/O error <kod>".
std::string tekst_bledu(int kod, const std::string& nazwa = {});

// Raises blad_mapy with kod and its text: the one way the model reports a
// failure.
[[noreturn]] void zglos_blad(int kod, const std::string& nazwa = {});

// --- Loader and setters ----------------------------------------------------
// Loads the map at path nazwa (bytes, as the system takes them). Throws
// blad_mapy on failure. The file is opened first, so a name that is missing,
// in a missing folder, empty, or no regular file gets the loader's error
// whatever its extension. Then the reader is chosen by content: a file the
// reader of other formats recognises goes to it, a text map packed in an
// archive it opens is read from there, and every other file is read as a
// ".ckrv" text map (a name ending in ".ckrv" always is). Names beginning
// "/vsi" are refused: only real files are opened.
void wczytaj_mape(const std::string& nazwa);

// Several files as one map (tiles): the reader of other formats joins them.
// An error about one of them names it: a text that names no file gets
// " - " and the name after it. One name is wczytaj_mape.
void wczytaj_mapy(const std::vector<std::string>& nazwy);

// --- Progress of a load ------------------------------------------------------
// Told how far the load under way has come, as the fraction of its bytes (a
// text map) or rows (a raster) read: now and then, not for every value,
// rising and ending at 1. Answering false stops the load at once: the load
// throws wczytywanie_przerwane and leaves the model as a load that failed at
// that point does. It must not start a load itself. Empty: loads run to the
// end untold.
extern std::function<bool(double ulamek)> postep_wczytywania;

// What a load stopped by postep_wczytywania throws: no error, the user's
// choice, so no error box shows it.
class wczytywanie_przerwane : public std::exception {
public:
    const char* what() const noexcept override { return "Load stopped"; }
};

// For the readers: tells postep_wczytywania the fraction, and throws
// wczytywanie_przerwane when it answers false.
void zglos_postep(double ulamek);

// For reads inside a library that must not be unwound through (GDAL's):
// the same without the throw, answering whether the load may go on; the
// second tells the fraction last told again. Once a load was stopped they
// answer false untold until it ends, zglos_postep throws, and every error
// the load raises after it is the stop (wczytywanie_przerwane), since a
// read cut short by the user is no fault of the file.
bool postep_trwa(double ulamek);
bool postep_trwa();
// Whether the load under way was stopped; safe from any thread.
bool wczytywanie_zatrzymane();

// True while wczytaj_mape or wczytaj_mapy runs: the model is then half
// replaced, and a frame must not draw it.
extern bool trwa_wczytywanie;

// Bytes of a map from somewhere other than a plain file (inside an archive).
class zrodlo_bajtow {
public:
    virtual ~zrodlo_bajtow() = default;
    // Up to n bytes into bufor; 0 at the end. Throws blad_mapy on failure.
    virtual std::size_t czytaj(unsigned char* bufor, std::size_t n) = 0;
    // The size, where known (it sizes the reader's buffer), else 0.
    virtual std::size_t rozmiar() const = 0;
    // How far the load has come once przeczytane bytes were read: of the
    // size, or (a packed map's) of the packed bytes; 0 where unknown.
    virtual double ulamek(std::size_t przeczytane) const
    {
        return rozmiar() ? static_cast<double>(przeczytane) / static_cast<double>(rozmiar()) : 0.0;
    }
};

// The reader of other map formats (elevation rasters), set by the program's
// start where one is built in. Each of its readers fills the whole model or,
// on failure, throws blad_mapy and leaves the model as it was.
struct czytnik_innych_map {
    // Whether the regular file nazwa is one of its maps; a cheap look at the
    // content.
    bool (*rozpoznaj)(const std::string& nazwa) = nullptr;
    void (*wczytaj)(const std::string& nazwa) = nullptr;
    void (*wczytaj_kilka)(const std::vector<std::string>& nazwy) = nullptr;
    // A text map packed in the archive nazwa, or nothing when nazwa holds
    // none.
    std::unique_ptr<zrodlo_bajtow> (*otworz_spakowana)(const std::string& nazwa) = nullptr;
    // The load is over, however it ended: whatever the reader still holds
    // for it goes.
    void (*zakoncz)() = nullptr;
};
extern czytnik_innych_map inne_mapy;

// The reader of a streamed raster's blocks, set by the reader's client for
// as long as it streams: zadaj asks for block nr (row after row of
// blocks), false where enough are on their way already; odbierz takes what
// has arrived into the grid, never waiting, each whole block told with
// blok_wczytany, and raises blad_mapy where the reader failed (the stream
// then ended); zakoncz ends the stream at once.
//
// zadaj_okno asks for window o of the raster's own cells as window nr,
// false where enough are on their way; odbierz writes its rows where
// okno_do_zapisu says and tells the whole window with okno_wczytane.
struct doczytywanie_blokow {
    bool (*zadaj)(std::uint32_t nr) = nullptr;
    bool (*zadaj_okno)(std::uint32_t nr, const okno_rastra& o) = nullptr;
    void (*odbierz)() = nullptr;
    void (*zakoncz)() = nullptr;
};
extern doczytywanie_blokow doczytywanie;

// A streamed raster's first picture made its grid: mapa's grid and mask,
// of its kolumny x wiersze, from the coarse grid zgrubna and its mask
// braki (every krok-th cell each way, from the first), each point taking
// the height and data of the coarse point nearest it; its blocks of bok
// points each way all coarse. Raises kod_brak_pamieci where the grid does
// not fit.
void rozciagnij_zgrubna(mapa_terenu& mapa, const siatka_wysokosci& zgrubna, const maska_brakow& braki,
                        std::int32_t krok, std::int32_t bok);

// Block nr of the model's grid holds the file's own cells now: the tiles
// over it are measured again and may be drawn finer.
void blok_wczytany(std::uint32_t nr);

// Where window nr's cells go as they arrive (w x h heights and bytes, row
// after row), or nothing where it is no longer wanted: its rows are then
// dropped.
struct komorki_okna {
    okno_rastra okno;
    std::int32_t* wysokosci = nullptr;
    std::uint8_t* braki = nullptr;
};
std::optional<komorki_okna> okno_do_zapisu(std::uint32_t nr);
// Window nr holds the file's cells now.
void okno_wczytane(std::uint32_t nr);

// How a streamed raster stands, for the benchmarks and the tests.
struct stan_doczytywania {
    std::size_t blokow = 0;      // 0: nothing streamed
    std::size_t wczytanych = 0;  // blocks holding the file's own cells
    std::size_t w_drodze = 0;    // asked for, not yet here
    // Tiles the last frame drew coarser than it wanted, their cells not read.
    std::size_t czekajacych_platow = 0;
    // Windows of the file's own cells read since the load.
    std::size_t okien_wczytanych = 0;
};
stan_doczytywania doczytywanie_teraz();

// A raster read whole, built aside the model, whoever read it (the import
// in this process, or the reader process it runs in): its map, and a word
// for pokaz_informacje (the raster read at a coarser step), or nothing.
struct mapa_rastra : mapa_terenu {
    std::string informacja;
};
// Puts the raster's map in the model (its grid and mask taken, left
// empty), its level of detail switched on, and tells the information if
// any. Nothing in it can fail.
void ustaw_raster(mapa_rastra& raster);

// A word to the user that is no error (a raster read at a coarser step than
// its own), shown by the window where it sets one; nothing otherwise.
extern void (*pokaz_informacje)(const std::string& tekst);

// The one memory budget of the map and of everything drawn from it:
// limit_pamieci_mapy, or, when that is 0 (the default), what the process
// may really take: the smallest of half the physical memory, the room its
// memory cgroups leave and the room RLIMIT_AS and RLIMIT_DATA leave, each
// less what the process uses beside the map (budzet_pamieci.h). Read anew
// as each load starts, and at most a second old for a frame. A load must
// fit the grid, the grid it replaces, what it reads through and what the
// drawing needs beside its buffers; the drawing's buffers take what is
// left, up to a bound of their own, and what does not fit them is drawn
// cell by cell.
std::size_t budzet_pamieci_mapy();
extern std::size_t limit_pamieci_mapy;

// The grid size, columns and rows, for kolumny and wiersze, checked before
// anything is allocated: raises kod_zakres where the size cannot be
// represented and kod_brak_pamieci where it, with what the drawing needs
// beside its buffers, does not fit what dostepna_pamiec_siatki leaves.
std::pair<std::size_t, std::size_t> wymiary_siatki(std::int32_t kolumny, std::int32_t wiersze);

// Runs przydziel, which allocates the map's memory (a grid, a mask, what a
// load reads through), memory running out raised as kod_brak_pamieci.
template <typename F>
decltype(auto) przydziel_albo_zglos(F&& przydziel)
{
    try {
        return std::forward<F>(przydziel)();
    } catch (const std::bad_alloc&) {
        zglos_blad(kod_brak_pamieci);
    }
}

// Bytes of the budget a new grid and what is made from it may take now, the
// grid it replaces counted: the model's, or the one a text load reads into
// while it runs.
std::size_t dostepna_pamiec_siatki();
// Bytes the drawing needs beside its buffers for a grid of kolumny x wiersze
// cells.
std::size_t pamiec_rysowania_siatki(std::size_t kolumny, std::size_t wiersze);

void ustaw_tryb_rysowania(const std::string& tryb);
void ustaw_precyzje(std::int32_t krok);
void ustaw_kolorowanie(bool wlacz);
void ustaw_wyroznienie(std::int32_t tryb);

// Releases the grid, the mask and the mode string (program end).
void zwolnij_model();

// --- Colouring and drawing (into the current GL context) -------------------
// Sets the current colour of the next vertex from raw height h, or leaves it.
void kolor_wysokosci(std::int32_t h);
// Light 0, lighting, colour material and the next frame's clear colour.
void ustaw_swiatlo(bool wlaczone);
// The terrain grid at stride precyzja, as mesh or fill.
void rysuj_teren();
// One flat quadrilateral at height 0 under the whole map.
void rysuj_poziom_zerowy();

}  // namespace obiekty
