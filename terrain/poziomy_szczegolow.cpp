// A raster's level of detail: which level a tile is drawn at, and a coarse
// tile's arrays.

#include "poziomy_szczegolow.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "cieniowanie.h"
#include "doczytywanie.h"
#include "obiekty.h"
#include "punkty_platu.h"

namespace obiekty {

int poziom_dla(double piksele, int obecny, int najwyzszy)
{
    if (!(piksele > 0.0))
        return std::max(0, najwyzszy);  // nothing of it comes out on screen
    const double potrzebny = std::log2(najmniejsza_komorka_px / piksele);
    if (obecny >= 0 && obecny <= najwyzszy) {
        const bool nie_drobniej = obecny == 0 || potrzebny > obecny - 1;
        const bool nie_grubiej = obecny == najwyzszy || potrzebny <= obecny + std::log2(zapas_zgrubienia);
        if (nie_drobniej && nie_grubiej)
            return obecny;
    }
    return static_cast<int>(std::clamp(std::ceil(potrzebny), 0.0, static_cast<double>(std::max(0, najwyzszy))));
}

int najwyzszy_poziom_platu(const obszar_platu& t)
{
    const std::int64_t bok = std::max(t.wierszy(), t.kolumn());
    int poziom = 0;
    while (poziom < najwyzszy_poziom && (std::int64_t{1} << poziom) < bok)
        ++poziom;
    return poziom;
}

miara_widoku::miara_widoku(const std::array<float, 16>& widok, const std::array<float, 16>& rzut,
                           const std::array<int, 4>& okno)
{
    // The clip w of a point is the last row of rzut times widok.
    for (int kolumna = 0; kolumna < 4; ++kolumna) {
        double w = 0.0;
        for (int k = 0; k < 4; ++k)
            w += static_cast<double>(rzut[k * 4 + 3]) * widok[kolumna * 4 + k];
        w_[kolumna] = w;
    }
    // A perspective projection's near plane is its least w; an orthographic
    // one has w 1 everywhere.
    w_najmniej_ = 1e-9;
    if (rzut[11] != 0.0f) {
        const double blisko = static_cast<double>(rzut[14]) / (static_cast<double>(rzut[10]) - 1.0);
        if (std::isfinite(blisko) && blisko > w_najmniej_)
            w_najmniej_ = blisko;
    }
    const double skala =
        std::hypot(static_cast<double>(widok[0]), static_cast<double>(widok[1]), static_cast<double>(widok[2]));
    // A window wider than high stretches the square frustum across: a cell is
    // as large as it is in its shorter direction on screen.
    piksele_na_w_ = skala * std::min(std::abs(static_cast<double>(rzut[0])) * okno[2] / 2.0,
                                     std::abs(static_cast<double>(rzut[5])) * okno[3] / 2.0);
}

double miara_widoku::piksele_jednostki(const pudlo& p) const
{
    double w = w_[3];
    for (int os = 0; os < 3; ++os)
        w += std::min(w_[os] * p.min[os], w_[os] * p.max[os]);
    return piksele_na_w_ / std::max(w, w_najmniej_);
}

void wyznacz_poziomy(odcinki_klatki& k, const zakres_rysowania& z, const miara_widoku& miara,
                     const tablica<std::uint32_t>& w_widoku, const tablica<bryla_widzenia::polozenie>& polozenia)
{
    for (const std::uint32_t nr : w_widoku) {
        plat& p = k.platy[nr];
        // The threshold follows the stride: a cell of the user's stride s is
        // drawn coarser once it comes out under s times the least, so that a
        // coarser stride lightens a raster's frame as it does a .ckrv map's.
        const double piksele = miara.piksele_jednostki(p.p);
        const obszar_platu t = k.obszar(z, nr);
        const int chce = poziom_dla(piksele, p.poziomy.poziom, najwyzszy_poziom_platu(t));
        // A streamed raster's tile is drawn no finer than the cells read.
        const int najdrobniej = najdrobniejszy_poziom(z, t);
        p.czeka = chce < najdrobniej;
        p.poziomy.poziom = static_cast<std::int8_t>(std::max(chce, najdrobniej));
    }
    const bool cieniowanie = cieniowane(z);
    const auto w_pasie = static_cast<std::size_t>(k.w_pasie), pasow = static_cast<std::size_t>(k.pasow);
    for (const std::uint32_t nr : w_widoku) {
        plat& p = k.platy[nr];
        const std::size_t pas = nr / w_pasie, kolumna = nr % w_pasie;
        // The level of the tile dp bands and dk columns away, where it is in
        // view; this one's where it is not.
        const auto poziom_sasiada = [&](int dp, int dk) {
            const bool jest = (dp >= 0 || pas > 0) && (dp <= 0 || pas + 1 < pasow) && (dk >= 0 || kolumna > 0) &&
                              (dk <= 0 || kolumna + 1 < w_pasie);
            if (!jest)
                return p.poziomy.poziom;
            const std::size_t sasiad =
                (pas + static_cast<std::size_t>(dp)) * w_pasie + kolumna + static_cast<std::size_t>(dk);
            if (polozenia[sasiad] == bryla_widzenia::polozenie::poza)
                return p.poziomy.poziom;
            return std::max(p.poziomy.poziom, k.platy[sasiad].poziomy.poziom);
        };
        p.poziomy.krawedzie[gorna] = poziom_sasiada(-1, 0);
        p.poziomy.krawedzie[dolna] = poziom_sasiada(1, 0);
        p.poziomy.krawedzie[lewa] = poziom_sasiada(0, -1);
        p.poziomy.krawedzie[prawa] = poziom_sasiada(0, 1);
        p.poziomy.rogi = {};
        if (cieniowanie) {
            const auto rog = [&](int dp, int dk) {
                return std::max({poziom_sasiada(dp, 0), poziom_sasiada(0, dk), poziom_sasiada(dp, dk)});
            };
            p.poziomy.rogi = {rog(-1, -1), rog(-1, 1), rog(1, -1), rog(1, 1)};
        }
    }
}

namespace {

// A tile's side [od, do_] at a level: every 2^poziom from od, and do_, the
// rest of a step at the end joined to the step before it: a step cut short
// there put two lines of a mesh a pixel or two apart along every tile's
// border, drawn as one dark line twice as thick. Every point of a side at a
// level is one of the side's at any finer level.
void punkty_boku(std::int64_t od, std::int64_t do_, int poziom, tablica<std::int64_t>& punkty)
{
    const std::int64_t krok = std::int64_t{1} << poziom;
    punkty.clear();
    for (std::int64_t p = od; p < do_; p += krok)
        punkty.push_back(p);
    if (punkty.size() > 1 && do_ - punkty.back() < krok)
        punkty.pop_back();
    punkty.push_back(do_);
}

// Where in punkty (a side at its level) each point of the same side at the
// coarser level poziom lies.
void punkty_grubszego(std::int64_t od, std::int64_t do_, int poziom, const tablica<std::int64_t>& punkty,
                      tablica<std::size_t>& gdzie)
{
    tablica<std::int64_t> grube;
    punkty_boku(od, do_, poziom, grube);
    gdzie.clear();
    std::size_t q = 0;
    for (const std::int64_t x : grube) {
        while (q + 1 < punkty.size() && punkty[q] < x)
            ++q;
        gdzie.push_back(q);
    }
}

// The level a point of a tile at levels p is shaded at: the one every tile
// that draws it draws it at, its edge's on an edge, its corner's at a
// corner (gora: on the top edge, and so on).
int poziom_cienia(const poziomy_platu& p, bool gora, bool dol, bool lewo, bool prawo)
{
    const auto w_rogu = [&](rog r, krawedz e1, krawedz e2) {
        return std::max({p.rogi[r], p.krawedzie[e1], p.krawedzie[e2]});
    };
    if (gora && lewo)
        return w_rogu(lewy_gorny, gorna, lewa);
    if (gora && prawo)
        return w_rogu(prawy_gorny, gorna, prawa);
    if (dol && lewo)
        return w_rogu(lewy_dolny, dolna, lewa);
    if (dol && prawo)
        return w_rogu(prawy_dolny, dolna, prawa);
    if (gora || dol)
        return p.krawedzie[gora ? gorna : dolna];
    if (lewo || prawo)
        return p.krawedzie[lewo ? lewa : prawa];
    return p.poziom;
}

bool brak_w(const zakres_rysowania& z, std::int64_t kolumna, std::int64_t wiersz)
{
    return (*z.braki)(static_cast<std::size_t>(kolumna * z.s), static_cast<std::size_t>(wiersz * z.s));
}

// A coarse tile's lattice: its grid points along the rows and the
// columns, and its vertices, one a point, numbered column by column.
struct krata {
    tablica<std::int64_t> kolumny, wiersze;
    std::size_t nk = 0, nw = 0;
    std::size_t numer(std::size_t b, std::size_t a) const { return b * nw + a; }
    // Whether lattice point (b, a) has no data.
    bool brak(const zakres_rysowania& z, std::size_t b, std::size_t a) const
    {
        return brak_w(z, kolumny[b], wiersze[a]);
    }
    // Whether lattice cell (b, a) is drawn: its corners have data, as a
    // cell of the stride's have. Scattered voids smaller than it are drawn
    // over, rather than every coarse cell near one left out.
    bool rysowana(const zakres_rysowania& z, std::size_t b, std::size_t a) const
    {
        return !z.braki || !(brak(z, b, a) || brak(z, b + 1, a) || brak(z, b, a + 1) || brak(z, b + 1, a + 1));
    }
};

// Positions and colours, column by column. Where band colouring sets no
// colour at some height, its point takes the colour of the point before.
void punkty_kraty(const zakres_rysowania& z, const krata& k, odcinek& o, tablica<GLfloat>& kolory,
                  const barwa& poczatek)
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
            const std::int32_t h = wysokosc(z, c, r);
            GLfloat* v = o.polozenia.data() + 3 * k.numer(b, a);
            v[0] = static_cast<GLfloat>(c * z.s - z.x0);
            v[1] = static_cast<GLfloat>(wysokosc_rysowana(h));
            v[2] = static_cast<GLfloat>(r * z.s - z.z0);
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
void zacien_krate(const zakres_rysowania& z, const krata& k, const poziomy_platu& p, tablica<GLfloat>& kolory)
{
    for (std::size_t b = 0; b < k.nk; ++b)
        for (std::size_t a = 0; a < k.nw; ++a) {
            GLfloat* kolor = kolory.data() + 3 * k.numer(b, a);
            const int poziom = poziom_cienia(p, a == 0, a + 1 == k.nw, b == 0, b + 1 == k.nk);
            const barwa w = zacieniona({kolor[0], kolor[1], kolor[2]}, cien(z, k.kolumny[b], k.wiersze[a], poziom));
            kolor[0] = w.r, kolor[1] = w.g, kolor[2] = w.b;
        }
}

// Edges shared with a coarser neighbour: each point between two of the
// neighbour's goes onto the line between them, its colour onto the colours
// between them, unless one of the two has no data (the neighbour draws no
// cell there). grube: where the neighbour's points lie among the edge's,
// for each edge.
void zszyj_krawedzie(const zakres_rysowania& z, const krata& k, const poziomy_platu& p, odcinek& o,
                     tablica<GLfloat>& kolory, std::array<tablica<std::size_t>, 4>& grube)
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
            if (qb == qa + 1 || (z.braki && (brak(qa) || brak(qb))))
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
void indeksy_kraty(const zakres_rysowania& z, const krata& k, odcinek& o,
                   const std::array<tablica<std::size_t>, 4>& grube)
{
    const std::size_t nk = k.nk, nw = k.nw;
    const bool linie = z.prymityw == GL_LINE_STRIP;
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

}  // namespace

void zbuduj_zgrubnie(const zakres_rysowania& z, const obszar_platu& t, odcinek& o, const poziomy_platu& p,
                     const barwa& poczatek)
{
    krata k;
    punkty_boku(t.j0, t.j1, p.poziom, k.kolumny);
    punkty_boku(t.i0, t.i1, p.poziom, k.wiersze);
    k.nk = k.kolumny.size();
    k.nw = k.wiersze.size();

    tablica<GLfloat> kolory;
    punkty_kraty(z, k, o, kolory, poczatek);
    if (cieniowane(z))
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
