#pragma once

// A streamed raster's blocks as the buffered drawing sees them
// (bloki_mapy in the model): the finest level a tile's cells allow, the
// blocks it waits for, and the blocks read since the last frame.

#include <cstdint>
#include <optional>
#include <vector>

#include "obiekty.h"
#include "odcinki_terenu.h"
#include "zakres_rysowania.h"

namespace obiekty {

// The grid points tile t reads at the frame's stride, with the neighbours
// its shades read: columns [c0, c1], rows [r0, r1].
struct punkty_platu_obszar {
    std::int64_t c0, c1, r0, r1;
};
punkty_platu_obszar punkty_obszaru(const zakres_rysowania& z, const obszar_platu& t);

// f(nr) for every block of the stream under the points.
template <typename F>
void dla_blokow(const bloki_mapy& b, const punkty_platu_obszar& o, F&& f)
{
    // Grid point p holds the raster's cell p - 1.
    const auto blok = [&](std::int64_t p, std::int32_t n) {
        const std::int64_t c = std::clamp<std::int64_t>(p - 1, 0, std::int64_t{n} * b.bok - 1);
        return std::min<std::int64_t>(c / b.bok, n - 1);
    };
    for (std::int64_t by = blok(o.r0, b.wierszy); by <= blok(o.r1, b.wierszy); ++by)
        for (std::int64_t bx = blok(o.c0, b.kolumn); bx <= blok(o.c1, b.kolumn); ++bx)
            f(static_cast<std::uint32_t>(by * b.kolumn + bx));
}

// The finest level tile t may be drawn at: 0 where every block under its
// points holds the file's cells, else the first level whose step at the
// frame's stride reaches the coarse step (the tile's coarsest at most), so
// that no point between the coarse ones is drawn.
int najdrobniejszy_poziom(const zakres_rysowania& z, const obszar_platu& t);

// Asks for every block under tile t not asked for yet; false once the
// reader takes no more this frame.
bool zadaj_bloki(const zakres_rysowania& z, const obszar_platu& t);

// The blocks read since the last call, handed over and forgotten.
std::vector<std::uint32_t> wez_wczytane_bloki();

// Window o of the raster's own cells asked for, held in the map's windows
// under the number returned until zwolnij_okno; nothing where the reader
// takes no more now. Raises kod_brak_pamieci where its cells do not fit.
std::optional<std::uint32_t> zadaj_okno(const okno_rastra& o);
void zwolnij_okno(std::uint32_t nr);

// The windows read since the last call, handed over and forgotten.
std::vector<std::uint32_t> wez_wczytane_okna();

// Updates the terrain's block maxima (teren_sceny.cpp) over grid points
// columns [c0, c1], rows [r0, r1], whose heights changed.
void odswiez_maksima(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1);

// Tiles the last frame drew coarser than wanted (doczytywanie_teraz).
extern std::size_t czekajace_platy;

}  // namespace obiekty
