// The buffered terrain drawing.
//
// It draws exactly the picture of the cell-by-cell walk (rysuj_teren_wprost),
// from arrays built once per change of the map, a display setting or the
// colour a frame starts with, and leaves out runs of cells wholly outside the
// view.
//
// The frame's cells, in the order the walk draws them (row after row), are
// cut into segments: contiguous runs of that order of at most
// komorek_w_odcinku cells, each with its own vertex, colour and index arrays,
// built when first in view and drawn in order. So the primitives keep their
// order, and only a segment's own vertices are shared within it. A vertex is
// shared only between uses of the same grid point with the same colour: where
// band colouring matches no band, a vertex keeps the colour of the one drawn
// before it, and the uses of one grid point may differ. Segments are cut
// further into runs of at most komorek_w_kawalku cells of one row, whose
// bounding boxes decide what is wholly outside the view; a segment's runs in
// view go to the GL in one call.
//
// Mesh cells become three GL_LINES segments (A-B, B-C', C'-D): a strip's
// inner vertex starts the next segment and ends the one before exactly as in
// the strip, so the same pixels are lit.
//
// Built segments not drawn in the current frame are dropped, oldest first,
// while the buffers hold more than budzet_pamieci. Should memory run out
// while the frame's buffers are built, they are all freed and the frame,
// like every frame after it until the map or a setting changes, is drawn by
// the walk: the same picture, only slower, and no error on every frame.

#include "bufory_terenu.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "obiekty.h"
#include "odcinki_terenu.h"
#include "rysowanie.h"

namespace obiekty {

namespace {

constexpr std::size_t budzet_pamieci = std::size_t{128} << 20;

// What the segments' positions and boxes are made from.
struct klucz_ukladu {
    std::uint64_t zmiany_siatki;
    std::size_t kolumny_siatki, wiersze_siatki;
    std::int64_t s, k0, i_max, j_max, x0, z0;
    std::uint64_t bity_skali;
    bool operator==(const klucz_ukladu&) const = default;
};

// What the colours and indices are made from, on top of the layout.
struct klucz_barw {
    std::int32_t wyroznienie;
    bool koloruj;
    std::array<std::int32_t, 8> pasma;
    barwa poczatek;  // only where a vertex can keep the colour before it
    GLenum prymityw;
    bool operator==(const klucz_barw&) const = default;
};

// Everything the buffered drawing keeps between frames.
struct stan_buforow {
    bool uklad_wazny = false;
    klucz_ukladu uklad{};
    bool barwy_wazne = false;
    klucz_barw barwy{};
    odcinki_klatki klatka;
    std::uint64_t numer_klatki = 0;

    // Set when memory ran out, with the keys of the frame it ran out in.
    bool bez_pamieci = false;
    klucz_ukladu uklad_bez_pamieci{};
    klucz_barw barwy_bez_pamieci{};

    // What one frame draws: each segment's place against the view, and the
    // indices of a segment's runs in view. Sized before anything is drawn.
    tablica<bryla_widzenia::polozenie> polozenia;
    tablica<GLushort> widoczne;
    tablica<odcinek*> do_zwolnienia;
};

stan_buforow bufory;

std::uint64_t bity(double v)
{
    std::uint64_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

GLenum prymityw_tablic(const zakres_rysowania& z) { return z.prymityw == GL_LINE_STRIP ? GL_LINES : GL_QUADS; }
std::size_t indeksow_na_komorke(const zakres_rysowania& z) { return z.prymityw == GL_LINE_STRIP ? 6 : 4; }

bryla_widzenia biezaca_bryla()
{
    std::array<GLfloat, 16> widok, rzut;
    glGetFloatv(GL_MODELVIEW_MATRIX, widok.data());
    glGetFloatv(GL_PROJECTION_MATRIX, rzut.data());
    return bryla_widzenia(widok, rzut);
}

// Brings the layout and the colours up to the keys, and builds every segment
// in view. Draws nothing, so that running out of memory here leaves the
// frame undrawn.
void przygotuj(const zakres_rysowania& z, const klucz_ukladu& uklad, const klucz_barw& barwy,
               const bryla_widzenia& bryla)
{
    odcinki_klatki& k = bufory.klatka;
    if (!bufory.uklad_wazny || !(bufory.uklad == uklad)) {
        bufory.uklad_wazny = bufory.barwy_wazne = false;
        uloz_odcinki(k, z);
        bufory.uklad = uklad;
        bufory.uklad_wazny = true;
        bufory.polozenia.resize(k.odcinki.size());
        bufory.do_zwolnienia.reserve(k.odcinki.size());
        bufory.widoczne.reserve(static_cast<std::size_t>(komorek_w_odcinku) * 6);
    }
    if (!bufory.barwy_wazne || !(bufory.barwy == barwy)) {
        ustal_barwy_wejsciowe(k, z, barwy.poczatek);
        bufory.barwy = barwy;
        bufory.barwy_wazne = true;
    }
    for (std::size_t n = 0; n < k.odcinki.size(); ++n) {
        odcinek& o = k.odcinki[n];
        bufory.polozenia[n] = bryla.gdzie(o.p);
        if (bufory.polozenia[n] != bryla_widzenia::polozenie::poza && !o.zbudowany)
            zbuduj_odcinek(k, z, o);
    }
}

void narysuj(const zakres_rysowania& z, const bryla_widzenia& bryla)
{
    odcinki_klatki& k = bufory.klatka;
    ++bufory.numer_klatki;
    glEnableClientState(GL_VERTEX_ARRAY);
    for (std::size_t n = 0; n < k.odcinki.size(); ++n) {
        const auto gdzie = bufory.polozenia[n];
        if (gdzie == bryla_widzenia::polozenie::poza)
            continue;
        odcinek& o = k.odcinki[n];
        o.uzyty = bufory.numer_klatki;
        if (o.polozenia_calkowite.empty())
            glVertexPointer(3, GL_FLOAT, 0, o.polozenia.data());
        else
            glVertexPointer(3, GL_INT, 0, o.polozenia_calkowite.data());
        if (o.jednolita) {
            glDisableClientState(GL_COLOR_ARRAY);
            glColor3f(o.barwa_jednolita.r, o.barwa_jednolita.g, o.barwa_jednolita.b);
        } else {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(3, GL_FLOAT, 0, o.kolory.data());
        }
        if (gdzie == bryla_widzenia::polozenie::wewnatrz) {
            glDrawElements(prymityw_tablic(z), static_cast<GLsizei>(o.indeksy.size()), GL_UNSIGNED_SHORT,
                           o.indeksy.data());
            continue;
        }
        // The runs in view, in order, gathered into one call (within the
        // capacity reserved for a whole segment).
        const std::size_t na_komorke = indeksow_na_komorke(z);
        bufory.widoczne.clear();
        for (std::uint32_t nr = o.kawalki_od; nr < o.kawalki_od + o.kawalki_ile; ++nr) {
            const kawalek& kw = k.kawalki[nr];
            if (bryla.gdzie(kw.p) != bryla_widzenia::polozenie::poza)
                bufory.widoczne.insert(bufory.widoczne.end(), o.indeksy.begin() + kw.od * na_komorke,
                                       o.indeksy.begin() + (kw.od + kw.ile) * na_komorke);
        }
        if (!bufory.widoczne.empty())
            glDrawElements(prymityw_tablic(z), static_cast<GLsizei>(bufory.widoczne.size()), GL_UNSIGNED_SHORT,
                           bufory.widoczne.data());
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The arrays leave the current colour undefined; the walk would have left
    // its last vertex's, which the next frame or the plane carries on from.
    glColor3f(k.koniec.r, k.koniec.g, k.koniec.b);
}

void ogranicz_pamiec()
{
    odcinki_klatki& k = bufory.klatka;
    if (k.pamiec <= budzet_pamieci)
        return;
    auto& stare = bufory.do_zwolnienia;
    stare.clear();
    for (auto& o : k.odcinki)
        if (o.zbudowany && o.uzyty != bufory.numer_klatki)
            stare.push_back(&o);
    std::sort(stare.begin(), stare.end(), [](const odcinek* a, const odcinek* c) { return a->uzyty < c->uzyty; });
    for (odcinek* o : stare) {
        if (k.pamiec <= budzet_pamieci)
            break;
        k.pamiec -= o->pamiec();
        o->zwolnij();
    }
}

}  // namespace

void rysuj_teren_z_buforow()
{
    const auto z = zakres_terenu();
    if (!z || z->wierszy_komorek() == 0 || z->kolumn_komorek() == 0)
        return;

    const klucz_ukladu uklad{wysokosci.zmiany(), wysokosci.size(), wysokosci.liczba_wierszy(), z->s, z->k0,
                             z->i_max, z->j_max, z->x0, z->z0, bity(skala)};
    std::array<GLfloat, 4> biezacy;
    glGetFloatv(GL_CURRENT_COLOR, biezacy.data());
    const barwa poczatek = kolor_przechodzi() ? barwa{biezacy[0], biezacy[1], biezacy[2]} : barwa{};
    const klucz_barw barwy{wyroznienie,
                           koloruj,
                           {depresje_od, depresje_do, doliny_od, doliny_do, wyzyny_od, wyzyny_do, gory_od, gory_do},
                           poczatek,
                           z->prymityw};

    if (bufory.bez_pamieci) {
        if (bufory.uklad_bez_pamieci == uklad && bufory.barwy_bez_pamieci == barwy) {
            rysuj_teren_wprost();
            return;
        }
        bufory.bez_pamieci = false;  // something changed: the buffers are tried again
    }

    const bryla_widzenia bryla = biezaca_bryla();
    try {
        przygotuj(*z, uklad, barwy, bryla);
    } catch (const std::bad_alloc&) {
        zwolnij_bufory();
        bufory.bez_pamieci = true;
        bufory.uklad_bez_pamieci = uklad;
        bufory.barwy_bez_pamieci = barwy;
        rysuj_teren_wprost();
        return;
    }
    narysuj(*z, bryla);
    ogranicz_pamiec();
}

std::size_t pamiec_buforow()
{
    const odcinki_klatki& k = bufory.klatka;
    return k.pamiec + k.odcinki.capacity() * sizeof(odcinek) + k.kawalki.capacity() * sizeof(kawalek);
}

void zwolnij_bufory()
{
    bufory = stan_buforow{};
}

bool bufory_bez_pamieci() { return bufory.bez_pamieci; }

}  // namespace obiekty
