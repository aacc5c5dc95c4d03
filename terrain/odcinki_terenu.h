#pragma once

// The segments of the buffered terrain drawing and how each is built
// (bufory_terenu.cpp tells how the drawing uses them).

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "barwy.h"
#include "bryla_widzenia.h"
#include "zakres_rysowania.h"

namespace obiekty {

// --- Memory of the buffers ---------------------------------------------------
// Every array of the buffered drawing is taken through przydzial_buforow,
// which counts its bytes and refuses an allocation past limit_pamieci_buforow
// with std::bad_alloc, as memory running out would.
extern std::size_t limit_pamieci_buforow;  // no limit by default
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

// --- Segments ----------------------------------------------------------------
// A run of cells of one row: cells [od, od + ile) of its segment.
struct kawalek {
    std::uint32_t od, ile;
    pudlo p;
};

struct odcinek {
    std::int64_t od;    // first cell, in the frame's order
    std::uint32_t ile;  // cells
    std::uint32_t kawalki_od, kawalki_ile;
    pudlo p;
    barwa wejscie{};  // the current colour before its first vertex

    bool zbudowany = false;
    // x, y, z per vertex: as floats where every coordinate is one exactly,
    // else as integers.
    tablica<GLfloat> polozenia;
    tablica<GLint> polozenia_calkowite;
    tablica<GLfloat> kolory;  // r, g, b per vertex, unless all are one
    bool jednolita = false;
    barwa barwa_jednolita{};
    tablica<GLushort> indeksy;  // 4 (fill) or 6 (mesh) per cell
    std::uint64_t uzyty = 0;    // the last frame that drew it

    std::size_t pamiec() const;
    void zwolnij();
};

// Arrays a build reuses from one segment to the next.
struct robocze_budowy {
    tablica<std::int32_t> pierwszy_wierzcholek, nastepny_wierzcholek;
    tablica<GLint> polozenia;
    tablica<GLfloat> kolory;
    tablica<std::pair<std::uint64_t, std::uint32_t>> porzadek;
    tablica<GLushort> nowy_numer;
};

// The frame's segments, in drawing order.
struct odcinki_klatki {
    tablica<odcinek> odcinki;
    tablica<kawalek> kawalki;
    barwa koniec{};          // the current colour after the frame's last vertex
    std::size_t pamiec = 0;  // bytes the built segments hold
    robocze_budowy robocze;
};

// At most four vertices per cell: unsigned short indices suffice.
inline constexpr std::int64_t komorek_w_odcinku = 16383;
inline constexpr std::int64_t komorek_w_kawalku = 16;

// Whether a vertex can keep the colour of the one before it: band colouring
// where no band matches, or a highlight mode that sets no colour at all.
bool kolor_przechodzi();

// Cuts the frame's cells into segments and runs, with their boxes; nothing
// built yet.
void uloz_odcinki(odcinki_klatki& k, const zakres_rysowania& z);

// The colour before each segment and after the frame's last vertex, for a
// frame that starts with the current colour poczatek. Drops what was built.
void ustal_barwy_wejsciowe(odcinki_klatki& k, const zakres_rysowania& z, const barwa& poczatek);

// Builds one segment's arrays.
void zbuduj_odcinek(odcinki_klatki& k, const zakres_rysowania& z, odcinek& o);

}  // namespace obiekty
