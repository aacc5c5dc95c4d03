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
#include "budowa_kraty.h"
#include "punkty_platu.h"
#include "szczegoly.h"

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
                     const tablica<std::uint32_t>& w_widoku, const tablica<bryla_widzenia::polozenie>& polozenia,
                     std::uint64_t klatka)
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
    wybierz_szczegolowe(k, z, miara, w_widoku, polozenia, klatka);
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
    poziomy_kawalkow(k, z, miara, w_widoku);
}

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

namespace {

// The frame's grid as a lattice's source.
struct punkty_siatki {
    const zakres_rysowania& zakres;
    std::int32_t wysokosc(std::int64_t c, std::int64_t r) const { return obiekty::wysokosc(zakres, c, r); }
    bool ma_braki() const { return zakres.braki != nullptr; }
    bool brak(std::int64_t c, std::int64_t r) const
    {
        return (*zakres.braki)(static_cast<std::size_t>(c * zakres.s), static_cast<std::size_t>(r * zakres.s));
    }
    GLfloat x(std::int64_t c) const { return static_cast<GLfloat>(c * zakres.s - zakres.x0); }
    GLfloat z(std::int64_t r) const { return static_cast<GLfloat>(r * zakres.s - zakres.z0); }
    double cien(std::int64_t c, std::int64_t r, int poziom) const { return obiekty::cien(zakres, c, r, poziom); }
    bool linie() const { return zakres.prymityw == GL_LINE_STRIP; }
    bool cieniowane() const { return obiekty::cieniowane(zakres); }
};

}  // namespace

void zbuduj_zgrubnie(const zakres_rysowania& z, const obszar_platu& t, odcinek& o, const poziomy_platu& p,
                     const barwa& poczatek)
{
    tablica<std::int64_t> kolumny, wiersze;
    punkty_boku(t.j0, t.j1, p.poziom, kolumny);
    punkty_boku(t.i0, t.i1, p.poziom, wiersze);
    zbuduj_krate(punkty_siatki{z}, std::move(kolumny), std::move(wiersze), o, p, poczatek);
}

}  // namespace obiekty
