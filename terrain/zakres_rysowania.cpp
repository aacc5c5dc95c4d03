#include "zakres_rysowania.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "obiekty.h"

namespace obiekty {

std::int32_t wysokosc_rysowana(std::int32_t h)
{
    // A .ckrv map's reference is 0, and h - 0.0 is h exactly.
    const double q = (h - poziom_odniesienia) / skala;
    if (!std::isfinite(q))
        return 0;
    constexpr double dol = std::numeric_limits<std::int32_t>::min();
    constexpr double gora = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(q), dol, gora));
}

std::optional<zakres_rysowania> zakres_terenu()
{
    GLenum prymityw;
    if (tryb_rysowania == "wypelnienie")
        prymityw = GL_QUADS;
    else if (tryb_rysowania == "siatka")
        prymityw = GL_LINE_STRIP;
    else
        return std::nullopt;  // no drawing mode chosen yet

    // A stride below 1 (left by a failed start-up load, or typed) is drawn
    // as the finest one.
    std::int64_t s = std::max<std::int32_t>(precyzja, 1);
    const std::int64_t R = wiersze;
    const std::int64_t C = kolumny;
    // The loops never leave the grid, even should the header disagree with it.
    const std::int64_t R_siatki = std::min<std::int64_t>(R, static_cast<std::int64_t>(wysokosci.liczba_wierszy()) - 1);
    const std::int64_t C_siatki = std::min<std::int64_t>(C, static_cast<std::int64_t>(wysokosci.size()) - 1);
    const bool maska = !brak_danych.empty() && brak_danych.size() == wysokosci.size() &&
                       brak_danych.liczba_wierszy() == wysokosci.liczba_wierszy();
    std::int64_t k0 = s == 1 ? 2 : 1;
    if (od_pierwszej_komorki) {
        // A raster is drawn from its first row and column (the grid's row
        // and column 1), at a stride no coarser than shows one of its cells.
        k0 = 1;
        while (s > 1 && std::min(R_siatki, C_siatki) / s - s < k0)
            --s;
    }
    return zakres_rysowania{prymityw,         s,     k0,    R_siatki / s - s,
                            C_siatki / s - s, C / 2, R / 2, maska ? &brak_danych : nullptr};
}

}  // namespace obiekty
