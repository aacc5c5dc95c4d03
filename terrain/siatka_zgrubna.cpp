// A streamed raster's first picture: the coarse cells spread over the whole
// grid, so that whatever reads a point between them finds a height of the
// terrain there, not a hole.

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>
#include <utility>

#include "obiekty.h"

namespace obiekty {

void rozciagnij_zgrubna(mapa_terenu& mapa, const siatka_wysokosci& zgrubna, const maska_brakow& braki,
                        std::int32_t krok, std::int32_t bok)
{
    if (krok < 1 || bok < 1 || mapa.kolumny < 1 || mapa.wiersze < 1)
        zglos_blad(kod_zakres);
    const std::pair<std::size_t, std::size_t> wymiary = wymiary_siatki(mapa.kolumny, mapa.wiersze);
    const std::size_t k1 = wymiary.first, w1 = wymiary.second;
    const std::size_t K = static_cast<std::size_t>(krok);
    const std::size_t zk = zgrubna.size(), zw = zgrubna.liczba_wierszy();
    // Coarse cells over n cells: every K-th from the first.
    const auto komorek_zgrubnych = [K](std::size_t n) { return (n + K - 1) / K; };
    if (zk < 2 || zw < 2 || zk - 1 != komorek_zgrubnych(k1 - 1) || zw - 1 != komorek_zgrubnych(w1 - 1) ||
        (!braki.empty() && (braki.size() != zk || braki.liczba_wierszy() != zw)))
        zglos_blad(kod_zakres);
    przydziel_albo_zglos([&] {
        mapa.wysokosci.zmien_wymiary(k1, w1);
        if (!braki.empty())
            mapa.brak_danych.zmien_wymiary(k1, w1);
        mapa.bloki.stan.assign(((k1 - 2) / static_cast<std::size_t>(bok) + 1) *
                                   ((w1 - 2) / static_cast<std::size_t>(bok) + 1),
                               stan_bloku::zgrubny);
    });
    // Point p (from 1) holds cell p - 1; the coarse point nearest it.
    const auto zgrubny = [K](std::size_t p, std::size_t n) { return std::min((p - 1 + K / 2) / K, n - 2) + 1; };
    // Rows od .. do_ - 1; a row of the same coarse row as the one before
    // copied from it.
    const auto wiersze = [&](std::size_t od, std::size_t do_) {
        for (std::size_t r = od; r < do_; ++r) {
            std::int32_t* cel = mapa.wysokosci.wiersz(r);
            const std::size_t zr = zgrubny(r, zw);
            if (r > od && zgrubny(r - 1, zw) == zr) {
                std::memcpy(cel + 1, mapa.wysokosci.wiersz(r - 1) + 1, (k1 - 1) * sizeof(std::int32_t));
                continue;
            }
            const std::int32_t* zrodlo = zgrubna.wiersz(zr);
            for (std::size_t c = 1; c < k1;) {
                const std::size_t zc = zgrubny(c, zk);
                std::size_t koniec = c + 1;
                while (koniec < k1 && zgrubny(koniec, zk) == zc)
                    ++koniec;
                std::fill(cel + c, cel + koniec, zrodlo[zc]);
                c = koniec;
            }
        }
    };
    // The grid's pages are first touched here, and the system clears each
    // as it is: on several threads, a share of the rows each.
    const std::size_t watkow = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    const std::size_t na_watek = (w1 - 1 + watkow - 1) / watkow;
    std::vector<std::thread> pomocnicy;
    try {
        for (std::size_t w = 1; w < watkow && 1 + w * na_watek < w1; ++w)
            pomocnicy.emplace_back(wiersze, 1 + w * na_watek, std::min(w1, 1 + (w + 1) * na_watek));
    } catch (const std::system_error&) {
        // No thread to be had: the rows not handed out are this one's.
    }
    wiersze(1, std::min(w1, 1 + na_watek));
    wiersze(std::min(w1, 1 + (pomocnicy.size() + 1) * na_watek), w1);
    for (std::thread& t : pomocnicy)
        t.join();
    // The points whose nearest coarse point is z, of n coarse points, the
    // grid's being 1 .. ostatni.
    const auto zakres = [K](std::size_t z, std::size_t n, std::size_t ostatni) {
        const std::size_t od = z == 1 ? 1 : (z - 1) * K - K / 2 + 1;
        const std::size_t do_ = z == n - 1 ? ostatni : std::min(ostatni, z * K - K / 2);
        return std::pair{od, do_};
    };
    if (!braki.empty())
        braki.dla_oznaczonych([&](std::size_t zc, std::size_t zr) {
            if (zc < 1 || zr < 1)
                return;
            const auto [c0, c1] = zakres(zc, zk, k1 - 1);
            const auto [r0, r1] = zakres(zr, zw, w1 - 1);
            for (std::size_t r = r0; r <= r1; ++r)
                for (std::size_t c = c0; c <= c1; ++c)
                    mapa.brak_danych.ustaw(c, r);
        });
    mapa.bloki.bok = bok;
    mapa.bloki.krok_zgrubny = krok;
    mapa.bloki.kolumn = static_cast<std::int32_t>((k1 - 2) / static_cast<std::size_t>(bok) + 1);
    mapa.bloki.wierszy = static_cast<std::int32_t>((w1 - 2) / static_cast<std::size_t>(bok) + 1);
}

}  // namespace obiekty
