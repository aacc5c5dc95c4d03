// The buffered drawing's tiles: the memory every array is counted in, a
// tile's arrays as a whole, and how the frame's cells are cut into tiles and
// each tile's box measured.

#include "odcinki_terenu.h"

#include <algorithm>
#include <limits>

#include "obiekty.h"

namespace obiekty {

std::size_t limit_pamieci_buforow = static_cast<std::size_t>(-1);
ksztalt_platow ksztalt_platu;
liczniki_budowy zbudowane_platy;

namespace {

std::size_t zajete = 0;
std::size_t udzial = static_cast<std::size_t>(-1);

}  // namespace

void ustaw_udzial_buforow(std::size_t bajtow) { udzial = bajtow; }

std::size_t zajeta_pamiec_buforow() { return zajete; }

void zajmij_pamiec_buforow(std::size_t bajtow)
{
    const std::size_t limit = std::min(limit_pamieci_buforow, udzial);
    if (bajtow > limit - std::min(zajete, limit))
        throw std::bad_alloc();
    zajete += bajtow;
}

void oddaj_pamiec_buforow(std::size_t bajtow) noexcept { zajete -= std::min(zajete, bajtow); }

// --- Tiles ---------------------------------------------------------------------

std::size_t odcinek::pamiec() const
{
    return polozenia.capacity() * sizeof(GLfloat) + polozenia_calkowite.capacity() * sizeof(GLint) +
           kolory.capacity() * sizeof(GLfloat) + indeksy.capacity() * sizeof(GLushort) +
           wysokosci_kawalkow.capacity() * sizeof(GLfloat) + poczatki_kawalkow.capacity() * sizeof(std::uint32_t);
}

void odcinek::zwolnij()
{
    tablica<GLfloat>().swap(polozenia);
    tablica<GLint>().swap(polozenia_calkowite);
    tablica<GLfloat>().swap(kolory);
    tablica<GLushort>().swap(indeksy);
    tablica<GLfloat>().swap(wysokosci_kawalkow);
    tablica<std::uint32_t>().swap(poczatki_kawalkow);
    jednolita = false;
    od_poczatku = false;
    poziomy = {};
    zgrubny = false;
    komorek_zgrubnych = 0;
}

bool odcinek::jednolita_z(const GLfloat* k, std::size_t n)
{
    bool jedna = n > 0;
    for (std::size_t v = 1; jedna && v < n; ++v)
        jedna = k[3 * v] == k[0] && k[3 * v + 1] == k[1] && k[3 * v + 2] == k[2];
    jednolita = jedna;
    if (jedna)
        barwa_jednolita = {k[0], k[1], k[2]};
    return jedna;
}

namespace {

// A tile's size, for a frame of wierszy x kolumn cells: as wide as a row up
// to najszerszy_plat, the rows' tiles of one width, as many rows as fit.
struct wymiary_platow {
    std::int64_t szerokosc, wysokosc, pasow, w_pasie;
};

wymiary_platow wymiary(std::int64_t wierszy, std::int64_t kolumn)
{
    if (wierszy <= 0 || kolumn <= 0)
        return {1, 1, 0, 0};
    const std::int64_t komorek = std::clamp<std::int64_t>(ksztalt_platu.komorek, 1, komorek_w_placie);
    const std::int64_t najszerszy = std::clamp<std::int64_t>(ksztalt_platu.szerokosc, 1, komorek);
    const std::int64_t w_pasie = (kolumn + najszerszy - 1) / najszerszy;
    const std::int64_t szerokosc = (kolumn + w_pasie - 1) / w_pasie;
    const std::int64_t wysokosc = std::max<std::int64_t>(1, komorek / szerokosc);
    return {szerokosc, wysokosc, (wierszy + wysokosc - 1) / wysokosc, w_pasie};
}

}  // namespace

obszar_platu odcinki_klatki::obszar(const zakres_rysowania& z, std::size_t nr) const
{
    const auto pas = static_cast<std::int64_t>(nr) / w_pasie;
    const auto kolumna = static_cast<std::int64_t>(nr) % w_pasie;
    const std::int64_t i0 = z.k0 + pas * wysokosc, j0 = z.k0 + kolumna * szerokosc;
    return {i0, std::min(i0 + wysokosc, z.i_max + 1), j0, std::min(j0 + szerokosc, z.j_max + 1)};
}

// The tiles at the finest stride and the rows' colours: without them a
// frame cannot leave out what lies out of view. The arrays a build works in
// and the tiles' own are the buffers', which can do without.
std::size_t pamiec_rysowania_siatki(std::size_t kolumny, std::size_t wiersze)
{
    // The finest stride draws cells 2 to C - 1 of each row.
    const auto kolumn = static_cast<std::int64_t>(kolumny) - 3, wierszy = static_cast<std::int64_t>(wiersze) - 3;
    const wymiary_platow w = wymiary(std::max<std::int64_t>(wierszy, 0), std::max<std::int64_t>(kolumn, 0));
    const auto platow = static_cast<std::size_t>(w.pasow * w.w_pasie);
    return platow * (sizeof(plat) + sizeof(bryla_widzenia::polozenie) + sizeof(std::uint32_t)) +
           static_cast<std::size_t>(w.pasow) * sizeof(pudlo) + wiersze * sizeof(barwy_wierszy::po_wierszu);
}

void uloz_platy(odcinki_klatki& k, const zakres_rysowania& z)
{
    k = odcinki_klatki{};
    const wymiary_platow w = wymiary(z.wierszy_komorek(), z.kolumn_komorek());
    tablica<plat> platy(static_cast<std::size_t>(w.pasow * w.w_pasie));
    tablica<pudlo> pasy(static_cast<std::size_t>(w.pasow));
    barwy_wierszy barwy{tablica<barwy_wierszy::po_wierszu>(static_cast<std::size_t>(z.wierszy_komorek()))};
    k.szerokosc = w.szerokosc;
    k.wysokosc = w.wysokosc;
    k.pasow = w.pasow;
    k.w_pasie = w.w_pasie;
    constexpr auto najnizej = static_cast<float>(std::numeric_limits<std::int32_t>::min());
    constexpr auto najwyzej = static_cast<float>(std::numeric_limits<std::int32_t>::max());
    for (std::size_t nr = 0; nr < platy.size(); ++nr) {
        const obszar_platu o = k.obszar(z, nr);
        pudlo& p = platy[nr].p;
        p.min = {static_cast<float>(o.j0 * z.s - z.x0), najnizej, static_cast<float>(o.i0 * z.s - z.z0)};
        p.max = {static_cast<float>(o.j1 * z.s - z.x0), najwyzej, static_cast<float>(o.i1 * z.s - z.z0)};
        const auto pas = nr / static_cast<std::size_t>(w.w_pasie);
        if (nr % static_cast<std::size_t>(w.w_pasie) == 0)
            pasy[pas] = p;
        else
            pasy[pas].dodaj(p);
    }
    k.platy = std::move(platy);
    k.pasy = std::move(pasy);
    k.barwy = std::move(barwy);
}

void zmierz_plat(odcinki_klatki& k, const zakres_rysowania& z, std::size_t nr)
{
    const obszar_platu t = k.obszar(z, nr);
    std::int32_t dol = std::numeric_limits<std::int32_t>::max();
    std::int32_t gora = std::numeric_limits<std::int32_t>::min();
    for (std::int64_t r = t.i0; r <= t.i1; ++r) {
        const std::int32_t* w = wysokosci.wiersz(static_cast<std::size_t>(r * z.s));
        for (std::int64_t c = t.j0; c <= t.j1; ++c) {
            dol = std::min(dol, w[c * z.s]);
            gora = std::max(gora, w[c * z.s]);
        }
    }
    // The drawn height never decreases with the raw one for a positive
    // scale and never increases for a negative one, so the raw extremes
    // give the drawn ones.
    const std::int32_t y1 = wysokosc_rysowana(dol), y2 = wysokosc_rysowana(gora);
    plat& p = k.platy[nr];
    p.p.min[1] = static_cast<float>(std::min(y1, y2));
    p.p.max[1] = static_cast<float>(std::max(y1, y2));
    p.wysokosci_znane = true;
}

}  // namespace obiekty
