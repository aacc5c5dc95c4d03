#pragma once

// What the buffered drawing keeps between frames (bufory_terenu.cpp), and
// the drawing of the tiles in view from it (rysowanie_platow.cpp).

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

#include "barwy.h"
#include "bryla_widzenia.h"
#include "odcinki_terenu.h"
#include "zakres_rysowania.h"

namespace obiekty {

// What the tiles' positions and boxes are made from.
struct klucz_ukladu {
    std::uint64_t zmiany_siatki, zmiany_brakow;
    std::size_t kolumny_siatki, wiersze_siatki;
    std::int64_t s, k0, i_max, j_max, x0, z0;
    std::uint64_t bity_skali, bity_odniesienia;
    ksztalt_platow ksztalt;
    bool szczegoly;
    bool operator==(const klucz_ukladu&) const = default;
};

// What the colours and indices are made from, on top of the layout; the
// colour the frame starts with apart, since few tiles depend on it. A
// tile's shades (cieniowanie.h) come from the grid, the scale and the
// reference, which the layout holds, from its levels, which it is built
// again for, and from whether the frame is shaded at all.
struct klucz_barw {
    klucz_kolorowania kolorowanie;
    GLenum prymityw;
    bool cieniowanie;
    bool w_swietle;  // shaded colours saturate sooner under light 0
    bool operator==(const klucz_barw&) const = default;
};

// Everything the buffered drawing keeps between frames.
struct stan_buforow {
    bool uklad_wazny = false;
    klucz_ukladu uklad{};
    bool barwy_wazne = false;
    klucz_barw barwy{};
    barwa poczatek{};  // only where a vertex can keep the colour before it
    odcinki_klatki klatka;
    std::uint64_t numer_klatki = 0;
    // Whether the last frame walked cells for lack of memory.
    bool bez_pamieci = false;
    // The cells the last frame drew.
    std::size_t komorek = 0;

    // What one frame draws: each tile's place against the view, the tiles
    // in view in drawing order, and the indices gathered for one call.
    // Sized with the layout, before anything is drawn.
    tablica<bryla_widzenia::polozenie> polozenia;
    tablica<std::uint32_t> w_widoku;
    tablica<GLushort> widoczne;
};

// The tiles in view (bufory.w_widoku, built or not) into the GL, in the
// walk's order; biezaca: the colour current as the frame starts. Counts
// the cells drawn in bufory.komorek.
void narysuj_platy(stan_buforow& bufory, const zakres_rysowania& z, const bryla_widzenia& bryla, const barwa& biezaca);

}  // namespace obiekty
