#pragma once

// The level tests' frame taken apart: a view's tiles, measured, those in
// view, their levels chosen as a frame chooses them, and the rule every
// edge keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

#include "bryla_widzenia.h"
#include "odcinki_terenu.h"
#include "poziomy_szczegolow.h"
#include "widok_testowy.h"
#include "zakres_rysowania.h"

namespace testy {

struct poziomy_widoku {
    obiekty::odcinki_klatki k;
    obiekty::tablica<std::uint32_t> w_widoku;
    obiekty::tablica<obiekty::bryla_widzenia::polozenie> polozenia;
    std::set<int> poziomy;  // the levels of the tiles in view
};

// The model's tiles seen through w in a viewport of okno: each measured,
// placed against the view, and those in view given their levels.
inline poziomy_widoku wyznacz_w_widoku(const obiekty::zakres_rysowania& z, const widok& w,
                                       const std::array<int, 4>& okno)
{
    using namespace obiekty;
    poziomy_widoku p;
    const bryla_widzenia bryla(w.model, w.rzut);
    uloz_platy(p.k, z);
    p.polozenia.resize(p.k.platy.size());
    for (std::size_t nr = 0; nr < p.k.platy.size(); ++nr) {
        zmierz_plat(p.k, z, nr);
        p.polozenia[nr] = bryla.gdzie(p.k.platy[nr].p);
        if (p.polozenia[nr] != bryla_widzenia::polozenie::poza)
            p.w_widoku.push_back(static_cast<std::uint32_t>(nr));
    }
    wyznacz_poziomy(p.k, z, miara_widoku(w.model, w.rzut, okno), p.w_widoku, p.polozenia);
    for (const std::uint32_t nr : p.w_widoku)
        p.poziomy.insert(p.k.platy[nr].poziomy.poziom);
    return p;
}

// Every edge of a tile in view at the coarser of its two tiles, the same
// from either side, where the tile across is in view; at the tile's own
// level where it is not.
inline void sprawdz_krawedzie(const poziomy_widoku& v)
{
    using namespace obiekty;
    const auto w_pasie = static_cast<std::size_t>(v.k.w_pasie);
    for (const std::uint32_t nr : v.w_widoku) {
        const poziomy_platu& p = v.k.platy[nr].poziomy;
        const auto sasiad = [&](krawedz e, bool jest, std::size_t drugi, krawedz naprzeciw) {
            if (!jest || v.polozenia[drugi] == bryla_widzenia::polozenie::poza) {
                EXPECT_EQ(p.krawedzie[e], p.poziom) << "tile " << nr << " edge " << e;
                return;
            }
            const poziomy_platu& q = v.k.platy[drugi].poziomy;
            EXPECT_EQ(p.krawedzie[e], std::max(p.poziom, q.poziom)) << "tile " << nr << " edge " << e;
            EXPECT_EQ(p.krawedzie[e], q.krawedzie[naprzeciw]) << "tile " << nr << " edge " << e;
        };
        sasiad(gorna, nr >= w_pasie, nr - w_pasie, dolna);
        sasiad(dolna, nr + w_pasie < v.k.platy.size(), nr + w_pasie, gorna);
        sasiad(lewa, nr % w_pasie > 0, nr - 1, prawa);
        sasiad(prawa, nr % w_pasie + 1 < w_pasie, nr + 1, lewa);
    }
}

}  // namespace testy
