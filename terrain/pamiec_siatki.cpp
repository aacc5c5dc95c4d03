// The grid's memory guard: a new grid's size, and what the drawing needs
// beside its buffers for it, checked against the map's budget before
// anything is allocated. The text loader and the raster import both ask it.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "budzet_pamieci.h"
#include "obiekty.h"

namespace obiekty {

const mapa_terenu* czytana_mapa = nullptr;

const mapa_terenu& mapa_w_pamieci() { return czytana_mapa ? *czytana_mapa : model.mapa; }

std::size_t dostepna_pamiec_siatki()
{
    // The old grid (and its mask) lives on while its cells are copied into
    // the new one; the two together stay within the budget, so a hostile
    // header is refused before it sends the machine into swap.
    const std::size_t limit = budzet_pamieci_mapy();
    const mapa_terenu& m = mapa_w_pamieci();
    const std::size_t stare =
        m.wysokosci.size() * m.wysokosci.liczba_wierszy() * sizeof(std::int32_t) + m.brak_danych.pamiec();
    return limit - std::min(stare, limit);
}

// The "+ 1" is taken in 32-bit arithmetic, wrapping, so 2147483647 is
// refused as a range error.
std::pair<std::size_t, std::size_t> wymiary_siatki(std::int32_t k, std::int32_t w)
{
    const auto k1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(k) + 1u);
    const auto w1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(w) + 1u);
    if (k1 < 0 || w1 < 0)
        zglos_blad(kod_zakres);
    std::size_t komorek = 0;
    std::size_t bajtow = 0;
    if (__builtin_mul_overflow(static_cast<std::size_t>(k1), static_cast<std::size_t>(w1), &komorek) ||
        __builtin_mul_overflow(komorek, sizeof(std::int32_t), &bajtow))
        zglos_blad(kod_zakres);
    if (bajtow > dostepna_pamiec_siatki() ||
        pamiec_rysowania_siatki(static_cast<std::size_t>(k1), static_cast<std::size_t>(w1)) >
            dostepna_pamiec_siatki() - bajtow)
        zglos_blad(kod_brak_pamieci);
    return {static_cast<std::size_t>(k1), static_cast<std::size_t>(w1)};
}

}  // namespace obiekty
