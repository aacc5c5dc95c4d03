// The drawn terrain in scene units, for the window's view of a raster: what
// the frame draws spans, the surface's height under a point, and how far a
// point is at least from the terrain.
//
// The distance comes from a pyramid of maxima: the grid's points in blocks
// of bok_bloku x bok_bloku, each block's highest drawn height, and above
// them every 2 x 2 of the level below merged. A block's box reaches from its
// highest point down without end and, on the ground, a stride beyond its
// points on each side: a drawn cell's surface lies below its highest
// corner, and that corner, in some block, is a stride or less from every
// point of the cell. The nearest box is found from the top, a node's
// children visited nearest first and only while nearer than the best
// found.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "doczytywanie.h"
#include "obiekty.h"
#include "zakres_rysowania.h"

namespace obiekty {

namespace {

constexpr std::int64_t bok_bloku = 8;
constexpr double nieskonczonosc = std::numeric_limits<double>::infinity();

// The frame's cells and how a grid point goes to the scene: column c at
// (c - x0) * na_x, row r at (r - z0) * na_z, a drawn height h at h * na_y.
struct uklad_sceny {
    zakres_rysowania z;
    std::int64_t kolumn, wierszy;  // the grid's last column and row the loops reach
    double na_x, na_y, na_z;
};

std::optional<uklad_sceny> uklad()
{
    if (trwa_wczytywanie)
        return std::nullopt;
    const std::optional<zakres_rysowania> z = zakres_terenu();
    if (!z || z->wierszy_komorek() == 0 || z->kolumn_komorek() == 0)
        return std::nullopt;
    const auto kolumn = std::min<std::int64_t>(kolumny, static_cast<std::int64_t>(wysokosci.size()) - 1);
    const auto wierszy = std::min<std::int64_t>(wiersze, static_cast<std::int64_t>(wysokosci.liczba_wierszy()) - 1);
    return uklad_sceny{*z, kolumn, wierszy, skala_widoku * proporcja_komorek, skala_widoku, skala_widoku};
}

struct piramida {
    // What it was built from.
    std::uint64_t zmiany = 0;
    std::size_t kolumn_siatki = 0, wierszy_siatki = 0;
    std::int64_t kolumn = -1, wierszy = -1;
    std::uint64_t bity_skali = 0, bity_odniesienia = 0;

    // Level 0 the blocks, row after row; each next level half as many each
    // way, rounded up, to one node at the top.
    struct poziom {
        std::int64_t szerokosc, wysokosc;
        std::vector<std::int32_t> najwyzej;
    };
    std::vector<poziom> poziomy;
    std::int32_t najnizej_wszystkich = 0, najwyzej_wszystkich = 0;
};

// Block b's points along a side of n points (from 1): [1 + b k, min((b + 1) k, n)].
std::int64_t pierwszy_punkt(std::int64_t b) { return 1 + b * bok_bloku; }
std::int64_t ostatni_punkt(std::int64_t b, std::int64_t n) { return std::min((b + 1) * bok_bloku, n); }

void zbuduj(piramida& p, const uklad_sceny& u)
{
    // Row 0 and column 0 hold no map's heights; the drawing never reaches
    // them for a raster, and a text map's second row and column start it.
    const std::int64_t C = std::max<std::int64_t>(u.kolumn, 1), R = std::max<std::int64_t>(u.wierszy, 1);
    const std::int64_t nx = (C + bok_bloku - 1) / bok_bloku, nz = (R + bok_bloku - 1) / bok_bloku;
    std::vector<std::int32_t> min_bloku(static_cast<std::size_t>(nx * nz), std::numeric_limits<std::int32_t>::max());
    std::vector<std::int32_t> max_bloku(static_cast<std::size_t>(nx * nz), std::numeric_limits<std::int32_t>::min());
    for (std::int64_t r = 1; r <= R; ++r) {
        const std::int32_t* w = wysokosci.wiersz(static_cast<std::size_t>(r));
        std::int32_t* mn = min_bloku.data() + (r - 1) / bok_bloku * nx;
        std::int32_t* mx = max_bloku.data() + (r - 1) / bok_bloku * nx;
        // Whole blocks in a loop of fixed length, which the compiler widens.
        std::int64_t b = 0;
        for (; ostatni_punkt(b, C) - pierwszy_punkt(b) + 1 == bok_bloku; ++b) {
            const std::int32_t* p = w + pierwszy_punkt(b);
            std::int32_t a = mn[b], z = mx[b];
            for (std::int64_t k = 0; k < bok_bloku; ++k) {
                a = std::min(a, p[k]);
                z = std::max(z, p[k]);
            }
            mn[b] = a, mx[b] = z;
        }
        for (; b < nx; ++b)
            for (std::int64_t c = pierwszy_punkt(b); c <= ostatni_punkt(b, C); ++c) {
                mn[b] = std::min(mn[b], w[c]);
                mx[b] = std::max(mx[b], w[c]);
            }
    }
    // Drawn heights follow raw ones one way or the other, never both.
    piramida::poziom zerowy{nx, nz, std::vector<std::int32_t>(min_bloku.size())};
    p.najnizej_wszystkich = std::numeric_limits<std::int32_t>::max();
    p.najwyzej_wszystkich = std::numeric_limits<std::int32_t>::min();
    for (std::size_t i = 0; i < min_bloku.size(); ++i) {
        const std::int32_t a = wysokosc_rysowana(min_bloku[i]), b = wysokosc_rysowana(max_bloku[i]);
        zerowy.najwyzej[i] = std::max(a, b);
        p.najnizej_wszystkich = std::min({p.najnizej_wszystkich, a, b});
        p.najwyzej_wszystkich = std::max(p.najwyzej_wszystkich, zerowy.najwyzej[i]);
    }
    p.poziomy.clear();
    p.poziomy.push_back(std::move(zerowy));
    while (p.poziomy.back().szerokosc > 1 || p.poziomy.back().wysokosc > 1) {
        const piramida::poziom& d = p.poziomy.back();
        piramida::poziom g{(d.szerokosc + 1) / 2, (d.wysokosc + 1) / 2, {}};
        g.najwyzej.assign(static_cast<std::size_t>(g.szerokosc * g.wysokosc), std::numeric_limits<std::int32_t>::min());
        for (std::int64_t j = 0; j < d.wysokosc; ++j)
            for (std::int64_t i = 0; i < d.szerokosc; ++i) {
                std::int32_t& m = g.najwyzej[static_cast<std::size_t>(j / 2 * g.szerokosc + i / 2)];
                m = std::max(m, d.najwyzej[static_cast<std::size_t>(j * d.szerokosc + i)]);
            }
        p.poziomy.push_back(std::move(g));
    }
}

piramida piramida_terenu;

const piramida& piramida_modelu(const uklad_sceny& u)
{
    piramida& p = piramida_terenu;
    const std::uint64_t skali = std::bit_cast<std::uint64_t>(skala);
    const std::uint64_t odniesienia = std::bit_cast<std::uint64_t>(poziom_odniesienia);
    if (p.poziomy.empty() || p.zmiany != wysokosci.zmiany() || p.kolumn_siatki != wysokosci.size() ||
        p.wierszy_siatki != wysokosci.liczba_wierszy() || p.kolumn != u.kolumn || p.wierszy != u.wierszy ||
        p.bity_skali != skali || p.bity_odniesienia != odniesienia) {
        zbuduj(p, u);
        p.zmiany = wysokosci.zmiany();
        p.kolumn_siatki = wysokosci.size();
        p.wierszy_siatki = wysokosci.liczba_wierszy();
        p.kolumn = u.kolumn;
        p.wierszy = u.wierszy;
        p.bity_skali = skali;
        p.bity_odniesienia = odniesienia;
    }
    return p;
}

// The blocks over points [c0, c1] x [r0, r1] measured again, and the levels
// above them merged again; a pyramid not built yet is built whole later.
void odswiez_piramide(piramida& p, std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1)
{
    if (p.poziomy.empty() || p.zmiany != wysokosci.zmiany() || p.kolumn < 1 || p.wierszy < 1)
        return;
    const std::int64_t C = p.kolumn, R = p.wierszy;
    c0 = std::max<std::int64_t>(c0, 1), r0 = std::max<std::int64_t>(r0, 1);
    c1 = std::min(c1, C), r1 = std::min(r1, R);
    if (c0 > c1 || r0 > r1)
        return;
    std::int64_t b0 = (c0 - 1) / bok_bloku, b1 = (c1 - 1) / bok_bloku;
    std::int64_t d0 = (r0 - 1) / bok_bloku, d1 = (r1 - 1) / bok_bloku;
    piramida::poziom& zerowy = p.poziomy.front();
    for (std::int64_t d = d0; d <= d1; ++d)
        for (std::int64_t b = b0; b <= b1; ++b) {
            std::int32_t mn = std::numeric_limits<std::int32_t>::max(), mx = std::numeric_limits<std::int32_t>::min();
            for (std::int64_t r = pierwszy_punkt(d); r <= ostatni_punkt(d, R); ++r) {
                const std::int32_t* w = wysokosci.wiersz(static_cast<std::size_t>(r));
                for (std::int64_t c = pierwszy_punkt(b); c <= ostatni_punkt(b, C); ++c) {
                    mn = std::min(mn, w[c]);
                    mx = std::max(mx, w[c]);
                }
            }
            const std::int32_t a = wysokosc_rysowana(mn), z = wysokosc_rysowana(mx);
            zerowy.najwyzej[static_cast<std::size_t>(d * zerowy.szerokosc + b)] = std::max(a, z);
            p.najnizej_wszystkich = std::min({p.najnizej_wszystkich, a, z});
            p.najwyzej_wszystkich = std::max({p.najwyzej_wszystkich, a, z});
        }
    for (std::size_t k = 1; k < p.poziomy.size(); ++k) {
        const piramida::poziom& dol = p.poziomy[k - 1];
        piramida::poziom& g = p.poziomy[k];
        b0 /= 2, b1 /= 2, d0 /= 2, d1 /= 2;
        for (std::int64_t d = d0; d <= d1; ++d)
            for (std::int64_t b = b0; b <= b1; ++b) {
                std::int32_t m = std::numeric_limits<std::int32_t>::min();
                for (std::int64_t dd = 2 * d; dd <= std::min(2 * d + 1, dol.wysokosc - 1); ++dd)
                    for (std::int64_t bb = 2 * b; bb <= std::min(2 * b + 1, dol.szerokosc - 1); ++bb)
                        m = std::max(m, dol.najwyzej[static_cast<std::size_t>(dd * dol.szerokosc + bb)]);
                g.najwyzej[static_cast<std::size_t>(d * g.szerokosc + b)] = m;
            }
    }
}

// Distance from a to [od, do_] along one axis.
double poza(double a, double od, double do_) { return std::max({0.0, od - a, a - do_}); }

}  // namespace

std::optional<zasieg_sceny> zasieg_terenu_w_scenie()
{
    const std::optional<uklad_sceny> u = uklad();
    if (!u)
        return std::nullopt;
    const zakres_rysowania& z = u->z;
    const piramida& p = piramida_modelu(*u);
    // The zero-level plane spans kolumny / 2 and wiersze / 2 each way.
    const double pol_x = static_cast<double>(kolumny / 2), pol_z = static_cast<double>(wiersze / 2);
    const auto od = [&](std::int64_t k0, std::int64_t srodek, double pol) {
        return std::min(static_cast<double>(k0 * z.s - srodek), -pol);
    };
    const auto do_ = [&](std::int64_t ostatnia, std::int64_t srodek, double pol) {
        return std::max(static_cast<double>((ostatnia + 1) * z.s - srodek), pol);
    };
    return zasieg_sceny{od(z.k0, z.x0, pol_x) * u->na_x,
                        do_(z.j_max, z.x0, pol_x) * u->na_x,
                        od(z.k0, z.z0, pol_z) * u->na_z,
                        do_(z.i_max, z.z0, pol_z) * u->na_z,
                        std::min(p.najnizej_wszystkich, 0) * u->na_y,
                        std::max(p.najwyzej_wszystkich, 0) * u->na_y,
                        std::min(u->na_x, u->na_z)};
}

double wysokosc_terenu_w_scenie(double x, double z_sceny)
{
    constexpr double brak = std::numeric_limits<double>::quiet_NaN();
    const std::optional<uklad_sceny> u = uklad();
    if (!u || !(u->na_x > 0.0) || !(u->na_z > 0.0))
        return brak;
    const zakres_rysowania& z = u->z;
    const double s = static_cast<double>(z.s);
    // In strides of the grid, from its column and row 0.
    const double gx = (x / u->na_x + static_cast<double>(z.x0)) / s;
    const double gz = (z_sceny / u->na_z + static_cast<double>(z.z0)) / s;
    const auto komorka = [](double g, std::int64_t k0, std::int64_t ostatnia) -> std::optional<std::int64_t> {
        if (!(g >= static_cast<double>(k0) && g <= static_cast<double>(ostatnia + 1)))
            return std::nullopt;
        return std::min(static_cast<std::int64_t>(std::floor(g)), ostatnia);
    };
    const auto j = komorka(gx, z.k0, z.j_max), i = komorka(gz, z.k0, z.i_max);
    if (!j || !i || (z.braki && z.bez_danych(*i, *j)))
        return brak;
    const auto h = [&](std::int64_t kolumna, std::int64_t wiersz) {
        return static_cast<double>(
            wysokosc_rysowana(wysokosci.wiersz(static_cast<std::size_t>(wiersz * z.s))[kolumna * z.s]));
    };
    const double a = gx - static_cast<double>(*j), b = gz - static_cast<double>(*i);
    const double gorny = h(*j, *i) * (1 - a) + h(*j + 1, *i) * a;
    const double dolny = h(*j, *i + 1) * (1 - a) + h(*j + 1, *i + 1) * a;
    return (gorny * (1 - b) + dolny * b) * u->na_y;
}

double odleglosc_od_terenu(double x, double y, double z_sceny)
{
    const std::optional<uklad_sceny> u = uklad();
    if (!u)
        return nieskonczonosc;
    const piramida& p = piramida_modelu(*u);
    const std::int64_t C = std::max<std::int64_t>(u->kolumn, 1), R = std::max<std::int64_t>(u->wierszy, 1);
    const double zapas = static_cast<double>(u->z.s);
    const double x0 = static_cast<double>(u->z.x0), z0 = static_cast<double>(u->z.z0);
    // Node (i, j) of level k: blocks [i 2^k, (i + 1) 2^k) across, [j 2^k, ...) along.
    const auto do_wezla = [&](std::size_t k, std::int64_t i, std::int64_t j) {
        const piramida::poziom& zerowy = p.poziomy.front();
        const std::int64_t b0 = i << k, b1 = std::min(((i + 1) << k), zerowy.szerokosc) - 1;
        const std::int64_t c0 = j << k, c1 = std::min(((j + 1) << k), zerowy.wysokosc) - 1;
        const double x_od = (static_cast<double>(pierwszy_punkt(b0)) - zapas - x0) * u->na_x;
        const double x_do = (static_cast<double>(ostatni_punkt(b1, C)) + zapas - x0) * u->na_x;
        const double z_od = (static_cast<double>(pierwszy_punkt(c0)) - zapas - z0) * u->na_z;
        const double z_do = (static_cast<double>(ostatni_punkt(c1, R)) + zapas - z0) * u->na_z;
        const std::int32_t gora = p.poziomy[k].najwyzej[static_cast<std::size_t>(j * p.poziomy[k].szerokosc + i)];
        const double dx = poza(x, std::min(x_od, x_do), std::max(x_od, x_do));
        const double dz = poza(z_sceny, std::min(z_od, z_do), std::max(z_od, z_do));
        const double dy = std::max(0.0, y - gora * u->na_y);
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    double najblizej = nieskonczonosc;
    const auto szukaj = [&](auto&& self, std::size_t k, std::int64_t i, std::int64_t j, double odleglosc) -> void {
        if (odleglosc >= najblizej)
            return;
        if (k == 0) {
            najblizej = odleglosc;
            return;
        }
        const piramida::poziom& nizej = p.poziomy[k - 1];
        std::array<std::pair<double, std::array<std::int64_t, 2>>, 4> dzieci;
        std::size_t n = 0;
        for (std::int64_t dj = 0; dj < 2; ++dj)
            for (std::int64_t di = 0; di < 2; ++di) {
                const std::int64_t ci = 2 * i + di, cj = 2 * j + dj;
                if (ci < nizej.szerokosc && cj < nizej.wysokosc)
                    dzieci[n++] = {do_wezla(k - 1, ci, cj), {ci, cj}};
            }
        for (std::size_t a = 1; a < n; ++a)
            for (std::size_t b = a; b > 0 && dzieci[b].first < dzieci[b - 1].first; --b)
                std::swap(dzieci[b], dzieci[b - 1]);
        for (std::size_t d = 0; d < n; ++d)
            self(self, k - 1, dzieci[d].second[0], dzieci[d].second[1], dzieci[d].first);
    };
    const std::size_t szczyt = p.poziomy.size() - 1;
    szukaj(szukaj, szczyt, 0, 0, do_wezla(szczyt, 0, 0));
    return najblizej;
}

void odswiez_maksima(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1)
{
    odswiez_piramide(piramida_terenu, c0, c1, r0, r1);
}

}  // namespace obiekty
