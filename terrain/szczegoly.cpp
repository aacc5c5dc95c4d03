// A streamed raster's tiles drawn from windows of the file's own cells:
// which want them, their windows asked for and dropped, their pieces'
// levels and arrays.

#include "szczegoly.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "budowa_kraty.h"
#include "cieniowanie.h"
#include "doczytywanie.h"
#include "obiekty.h"

namespace obiekty {

std::size_t limit_okien = najwiecej_okien;

namespace {

bool z_okien(const zakres_rysowania& z)
{
    const bloki_mapy& b = model.mapa.bloki;
    const bool potega = (z.s & (z.s - 1)) == 0;
    return poziomy_szczegolow && b.strumien() && b.krok_siatki > 1 && b.krok_siatki <= najwiekszy_krok_okien &&
           potega && z.s < b.krok_siatki;
}

// The pieces' numbering of the raster's points: every s-th of the file's
// cells each way (s the frame's stride, as the grid's tiles take every
// s-th of its points), u from the raster's first. Grid point p is
// u = (p - 1) g, g = f / s, and the stride's cell j starts at u = j f - g;
// a scene unit is g of them.
struct podzialka {
    std::int64_t f, s, g;
    std::int64_t u_max, v_max;  // the last points the grid reaches
    std::int64_t od_komorki(std::int64_t j) const { return j * f - g; }
    std::int64_t komorka(std::int64_t u) const { return (u + g) / f; }
};

podzialka podzialka_teraz(const zakres_rysowania& z)
{
    const std::int64_t f = model.mapa.bloki.krok_siatki, g = f / z.s;
    const auto ostatni = [&](std::int64_t punktow, std::size_t wymiar) {
        return (std::min(punktow, static_cast<std::int64_t>(wymiar) - 1) - 1) * g;
    };
    return {f, z.s, g, ostatni(kolumny, wysokosci.size()), ostatni(wiersze, wysokosci.liczba_wierszy())};
}

// Tile t's points at level poziom (every 2^poziom from its first, so
// that each coarser level finds its own among them), and f more each way
// for their shades, within what the grid reaches: the raster's cells every
// s 2^poziom-th.
okno_rastra okno_dla(const podzialka& pz, const obszar_platu& t, int poziom)
{
    const std::int64_t krok = std::int64_t{1} << poziom;
    const auto bok = [&](std::int64_t od, std::int64_t do_, std::int64_t najdalej) {
        const std::int64_t a = od - pz.f >= 0 ? od - pz.f : od % krok;
        const std::int64_t b = od + (std::min(do_ + pz.f, najdalej) - od) / krok * krok;
        return std::pair{a, b};
    };
    const std::pair<std::int64_t, std::int64_t> u = bok(pz.od_komorki(t.j0), pz.od_komorki(t.j1), pz.u_max);
    const std::pair<std::int64_t, std::int64_t> v = bok(pz.od_komorki(t.i0), pz.od_komorki(t.i1), pz.v_max);
    return {static_cast<std::uint32_t>(u.first * pz.s), static_cast<std::uint32_t>(v.first * pz.s),
            static_cast<std::uint32_t>((u.second - u.first) / krok + 1),
            static_cast<std::uint32_t>((v.second - v.first) / krok + 1), static_cast<std::uint32_t>(pz.s * krok)};
}

// A window's points as a lattice's source, in the pieces' numbering; its
// shades read past the window the grid's points, which are the file's.
struct punkty_okna {
    const okno_szczegolow& okno;
    const zakres_rysowania& zakres;
    podzialka pz;
    std::int64_t u0, v0, krok;  // the window's first point and its step
    bool braki;

    std::size_t indeks(std::int64_t u, std::int64_t v) const
    {
        return static_cast<std::size_t>((v - v0) / krok) * okno.okno.w + static_cast<std::size_t>((u - u0) / krok);
    }
    bool w_oknie(std::int64_t u, std::int64_t v) const
    {
        return u >= u0 && v >= v0 && (u - u0) % krok == 0 && (v - v0) % krok == 0 && (u - u0) / krok < okno.okno.w &&
               (v - v0) / krok < okno.okno.h;
    }
    std::int32_t wysokosc(std::int64_t u, std::int64_t v) const { return okno.wysokosci[indeks(u, v)]; }
    bool ma_braki() const { return braki; }
    bool brak(std::int64_t u, std::int64_t v) const { return okno.braki[indeks(u, v)] != 0; }
    GLfloat x(std::int64_t u) const
    {
        return static_cast<GLfloat>(static_cast<double>(u) / static_cast<double>(pz.g) + 1.0 -
                                    static_cast<double>(zakres.x0));
    }
    GLfloat z(std::int64_t v) const
    {
        return static_cast<GLfloat>(static_cast<double>(v) / static_cast<double>(pz.g) + 1.0 -
                                    static_cast<double>(zakres.z0));
    }
    // The drawn height of point (u, v), or nothing off the map or without data.
    std::optional<double> rysowana(std::int64_t u, std::int64_t v) const
    {
        if (u < 0 || v < 0 || u > pz.u_max || v > pz.v_max)
            return std::nullopt;
        if (w_oknie(u, v)) {
            const std::size_t i = indeks(u, v);
            if (okno.braki[i])
                return std::nullopt;
            return wysokosc_rysowana(okno.wysokosci[i]);
        }
        if (u % pz.g != 0 || v % pz.g != 0)
            return std::nullopt;
        const auto gc = static_cast<std::size_t>(u / pz.g + 1), gr = static_cast<std::size_t>(v / pz.g + 1);
        if (zakres.braki && (*zakres.braki)(gc, gr))
            return std::nullopt;
        return wysokosc_rysowana(wysokosci.wiersz(gr)[gc]);
    }
    double cien(std::int64_t u, std::int64_t v, int poziom) const
    {
        const std::int64_t krok = std::int64_t{1} << poziom;
        const std::optional<double> srodek = rysowana(u, v);
        double w[3][3];
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc)
                w[1 + dr][1 + dc] = srodek ? rysowana(u + dc * krok, v + dr * krok).value_or(*srodek) : 0.0;
        return cien_horna(w, static_cast<double>(krok) / static_cast<double>(pz.g));
    }
    bool linie() const { return zakres.prymityw == GL_LINE_STRIP; }
    bool cieniowane() const { return obiekty::cieniowane(zakres); }
};

punkty_okna zrodlo(const okno_szczegolow& o, const zakres_rysowania& z)
{
    const bool braki = std::find(o.braki.begin(), o.braki.end(), std::uint8_t{1}) != o.braki.end();
    const podzialka pz = podzialka_teraz(z);
    return {o, z, pz, o.okno.x0 / pz.s, o.okno.y0 / pz.s, o.okno.krok / pz.s, braki};
}

// Tile nr's window at level poziom among the map's, asked for or read;
// nothing where none.
std::pair<const std::uint32_t, okno_szczegolow>* okno_platu(const odcinki_klatki& k, const zakres_rysowania& z,
                                                            std::size_t nr, int poziom)
{
    const okno_rastra chciane = okno_dla(podzialka_teraz(z), k.obszar(z, nr), poziom);
    for (auto& o : model.mapa.bloki.okna)
        if (o.second.okno == chciane)
            return &o;
    return nullptr;
}

// Tile nr's pieces over window numer: their raster points and boxes.
szczegoly_platu uloz_kawalki(const odcinki_klatki& k, const zakres_rysowania& z, std::size_t nr, std::uint32_t numer,
                             std::int8_t poziom, const okno_szczegolow& o)
{
    const obszar_platu t = k.obszar(z, nr);
    const podzialka pz = podzialka_teraz(z);
    const std::int64_t S = kawalek_szczegolu_bok;
    const std::int64_t X0 = pz.od_komorki(t.j0), X1 = pz.od_komorki(t.j1);
    const std::int64_t Y0 = pz.od_komorki(t.i0), Y1 = pz.od_komorki(t.i1);
    szczegoly_platu s;
    s.okno = numer;
    s.poziom_okna = poziom;
    s.kolumn = (X1 - X0 + S - 1) / S;
    s.wierszy = (Y1 - Y0 + S - 1) / S;
    s.kawalki.resize(static_cast<std::size_t>(s.kolumn * s.wierszy));
    const punkty_okna zr = zrodlo(o, z);
    for (std::int64_t a = 0; a < s.wierszy; ++a)
        for (std::int64_t b = 0; b < s.kolumn; ++b) {
            kawalek_szczegolu& kaw = s.kawalki[static_cast<std::size_t>(a * s.kolumn + b)];
            kaw.x0 = X0 + b * S, kaw.x1 = std::min(kaw.x0 + S, X1);
            kaw.y0 = Y0 + a * S, kaw.y1 = std::min(kaw.y0 + S, Y1);
            std::int32_t dol = std::numeric_limits<std::int32_t>::max();
            std::int32_t gora = std::numeric_limits<std::int32_t>::min();
            // A row of the piece's points is a run of the window's cells.
            for (std::int64_t r = kaw.y0; r <= kaw.y1; r += zr.krok) {
                const std::int32_t* w = o.wysokosci.data() + zr.indeks(kaw.x0, r);
                const auto [lo, hi] = std::minmax_element(w, w + (kaw.x1 - kaw.x0) / zr.krok + 1);
                dol = std::min(dol, *lo);
                gora = std::max(gora, *hi);
            }
            kaw.p.min = {zr.x(kaw.x0), static_cast<float>(wysokosc_rysowana(dol)), zr.z(kaw.y0)};
            kaw.p.max = {zr.x(kaw.x1), static_cast<float>(wysokosc_rysowana(gora)), zr.z(kaw.y1)};
            if (kaw.p.min[1] > kaw.p.max[1])
                std::swap(kaw.p.min[1], kaw.p.max[1]);  // a negative divisor turns heights over
        }
    return s;
}

// f(s) for each of the eight tiles around tile nr.
template <typename F>
void dla_sasiadow(const odcinki_klatki& k, std::size_t nr, F&& f)
{
    const auto w_pasie = static_cast<std::int64_t>(k.w_pasie);
    const std::int64_t pas = static_cast<std::int64_t>(nr) / w_pasie, kolumna = static_cast<std::int64_t>(nr) % w_pasie;
    for (std::int64_t dp = -1; dp <= 1; ++dp)
        for (std::int64_t dk = -1; dk <= 1; ++dk) {
            const std::int64_t p = pas + dp, c = kolumna + dk;
            if ((dp != 0 || dk != 0) && p >= 0 && c >= 0 && p < k.pasow && c < w_pasie)
                f(static_cast<std::size_t>(p * w_pasie + c));
        }
}

// Whether every tile in view around tile nr holds the grid's own cells, so
// that it may be drawn at the grid's own level beside the window.
bool sasiedzi_gotowi(const odcinki_klatki& k, const zakres_rysowania& z, std::size_t nr,
                     const tablica<bryla_widzenia::polozenie>& polozenia)
{
    bool gotowi = true;
    dla_sasiadow(k, nr, [&](std::size_t s) {
        gotowi = gotowi &&
                 (polozenia[s] == bryla_widzenia::polozenie::poza || najdrobniejszy_poziom(z, k.obszar(z, s)) == 0);
    });
    return gotowi;
}

// Drops windows no tile drew from this frame, the least recently drawn
// first, until bajtow more fit; false where they do not.
bool zrob_miejsce(odcinki_klatki& k, std::size_t bajtow, std::uint64_t klatka)
{
    auto& okna = model.mapa.bloki.okna;
    const auto zajete = [&] {
        std::size_t n = 0;
        for (const auto& [numer, o] : okna)
            n += o.okno.komorek() * (sizeof(std::int32_t) + 1);
        return n;
    };
    for (std::size_t z = zajete(); z + bajtow > limit_okien; z = zajete()) {
        auto najstarsze = okna.end();
        for (auto o = okna.begin(); o != okna.end(); ++o)
            if (o->second.uzyte < klatka && (najstarsze == okna.end() || o->second.uzyte < najstarsze->second.uzyte))
                najstarsze = o;
        if (najstarsze == okna.end())
            return false;
        const std::uint32_t numer = najstarsze->first;
        std::erase_if(k.szczegoly, [&](const auto& s) { return s.second.okno == numer; });
        zwolnij_okno(numer);
    }
    return true;
}

}  // namespace

int poziom_siatki(const bloki_mapy& b)
{
    int F = 0;
    while ((std::int64_t{1} << F) < b.krok_siatki)
        ++F;
    return F;
}

void wybierz_szczegolowe(odcinki_klatki& k, const zakres_rysowania& z, const miara_widoku& miara,
                         const tablica<std::uint32_t>& w_widoku, const tablica<bryla_widzenia::polozenie>& polozenia,
                         std::uint64_t klatka)
{
    for (const std::uint32_t nr : w_widoku)
        k.platy[nr].szczegolowy = false;
    if (!z_okien(z)) {
        for (const std::uint32_t nr : w_widoku)
            k.platy[nr].drobny = -1;
        k.szczegoly.clear();
        return;
    }
    const bloki_mapy& b = model.mapa.bloki;
    const int F = poziom_siatki(b);
    // As the grid's tiles do, a cell of the stride's comes out s times the
    // least across: the file's cell, the least.
    const auto f = static_cast<double>(b.krok_siatki);
    for (const std::uint32_t nr : w_widoku) {
        plat& p = k.platy[nr];
        if (p.poziomy.poziom != 0 || p.czeka) {
            p.drobny = -1;
            continue;
        }
        const int chce = poziom_dla(miara.piksele_jednostki(p.p) / f, p.drobny >= 0 ? p.drobny : F, F);
        p.drobny = static_cast<std::int8_t>(chce < F ? chce : -1);
    }
    // Each drawn from the finest window read at its level or coarser; it
    // waits while that is coarser than it wants.
    std::vector<std::uint32_t> szczegolowe;
    for (const std::uint32_t nr : w_widoku) {
        plat& p = k.platy[nr];
        if (p.drobny < 0)
            continue;
        std::pair<const std::uint32_t, okno_szczegolow>* z_czego = nullptr;
        int poziom = p.drobny;
        for (; poziom < F; ++poziom) {
            auto* o = okno_platu(k, z, nr, poziom);
            if (o)
                o->second.uzyte = klatka;
            if (o && o->second.wczytane) {
                z_czego = o;
                break;
            }
        }
        p.czeka = !z_czego || poziom > p.drobny;
        if (!z_czego || !sasiedzi_gotowi(k, z, nr, polozenia)) {
            p.czeka = true;
            continue;
        }
        szczegoly_platu& s = k.szczegoly[nr];
        if (s.kawalki.empty() || s.okno != z_czego->first)
            s = {z_czego->first, static_cast<std::int8_t>(poziom), 0, 0, {}};
        p.szczegolowy = true;
        szczegolowe.push_back(nr);
    }
    for (const std::uint32_t nr : szczegolowe)
        dla_sasiadow(k, nr, [&](std::size_t s) {
            if (polozenia[s] != bryla_widzenia::polozenie::poza)
                k.platy[s].poziomy.poziom = 0;
        });
    // A tile in view that wants its window keeps the pieces built so far.
    std::erase_if(k.szczegoly, [&](const auto& s) {
        return polozenia[s.first] == bryla_widzenia::polozenie::poza || k.platy[s.first].drobny < 0;
    });
}

void poziomy_kawalkow(odcinki_klatki& k, const zakres_rysowania& z, const miara_widoku& miara,
                      const tablica<std::uint32_t>& w_widoku)
{
    if (!z_okien(z))
        return;
    const bloki_mapy& b = model.mapa.bloki;
    const int F = poziom_siatki(b);
    const podzialka pz = podzialka_teraz(z);
    const std::int64_t S = kawalek_szczegolu_bok;
    // Each piece's own level, no finer than its window's.
    for (const std::uint32_t nr : w_widoku) {
        if (!k.platy[nr].szczegolowy)
            continue;
        szczegoly_platu& s = k.szczegoly.at(nr);
        if (s.kawalki.empty())
            s = uloz_kawalki(k, z, nr, s.okno, s.poziom_okna, model.mapa.bloki.okna.at(s.okno));
        for (kawalek_szczegolu& kaw : s.kawalki) {
            const int chce =
                poziom_dla(miara.piksele_jednostki(kaw.p) / static_cast<double>(pz.f), kaw.chce >= 0 ? kaw.chce : F, F);
            kaw.chce = static_cast<std::int8_t>(chce);
            kaw.poziomy.poziom = std::max(kaw.chce, s.poziom_okna);
        }
    }
    // The level of the piece at point (c, r): a tile's drawn from the grid
    // counts as the grid's own; nothing off the map.
    const auto poziom_w = [&](std::int64_t c, std::int64_t r) -> std::optional<int> {
        if (c < 0 || r < 0)
            return std::nullopt;
        const std::int64_t j = pz.komorka(c), i = pz.komorka(r);
        if (j > z.j_max || i > z.i_max)
            return std::nullopt;
        const auto nr = static_cast<std::size_t>((i - z.k0) / k.wysokosc * k.w_pasie + (j - z.k0) / k.szerokosc);
        const auto s = k.szczegoly.find(static_cast<std::uint32_t>(nr));
        if (!k.platy[nr].szczegolowy || s == k.szczegoly.end())
            return F;
        const obszar_platu t = k.obszar(z, nr);
        const std::int64_t b = std::min((c - pz.od_komorki(t.j0)) / S, s->second.kolumn - 1);
        const std::int64_t a = std::min((r - pz.od_komorki(t.i0)) / S, s->second.wierszy - 1);
        return s->second.kawalki[static_cast<std::size_t>(a * s->second.kolumn + b)].poziomy.poziom;
    };
    const bool cieniowanie = cieniowane(z);
    for (auto& [nr, s] : k.szczegoly) {
        if (!k.platy[nr].szczegolowy)
            continue;
        for (kawalek_szczegolu& kaw : s.kawalki) {
            const int wlasny = kaw.poziomy.poziom;
            const auto przy = [&](std::int64_t c, std::int64_t r) {
                return std::max(wlasny, poziom_w(c, r).value_or(wlasny));
            };
            const std::int64_t sc = (kaw.x0 + kaw.x1) / 2, sr = (kaw.y0 + kaw.y1) / 2;
            const int g = przy(sc, kaw.y0 - 1), d = przy(sc, kaw.y1 + 1), l = przy(kaw.x0 - 1, sr),
                      p = przy(kaw.x1 + 1, sr);
            kaw.poziomy.krawedzie = {static_cast<std::int8_t>(g), static_cast<std::int8_t>(d),
                                     static_cast<std::int8_t>(l), static_cast<std::int8_t>(p)};
            kaw.poziomy.rogi = {};
            if (cieniowanie) {
                const auto rog = [&](int e1, int e2, std::int64_t c, std::int64_t r) {
                    return static_cast<std::int8_t>(std::max({e1, e2, przy(c, r)}));
                };
                kaw.poziomy.rogi = {rog(g, l, kaw.x0 - 1, kaw.y0 - 1), rog(g, p, kaw.x1 + 1, kaw.y0 - 1),
                                    rog(d, l, kaw.x0 - 1, kaw.y1 + 1), rog(d, p, kaw.x1 + 1, kaw.y1 + 1)};
            }
        }
    }
}

bool zbuduj_kawalki(odcinki_klatki& k, const zakres_rysowania& z, const bryla_widzenia& bryla, std::size_t nr,
                    const barwa& poczatek, std::size_t& punktow)
{
    szczegoly_platu& s = k.szczegoly.at(static_cast<std::uint32_t>(nr));
    const punkty_okna zr = zrodlo(model.mapa.bloki.okna.at(s.okno), z);
    for (kawalek_szczegolu& kaw : s.kawalki) {
        if (bryla.gdzie(kaw.p) == bryla_widzenia::polozenie::poza)
            continue;
        if (kaw.zbudowany && kaw.o.poziomy == kaw.poziomy)
            continue;
        const std::int64_t bok = (std::max(kaw.x1 - kaw.x0, kaw.y1 - kaw.y0) >> kaw.poziomy.poziom) + 1;
        const auto koszt = static_cast<std::size_t>(bok * bok);
        if (koszt > punktow)
            return false;
        punktow -= koszt;
        kaw.o.zwolnij();
        kaw.zbudowany = false;
        tablica<std::int64_t> kolumny, wiersze;
        punkty_boku(kaw.x0, kaw.x1, kaw.poziomy.poziom, kolumny);
        punkty_boku(kaw.y0, kaw.y1, kaw.poziomy.poziom, wiersze);
        zbuduj_krate(zr, std::move(kolumny), std::move(wiersze), kaw.o, kaw.poziomy, poczatek);
        kaw.zbudowany = true;
    }
    return true;
}

bool zadaj_okno_platu(odcinki_klatki& k, const zakres_rysowania& z, std::size_t nr, std::uint64_t klatka)
{
    const plat& p = k.platy[nr];
    if (p.drobny < 0 || !p.czeka || !z_okien(z) || okno_platu(k, z, nr, p.drobny))
        return true;
    const okno_rastra o = okno_dla(podzialka_teraz(z), k.obszar(z, nr), p.drobny);
    if (!zrob_miejsce(k, o.komorek() * (sizeof(std::int32_t) + 1), klatka))
        return false;
    const std::optional<std::uint32_t> numer = zadaj_okno(o);
    if (!numer)
        return false;
    model.mapa.bloki.okna.at(*numer).uzyte = klatka;
    return true;
}

}  // namespace obiekty
