#pragma once

// A streamed raster too large for its grid, which holds every f-th of the
// file's cells (bloki_mapy::krok_siatki, a power of two), comes near
// through windows of the file's own cells.
//
// A tile drawn at the grid's own level whose raster cells come out larger
// than the level of detail's least wants a level of them, 0 to log2 f (at
// log2 f, the grid's own). It asks for a window of its raster cells with a
// margin of f each way for their shades. Once that is read, and every tile
// in view around it holds the grid's cells, it is drawn from the window in
// pieces of bok_kawalka raster cells each way, each at its own
// level, their edges stitched to each other's as tiles' are. Its
// neighbours in view are drawn at the grid's own level, and its border
// every f-th cell at most: there the grid's points are the file's cells, so
// that both sides meet point for point, in height and in shade.
//
// Windows are kept up to limit_okien bytes: to ask for another, those no
// tile in view wanted this frame are dropped, the least recently wanted
// first.

#include <cstddef>
#include <cstdint>

#include "bryla_widzenia.h"
#include "odcinki_terenu.h"
#include "poziomy_szczegolow.h"
#include "zakres_rysowania.h"

namespace obiekty {

// A piece's side in the file's cells of the stride: a multiple of the
// grid's step, so that its corners and its edges at the grid's own level
// lie on the grid's points; small enough that each piece's level follows
// the view closely (pieces twice as long drew more cells and built slower,
// fewer calls notwithstanding).
inline constexpr std::int64_t kawalek_szczegolu_bok = 128;
static_assert(kawalek_szczegolu_bok % najwiekszy_krok_okien == 0);
inline constexpr std::size_t najwiecej_okien = std::size_t{128} << 20;
extern std::size_t limit_okien;  // najwiecej_okien but in a test

// Which tiles in view want the file's cells, and which of them the frame
// draws from their windows (plat::drobny, plat::szczegolowy); their
// neighbours in view at the grid's own level. Run once the tiles' levels
// are chosen, before their edges' are.
void wybierz_szczegolowe(odcinki_klatki& k, const zakres_rysowania& z, const miara_widoku& miara,
                         const tablica<std::uint32_t>& w_widoku, const tablica<bryla_widzenia::polozenie>& polozenia,
                         std::uint64_t klatka);

// The levels of the pieces of every tile drawn from its window, and of
// their edges and corners. Run once the tiles' edges are chosen.
void poziomy_kawalkow(odcinki_klatki& k, const zakres_rysowania& z, const miara_widoku& miara,
                      const tablica<std::uint32_t>& w_widoku);

// The lattice points a frame builds pieces of at most, so that a window
// arriving costs no frame more than a few milliseconds: a tile whose pieces
// in view are not all built yet is drawn from the grid until they are.
inline constexpr std::size_t punktow_kawalkow_na_klatke = std::size_t{1} << 18;

// Builds the pieces in view of tile nr, drawn from its window, not built
// or built at other levels, while punktow lasts (the points built taken
// from it); whether every piece in view is built. Throws std::bad_alloc
// when memory runs out.
bool zbuduj_kawalki(odcinki_klatki& k, const zakres_rysowania& z, const bryla_widzenia& bryla, std::size_t nr,
                    const barwa& poczatek, std::size_t& punktow);

// Asks for tile nr's window where it wants one and has none; false once
// the reader takes no more this frame.
bool zadaj_okno_platu(odcinki_klatki& k, const zakres_rysowania& z, std::size_t nr, std::uint64_t klatka);

// The level of the file's cells in the grid's step f: log2 f.
int poziom_siatki(const bloki_mapy& b);

}  // namespace obiekty
