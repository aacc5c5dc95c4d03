// The colour each row of cells leaves current, as the frame's own vertices
// leave it: what a tile's first vertex keeps where band colouring matches no
// band, and the colour a frame ends with.

#include <algorithm>

#include "obiekty.h"
#include "odcinki_terenu.h"
#include "punkty_platu.h"

namespace obiekty {

namespace {

std::optional<barwa> ostatnia_w_wierszu(const zakres_rysowania& z, std::int64_t i, std::int64_t j)
{
    const auto w_komorce = [&](std::int64_t c) -> std::optional<barwa> {
        const auto r = rogi(i, c);
        for (int v = 3; v >= 0; --v)
            if (const auto b = barwa_punktu(wysokosc(z, r[v].kolumna, r[v].wiersz)))
                return b;
        return std::nullopt;
    };
    if (!z.braki) {
        for (std::int64_t c = j - 1; c >= z.k0; --c)
            if (const auto b = w_komorce(c))
                return b;
        return std::nullopt;
    }
    // Cells left out set no colour.
    for (std::int64_t c = j - 1; c >= z.k0; --c)
        if (!z.bez_danych(i, c))
            if (const auto b = w_komorce(c))
                return b;
    return std::nullopt;
}

// The colour after row i as the frame's own vertices leave it; every row
// found on the way is remembered.
std::optional<barwa> po_wierszu(odcinki_klatki& k, const zakres_rysowania& z, std::int64_t i)
{
    using stan = barwy_wierszy::stan;
    auto& wiersze = k.barwy.wiersze;
    std::int64_t r = i;
    barwy_wierszy::po_wierszu wynik{stan::poczatek, {}};
    for (; r >= z.k0; --r) {
        const auto& w = wiersze[static_cast<std::size_t>(r - z.k0)];
        if (w.s != stan::nieznany) {
            wynik = w;
            break;
        }
        if (const auto b = ostatnia_w_wierszu(z, r, z.j_max + 1)) {
            wynik = {stan::barwa, *b};
            break;
        }
    }
    for (std::int64_t w = std::max(r, z.k0); w <= i; ++w)
        wiersze[static_cast<std::size_t>(w - z.k0)] = wynik;
    if (wynik.s == stan::barwa)
        return wynik.b;
    return std::nullopt;
}

// The last cell the frame draws, if any; found once for the layout.
std::optional<std::pair<std::int64_t, std::int64_t>> ostatnia_komorka(odcinki_klatki& k, const zakres_rysowania& z)
{
    if (!z.braki)
        return std::pair{z.i_max, z.j_max};
    if (!k.ostatnia_znana) {
        k.ostatnia.reset();
        for (std::int64_t i = z.i_max; i >= z.k0 && !k.ostatnia; --i)
            for (std::int64_t j = z.j_max; j >= z.k0; --j)
                if (!z.bez_danych(i, j)) {
                    k.ostatnia = std::pair{i, j};
                    break;
                }
        k.ostatnia_znana = true;
    }
    return k.ostatnia;
}

}  // namespace

void zapomnij_barwy(odcinki_klatki& k, const zakres_rysowania& z)
{
    k.barwy.wiersze.assign(static_cast<std::size_t>(z.wierszy_komorek()), {});
}

std::optional<barwa> barwa_przed(odcinki_klatki& k, const zakres_rysowania& z, std::int64_t i, std::int64_t j)
{
    // Asked only where a colour can carry over: band colouring, or no
    // colour ever.
    if (bez_barw())
        return std::nullopt;
    if (const auto b = ostatnia_w_wierszu(z, i, j))
        return b;
    return i > z.k0 ? po_wierszu(k, z, i - 1) : std::nullopt;
}

barwa barwa_na_koncu(odcinki_klatki& k, const zakres_rysowania& z, const barwa& poczatek)
{
    if (z.wierszy_komorek() == 0 || z.kolumn_komorek() == 0)
        return poczatek;
    if (!kolor_przechodzi()) {
        // Every vertex sets its own colour: the frame ends with the last one's.
        const auto komorka = ostatnia_komorka(k, z);
        if (!komorka)
            return poczatek;
        const auto ostatni = rogi(komorka->first, komorka->second)[3];
        return barwa_punktu(wysokosc(z, ostatni.kolumna, ostatni.wiersz)).value_or(poczatek);
    }
    if (bez_barw())
        return poczatek;
    return po_wierszu(k, z, z.i_max).value_or(poczatek);
}

}  // namespace obiekty
