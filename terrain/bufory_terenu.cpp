// The buffered terrain drawing.
//
// It draws exactly the picture of the cell-by-cell walk (rysuj_teren_wprost),
// from arrays built when first in view and kept while a map, a display
// setting and the colour a frame starts with stay, and leaves out what lies
// wholly outside the view.
//
// The frame's cells are cut into tiles (odcinki_terenu.h): a band of rows by
// a block of columns, each with its own vertex, colour and index arrays,
// built only when in view, so a frame never reads the cells of a tile far
// from the view. Whether a tile is in view is told first by its column, of
// any height, against the frustum's shadow on the ground; once that meets
// the view, by the box of its cells, read for the purpose; within a tile,
// by the boxes of its runs. The
// primitives keep the walk's order: a band whose only tile in view is one
// goes to the GL in one call, its runs in view gathered; where several tiles
// of a band are in view, each row goes tile after tile, one call each.
//
// A vertex is shared only between uses of the same grid point with the same
// colour. Where every vertex of a tile sets its own colour (or none of the
// frame ever does), a grid point needs one vertex; where band colouring
// matches no band at some height, a vertex keeps the colour of the one drawn
// before it, the uses of one grid point may differ, and the colour each row
// of the tile starts with is found walking back from it (odcinki_terenu.cpp).
//
// A cell with a corner without data (brak_danych) gets no indices; where a
// mask exists, each tile notes the cells drawn before each of its runs, so
// that a frame finds a row's or a run's indices as it does without one.
//
// Mesh cells become three GL_LINES segments (A-B, B-C', C'-D): a strip's
// inner vertex starts the next segment and ends the one before exactly as in
// the strip, so the same pixels are lit.
//
// A raster (poziomy_szczegolow in the model) draws a tile whose cells come
// out under 3 pixels across at a coarser level, whole in one call, its edges
// stitched to its neighbours' in view (poziomy_szczegolow.h); a tile is
// built again when its level or an edge's changes. A raster's fill is
// shaded (cieniowanie.h), each vertex's colour times its hillshade at the
// level it is drawn at; the walk shades it alike. Where every tile in view
// keeps its cells, the frame is the one above, call for call, but for the
// shaded colours.
//
// The buffers never take more than their share of the map's memory budget
// (budzet_pamieci_mapy), at most najwiecej_buforow. Built tiles not drawn in
// the current frame are dropped, oldest first, while the buffers hold more
// than budzet_pamieci, and whenever memory runs out while a frame builds.
// A tile in view that still finds no memory is drawn by the walk, the same
// picture, only slower, and no error; the next frames try to build it again.

#include "bufory_terenu.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "cieniowanie.h"
#include "doczytywanie.h"
#include "obiekty.h"
#include "odcinki_terenu.h"
#include "poziomy_szczegolow.h"
#include "rysowanie.h"
#include "stan_buforow.h"
#include "szczegoly.h"

namespace obiekty {

namespace {

constexpr std::size_t budzet_pamieci = std::size_t{128} << 20;
constexpr std::size_t najwiecej_buforow = std::size_t{512} << 20;
// What is dropped at once when memory runs out while a frame builds.
constexpr std::size_t zwalniane_naraz = std::size_t{8} << 20;

stan_buforow bufory;

std::uint64_t bity(double v)
{
    std::uint64_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

// The frame's matrices and viewport, as the GL has them.
struct widok_klatki {
    std::array<GLfloat, 16> widok, rzut;
    std::array<GLint, 4> okno;
};

widok_klatki biezacy_widok()
{
    widok_klatki w;
    glGetFloatv(GL_MODELVIEW_MATRIX, w.widok.data());
    glGetFloatv(GL_PROJECTION_MATRIX, w.rzut.data());
    glGetIntegerv(GL_VIEWPORT, w.okno.data());
    return w;
}

// What the buffers may take of the map's budget: what the grid and its mask
// leave, and no more than najwiecej_buforow beside the layout.
std::size_t udzial_w_budzecie()
{
    return std::min(dostepna_pamiec_siatki(),
                    pamiec_rysowania_siatki(wysokosci.size(), wysokosci.liczba_wierszy()) + najwiecej_buforow);
}

// Brings the layout and the colours up to the keys. Draws and
// builds nothing.
void przygotuj(const zakres_rysowania& z, const klucz_ukladu& uklad, const klucz_barw& barwy, const barwa& poczatek)
{
    odcinki_klatki& k = bufory.klatka;
    if (!bufory.uklad_wazny || !(bufory.uklad == uklad)) {
        bufory.uklad_wazny = bufory.barwy_wazne = false;
        uloz_platy(k, z);
        bufory.polozenia.assign(k.platy.size(), bryla_widzenia::polozenie::poza);
        bufory.w_widoku.clear();
        bufory.w_widoku.reserve(k.platy.size());
        bufory.uklad = uklad;
        bufory.uklad_wazny = true;
    }
    const bool przechodzi = kolor_przechodzi();
    if (!bufory.barwy_wazne || !(bufory.barwy == barwy)) {
        for (std::size_t nr = 0; nr < k.platy.size(); ++nr)
            zwolnij_plat(k, nr);
        k.szczegoly.clear();
        zapomnij_barwy(k, z);
        bufory.barwy = barwy;
        bufory.poczatek = poczatek;
        bufory.barwy_wazne = true;
    } else if (przechodzi && !(bufory.poczatek == poczatek)) {
        for (std::size_t nr = 0; nr < k.platy.size(); ++nr)
            if (k.platy[nr].nr >= 0 && k.odcinki[static_cast<std::size_t>(k.platy[nr].nr)].od_poczatku)
                zwolnij_plat(k, nr);
        k.szczegoly.clear();
        bufory.poczatek = poczatek;
    }
}

// Drops built tiles the current frame does not draw, oldest first, at least
// bajtow of them where there are so many; false when there was none.
bool zwolnij_nieuzywane(std::size_t bajtow)
{
    odcinki_klatki& k = bufory.klatka;
    auto& stare = k.do_zwolnienia;
    stare.clear();
    for (std::size_t m = 0; m < k.odcinki.size(); ++m) {
        const odcinek& o = k.odcinki[m];
        if (k.platy[o.plat].nr == static_cast<std::int32_t>(m) && o.uzyty != bufory.numer_klatki)
            stare.push_back(static_cast<std::int32_t>(m));
    }
    if (stare.empty())
        return false;
    std::sort(stare.begin(), stare.end(), [&](std::int32_t a, std::int32_t c) {
        return k.odcinki[static_cast<std::size_t>(a)].uzyty < k.odcinki[static_cast<std::size_t>(c)].uzyty;
    });
    std::size_t zwolnione = 0;
    for (const std::int32_t m : stare) {
        if (zwolnione >= bajtow)
            break;
        const odcinek& o = k.odcinki[static_cast<std::size_t>(m)];
        zwolnione += o.pamiec();
        zwolnij_plat(k, o.plat);
    }
    return true;
}

// The tiles in view drawn from windows of the file's cells, first. One
// whose pieces in view are not all built within the frame's share, or find
// no memory, is drawn from the grid, as its neighbours across are, and the
// pieces around it meet it so.
void zbuduj_szczegoly(const zakres_rysowania& z, const bryla_widzenia& bryla, const miara_widoku& miara)
{
    odcinki_klatki& k = bufory.klatka;
    std::size_t punktow = punktow_kawalkow_na_klatke;
    bool odlozone = false;
    const auto zbuduj = [&](std::uint32_t nr, std::size_t& ile) {
        for (;;) {
            try {
                return zbuduj_kawalki(k, z, bryla, nr, bufory.poczatek, ile);
            } catch (const std::bad_alloc&) {
                if (!zwolnij_nieuzywane(zwalniane_naraz)) {
                    k.szczegoly.erase(nr);
                    return false;
                }
            }
        }
    };
    for (const std::uint32_t nr : bufory.w_widoku)
        if (k.platy[nr].szczegolowy && !zbuduj(nr, punktow)) {
            k.platy[nr].szczegolowy = false;
            k.platy[nr].czeka = true;
            odlozone = true;
        }
    if (!odlozone)
        return;
    poziomy_kawalkow(k, z, miara, bufory.w_widoku);
    for (const std::uint32_t nr : bufory.w_widoku) {
        std::size_t bez_granic = static_cast<std::size_t>(-1);
        if (k.platy[nr].szczegolowy && !zbuduj(nr, bez_granic))
            k.platy[nr].szczegolowy = false;  // no memory: a crack at worst, for a frame
    }
}

// Finds the tiles in view, in drawing order, and builds those not built or
// built at other levels.
void zbuduj_widoczne(const zakres_rysowania& z, const bryla_widzenia& bryla, const widok_klatki& widok)
{
    odcinki_klatki& k = bufory.klatka;
    ++bufory.numer_klatki;
    bufory.w_widoku.clear();
    const auto w_pasie = static_cast<std::size_t>(k.w_pasie);
    const auto slup = [&](const pudlo& p) { return bryla.slup_w_widoku(p.min[0], p.max[0], p.min[2], p.max[2]); };
    for (std::size_t pas = 0; pas < k.pasy.size(); ++pas) {
        if (!slup(k.pasy[pas])) {
            std::fill_n(bufory.polozenia.begin() + static_cast<std::ptrdiff_t>(pas * w_pasie), w_pasie,
                        bryla_widzenia::polozenie::poza);
            continue;
        }
        for (std::size_t nr = pas * w_pasie; nr < (pas + 1) * w_pasie; ++nr) {
            plat& p = k.platy[nr];
            bufory.polozenia[nr] = bryla_widzenia::polozenie::poza;
            if (!p.wysokosci_znane) {
                if (!slup(p.p))
                    continue;
                zmierz_plat(k, z, nr);
            }
            bufory.polozenia[nr] = bryla.gdzie(p.p);
            if (bufory.polozenia[nr] == bryla_widzenia::polozenie::poza)
                continue;
            bufory.w_widoku.push_back(static_cast<std::uint32_t>(nr));
            if (p.nr >= 0)
                k.odcinki[static_cast<std::size_t>(p.nr)].uzyty = bufory.numer_klatki;
        }
    }
    const miara_widoku miara(widok.widok, widok.rzut, widok.okno);
    if (poziomy_szczegolow)
        wyznacz_poziomy(k, z, miara, bufory.w_widoku, bufory.polozenia, bufory.numer_klatki);
    bufory.bez_pamieci = false;
    try {
        bufory.widoczne.reserve(static_cast<std::size_t>(komorek_w_placie) * 6);
    } catch (const std::bad_alloc&) {
        // Tiles partly in view are then drawn whole: what lies out of view
        // lights no pixel.
    }
    zbuduj_szczegoly(z, bryla, miara);
    for (const std::uint32_t nr : bufory.w_widoku) {
        if (k.platy[nr].szczegolowy)
            continue;
        if (const std::int32_t m = k.platy[nr].nr; m >= 0) {
            if (k.odcinki[static_cast<std::size_t>(m)].poziomy == k.platy[nr].poziomy)
                continue;
            zwolnij_plat(k, nr);
        }
        for (;;) {
            try {
                zbuduj_plat(k, z, nr, bufory.poczatek, k.platy[nr].poziomy);
                break;
            } catch (const std::bad_alloc&) {
                if (!zwolnij_nieuzywane(zwalniane_naraz)) {
                    bufory.bez_pamieci = true;
                    return;
                }
            }
        }
        k.odcinki[static_cast<std::size_t>(k.platy[nr].nr)].uzyty = bufory.numer_klatki;
        // Its box is exact now.
        bufory.polozenia[nr] = bryla.gdzie(k.platy[nr].p);
    }
}

// A streamed raster's blocks read since the last frame: the tiles over
// them, drawn coarse from the heights before, are measured and built again
// when next in view.
void zmierz_wczytane(const zakres_rysowania& z)
{
    odcinki_klatki& k = bufory.klatka;
    const bloki_mapy& b = model.mapa.bloki;
    // A window read needs nothing here: its tile finds it next frame.
    wez_wczytane_okna();
    for (const std::uint32_t nr : wez_wczytane_bloki()) {
        if (!b.strumien() || nr >= b.stan.size() || k.platy.empty())
            continue;
        const std::int64_t bx = nr % static_cast<std::uint32_t>(b.kolumn);
        const std::int64_t by = nr / static_cast<std::uint32_t>(b.kolumn);
        // The cells with a corner, or a neighbour their shade reads, in it.
        const auto komorki = [&](std::int64_t p0, std::int64_t p1, std::int64_t rozmiar, std::int64_t ile) {
            const std::int64_t od = std::clamp<std::int64_t>((p0 / z.s - 2 - z.k0) / rozmiar, 0, ile - 1);
            const std::int64_t do_ = std::clamp<std::int64_t>((p1 / z.s + 1 - z.k0) / rozmiar, 0, ile - 1);
            return std::pair{od, do_};
        };
        const auto [p0, p1] = komorki(1 + by * b.bok, (by + 1) * b.bok, k.wysokosc, k.pasow);
        const auto [k0, k1] = komorki(1 + bx * b.bok, (bx + 1) * b.bok, k.szerokosc, k.w_pasie);
        for (std::int64_t pas = p0; pas <= p1; ++pas)
            for (std::int64_t kol = k0; kol <= k1; ++kol) {
                const auto nr_platu = static_cast<std::size_t>(pas * k.w_pasie + kol);
                k.platy[nr_platu].wysokosci_znane = false;
                zwolnij_plat(k, nr_platu);
            }
    }
}

// Asks the reader for the blocks of the tiles in view that wait for them,
// the tiles nearest the view's middle first.
void zadaj_brakujace(const zakres_rysowania& z, const widok_klatki& widok)
{
    czekajace_platy = 0;
    if (!model.mapa.bloki.strumien())
        return;
    odcinki_klatki& k = bufory.klatka;
    // The clip x, y and w of a terrain point: rows 0, 1 and 3 of rzut times widok.
    std::array<std::array<double, 4>, 3> m{};
    constexpr std::array<int, 3> wiersze{0, 1, 3};
    for (std::size_t w = 0; w < 3; ++w)
        for (int kolumna = 0; kolumna < 4; ++kolumna)
            for (int i = 0; i < 4; ++i)
                m[w][static_cast<std::size_t>(kolumna)] +=
                    static_cast<double>(widok.rzut[static_cast<std::size_t>(i * 4 + wiersze[w])]) *
                    widok.widok[static_cast<std::size_t>(kolumna * 4 + i)];
    std::vector<std::pair<double, std::uint32_t>> kolejka;
    for (const std::uint32_t nr : bufory.w_widoku) {
        const plat& p = k.platy[nr];
        if (!p.czeka)
            continue;
        std::array<double, 3> srodek{};
        for (std::size_t os = 0; os < 3; ++os)
            srodek[os] = (static_cast<double>(p.p.min[os]) + p.p.max[os]) / 2;
        std::array<double, 3> c{};
        for (std::size_t w = 0; w < 3; ++w)
            c[w] = m[w][0] * srodek[0] + m[w][1] * srodek[1] + m[w][2] * srodek[2] + m[w][3];
        const double odleglosc = c[2] > 1e-9 ? std::hypot(c[0] / c[2], c[1] / c[2]) : 1e9;
        kolejka.emplace_back(odleglosc, nr);
    }
    czekajace_platy = kolejka.size();
    std::sort(kolejka.begin(), kolejka.end());
    bool bloki = true, okna = true;
    for (const auto& [odleglosc, nr] : kolejka) {
        bloki = bloki && zadaj_bloki(z, k.obszar(z, nr));
        okna = okna && zadaj_okno_platu(bufory.klatka, z, nr, bufory.numer_klatki);
        if (!bloki && !okna)
            break;
    }
}

void ogranicz_pamiec()
{
    if (bufory.klatka.pamiec > budzet_pamieci)
        zwolnij_nieuzywane(bufory.klatka.pamiec - budzet_pamieci);
}

}  // namespace

void rysuj_teren_z_buforow()
{
    // What the reader has sent of a streamed raster, before anything of the
    // frame is chosen; its failure is the frame's error.
    if (model.mapa.bloki.strumien() && doczytywanie.odbierz)
        doczytywanie.odbierz();
    const auto z = zakres_terenu();
    if (!z || z->wierszy_komorek() == 0 || z->kolumn_komorek() == 0)
        return;

    const klucz_ukladu uklad{wysokosci.zmiany(),
                             brak_danych.zmiany(),
                             wysokosci.size(),
                             wysokosci.liczba_wierszy(),
                             z->s,
                             z->k0,
                             z->i_max,
                             z->j_max,
                             z->x0,
                             z->z0,
                             bity(skala),
                             bity(poziom_odniesienia),
                             ksztalt_platu,
                             poziomy_szczegolow};
    std::array<GLfloat, 4> biezacy;
    glGetFloatv(GL_CURRENT_COLOR, biezacy.data());
    const barwa biezaca{biezacy[0], biezacy[1], biezacy[2]};
    const barwa poczatek = kolor_przechodzi() ? biezaca : barwa{};
    const bool cieniowanie = cieniowane(*z);
    const klucz_barw barwy{kolorowanie_teraz(), z->prymityw, cieniowanie, cieniowanie && swiatlo_sceny};

    ustaw_udzial_buforow(udzial_w_budzecie());
    try {
        przygotuj(*z, uklad, barwy, poczatek);
    } catch (const std::bad_alloc&) {
        // Not even the layout: the whole frame is walked.
        zwolnij_bufory();
        bufory.bez_pamieci = true;
        rysuj_teren_wprost();
        return;
    }
    const widok_klatki widok = biezacy_widok();
    const bryla_widzenia bryla(widok.widok, widok.rzut);
    bufory.komorek = 0;
    zmierz_wczytane(*z);
    zbuduj_widoczne(*z, bryla, widok);
    zadaj_brakujace(*z, widok);
    narysuj_platy(bufory, *z, bryla, biezaca);
    ogranicz_pamiec();
}

std::size_t pamiec_buforow() { return zajeta_pamiec_buforow(); }

void zwolnij_bufory() { bufory = stan_buforow{}; }

bool bufory_bez_pamieci() { return bufory.bez_pamieci; }

std::size_t komorki_klatki() { return bufory.komorek; }

}  // namespace obiekty
