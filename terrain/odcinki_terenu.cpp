// Building the buffered drawing's segments: their layout, the colour each
// starts with, and their vertex, colour and index arrays.

#include "odcinki_terenu.h"

#include <algorithm>
#include <array>
#include <limits>

#include "obiekty.h"

namespace obiekty {

std::size_t limit_pamieci_buforow = static_cast<std::size_t>(-1);

namespace {

std::size_t zajete = 0;

}  // namespace

std::size_t zajeta_pamiec_buforow() { return zajete; }

void zajmij_pamiec_buforow(std::size_t bajtow)
{
    if (bajtow > limit_pamieci_buforow - std::min(zajete, limit_pamieci_buforow))
        throw std::bad_alloc();
    zajete += bajtow;
}

void oddaj_pamiec_buforow(std::size_t bajtow) noexcept { zajete -= std::min(zajete, bajtow); }

std::size_t odcinek::pamiec() const
{
    return polozenia.capacity() * sizeof(GLfloat) + polozenia_calkowite.capacity() * sizeof(GLint) +
           kolory.capacity() * sizeof(GLfloat) + indeksy.capacity() * sizeof(GLushort);
}

void odcinek::zwolnij()
{
    tablica<GLfloat>().swap(polozenia);
    tablica<GLint>().swap(polozenia_calkowite);
    tablica<GLfloat>().swap(kolory);
    tablica<GLushort>().swap(indeksy);
    zbudowany = false;
}

// Whether a vertex can keep the colour of the one before it: band colouring
// where no band matches, or a highlight mode that sets no colour at all.
bool kolor_przechodzi() { return (wyroznienie == 0 && koloruj) || wyroznienie < 0 || wyroznienie > 4; }

namespace {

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

}  // namespace

void uloz_odcinki(odcinki_klatki& k, const zakres_rysowania& z)
{
    for (auto& o : k.odcinki)
        o.zwolnij();
    k.odcinki.clear();
    k.kawalki.clear();
    k.pamiec = 0;

    const std::int64_t wierszy = z.wierszy_komorek();
    const std::int64_t kolumn = z.kolumn_komorek();
    const std::int64_t n = wierszy * kolumn;
    for (std::int64_t od = 0; od < n; od += komorek_w_odcinku) {
        odcinek o;
        o.od = od;
        o.ile = static_cast<std::uint32_t>(std::min(komorek_w_odcinku, n - od));
        o.kawalki_od = static_cast<std::uint32_t>(k.kawalki.size());
        bool pierwszy = true;
        for (std::int64_t nr = 0; nr < o.ile;) {
            const komorka start = komorka_nr(z, od + nr);
            const std::int64_t do_konca_wiersza = z.j_max - start.j + 1;
            const std::int64_t ile = std::min({komorek_w_kawalku, do_konca_wiersza, std::int64_t{o.ile} - nr});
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
            k.kawalki.push_back({static_cast<std::uint32_t>(nr), static_cast<std::uint32_t>(ile), p});
            if (pierwszy)
                o.p = p;
            else
                o.p.dodaj(p);
            pierwszy = false;
            nr += ile;
        }
        o.kawalki_ile = static_cast<std::uint32_t>(k.kawalki.size()) - o.kawalki_od;
        k.odcinki.push_back(std::move(o));
    }
}

void ustal_barwy_wejsciowe(odcinki_klatki& k, const zakres_rysowania& z, const barwa& poczatek)
{
    for (auto& o : k.odcinki)
        o.zwolnij();
    k.pamiec = 0;

    const std::int64_t n = z.wierszy_komorek() * z.kolumn_komorek();
    if (n == 0) {
        k.koniec = poczatek;
        return;
    }
    if (!kolor_przechodzi()) {
        // Every vertex sets its own colour: the frame ends with the last one's.
        const auto ostatni = rogi(komorka_nr(z, n - 1))[3];
        wybierz_barwy(wysokosc(z, ostatni.kolumna, ostatni.wiersz), [&](const barwa& b) { k.koniec = b; });
        return;
    }
    barwa biezaca = poczatek;
    const auto ustaw = [&](const barwa& b) { biezaca = b; };
    for (auto& o : k.odcinki) {
        o.wejscie = biezaca;
        if (wyroznienie != 0)
            continue;  // no colour is ever set
        for (std::int64_t nr = o.od; nr < o.od + o.ile; ++nr)
            for (const auto& r : rogi(komorka_nr(z, nr)))
                wybierz_barwy(wysokosc(z, r.kolumna, r.wiersz), ustaw);
    }
    k.koniec = biezaca;
}

namespace {

// Moves the n vertices built in the scratch arrays r into the segment, vertex
// nowy taken from scratch vertex stary(nowy).
template <typename Stary>
void przepisz_wierzcholki(robocze_budowy& r, odcinek& o, std::size_t n, Stary&& stary)
{
    constexpr GLint najwieksza_dokladna = 1 << 24;  // every integer up to it is a float
    const bool dokladne = std::all_of(r.polozenia.begin(), r.polozenia.end(), [](GLint v) {
        return v >= -najwieksza_dokladna && v <= najwieksza_dokladna;
    });
    (dokladne ? o.polozenia.resize(3 * n) : o.polozenia_calkowite.resize(3 * n));
    // One colour for all (the plain colouring, say) needs no colour array.
    bool jednolita = n > 0;
    for (std::size_t v = 1; jednolita && v < n; ++v)
        jednolita = r.kolory[3 * v] == r.kolory[0] && r.kolory[3 * v + 1] == r.kolory[1] &&
                    r.kolory[3 * v + 2] == r.kolory[2];
    o.jednolita = jednolita;
    if (jednolita)
        o.barwa_jednolita = {r.kolory[0], r.kolory[1], r.kolory[2]};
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
            std::copy_n(r.kolory.begin() + 3 * z, 3, o.kolory.begin() + 3 * nowy);
    }
}

// Where every vertex sets its own colour a grid point needs one vertex: the
// points the segment spans are laid out column by column and the indices
// follow from the cells' places. False where they would not fit the indices.
bool zbuduj_po_punktach(odcinki_klatki& k, const zakres_rysowania& z, odcinek& o)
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

    k.robocze.polozenia.resize(static_cast<std::size_t>(3 * n));
    k.robocze.kolory.resize(static_cast<std::size_t>(3 * n));
    std::size_t v = 0;
    for (std::int64_t c = c_od; c <= c_do; ++c)
        for (std::int64_t r = r_od; r < r_od + wysokosc_kolumny; ++r, ++v) {
            const std::int32_t h = wysokosc(z, c, r);
            wybierz_barwy(h, [&](const barwa& b) {
                k.robocze.kolory[3 * v] = b.r;
                k.robocze.kolory[3 * v + 1] = b.g;
                k.robocze.kolory[3 * v + 2] = b.b;
            });
            k.robocze.polozenia[3 * v] = static_cast<GLint>(c * z.s - z.x0);
            k.robocze.polozenia[3 * v + 1] = wysokosc_rysowana(h);
            k.robocze.polozenia[3 * v + 2] = static_cast<GLint>(r * z.s - z.z0);
        }
    przepisz_wierzcholki(k.robocze, o, static_cast<std::size_t>(n), [](std::size_t nowy) { return nowy; });

    const bool linie = z.prymityw == GL_LINE_STRIP;
    o.indeksy.resize(static_cast<std::size_t>(o.ile) * (linie ? 6 : 4));
    GLushort* w = o.indeksy.data();
    const auto numer = [&](std::int64_t c, std::int64_t r) {
        return static_cast<GLushort>((c - c_od) * wysokosc_kolumny + (r - r_od));
    };
    for (std::int64_t nr = o.od; nr < o.od + o.ile; ++nr) {
        const komorka kom = komorka_nr(z, nr);
        const GLushort a = numer(kom.j + 1, kom.i), bb = numer(kom.j, kom.i), c = numer(kom.j, kom.i + 1),
                       d = numer(kom.j + 1, kom.i + 1);
        if (linie) {
            *w++ = a, *w++ = bb, *w++ = bb, *w++ = c, *w++ = c, *w++ = d;
        } else {
            *w++ = a, *w++ = bb, *w++ = c, *w++ = d;
        }
    }
    o.zbudowany = true;
    k.pamiec += o.pamiec();
    return true;
}

}  // namespace

void zbuduj_odcinek(odcinki_klatki& k, const zakres_rysowania& z, odcinek& o)
{
    if (!kolor_przechodzi() && zbuduj_po_punktach(k, z, o))
        return;
    const komorka pierwsza = komorka_nr(z, o.od);
    const komorka ostatnia = komorka_nr(z, o.od + o.ile - 1);
    const std::int64_t kolumn_punktow = z.kolumn_komorek() + 1;
    const std::size_t punktow = static_cast<std::size_t>((ostatnia.i - pierwsza.i + 2) * kolumn_punktow);
    k.robocze.pierwszy_wierzcholek.assign(punktow, -1);
    k.robocze.nastepny_wierzcholek.clear();
    k.robocze.polozenia.clear();
    k.robocze.kolory.clear();
    const bool linie = z.prymityw == GL_LINE_STRIP;
    o.indeksy.clear();
    o.indeksy.reserve(static_cast<std::size_t>(o.ile) * (linie ? 6 : 4));

    barwa biezaca = o.wejscie;
    const auto ustaw = [&](const barwa& b) { biezaca = b; };
    for (std::int64_t nr = o.od; nr < o.od + o.ile; ++nr) {
        std::array<GLushort, 4> w;
        const auto punkty = rogi(komorka_nr(z, nr));
        for (int v = 0; v < 4; ++v) {
            const std::int64_t kolumna = punkty[v].kolumna;
            const std::int64_t wiersz = punkty[v].wiersz;
            const std::int32_t h = wysokosc(z, kolumna, wiersz);
            wybierz_barwy(h, ustaw);
            const std::size_t punkt =
                static_cast<std::size_t>((wiersz - pierwsza.i) * kolumn_punktow + (kolumna - z.k0));
            std::int32_t nr = k.robocze.pierwszy_wierzcholek[punkt];
            while (nr >= 0 && !(k.robocze.kolory[3 * nr] == biezaca.r && k.robocze.kolory[3 * nr + 1] == biezaca.g &&
                                k.robocze.kolory[3 * nr + 2] == biezaca.b))
                nr = k.robocze.nastepny_wierzcholek[static_cast<std::size_t>(nr)];
            if (nr < 0) {
                nr = static_cast<std::int32_t>(k.robocze.nastepny_wierzcholek.size());
                k.robocze.nastepny_wierzcholek.push_back(k.robocze.pierwszy_wierzcholek[punkt]);
                k.robocze.pierwszy_wierzcholek[punkt] = nr;
                k.robocze.polozenia.insert(k.robocze.polozenia.end(), {static_cast<GLint>(kolumna * z.s - z.x0),
                                                       wysokosc_rysowana(h),
                                                       static_cast<GLint>(wiersz * z.s - z.z0)});
                k.robocze.kolory.insert(k.robocze.kolory.end(), {biezaca.r, biezaca.g, biezaca.b});
            }
            w[v] = static_cast<GLushort>(nr);
        }
        if (linie)
            o.indeksy.insert(o.indeksy.end(), {w[0], w[1], w[1], w[2], w[2], w[3]});
        else
            o.indeksy.insert(o.indeksy.end(), w.begin(), w.end());
    }
    // Renumbered column by column, the uses of one grid point side by side:
    // the cells of a segment in view form a block of columns, and the GL
    // transforms every vertex between the lowest and the highest index a
    // call names.
    const std::size_t n = k.robocze.nastepny_wierzcholek.size();
    k.robocze.porzadek.resize(n);
    for (std::size_t v = 0; v < n; ++v) {
        const std::int64_t kolumna = (k.robocze.polozenia[3 * v] + z.x0) / z.s;
        const std::int64_t wiersz = (k.robocze.polozenia[3 * v + 2] + z.z0) / z.s;
        k.robocze.porzadek[v] = {static_cast<std::uint64_t>(kolumna) << 32 | static_cast<std::uint64_t>(wiersz - pierwsza.i),
                         static_cast<std::uint32_t>(v)};
    }
    std::stable_sort(k.robocze.porzadek.begin(), k.robocze.porzadek.end(),
                     [](const auto& a, const auto& c) { return a.first < c.first; });
    k.robocze.nowy_numer.resize(n);
    przepisz_wierzcholki(k.robocze, o, n, [&](std::size_t nowy) { return k.robocze.porzadek[nowy].second; });
    for (std::size_t nowy = 0; nowy < n; ++nowy)
        k.robocze.nowy_numer[k.robocze.porzadek[nowy].second] = static_cast<GLushort>(nowy);
    for (GLushort& i : o.indeksy)
        i = k.robocze.nowy_numer[i];
    o.zbudowany = true;
    k.pamiec += o.pamiec();
}

}  // namespace obiekty
