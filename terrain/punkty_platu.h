#pragma once

// Grid points of a tile's cells, shared by the builders and the rows'
// colours: a point's raw height and the colour it sets, and a cell's corners.

#include <array>
#include <cstdint>
#include <optional>

#include "barwy.h"
#include "obiekty.h"
#include "zakres_rysowania.h"

namespace obiekty {

inline std::int32_t wysokosc(const zakres_rysowania& z, std::int64_t kolumna, std::int64_t wiersz)
{
    return wysokosci.wiersz(static_cast<std::size_t>(wiersz * z.s))[kolumna * z.s];
}

// The colour a vertex of height h is left with, when it sets one.
inline std::optional<barwa> barwa_punktu(std::int32_t h)
{
    std::optional<barwa> wynik;
    wybierz_barwy(h, [&](const barwa& b) { wynik = b; });
    return wynik;
}

// The four grid points of cell (i, j), in drawing order: A, B, C', D.
struct punkt {
    std::int64_t kolumna, wiersz;
};
inline std::array<punkt, 4> rogi(std::int64_t i, std::int64_t j)
{
    return {{{j + 1, i}, {j, i}, {j, i + 1}, {j + 1, i + 1}}};
}


}  // namespace obiekty
