// A streamed raster's blocks: what the frame asks the reader for, and what
// it takes as blocks arrive.

#include "doczytywanie.h"

#include <algorithm>
#include <utility>

#include "poziomy_szczegolow.h"

namespace obiekty {

doczytywanie_blokow doczytywanie;
// Reported by doczytywanie_teraz only while a raster is streamed.
std::size_t czekajace_platy = 0;

namespace {

// Block and window numbers finished since the last hand-over, in finishing order. Each appears at
// most once, as a number already finished is ignored.
std::vector<std::uint32_t> wczytane_od_klatki;
std::vector<std::uint32_t> okna_od_klatki;
// zadaj_okno takes window numbers from this counter in increasing order and never resets it.
std::uint32_t nastepne_okno = 0;

}  // namespace

// One tile cell beyond each edge, for the shade's neighbours, times the stride: columns j0 = 2 to
// j1 = 5 at s = 4 give points 4 to 24.
punkty_platu_obszar punkty_obszaru(const zakres_rysowania& z, const obszar_platu& t)
{
    return {(t.j0 - 1) * z.s, (t.j1 + 1) * z.s, (t.i0 - 1) * z.s, (t.i1 + 1) * z.s};
}

int najdrobniejszy_poziom(const zakres_rysowania& z, const obszar_platu& t)
{
    const bloki_mapy& b = model.mapa.bloki;
    // A grid that is not streamed is whole, so every tile may be drawn at level 0.
    if (!b.strumien())
        return 0;
    bool wszystkie = true;
    dla_blokow(b, punkty_obszaru(z, t), [&](std::uint32_t nr) { wszystkie &= b.stan[nr] == stan_bloku::wczytany; });
    if (wszystkie)
        return 0;
    const int najwyzszy = najwyzszy_poziom_platu(t);
    int poziom = 0;
    // With s = 2 and krok_zgrubny = 16 the steps run 2, 4, 8, 16, giving level 3, unless the
    // tile's highest level is lower.
    while (poziom < najwyzszy && (z.s << poziom) < b.krok_zgrubny)
        ++poziom;
    return poziom;
}

bool zadaj_bloki(const zakres_rysowania& z, const obszar_platu& t)
{
    bloki_mapy& b = model.mapa.bloki;
    if (!b.strumien() || !doczytywanie.zadaj)
        return false;
    bool dalej = true;
    dla_blokow(b, punkty_obszaru(z, t), [&](std::uint32_t nr) {
        // Only coarse blocks are asked for. Once zadaj refuses, the remaining blocks stay coarse,
        // to be asked for in a later frame.
        if (!dalej || b.stan[nr] != stan_bloku::zgrubny)
            return;
        dalej = doczytywanie.zadaj(nr);
        if (dalej)
            b.stan[nr] = stan_bloku::zadany;
    });
    return dalej;
}

std::vector<std::uint32_t> wez_wczytane_bloki() { return std::exchange(wczytane_od_klatki, {}); }

void blok_wczytany(std::uint32_t nr)
{
    bloki_mapy& b = model.mapa.bloki;
    // A number out of range or already read is ignored, so a repeated report neither lists the
    // block twice nor refreshes its maxima again.
    if (nr >= b.stan.size() || b.stan[nr] == stan_bloku::wczytany)
        return;
    b.stan[nr] = stan_bloku::wczytany;
    wczytane_od_klatki.push_back(nr);
    const std::int64_t bx = nr % static_cast<std::uint32_t>(b.kolumn), by = nr / static_cast<std::uint32_t>(b.kolumn);
    // Grid point p holds cell p - 1, so with bok = 256 block bx = 1 covers points 257 to 512.
    odswiez_maksima(1 + bx * b.bok, (bx + 1) * b.bok, 1 + by * b.bok, (by + 1) * b.bok);
}

std::optional<std::uint32_t> zadaj_okno(const okno_rastra& o)
{
    bloki_mapy& b = model.mapa.bloki;
    if (!b.strumien() || !doczytywanie.zadaj_okno)
        return std::nullopt;
    // The entry, with its cells sized, exists before the reader is asked. It is erased again if
    // the reader throws or refuses, and the number is used up either way.
    const std::uint32_t nr = nastepne_okno++;
    okno_szczegolow& okno = b.okna[nr];
    okno.okno = o;
    przydziel_albo_zglos([&] {
        okno.wysokosci.resize(o.komorek());
        okno.braki.resize(o.komorek());
    });
    bool zadane = false;
    try {
        zadane = doczytywanie.zadaj_okno(nr, o);
    } catch (...) {
        b.okna.erase(nr);
        throw;
    }
    if (!zadane) {
        b.okna.erase(nr);
        return std::nullopt;
    }
    return nr;
}

void zwolnij_okno(std::uint32_t nr) { model.mapa.bloki.okna.erase(nr); }

std::optional<komorki_okna> okno_do_zapisu(std::uint32_t nr)
{
    bloki_mapy& b = model.mapa.bloki;
    const auto o = b.okna.find(nr);
    // A released or already-read window gives nothing, so its late rows are dropped.
    if (o == b.okna.end() || o->second.wczytane)
        return std::nullopt;
    return komorki_okna{o->second.okno, o->second.wysokosci.data(), o->second.braki.data()};
}

void okno_wczytane(std::uint32_t nr)
{
    bloki_mapy& b = model.mapa.bloki;
    const auto o = b.okna.find(nr);
    // A second report is ignored, so okien_wczytanych counts each window once.
    if (o == b.okna.end() || o->second.wczytane)
        return;
    o->second.wczytane = true;
    ++b.okien_wczytanych;
    okna_od_klatki.push_back(nr);
}

std::vector<std::uint32_t> wez_wczytane_okna() { return std::exchange(okna_od_klatki, {}); }

// Counts the read and requested blocks in one pass over their states.
stan_doczytywania doczytywanie_teraz()
{
    stan_doczytywania s;
    const bloki_mapy& b = model.mapa.bloki;
    s.blokow = b.stan.size();
    for (const stan_bloku st : b.stan) {
        s.wczytanych += st == stan_bloku::wczytany;
        s.w_drodze += st == stan_bloku::zadany;
    }
    s.czekajacych_platow = b.strumien() ? czekajace_platy : 0;
    s.okien_wczytanych = b.okien_wczytanych;
    return s;
}

}  // namespace obiekty
