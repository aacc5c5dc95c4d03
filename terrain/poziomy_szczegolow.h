#pragma once

// A raster's level of detail (poziomy_szczegolow in the model): a tile of
// the buffered drawing whose cells come out smaller than a few pixels is
// drawn every 2^poziom cells of the stride, from the grid in memory, its
// corners and its edges' ends kept where they are; what is left of a step
// at the end of a side is joined to the step before it, so that no two
// lines of a mesh lie closer than a step.
//
// Neighbouring tiles at different levels meet without cracks: along an
// edge shared with a coarser neighbour, a tile's points are moved onto the
// neighbour's edge, each between the neighbour's two points around it, and
// their colours onto the neighbour's colours between them, so that a shaded
// fill (cieniowanie.h) meets in colour too; a point on an edge is shaded at
// the edge's level, a corner at the coarsest of the tiles around it. In a
// mesh, such an edge along a row, which both tiles draw, is drawn with the
// neighbour's segments. Only the finer side changes, so a tile is built
// again when a neighbour in view turns coarser or finer than it.
//
// A tile changes level only when its cells pass the threshold by a margin,
// so that a view turning about it does not build the tile every frame; the
// frame builds the new level before it draws the tile.

#include <array>

#include "bryla_widzenia.h"
#include "odcinki_terenu.h"

namespace obiekty {

// The smallest a drawn cell may come out across, in pixels, and the factor
// a tile's cells must fall below it by before the tile turns coarser.
inline constexpr double najmniejsza_komorka_px = 3.0;
inline constexpr double zapas_zgrubienia = 1.25;
inline constexpr int najwyzszy_poziom = 8;

// The level for cells of piksele pixels across at the user's stride, the
// tile being at level obecny: the finest whose cells are
// najmniejsza_komorka_px across or more; obecny kept while its cells stay
// between that and zapas_zgrubienia below it. At most najwyzszy.
int poziom_dla(double piksele, int obecny, int najwyzszy);

// The coarsest level a tile's cells make sense at: one cell across its
// longer side.
int najwyzszy_poziom_platu(const obszar_platu& t);

// How large things come out on screen in a frame: its modelview and
// projection matrices (column-major, as the GL reports them) and viewport.
class miara_widoku {
public:
    miara_widoku(const std::array<float, 16>& widok, const std::array<float, 16>& rzut, const std::array<int, 4>& okno);

    // Pixels across one terrain unit at the point of box p nearest the eye
    // (in front of the near plane), where it comes out largest: the shorter
    // side on screen of a unit square facing the eye.
    double piksele_jednostki(const pudlo& p) const;

private:
    std::array<double, 4> w_;  // the clip w of a terrain point: w_[0..2]·p + w_[3]
    double w_najmniej_;        // the least w in view
    double piksele_na_w_;      // pixels across a terrain unit, times w
};

// Each tile in view (w_widoku, in k's numbering; polozenia each tile's place
// against the view this frame): its level by how large its cells come out,
// then each edge's, coarser where the neighbour across it is in view and
// coarser, and, where the fill is shaded, each corner's, the coarsest of
// the tiles in view around it. A streamed raster's tiles drawn from windows
// of the file's cells are chosen between (szczegoly.h), klatka the frame's
// number.
void wyznacz_poziomy(odcinki_klatki& k, const zakres_rysowania& z, const miara_widoku& miara,
                     const tablica<std::uint32_t>& w_widoku, const tablica<bryla_widzenia::polozenie>& polozenia,
                     std::uint64_t klatka = 0);

// Builds tile t's arrays at levels p (not all zero) into o, the frame
// starting with poczatek: the coarse lattice's points, one vertex each,
// laid out column by column, and each lattice cell whose corners have
// data. Throws std::bad_alloc when memory runs out.
void zbuduj_zgrubnie(const zakres_rysowania& z, const obszar_platu& t, odcinek& o, const poziomy_platu& p,
                     const barwa& poczatek);

}  // namespace obiekty
