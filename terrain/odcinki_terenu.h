#pragma once

// The pieces of the buffered terrain drawing and how each is built
// (bufory_terenu.cpp tells how the drawing uses them). By file:
// odcinki_terenu.cpp the buffers' memory and the frame's tiles and their
// boxes; barwy_wierszy.cpp the colour each row of cells leaves current;
// budowa_platu.cpp a tile's vertex, colour and index arrays;
// poziomy_szczegolow.cpp a raster's coarse tiles; cieniowanie.cpp the
// shade of a raster's filled vertices.

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "barwy.h"
#include "bryla_widzenia.h"
#include "zakres_rysowania.h"

namespace obiekty {

// --- Memory of the buffers ---------------------------------------------------
// Every array of the buffered drawing is taken through przydzial_buforow,
// which counts its bytes and refuses an allocation past the smaller of
// limit_pamieci_buforow and the share of the map's budget the drawing
// leaves itself (ustaw_udzial_buforow) with std::bad_alloc, as memory
// running out would.
extern std::size_t limit_pamieci_buforow;  // no limit by default
void ustaw_udzial_buforow(std::size_t bajtow);
std::size_t zajeta_pamiec_buforow();
void zajmij_pamiec_buforow(std::size_t bajtow);  // throws std::bad_alloc past the limit
void oddaj_pamiec_buforow(std::size_t bajtow) noexcept;

template <typename T>
struct przydzial_buforow {
    using value_type = T;
    przydzial_buforow() = default;
    template <typename U>
    przydzial_buforow(const przydzial_buforow<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        zajmij_pamiec_buforow(n * sizeof(T));
        try {
            return std::allocator<T>().allocate(n);
        } catch (...) {
            oddaj_pamiec_buforow(n * sizeof(T));
            throw;
        }
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        std::allocator<T>().deallocate(p, n);
        oddaj_pamiec_buforow(n * sizeof(T));
    }
    template <typename U>
    bool operator==(const przydzial_buforow<U>&) const noexcept
    {
        return true;
    }
};

template <typename T>
using tablica = std::vector<T, przydzial_buforow<T>>;

// --- Tiles ---------------------------------------------------------------------
// The frame's cells are cut into tiles of at most komorek_w_placie cells: a
// block of rows by a block of columns. A tile's cells are drawn row after
// row, each row in runs of at most komorek_w_kawalku cells whose boxes
// decide what lies wholly outside the view.
inline constexpr std::int64_t komorek_w_placie = 16384;  // four vertices a cell fit unsigned short indices
inline constexpr std::int64_t najszerszy_plat = 256;
inline constexpr std::int64_t komorek_w_kawalku = 16;

// The tiles' shape: at most komorek cells (komorek_w_placie at most) and
// at most szerokosc columns. A test makes tiles small, so that a small map
// has many.
struct ksztalt_platow {
    std::int64_t komorek = komorek_w_placie;
    std::int64_t szerokosc = najszerszy_plat;
    bool operator==(const ksztalt_platow&) const = default;
};
extern ksztalt_platow ksztalt_platu;

// Tiles built so far each way: one vertex per grid point, or the general
// way where a vertex can keep the colour of the one before it, or coarse
// (poziomy_szczegolow.h).
struct liczniki_budowy {
    std::size_t po_punktach = 0, ogolnie = 0, zgrubnie = 0;
};
extern liczniki_budowy zbudowane_platy;

// A tile's level of detail: its cells drawn every 2^poziom cells of the
// stride, and the level of each edge's points (top, bottom, left, right: at
// rows i0 and i1, columns j0 and j1), coarser where a neighbour is drawn
// coarser, so that the edges meet. Where the fill is shaded, the level each
// corner is shaded at too: the coarsest of the tiles around it, the one
// across the corner among them, so that every tile gives it one shade. All
// zero: the tile's cells as they are.
struct poziomy_platu {
    std::int8_t poziom = 0;
    std::array<std::int8_t, 4> krawedzie{};
    std::array<std::int8_t, 4> rogi{};
    bool zwykly() const
    {
        return poziom == 0 && krawedzie == std::array<std::int8_t, 4>{} && rogi == std::array<std::int8_t, 4>{};
    }
    bool operator==(const poziomy_platu&) const = default;
};
enum krawedz : std::size_t { gorna, dolna, lewa, prawa };
enum rog : std::size_t { lewy_gorny, prawy_gorny, lewy_dolny, prawy_dolny };

// The cells of one tile: rows [i0, i1), columns [j0, j1).
struct obszar_platu {
    std::int64_t i0, i1, j0, j1;
    std::int64_t wierszy() const { return i1 - i0; }
    std::int64_t kolumn() const { return j1 - j0; }
    std::int64_t kawalkow_w_wierszu() const { return (kolumn() + komorek_w_kawalku - 1) / komorek_w_kawalku; }
};

// A tile's arrays, once built.
struct odcinek {
    std::uint32_t plat = 0;  // the tile it belongs to
    // x, y, z per vertex: as floats where every coordinate is one exactly,
    // else as integers.
    tablica<GLfloat> polozenia;
    tablica<GLint> polozenia_calkowite;
    tablica<GLfloat> kolory;  // r, g, b per vertex, unless all are one
    bool jednolita = false;
    barwa barwa_jednolita{};
    tablica<GLushort> indeksy;  // 4 (fill) or 6 (mesh) per cell drawn, row after row
    // Where a mask leaves cells out: the cells drawn before each run, row
    // after row, and after the last. Empty without a mask, every cell drawn.
    tablica<std::uint32_t> poczatki_kawalkow;
    // The drawn heights' lowest and highest of every run, row after row.
    tablica<GLfloat> wysokosci_kawalkow;
    std::uint64_t uzyty = 0;   // the last frame that drew it
    bool od_poczatku = false;  // its colours depend on the colour the frame starts with
    // What a coarse tile was built for (poziomy_szczegolow.h): its level and
    // its edges' levels. A coarse tile is drawn whole, in one call, and has
    // no runs; its cells are counted apart, since a mesh's border may take
    // fewer indices than its cells.
    poziomy_platu poziomy{};
    bool zgrubny = false;
    std::size_t komorek_zgrubnych = 0;

    std::size_t pamiec() const;
    void zwolnij();
    // Whether the n colours at kolory (r, g, b each) are one, noted in
    // jednolita and barwa_jednolita: a tile of one colour needs no colour
    // array.
    bool jednolita_z(const GLfloat* kolory, std::size_t n);
};

struct plat {
    // Its cells' box; until they are read, their column, every height a
    // drawn one can be.
    pudlo p;
    bool wysokosci_znane = false;
    std::int32_t nr = -1;  // its arrays in odcinki_klatki::odcinki, or none
    // The level of detail it was last drawn at, and what it is drawn with in
    // the current frame.
    poziomy_platu poziomy{};
    // A streamed raster's tile drawn coarser than it wants, its cells not
    // read yet.
    bool czeka = false;
    // A streamed raster's tile whose grid holds every f-th of the file's
    // cells (szczegoly.h): the level of the file's cells it wants, -1 for
    // none finer than the grid's, and whether the frame draws it from a
    // window of them.
    std::int8_t drobny = -1;
    bool szczegolowy = false;
};

// A tile drawn from a window of the file's own cells, cut into pieces of
// the raster's cells, each with its box, levels and arrays as a tile has.
struct kawalek_szczegolu {
    pudlo p;
    std::int64_t x0, x1, y0, y1;  // the raster's points: columns [x0, x1], rows [y0, y1]
    poziomy_platu poziomy{};
    std::int8_t chce = -1;  // its own level last frame, -1 before
    bool zbudowany = false;
    odcinek o;
};
struct szczegoly_platu {
    std::uint32_t okno = 0;       // in model.mapa.bloki.okna
    std::int8_t poziom_okna = 0;  // the finest level its cells allow
    std::int64_t kolumn = 0, wierszy = 0;
    tablica<kawalek_szczegolu> kawalki;  // row after row
};

// Arrays a build reuses from one tile to the next.
struct robocze_budowy {
    tablica<std::int32_t> pierwszy_wierzcholek, nastepny_wierzcholek;
    tablica<GLint> polozenia;
    tablica<GLfloat> kolory;
    tablica<std::pair<std::uint64_t, std::uint32_t>> porzadek;
    tablica<GLushort> nowy_numer;
};

// The colour current after each row of cells, as far as a frame's own
// vertices decide it: found on demand, kept until a colour setting changes.
struct barwy_wierszy {
    enum class stan : std::uint8_t { nieznany, poczatek, barwa };
    struct po_wierszu {
        stan s = stan::nieznany;
        barwa b{};
    };
    tablica<po_wierszu> wiersze;
};

// The frame's tiles, band after band of rows, each band's tiles by column.
struct odcinki_klatki {
    std::int64_t szerokosc = 1, wysokosc = 1;  // a tile's cells, but the last in a row or band
    std::int64_t pasow = 0, w_pasie = 0;
    tablica<plat> platy;
    tablica<pudlo> pasy;  // every band's column
    tablica<odcinek> odcinki;
    tablica<std::int32_t> wolne;          // entries of odcinki holding nothing
    tablica<std::int32_t> do_zwolnienia;  // room to list every entry
    barwy_wierszy barwy;
    // The last cell the frame draws, cells (i, j), once found: a mask may
    // leave out many at the end.
    bool ostatnia_znana = false;
    std::optional<std::pair<std::int64_t, std::int64_t>> ostatnia;
    std::size_t pamiec = 0;  // bytes the built tiles hold
    robocze_budowy robocze;
    // The tiles drawn from windows of the file's cells, by tile.
    std::map<std::uint32_t, szczegoly_platu> szczegoly;

    obszar_platu obszar(const zakres_rysowania& z, std::size_t nr) const;
};

// Cuts the frame's cells into tiles; nothing read, nothing built.
void uloz_platy(odcinki_klatki& k, const zakres_rysowania& z);

// Reads tile nr's heights into its box.
void zmierz_plat(odcinki_klatki& k, const zakres_rysowania& z, std::size_t nr);

// Forgets every row's colour (a colour setting changed).
void zapomnij_barwy(odcinki_klatki& k, const zakres_rysowania& z);

// The colour current before cell (i, j) in the walk's order, as the frame's
// own vertices leave it; nothing when no vertex before it sets one, so that
// it is the colour the frame starts with.
std::optional<barwa> barwa_przed(odcinki_klatki& k, const zakres_rysowania& z, std::int64_t i, std::int64_t j);

// The colour the frame's last vertex leaves, the frame starting with
// poczatek.
barwa barwa_na_koncu(odcinki_klatki& k, const zakres_rysowania& z, const barwa& poczatek);

// Builds tile nr's arrays at the given levels of detail (none: its cells as
// they are), the frame starting with poczatek. Throws std::bad_alloc and
// leaves the tile unbuilt when memory runs out.
void zbuduj_plat(odcinki_klatki& k, const zakres_rysowania& z, std::size_t nr, const barwa& poczatek,
                 const poziomy_platu& poziomy = {});

// Drops tile nr's arrays.
void zwolnij_plat(odcinki_klatki& k, std::size_t nr);

}  // namespace obiekty
