// How a tile's vertex, colour and index arrays are built: one vertex a grid
// point where every use of it has one colour, else one a colour; the runs'
// heights and where each run's indices start; coarse tiles are built by
// poziomy_szczegolow.cpp.

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

#include "cieniowanie.h"
#include "obiekty.h"
#include "odcinki_terenu.h"
#include "poziomy_szczegolow.h"
#include "punkty_platu.h"

namespace obiekty {

namespace {

// Moves the n vertices built in the scratch arrays r into the tile, vertex
// nowy taken from scratch vertex stary(nowy).
template <typename Stary>
void przepisz_wierzcholki(robocze_budowy& r, odcinek& o, std::size_t n, Stary&& stary)
{
    constexpr GLint najwieksza_dokladna = 1 << 24;  // every integer up to it is a float
    const bool dokladne = std::all_of(r.polozenia.begin(), r.polozenia.begin() + static_cast<std::ptrdiff_t>(3 * n),
                                      [](GLint v) { return v >= -najwieksza_dokladna && v <= najwieksza_dokladna; });
    (dokladne ? o.polozenia.resize(3 * n) : o.polozenia_calkowite.resize(3 * n));
    // One colour for all (the plain colouring, say) needs no colour array.
    const bool jednolita = o.jednolita_z(r.kolory.data(), n);
    o.kolory.resize(jednolita ? 0 : 3 * n);
    for (std::size_t nowy = 0; nowy < n; ++nowy) {
        const std::size_t z = stary(nowy);
        for (int os = 0; os < 3; ++os) {
            const GLint v = r.polozenia[3 * z + os];
            if (dokladne)
                o.polozenia[3 * nowy + os] = static_cast<GLfloat>(v);
            else
                o.polozenia_calkowite[3 * nowy + os] = v;
        }
        if (!jednolita)
            std::copy_n(r.kolory.begin() + static_cast<std::ptrdiff_t>(3 * z), 3,
                        o.kolory.begin() + static_cast<std::ptrdiff_t>(3 * nowy));
    }
}

// Where every use of a grid point has the same colour (every vertex sets its
// own, or none ever does and all keep the frame's first), a grid point
// needs one vertex: the tile's points are laid out column by column and the
// indices follow from the cells' places. False, with nothing built, where a
// point sets no colour of its own, so that its colour depends on the vertex
// drawn before it.
bool zbuduj_po_punktach(odcinki_klatki& k, const zakres_rysowania& z, const obszar_platu& t, odcinek& o,
                        const barwa* wszystkim, std::size_t rysowanych)
{
    const std::int64_t wysokosc_kolumny = t.wierszy() + 1;
    const std::int64_t n = (t.kolumn() + 1) * wysokosc_kolumny;
    k.robocze.kolory.resize(static_cast<std::size_t>(3 * n));
    const bool cieniowanie = cieniowane(z);
    std::size_t v = 0;
    for (std::int64_t c = t.j0; c <= t.j1; ++c)
        for (std::int64_t r = t.i0; r <= t.i1; ++r, ++v) {
            barwa b;
            bool wlasna = true;
            if (wszystkim) {
                b = *wszystkim;
            } else if (const auto ma = barwa_punktu(wysokosc(z, c, r))) {
                b = *ma;
            } else if (z.braki && (*z.braki)(static_cast<std::size_t>(c * z.s), static_cast<std::size_t>(r * z.s))) {
                // No cell drawn uses it: the colour before keeps the tile
                // of one colour where it is.
                b = v > 0 ? barwa{k.robocze.kolory[3 * v - 3], k.robocze.kolory[3 * v - 2], k.robocze.kolory[3 * v - 1]}
                          : barwa{};
                wlasna = false;
            } else {
                return false;
            }
            if (cieniowanie && wlasna)
                b = zacieniona(b, cien(z, c, r, 0));
            k.robocze.kolory[3 * v] = b.r;
            k.robocze.kolory[3 * v + 1] = b.g;
            k.robocze.kolory[3 * v + 2] = b.b;
        }
    k.robocze.polozenia.resize(static_cast<std::size_t>(3 * n));
    v = 0;
    for (std::int64_t c = t.j0; c <= t.j1; ++c)
        for (std::int64_t r = t.i0; r <= t.i1; ++r, ++v) {
            k.robocze.polozenia[3 * v] = static_cast<GLint>(c * z.s - z.x0);
            k.robocze.polozenia[3 * v + 1] = wysokosc_rysowana(wysokosc(z, c, r));
            k.robocze.polozenia[3 * v + 2] = static_cast<GLint>(r * z.s - z.z0);
        }
    przepisz_wierzcholki(k.robocze, o, static_cast<std::size_t>(n), [](std::size_t nowy) { return nowy; });

    const bool linie = z.prymityw == GL_LINE_STRIP;
    o.indeksy.resize(rysowanych * (linie ? 6 : 4));
    GLushort* w = o.indeksy.data();
    const auto numer = [&](std::int64_t c, std::int64_t r) {
        return static_cast<GLushort>((c - t.j0) * wysokosc_kolumny + (r - t.i0));
    };
    for (std::int64_t i = t.i0; i < t.i1; ++i)
        z.dla_rysowanych(i, t.j0, t.j1, [&](std::int64_t j) {
            w = indeksy_komorki(w, linie, numer(j + 1, i), numer(j, i), numer(j, i + 1), numer(j + 1, i + 1));
        });
    return true;
}

// Where a vertex can keep the colour of the one before it, a vertex is
// shared only between uses of the same grid point with the same colour, the
// colours followed cell by cell from each row's first.
void zbuduj_ogolnie(odcinki_klatki& k, const zakres_rysowania& z, const obszar_platu& t, odcinek& o,
                    const barwa& poczatek, std::size_t rysowanych)
{
    const std::int64_t kolumn_punktow = t.kolumn() + 1;
    const std::size_t punktow = static_cast<std::size_t>((t.wierszy() + 1) * kolumn_punktow);
    robocze_budowy& r = k.robocze;
    r.pierwszy_wierzcholek.assign(punktow, -1);
    r.nastepny_wierzcholek.clear();
    r.polozenia.clear();
    r.kolory.clear();
    const bool linie = z.prymityw == GL_LINE_STRIP;
    o.indeksy.clear();
    o.indeksy.reserve(rysowanych * (linie ? 6 : 4));

    for (std::int64_t i = t.i0; i < t.i1; ++i) {
        const auto przed = barwa_przed(k, z, i, t.j0);
        o.od_poczatku = o.od_poczatku || !przed;
        barwa biezaca = przed.value_or(poczatek);
        const auto ustaw = [&](const barwa& b) { biezaca = b; };
        z.dla_rysowanych(i, t.j0, t.j1, [&](std::int64_t j) {
            std::array<GLushort, 4> w;
            const auto punkty = rogi(i, j);
            for (int v = 0; v < 4; ++v) {
                const std::int64_t kolumna = punkty[v].kolumna;
                const std::int64_t wiersz = punkty[v].wiersz;
                const std::int32_t h = wysokosc(z, kolumna, wiersz);
                wybierz_barwy(h, ustaw);
                const std::size_t punkt = static_cast<std::size_t>((wiersz - t.i0) * kolumn_punktow + (kolumna - t.j0));
                std::int32_t nr = r.pierwszy_wierzcholek[punkt];
                while (nr >= 0 && !(r.kolory[3 * nr] == biezaca.r && r.kolory[3 * nr + 1] == biezaca.g &&
                                    r.kolory[3 * nr + 2] == biezaca.b))
                    nr = r.nastepny_wierzcholek[static_cast<std::size_t>(nr)];
                if (nr < 0) {
                    nr = static_cast<std::int32_t>(r.nastepny_wierzcholek.size());
                    r.nastepny_wierzcholek.push_back(r.pierwszy_wierzcholek[punkt]);
                    r.pierwszy_wierzcholek[punkt] = nr;
                    r.polozenia.insert(r.polozenia.end(),
                                       {static_cast<GLint>(kolumna * z.s - z.x0), wysokosc_rysowana(h),
                                        static_cast<GLint>(wiersz * z.s - z.z0)});
                    r.kolory.insert(r.kolory.end(), {biezaca.r, biezaca.g, biezaca.b});
                }
                w[v] = static_cast<GLushort>(nr);
            }
            indeksy_komorki(std::back_inserter(o.indeksy), linie, w[0], w[1], w[2], w[3]);
        });
    }
    // The uses of a point were told apart by the colour they keep; what
    // shows of it is shaded.
    if (cieniowane(z))
        for (std::size_t v = 0; v < r.nastepny_wierzcholek.size(); ++v) {
            const std::int64_t kolumna = (r.polozenia[3 * v] + z.x0) / z.s;
            const std::int64_t wiersz = (r.polozenia[3 * v + 2] + z.z0) / z.s;
            const barwa b =
                zacieniona({r.kolory[3 * v], r.kolory[3 * v + 1], r.kolory[3 * v + 2]}, cien(z, kolumna, wiersz, 0));
            r.kolory[3 * v] = b.r, r.kolory[3 * v + 1] = b.g, r.kolory[3 * v + 2] = b.b;
        }
    // Renumbered column by column, the uses of one grid point side by side:
    // the cells of a tile in view form a block of columns, and the GL
    // transforms every vertex between the lowest and the highest index a
    // call names.
    const std::size_t n = r.nastepny_wierzcholek.size();
    r.porzadek.resize(n);
    for (std::size_t v = 0; v < n; ++v) {
        const std::int64_t kolumna = (r.polozenia[3 * v] + z.x0) / z.s;
        const std::int64_t wiersz = (r.polozenia[3 * v + 2] + z.z0) / z.s;
        r.porzadek[v] = {static_cast<std::uint64_t>(kolumna) << 32 | static_cast<std::uint64_t>(wiersz - t.i0),
                         static_cast<std::uint32_t>(v)};
    }
    std::stable_sort(r.porzadek.begin(), r.porzadek.end(),
                     [](const auto& a, const auto& c) { return a.first < c.first; });
    r.nowy_numer.resize(n);
    przepisz_wierzcholki(r, o, n, [&](std::size_t nowy) { return r.porzadek[nowy].second; });
    for (std::size_t nowy = 0; nowy < n; ++nowy)
        r.nowy_numer[r.porzadek[nowy].second] = static_cast<GLushort>(nowy);
    for (GLushort& i : o.indeksy)
        i = r.nowy_numer[i];
}

// The drawn heights of every run of the tile, and the tile's box made exact.
void policz_kawalki(const zakres_rysowania& z, const obszar_platu& t, odcinek& o, pudlo& p)
{
    const std::int64_t kawalkow = t.kawalkow_w_wierszu();
    o.wysokosci_kawalkow.resize(static_cast<std::size_t>(2 * t.wierszy() * kawalkow));
    GLfloat* w = o.wysokosci_kawalkow.data();
    float dol_platu = std::numeric_limits<float>::max(), gora_platu = std::numeric_limits<float>::lowest();
    for (std::int64_t i = t.i0; i < t.i1; ++i)
        for (std::int64_t j = t.j0; j < t.j1; j += komorek_w_kawalku) {
            const std::int64_t do_ = std::min(j + komorek_w_kawalku, t.j1);
            std::int32_t dol = std::numeric_limits<std::int32_t>::max();
            std::int32_t gora = std::numeric_limits<std::int32_t>::min();
            for (std::int64_t wiersz = i; wiersz <= i + 1; ++wiersz)
                for (std::int64_t kolumna = j; kolumna <= do_; ++kolumna) {
                    const std::int32_t h = wysokosc(z, kolumna, wiersz);
                    dol = std::min(dol, h);
                    gora = std::max(gora, h);
                }
            const std::int32_t y1 = wysokosc_rysowana(dol), y2 = wysokosc_rysowana(gora);
            *w++ = static_cast<float>(std::min(y1, y2));
            *w++ = static_cast<float>(std::max(y1, y2));
            dol_platu = std::min(dol_platu, w[-2]);
            gora_platu = std::max(gora_platu, w[-1]);
        }
    p.min[1] = dol_platu;
    p.max[1] = gora_platu;
}

// The cells of the tile drawn; where a mask leaves some out, the cells
// drawn before each run too, so that a run's indices are found without
// walking its cells.
std::size_t policz_rysowane(const zakres_rysowania& z, const obszar_platu& t, odcinek& o)
{
    if (!z.braki)
        return static_cast<std::size_t>(t.wierszy() * t.kolumn());
    o.poczatki_kawalkow.resize(static_cast<std::size_t>(t.wierszy() * t.kawalkow_w_wierszu()) + 1);
    std::uint32_t* p = o.poczatki_kawalkow.data();
    std::uint32_t n = 0;
    for (std::int64_t i = t.i0; i < t.i1; ++i)
        for (std::int64_t j = t.j0; j < t.j1; j += komorek_w_kawalku) {
            *p++ = n;
            z.dla_rysowanych(i, j, std::min(j + komorek_w_kawalku, t.j1), [&](std::int64_t) { ++n; });
        }
    *p = n;
    return n;
}

// A free entry of k.odcinki; the lists that take entries back never need
// memory when they do.
std::int32_t wez_miejsce(odcinki_klatki& k)
{
    if (!k.wolne.empty()) {
        const std::int32_t nr = k.wolne.back();
        k.wolne.pop_back();
        return nr;
    }
    k.odcinki.emplace_back();
    try {
        k.wolne.reserve(k.odcinki.size());
        k.do_zwolnienia.reserve(k.odcinki.size());
    } catch (...) {
        k.odcinki.pop_back();
        throw;
    }
    return static_cast<std::int32_t>(k.odcinki.size() - 1);
}

}  // namespace

void zbuduj_plat(odcinki_klatki& k, const zakres_rysowania& z, std::size_t nr, const barwa& poczatek,
                 const poziomy_platu& poziomy)
{
    const obszar_platu t = k.obszar(z, nr);
    const std::int32_t miejsce = wez_miejsce(k);
    odcinek& o = k.odcinki[static_cast<std::size_t>(miejsce)];
    o.zwolnij();
    o.plat = static_cast<std::uint32_t>(nr);
    pudlo p = k.platy[nr].p;
    try {
        if (!poziomy.zwykly()) {
            // Its box is the one of all its cells.
            if (!k.platy[nr].wysokosci_znane) {
                zmierz_plat(k, z, nr);
                p = k.platy[nr].p;
            }
            zbuduj_zgrubnie(z, t, o, poziomy, poczatek);
            ++zbudowane_platy.zgrubnie;
        } else if (const std::size_t rysowanych = policz_rysowane(z, t, o); rysowanych > 0) {
            bool zbudowany;
            if (bez_barw()) {
                // No colour is ever set: every vertex keeps the frame's first.
                zbudowany = zbuduj_po_punktach(k, z, t, o, &poczatek, rysowanych);
                o.od_poczatku = true;
            } else {
                // Under band colouring, only where some height lies in no
                // band does a vertex keep the colour of the one before it.
                zbudowany = zbuduj_po_punktach(k, z, t, o, nullptr, rysowanych);
            }
            if (!zbudowany)
                zbuduj_ogolnie(k, z, t, o, poczatek, rysowanych);
            ++(zbudowany ? zbudowane_platy.po_punktach : zbudowane_platy.ogolnie);
        }
        if (poziomy.zwykly())
            policz_kawalki(z, t, o, p);
    } catch (...) {
        o.zwolnij();
        k.wolne.push_back(miejsce);
        throw;
    }
    k.platy[nr].p = p;
    k.platy[nr].wysokosci_znane = true;
    k.platy[nr].nr = miejsce;
    k.pamiec += o.pamiec();
}

void zwolnij_plat(odcinki_klatki& k, std::size_t nr)
{
    const std::int32_t miejsce = k.platy[nr].nr;
    if (miejsce < 0)
        return;
    odcinek& o = k.odcinki[static_cast<std::size_t>(miejsce)];
    k.pamiec -= std::min(k.pamiec, o.pamiec());
    o.zwolnij();
    k.wolne.push_back(miejsce);
    k.platy[nr].nr = -1;
}

}  // namespace obiekty
