// The buffered terrain drawing.
//
// The frame's cells, in the order the straightforward walk draws them (row
// after row), are cut into segments: contiguous runs of that order of at most
// komorek_w_odcinku cells, each with its own vertex, colour and index arrays,
// drawn in order. So the primitives keep their order, and only a segment's
// own vertices are shared within it. A vertex is shared only between uses of
// the same grid point with the same colour: where band colouring matches no
// band, a vertex keeps the colour of the one drawn before it, and the uses of
// one grid point may differ. Segments are cut further into runs of at most
// komorek_w_kawalku cells of one row, whose bounding boxes decide what is
// wholly outside the view.
//
// Mesh cells become three GL_LINES segments (A-B, B-C', C'-D): a strip's
// inner vertex starts the next segment and ends the one before exactly as in
// the strip, so the same pixels are lit.

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "barwy.h"
#include "bufory_terenu.h"
#include "obiekty.h"
#include "zakres_rysowania.h"

namespace obiekty {

bool rysuj_z_buforow = true;

namespace {

// At most four vertices per cell: unsigned short indices suffice.
constexpr std::int64_t komorek_w_odcinku = 16383;
constexpr std::int64_t komorek_w_kawalku = 16;
// Built segments not drawn in the current frame are dropped, oldest first,
// while the buffers hold more than this.
constexpr std::size_t budzet_pamieci = std::size_t{128} << 20;

struct pudlo {
    std::array<float, 3> min, max;

    void dodaj(const pudlo& p)
    {
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], p.min[k]);
            max[k] = std::max(max[k], p.max[k]);
        }
    }
};

// A run of cells of one row: cells [od, od + ile) of its segment.
struct kawalek {
    std::uint32_t od, ile;
    pudlo p;
};

struct odcinek {
    std::int64_t od;   // first cell, in the frame's order
    std::uint32_t ile;  // cells
    std::uint32_t kawalki_od, kawalki_ile;
    pudlo p;
    barwa wejscie{};  // the current colour before its first vertex

    bool zbudowany = false;
    // x, y, z per vertex: as floats where every coordinate is one exactly,
    // else as integers.
    std::vector<GLfloat> polozenia;
    std::vector<GLint> polozenia_calkowite;
    std::vector<GLfloat> kolory;    // r, g, b per vertex, unless all are one
    bool jednolita = false;
    barwa barwa_jednolita{};
    std::vector<GLushort> indeksy;  // 4 (fill) or 6 (mesh) per cell
    std::uint64_t uzyty = 0;        // the last frame that drew it

    std::size_t pamiec() const
    {
        return polozenia.capacity() * sizeof(GLfloat) + polozenia_calkowite.capacity() * sizeof(GLint) +
               kolory.capacity() * sizeof(GLfloat) +
               indeksy.capacity() * sizeof(GLushort);
    }
    void zwolnij()
    {
        std::vector<GLfloat>().swap(polozenia);
        std::vector<GLint>().swap(polozenia_calkowite);
        std::vector<GLfloat>().swap(kolory);
        std::vector<GLushort>().swap(indeksy);
        zbudowany = false;
    }
};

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

struct bufory {
    bool uklad_wazny = false;
    klucz_ukladu uklad{};
    bool barwy_wazne = false;
    klucz_barw barwy{};
    std::vector<odcinek> odcinki;
    std::vector<kawalek> kawalki;
    barwa koniec{};  // the current colour after the frame's last vertex
    std::size_t pamiec = 0;
    std::uint64_t klatka = 0;

    // Reused between builds.
    std::vector<std::int32_t> pierwszy_wierzcholek, nastepny_wierzcholek;
    std::vector<GLint> polozenia;
    std::vector<GLfloat> kolory;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> porzadek;
    std::vector<GLushort> nowy_numer;
    std::vector<GLushort> widoczne;  // the indices of a segment's runs in view
};

bufory b;

std::uint64_t bity(double v)
{
    std::uint64_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

// Whether a vertex can keep the colour of the one before it: band colouring
// where no band matches, or a highlight mode that sets no colour at all.
bool kolor_przechodzi() { return (wyroznienie == 0 && koloruj) || wyroznienie < 0 || wyroznienie > 4; }

// The cell of the frame's order k, as (row i, column j) of cells.
struct komorka {
    std::int64_t i, j;
};
komorka komorka_nr(const zakres_rysowania& z, std::int64_t k)
{
    const std::int64_t n = z.kolumn_komorek();
    return {z.k0 + k / n, z.k0 + k % n};
}

// A grid point in units of the stride.
struct punkt {
    std::int64_t kolumna, wiersz;
};

// The four grid points of a cell, in drawing order: A, B, C', D.
std::array<punkt, 4> rogi(const komorka& k)
{
    return {{{k.j + 1, k.i}, {k.j, k.i}, {k.j, k.i + 1}, {k.j + 1, k.i + 1}}};
}

std::int32_t wysokosc(const zakres_rysowania& z, std::int64_t kolumna, std::int64_t wiersz)
{
    return wysokosci.wiersz(static_cast<std::size_t>(wiersz * z.s))[kolumna * z.s];
}

void uloz(const zakres_rysowania& z)
{
    for (auto& o : b.odcinki)
        o.zwolnij();
    b.odcinki.clear();
    b.kawalki.clear();
    b.pamiec = 0;
    b.barwy_wazne = false;

    const std::int64_t wierszy = z.wierszy_komorek();
    const std::int64_t kolumn = z.kolumn_komorek();
    const std::int64_t n = wierszy * kolumn;
    for (std::int64_t od = 0; od < n; od += komorek_w_odcinku) {
        odcinek o;
        o.od = od;
        o.ile = static_cast<std::uint32_t>(std::min(komorek_w_odcinku, n - od));
        o.kawalki_od = static_cast<std::uint32_t>(b.kawalki.size());
        bool pierwszy = true;
        for (std::int64_t k = 0; k < o.ile;) {
            const komorka start = komorka_nr(z, od + k);
            const std::int64_t do_konca_wiersza = z.j_max - start.j + 1;
            const std::int64_t ile = std::min({komorek_w_kawalku, do_konca_wiersza, std::int64_t{o.ile} - k});
            pudlo p;
            p.min = {static_cast<float>(start.j * z.s - z.x0), 0.0f, static_cast<float>(start.i * z.s - z.z0)};
            p.max = {static_cast<float>((start.j + ile) * z.s - z.x0), 0.0f,
                     static_cast<float>((start.i + 1) * z.s - z.z0)};
            // The drawn height never decreases with the raw one for a
            // positive scale and never increases for a negative one, so the
            // raw extremes give the drawn ones.
            std::int32_t dol = std::numeric_limits<std::int32_t>::max();
            std::int32_t gora = std::numeric_limits<std::int32_t>::min();
            for (std::int64_t wiersz = start.i; wiersz <= start.i + 1; ++wiersz)
                for (std::int64_t kolumna = start.j; kolumna <= start.j + ile; ++kolumna) {
                    const std::int32_t h = wysokosc(z, kolumna, wiersz);
                    dol = std::min(dol, h);
                    gora = std::max(gora, h);
                }
            const std::int32_t y1 = wysokosc_rysowana(dol), y2 = wysokosc_rysowana(gora);
            p.min[1] = static_cast<float>(std::min(y1, y2));
            p.max[1] = static_cast<float>(std::max(y1, y2));
            b.kawalki.push_back({static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(ile), p});
            if (pierwszy)
                o.p = p;
            else
                o.p.dodaj(p);
            pierwszy = false;
            k += ile;
        }
        o.kawalki_ile = static_cast<std::uint32_t>(b.kawalki.size()) - o.kawalki_od;
        b.odcinki.push_back(std::move(o));
    }
}

// The colour before each segment and after the last vertex. Only where a
// vertex can keep the colour before it does this need the whole frame's
// sequence of colour decisions.
void ustal_barwy_wejsciowe(const zakres_rysowania& z, const barwa& poczatek)
{
    for (auto& o : b.odcinki)
        o.zwolnij();
    b.pamiec = 0;

    const std::int64_t n = z.wierszy_komorek() * z.kolumn_komorek();
    if (n == 0) {
        b.koniec = poczatek;
        return;
    }
    if (!kolor_przechodzi()) {
        // Every vertex sets its own colour: the frame ends with the last one's.
        const auto ostatni = rogi(komorka_nr(z, n - 1))[3];
        wybierz_barwy(wysokosc(z, ostatni.kolumna, ostatni.wiersz), [](const barwa& k) { b.koniec = k; });
        return;
    }
    barwa biezaca = poczatek;
    const auto ustaw = [&](const barwa& k) { biezaca = k; };
    for (auto& o : b.odcinki) {
        o.wejscie = biezaca;
        if (wyroznienie != 0)
            continue;  // no colour is ever set
        for (std::int64_t k = o.od; k < o.od + o.ile; ++k)
            for (const auto& r : rogi(komorka_nr(z, k)))
                wybierz_barwy(wysokosc(z, r.kolumna, r.wiersz), ustaw);
    }
    b.koniec = biezaca;
}

// Moves the n vertices built in b's scratch arrays into the segment, vertex
// nowy taken from scratch vertex stary(nowy).
template <typename Stary>
void przepisz_wierzcholki(odcinek& o, std::size_t n, Stary&& stary)
{
    constexpr GLint najwieksza_dokladna = 1 << 24;  // every integer up to it is a float
    const bool dokladne = std::all_of(b.polozenia.begin(), b.polozenia.end(), [](GLint v) {
        return v >= -najwieksza_dokladna && v <= najwieksza_dokladna;
    });
    (dokladne ? o.polozenia.resize(3 * n) : o.polozenia_calkowite.resize(3 * n));
    // One colour for all (the plain colouring, say) needs no colour array.
    bool jednolita = n > 0;
    for (std::size_t v = 1; jednolita && v < n; ++v)
        jednolita = b.kolory[3 * v] == b.kolory[0] && b.kolory[3 * v + 1] == b.kolory[1] &&
                    b.kolory[3 * v + 2] == b.kolory[2];
    o.jednolita = jednolita;
    if (jednolita)
        o.barwa_jednolita = {b.kolory[0], b.kolory[1], b.kolory[2]};
    o.kolory.resize(jednolita ? 0 : 3 * n);
    for (std::size_t nowy = 0; nowy < n; ++nowy) {
        const std::size_t z = stary(nowy);
        for (int k = 0; k < 3; ++k) {
            const GLint v = b.polozenia[3 * z + k];
            if (dokladne)
                o.polozenia[3 * nowy + k] = static_cast<GLfloat>(v);
            else
                o.polozenia_calkowite[3 * nowy + k] = v;
        }
        if (!jednolita)
            std::copy_n(b.kolory.begin() + 3 * z, 3, o.kolory.begin() + 3 * nowy);
    }
}

// Where every vertex sets its own colour a grid point needs one vertex: the
// points the segment spans are laid out column by column and the indices
// follow from the cells' places. False where they would not fit the indices.
bool zbuduj_po_punktach(const zakres_rysowania& z, odcinek& o)
{
    const komorka pierwsza = komorka_nr(z, o.od);
    const komorka ostatnia = komorka_nr(z, o.od + o.ile - 1);
    const bool jeden_wiersz = pierwsza.i == ostatnia.i;
    const std::int64_t c_od = jeden_wiersz ? pierwsza.j : z.k0;
    const std::int64_t c_do = jeden_wiersz ? ostatnia.j + 1 : z.j_max + 1;
    const std::int64_t r_od = pierwsza.i;
    const std::int64_t wysokosc_kolumny = ostatnia.i - pierwsza.i + 2;
    const std::int64_t n = (c_do - c_od + 1) * wysokosc_kolumny;
    if (n > 65536)
        return false;

    b.polozenia.resize(static_cast<std::size_t>(3 * n));
    b.kolory.resize(static_cast<std::size_t>(3 * n));
    std::size_t v = 0;
    for (std::int64_t c = c_od; c <= c_do; ++c)
        for (std::int64_t r = r_od; r < r_od + wysokosc_kolumny; ++r, ++v) {
            const std::int32_t h = wysokosc(z, c, r);
            wybierz_barwy(h, [&](const barwa& k) {
                b.kolory[3 * v] = k.r;
                b.kolory[3 * v + 1] = k.g;
                b.kolory[3 * v + 2] = k.b;
            });
            b.polozenia[3 * v] = static_cast<GLint>(c * z.s - z.x0);
            b.polozenia[3 * v + 1] = wysokosc_rysowana(h);
            b.polozenia[3 * v + 2] = static_cast<GLint>(r * z.s - z.z0);
        }
    przepisz_wierzcholki(o, static_cast<std::size_t>(n), [](std::size_t nowy) { return nowy; });

    const bool siatka = z.prymityw == GL_LINE_STRIP;
    o.indeksy.resize(static_cast<std::size_t>(o.ile) * (siatka ? 6 : 4));
    GLushort* w = o.indeksy.data();
    const auto numer = [&](std::int64_t c, std::int64_t r) {
        return static_cast<GLushort>((c - c_od) * wysokosc_kolumny + (r - r_od));
    };
    for (std::int64_t k = o.od; k < o.od + o.ile; ++k) {
        const komorka kom = komorka_nr(z, k);
        const GLushort a = numer(kom.j + 1, kom.i), bb = numer(kom.j, kom.i), c = numer(kom.j, kom.i + 1),
                       d = numer(kom.j + 1, kom.i + 1);
        if (siatka) {
            *w++ = a, *w++ = bb, *w++ = bb, *w++ = c, *w++ = c, *w++ = d;
        } else {
            *w++ = a, *w++ = bb, *w++ = c, *w++ = d;
        }
    }
    o.zbudowany = true;
    b.pamiec += o.pamiec();
    return true;
}

void zbuduj(const zakres_rysowania& z, odcinek& o)
{
    if (!kolor_przechodzi() && zbuduj_po_punktach(z, o))
        return;
    const komorka pierwsza = komorka_nr(z, o.od);
    const komorka ostatnia = komorka_nr(z, o.od + o.ile - 1);
    const std::int64_t kolumn_punktow = z.kolumn_komorek() + 1;
    const std::size_t punktow = static_cast<std::size_t>((ostatnia.i - pierwsza.i + 2) * kolumn_punktow);
    b.pierwszy_wierzcholek.assign(punktow, -1);
    b.nastepny_wierzcholek.clear();
    b.polozenia.clear();
    b.kolory.clear();
    const bool siatka = z.prymityw == GL_LINE_STRIP;
    o.indeksy.clear();
    o.indeksy.reserve(static_cast<std::size_t>(o.ile) * (siatka ? 6 : 4));

    barwa biezaca = o.wejscie;
    const auto ustaw = [&](const barwa& k) { biezaca = k; };
    for (std::int64_t k = o.od; k < o.od + o.ile; ++k) {
        std::array<GLushort, 4> w;
        const auto punkty = rogi(komorka_nr(z, k));
        for (int v = 0; v < 4; ++v) {
            const std::int64_t kolumna = punkty[v].kolumna;
            const std::int64_t wiersz = punkty[v].wiersz;
            const std::int32_t h = wysokosc(z, kolumna, wiersz);
            wybierz_barwy(h, ustaw);
            const std::size_t punkt =
                static_cast<std::size_t>((wiersz - pierwsza.i) * kolumn_punktow + (kolumna - z.k0));
            std::int32_t nr = b.pierwszy_wierzcholek[punkt];
            while (nr >= 0 && !(b.kolory[3 * nr] == biezaca.r && b.kolory[3 * nr + 1] == biezaca.g &&
                                b.kolory[3 * nr + 2] == biezaca.b))
                nr = b.nastepny_wierzcholek[static_cast<std::size_t>(nr)];
            if (nr < 0) {
                nr = static_cast<std::int32_t>(b.nastepny_wierzcholek.size());
                b.nastepny_wierzcholek.push_back(b.pierwszy_wierzcholek[punkt]);
                b.pierwszy_wierzcholek[punkt] = nr;
                b.polozenia.insert(b.polozenia.end(), {static_cast<GLint>(kolumna * z.s - z.x0),
                                                       wysokosc_rysowana(h),
                                                       static_cast<GLint>(wiersz * z.s - z.z0)});
                b.kolory.insert(b.kolory.end(), {biezaca.r, biezaca.g, biezaca.b});
            }
            w[v] = static_cast<GLushort>(nr);
        }
        if (siatka)
            o.indeksy.insert(o.indeksy.end(), {w[0], w[1], w[1], w[2], w[2], w[3]});
        else
            o.indeksy.insert(o.indeksy.end(), w.begin(), w.end());
    }
    // Renumbered column by column, the uses of one grid point side by side:
    // the cells of a segment in view form a block of columns, and the GL
    // transforms every vertex between the lowest and the highest index a
    // call names.
    const std::size_t n = b.nastepny_wierzcholek.size();
    b.porzadek.resize(n);
    for (std::size_t v = 0; v < n; ++v) {
        const std::int64_t kolumna = (b.polozenia[3 * v] + z.x0) / z.s;
        const std::int64_t wiersz = (b.polozenia[3 * v + 2] + z.z0) / z.s;
        b.porzadek[v] = {static_cast<std::uint64_t>(kolumna) << 32 | static_cast<std::uint64_t>(wiersz - pierwsza.i),
                         static_cast<std::uint32_t>(v)};
    }
    std::stable_sort(b.porzadek.begin(), b.porzadek.end(),
                     [](const auto& a, const auto& c) { return a.first < c.first; });
    b.nowy_numer.resize(n);
    przepisz_wierzcholki(o, n, [](std::size_t nowy) { return b.porzadek[nowy].second; });
    for (std::size_t nowy = 0; nowy < n; ++nowy)
        b.nowy_numer[b.porzadek[nowy].second] = static_cast<GLushort>(nowy);
    for (GLushort& i : o.indeksy)
        i = b.nowy_numer[i];
    o.zbudowany = true;
    b.pamiec += o.pamiec();
}

// The view frustum as six planes in terrain coordinates, normalised so that
// a margin can be given in terrain units.
struct bryla_widzenia {
    std::array<std::array<float, 4>, 6> plaszczyzny;

    bryla_widzenia()
    {
        std::array<GLfloat, 16> mv, pr;
        glGetFloatv(GL_MODELVIEW_MATRIX, mv.data());
        glGetFloatv(GL_PROJECTION_MATRIX, pr.data());
        // clip = projection x modelview; column-major, m[kolumna * 4 + wiersz].
        std::array<double, 16> m{};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double s = 0;
                for (int k = 0; k < 4; ++k)
                    s += double{pr[k * 4 + r]} * mv[c * 4 + k];
                m[c * 4 + r] = s;
            }
        const auto wiersz = [&](int r, int k) { return m[k * 4 + r]; };
        for (int p = 0; p < 6; ++p) {
            const int os = p / 2;
            const double znak = p % 2 == 0 ? 1.0 : -1.0;
            std::array<double, 4> q;
            for (int k = 0; k < 4; ++k)
                q[k] = wiersz(3, k) + znak * wiersz(os, k);
            double dl = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
            if (!(dl > 0))
                dl = 1;
            for (int k = 0; k < 4; ++k)
                plaszczyzny[p][k] = static_cast<float>(q[k] / dl);
        }
    }

    enum class polozenie { poza, czesciowo, wewnatrz };

    polozenie gdzie(const pudlo& p) const
    {
        // One grid unit of margin: a box is left out only when it lies
        // clearly outside.
        constexpr float margines = 1.0f;
        bool caly = true;
        for (const auto& q : plaszczyzny) {
            float najdalej = q[3], najblizej = q[3];
            for (int k = 0; k < 3; ++k) {
                const float a = q[k] * p.min[k], c = q[k] * p.max[k];
                najdalej += std::max(a, c);
                najblizej += std::min(a, c);
            }
            if (!(najdalej >= -margines))
                return polozenie::poza;
            if (!(najblizej >= margines))
                caly = false;
        }
        return caly ? polozenie::wewnatrz : polozenie::czesciowo;
    }
};

GLenum prymityw_tablic(const zakres_rysowania& z) { return z.prymityw == GL_LINE_STRIP ? GL_LINES : GL_QUADS; }
std::size_t indeksow_na_komorke(const zakres_rysowania& z) { return z.prymityw == GL_LINE_STRIP ? 6 : 4; }

void ogranicz_pamiec()
{
    if (b.pamiec <= budzet_pamieci)
        return;
    std::vector<odcinek*> stare;
    for (auto& o : b.odcinki)
        if (o.zbudowany && o.uzyty != b.klatka)
            stare.push_back(&o);
    std::sort(stare.begin(), stare.end(), [](const odcinek* a, const odcinek* c) { return a->uzyty < c->uzyty; });
    for (odcinek* o : stare) {
        if (b.pamiec <= budzet_pamieci)
            break;
        b.pamiec -= o->pamiec();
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
    if (!b.uklad_wazny || !(b.uklad == uklad)) {
        uloz(*z);
        b.uklad = uklad;
        b.uklad_wazny = true;
    }

    std::array<GLfloat, 4> biezacy;
    glGetFloatv(GL_CURRENT_COLOR, biezacy.data());
    const barwa poczatek = kolor_przechodzi() ? barwa{biezacy[0], biezacy[1], biezacy[2]} : barwa{};
    const klucz_barw barwy{wyroznienie,
                           koloruj,
                           {depresje_od, depresje_do, doliny_od, doliny_do, wyzyny_od, wyzyny_do, gory_od, gory_do},
                           poczatek,
                           z->prymityw};
    if (!b.barwy_wazne || !(b.barwy == barwy)) {
        ustal_barwy_wejsciowe(*z, poczatek);
        b.barwy = barwy;
        b.barwy_wazne = true;
    }

    ++b.klatka;
    const bryla_widzenia bryla;
    glEnableClientState(GL_VERTEX_ARRAY);
    for (auto& o : b.odcinki) {
        const auto gdzie = bryla.gdzie(o.p);
        if (gdzie == bryla_widzenia::polozenie::poza)
            continue;
        if (!o.zbudowany)
            zbuduj(*z, o);
        o.uzyty = b.klatka;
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
            glDrawElements(prymityw_tablic(*z), static_cast<GLsizei>(o.indeksy.size()), GL_UNSIGNED_SHORT,
                           o.indeksy.data());
            continue;
        }
        // The runs in view, in order, gathered into one call.
        const std::size_t na_komorke = indeksow_na_komorke(*z);
        b.widoczne.clear();
        for (std::uint32_t k = o.kawalki_od; k < o.kawalki_od + o.kawalki_ile; ++k) {
            const kawalek& kw = b.kawalki[k];
            if (bryla.gdzie(kw.p) != bryla_widzenia::polozenie::poza)
                b.widoczne.insert(b.widoczne.end(), o.indeksy.begin() + kw.od * na_komorke,
                                  o.indeksy.begin() + (kw.od + kw.ile) * na_komorke);
        }
        if (!b.widoczne.empty())
            glDrawElements(prymityw_tablic(*z), static_cast<GLsizei>(b.widoczne.size()), GL_UNSIGNED_SHORT,
                           b.widoczne.data());
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The arrays leave the current colour undefined; the walk would have left
    // its last vertex's, which the next frame or the plane carries on from.
    glColor3f(b.koniec.r, b.koniec.g, b.koniec.b);
    ogranicz_pamiec();
}

std::size_t pamiec_buforow()
{
    std::size_t n = b.pamiec + b.odcinki.capacity() * sizeof(odcinek) + b.kawalki.capacity() * sizeof(kawalek);
    return n;
}

void zwolnij_bufory()
{
    b = bufory{};
}

}  // namespace obiekty
