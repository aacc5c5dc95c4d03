#pragma once

// A coarse tile's lattice (poziomy_szczegolow.h), built from any source of
// points: the frame's grid, or a window of a streamed raster's own cells
// (szczegoly.h). A source Zrodlo answers, for a point (column, row) in its
// own numbering: wysokosc, the raw height; brak, whether it has no data,
// asked only where ma_braki; x and z, its place in the scene; cien, its
// hillshade at a level; and, for the whole tile, linie (a mesh) and
// cieniowane (a shaded fill).

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include "cieniowanie.h"
#include "odcinki_terenu.h"
#include "punkty_platu.h"

namespace obiekty {

// A tile's side [od, do_] at a level: every 2^poziom from od, and do_, the
// rest of a step at the end joined to the step before it: a step cut short
// there put two lines of a mesh a pixel or two apart along every tile's
// border, drawn as one dark line twice as thick. Every point of a side at a
// level is one of the side's at any finer level.
void punkty_boku(std::int64_t od, std::int64_t do_, int poziom, tablica<std::int64_t>& punkty);

// Where in punkty (a side at its level) each point of the same side at the
// coarser level poziom lies.
void punkty_grubszego(std::int64_t od, std::int64_t do_, int poziom, const tablica<std::int64_t>& punkty,
                      tablica<std::size_t>& gdzie);

// The level a point of a tile at levels p is shaded at: the one every tile
// that draws it draws it at, its edge's on an edge, its corner's at a
// corner (gora: on the top edge, and so on).
int poziom_cienia(const poziomy_platu& p, bool gora, bool dol, bool lewo, bool prawo);

namespace wewnatrz_kraty {

// A coarse tile's lattice: its grid points along the rows and the
// columns, and its vertices, one a point, numbered column by column.
struct krata {
    tablica<std::int64_t> kolumny, wiersze;
    std::size_t nk = 0, nw = 0;
    std::size_t numer(std::size_t b, std::size_t a) const { return b * nw + a; }
    // Whether lattice point (b, a) has no data.
    template <typename Zrodlo>
    bool brak(const Zrodlo& z, std::size_t b, std::size_t a) const
    {
        return z.brak(kolumny[b], wiersze[a]);
    }
    // Whether lattice cell (b, a) is drawn: its corners have data, as a
    // cell of the stride's have. Scattered voids smaller than it are drawn
    // over, rather than every coarse cell near one left out.
    template <typename Zrodlo>
    bool rysowana(const Zrodlo& z, std::size_t b, std::size_t a) const
    {
        return !z.ma_braki() || !(brak(z, b, a) || brak(z, b + 1, a) || brak(z, b, a + 1) || brak(z, b + 1, a + 1));
    }
};

// Positions and colours, column by column. Where band colouring sets no
// colour at some height, its point takes the colour of the point before.
template <typename Zrodlo>
void punkty_kraty(const Zrodlo& z, const krata& k, odcinek& o, tablica<GLfloat>& kolory, const barwa& poczatek)
{
    const std::size_t n = k.nk * k.nw;
    o.polozenia.resize(3 * n);
    kolory.resize(3 * n);
    const bool zadnych = bez_barw();
    barwa poprzednia = poczatek;
    bool z_poczatku = true;
    for (std::size_t b = 0; b < k.nk; ++b)
        for (std::size_t a = 0; a < k.nw; ++a) {
            const std::int64_t c = k.kolumny[b], r = k.wiersze[a];
            const std::int32_t h = z.wysokosc(c, r);
            GLfloat* v = o.polozenia.data() + 3 * k.numer(b, a);
            v[0] = z.x(c);
            v[1] = static_cast<GLfloat>(wysokosc_rysowana(h));
            v[2] = z.z(r);
            if (!zadnych)
                wybierz_barwy(h, [&](const barwa& ma) {
                    poprzednia = ma;
                    z_poczatku = false;
                });
            o.od_poczatku = o.od_poczatku || z_poczatku;
            GLfloat* kolor = kolory.data() + 3 * k.numer(b, a);
            kolor[0] = poprzednia.r, kolor[1] = poprzednia.g, kolor[2] = poprzednia.b;
        }
}

// Each point's colour shaded at the level its tiles draw it at.
template <typename Zrodlo>
void zacien_krate(const Zrodlo& z, const krata& k, const poziomy_platu& p, tablica<GLfloat>& kolory)
{
    for (std::size_t b = 0; b < k.nk; ++b)
        for (std::size_t a = 0; a < k.nw; ++a) {
            GLfloat* kolor = kolory.data() + 3 * k.numer(b, a);
            const int poziom = poziom_cienia(p, a == 0, a + 1 == k.nw, b == 0, b + 1 == k.nk);
            const barwa w = zacieniona({kolor[0], kolor[1], kolor[2]}, z.cien(k.kolumny[b], k.wiersze[a], poziom));
            kolor[0] = w.r, kolor[1] = w.g, kolor[2] = w.b;
        }
}

// Edges shared with a coarser neighbour: each point between two of the
// neighbour's goes onto the line between them, its colour onto the colours
// between them, unless one of the two has no data (the neighbour draws no
// cell there). grube: where the neighbour's points lie among the edge's,
// for each edge.
template <typename Zrodlo>
void zszyj_krawedzie(const Zrodlo& z, const krata& k, const poziomy_platu& p, odcinek& o, tablica<GLfloat>& kolory,
                     std::array<tablica<std::size_t>, 4>& grube)
{
    for (const krawedz e : {gorna, dolna, lewa, prawa}) {
        if (p.krawedzie[e] <= p.poziom)
            continue;
        // The top and bottom edges run along a row, over the columns; the
        // left and right ones along a column, over the rows.
        const bool wzdluz_wiersza = e == gorna || e == dolna;
        const tablica<std::int64_t>& punkty = wzdluz_wiersza ? k.kolumny : k.wiersze;
        const std::size_t stala = e == gorna || e == lewa ? 0 : (wzdluz_wiersza ? k.nw : k.nk) - 1;
        punkty_grubszego(punkty.front(), punkty.back(), p.krawedzie[e], punkty, grube[e]);
        const auto wierzcholek = [&](std::size_t q) { return wzdluz_wiersza ? k.numer(q, stala) : k.numer(stala, q); };
        const auto brak = [&](std::size_t q) { return wzdluz_wiersza ? k.brak(z, q, stala) : k.brak(z, stala, q); };
        const tablica<std::size_t>& g = grube[e];
        for (std::size_t m = 0; m + 1 < g.size(); ++m) {
            const std::size_t qa = g[m], qb = g[m + 1];
            if (qb == qa + 1 || (z.ma_braki() && (brak(qa) || brak(qb))))
                continue;
            const GLfloat* kolor_a = kolory.data() + 3 * wierzcholek(qa);
            const GLfloat* kolor_b = kolory.data() + 3 * wierzcholek(qb);
            const double ya = o.polozenia[3 * wierzcholek(qa) + 1], yb = o.polozenia[3 * wierzcholek(qb) + 1];
            for (std::size_t q = qa + 1; q < qb; ++q) {
                const double u =
                    static_cast<double>(punkty[q] - punkty[qa]) / static_cast<double>(punkty[qb] - punkty[qa]);
                o.polozenia[3 * wierzcholek(q) + 1] = static_cast<GLfloat>(ya + (yb - ya) * u);
                GLfloat* kolor = kolory.data() + 3 * wierzcholek(q);
                for (int sk = 0; sk < 3; ++sk)
                    kolor[sk] = static_cast<GLfloat>(kolor_a[sk] + (kolor_b[sk] - kolor_a[sk]) * u);
            }
        }
    }
}

// The cells drawn, row after row, and in a mesh the borders along a
// coarser neighbour's rows (grube, as zszyj_krawedzie found them).
template <typename Zrodlo>
void indeksy_kraty(const Zrodlo& z, const krata& k, odcinek& o, const std::array<tablica<std::size_t>, 4>& grube)
{
    const std::size_t nk = k.nk, nw = k.nw;
    const bool linie = z.linie();
    // In a mesh, a border along a row is drawn by the tiles on both sides,
    // as every line between two rows of cells is. Along a coarser
    // neighbour's, this tile draws it with the neighbour's segments, not in
    // pieces of them, which come out a pixel apart here and there.
    const bool gora_grubsza = linie && !grube[gorna].empty(), dol_grubszy = linie && !grube[dolna].empty();
    o.indeksy.clear();
    o.indeksy.reserve((nw - 1) * (nk - 1) * (linie ? 6 : 4));
    o.komorek_zgrubnych = 0;
    for (std::size_t a = 0; a + 1 < nw; ++a)
        for (std::size_t b = 0; b + 1 < nk; ++b) {
            if (!k.rysowana(z, b, a))
                continue;
            ++o.komorek_zgrubnych;
            indeksy_komorki(std::back_inserter(o.indeksy), linie, static_cast<GLushort>(k.numer(b + 1, a)),
                            static_cast<GLushort>(k.numer(b, a)), static_cast<GLushort>(k.numer(b, a + 1)),
                            static_cast<GLushort>(k.numer(b + 1, a + 1)), !(gora_grubsza && a == 0),
                            !(dol_grubszy && a + 2 == nw));
        }
    // The border's segments: the neighbour's where every cell of this tile
    // under one is drawn, else those of the cells drawn, each as its cell
    // draws it (the top from right to left, the bottom from left to right).
    const auto brzeg = [&](krawedz e, std::size_t a, std::size_t linia) {
        const tablica<std::size_t>& g = grube[e];
        const auto odcinek_brzegu = [&](std::size_t od, std::size_t do_) {
            const auto P = static_cast<GLushort>(k.numer(od, linia)), Q = static_cast<GLushort>(k.numer(do_, linia));
            if (e == gorna)
                o.indeksy.insert(o.indeksy.end(), {Q, P});
            else
                o.indeksy.insert(o.indeksy.end(), {P, Q});
        };
        for (std::size_t m = 0; m + 1 < g.size(); ++m) {
            bool wszystkie = true;
            for (std::size_t b = g[m]; b < g[m + 1]; ++b)
                wszystkie = wszystkie && k.rysowana(z, b, a);
            if (wszystkie) {
                odcinek_brzegu(g[m], g[m + 1]);
                continue;
            }
            for (std::size_t b = g[m]; b < g[m + 1]; ++b)
                if (k.rysowana(z, b, a))
                    odcinek_brzegu(b, b + 1);
        }
    };
    if (gora_grubsza)
        brzeg(gorna, 0, 0);
    if (dol_grubszy)
        brzeg(dolna, nw - 2, nw - 1);
}

}  // namespace wewnatrz_kraty

// Builds the lattice of columns kolumny by rows wiersze (each a side of
// the tile at its level, punkty_boku) of source z into o at levels p, the
// frame starting with poczatek.
template <typename Zrodlo>
void zbuduj_krate(const Zrodlo& z, tablica<std::int64_t> kolumny, tablica<std::int64_t> wiersze, odcinek& o,
                  const poziomy_platu& p, const barwa& poczatek)
{
    using namespace wewnatrz_kraty;
    krata k;
    k.kolumny = std::move(kolumny);
    k.wiersze = std::move(wiersze);
    k.nk = k.kolumny.size();
    k.nw = k.wiersze.size();

    tablica<GLfloat> kolory;
    punkty_kraty(z, k, o, kolory, poczatek);
    if (z.cieniowane())
        zacien_krate(z, k, p, kolory);
    std::array<tablica<std::size_t>, 4> grube;
    zszyj_krawedzie(z, k, p, o, kolory, grube);
    if (!o.jednolita_z(kolory.data(), k.nk * k.nw))
        o.kolory = std::move(kolory);
    indeksy_kraty(z, k, o, grube);
    if (o.indeksy.empty()) {
        // Nothing drawn needs no vertex.
        tablica<GLfloat>().swap(o.polozenia);
        tablica<GLfloat>().swap(o.kolory);
    }
    o.poziomy = p;
    o.zgrubny = true;
}

}  // namespace obiekty
