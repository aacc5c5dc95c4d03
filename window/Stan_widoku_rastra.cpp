// A raster's view: the eye kept off its terrain on every move, the point
// under the pointer, the wheel's and the keys' moves towards it, the ground
// dragged, and the start view.

#include "Stan_widoku_wewnetrzne.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace wewnetrzne_widoku;

namespace {

// How far p is from the terrain itself, for the steps that have nothing
// under the pointer to go by.
double do_samego_terenu(const teren_widoku& t, wektor p)
{
    const double d = t.odleglosc(p.x, p.y, p.z);
    return std::isfinite(d) ? std::max(d, t.komorka) : dlugosc(srodek(t) - p);
}

// Raised straight up, where nearer the terrain than prog, just as far as
// makes it prog: nothing of a height field lies above a point over it, and
// the distance only grows going up.
wektor podnies(const teren_widoku& t, wektor p, double prog)
{
    // What rounding leaves of a distance kept is kept.
    if (do_terenu(t, p) >= prog * (1 - 1e-6))
        return p;
    double dol = p.y, gora = std::max(p.y, t.y_do) + prog * 1.001;
    for (int i = 0; i < 48 && gora - dol > 1e-12 * std::max(1.0, std::abs(gora)); ++i) {
        const double y = (dol + gora) / 2;
        (do_terenu(t, {p.x, y, p.z}) >= prog ? gora : dol) = y;
    }
    p.y = gora;
    return p;
}

// How far from a along unit u, at most cala, the terrain stays prog away:
// in steps as long as the distance there leaves beyond prog, so that none
// comes nearer, or a quarter of prog where that is less (along the terrain
// at that distance), each such step's end checked and the last one halved
// down where it comes too near.
double swobodnie(const teren_widoku& t, wektor a, wektor u, double cala, double prog)
{
    const auto wolno = [&](double s) { return do_terenu(t, a + u * s) >= prog; };
    double s = 0.0;
    for (int i = 0; i < 1024 && s < cala; ++i) {
        const double zapas = do_terenu(t, a + u * s) - prog;
        if (zapas >= 0.25 * prog) {
            s = std::min(cala, s + zapas);
            continue;
        }
        const double dalej = std::min(cala, s + 0.25 * prog);
        if (wolno(dalej)) {
            s = dalej;
            continue;
        }
        double tam = dalej;
        for (int j = 0; j < 40; ++j) {
            const double m = (s + tam) / 2;
            (wolno(m) ? s : tam) = m;
        }
        break;
    }
    return s;
}

// The way from a to b: how long it is, and where on it the terrain first
// comes within prog (the whole length where it never does).
struct droga {
    double cala = 0.0, wolna = 0.0;
    wektor koniec_wolnej{};
};
droga zbadaj_droge(const teren_widoku& t, wektor a, wektor b, double prog)
{
    droga d;
    d.cala = dlugosc(b - a);
    d.koniec_wolnej = a;
    if (!(d.cala > 0.0))
        return d;
    const wektor u = (b - a) * (1.0 / d.cala);
    d.wolna = swobodnie(t, a, u, d.cala, prog);
    d.koniec_wolnej = d.wolna >= d.cala ? b : a + u * d.wolna;
    return d;
}

// From a towards b as far as the terrain stays prog away; where it bars
// the way, the rest of the way goes up.
wektor idz_wspinajac(const teren_widoku& t, wektor a, wektor b, double prog)
{
    const droga d = zbadaj_droge(t, a, b, prog);
    if (d.wolna >= d.cala)
        return d.koniec_wolnej;
    wektor p = d.koniec_wolnej;
    p.y += d.cala - d.wolna;
    return podnies(t, p, prog);
}

// From a towards b as far as the terrain stays prog away; where it bars
// the way, what is left of the way across the ground is gone along it, as
// far again as the terrain lets: over a plain the eye glides on, against a
// slope it stops.
wektor idz_slizgajac(const teren_widoku& t, wektor a, wektor b, double prog)
{
    const droga d = zbadaj_droge(t, a, b, prog);
    if (d.wolna >= d.cala)
        return d.koniec_wolnej;
    const wektor p = d.koniec_wolnej;
    const wektor reszta{b.x - p.x, 0.0, b.z - p.z};
    const double poziomo = dlugosc(reszta);
    if (!(poziomo > 0.0))
        return p;
    const wektor v = reszta * (1.0 / poziomo);
    return p + v * swobodnie(t, p, v, poziomo, prog);
}

// The eye's move from a to b, cut short where it would leave najdalej_oka of
// the terrain's middle.
wektor w_zasiegu(const teren_widoku& t, wektor a, wektor b)
{
    const wektor m = srodek(t);
    if (dlugosc(b - m) <= najdalej_oka || dlugosc(b - m) < dlugosc(a - m))
        return b;
    if (dlugosc(a - m) >= najdalej_oka)
        return a;
    // |a + (b - a) s - m| = najdalej_oka, the root in (0, 1).
    const wektor u = b - a, v = a - m;
    const double k2 = u.x * u.x + u.y * u.y + u.z * u.z, k1 = 2 * (u.x * v.x + u.y * v.y + u.z * v.z);
    const double k0 = v.x * v.x + v.y * v.y + v.z * v.z - najdalej_oka * najdalej_oka;
    const double s = (-k1 + std::sqrt(std::max(0.0, k1 * k1 - 4 * k2 * k0))) / (2 * k2);
    return a + u * std::clamp(s, 0.0, 1.0);
}

// Where the ray from o along unit d first meets the terrain: o + d t. The
// ray is followed through the terrain's box in steps of half a cell, longer
// farther out, and the crossing then halved down.
std::optional<double> trafienie(const teren_widoku& t, wektor o, wektor d)
{
    double t0 = 0.0, t1 = std::numeric_limits<double>::infinity();
    // A little beyond the box, so that a ray leaving a level terrain's box
    // through its floor has met the floor.
    const double e = 1e-6 * t.komorka;
    const double od[] = {t.x_od - e, t.y_od - e, t.z_od - e}, do_[] = {t.x_do + e, t.y_do + e, t.z_do + e};
    const double p[] = {o.x, o.y, o.z}, k[] = {d.x, d.y, d.z};
    for (int os = 0; os < 3; ++os) {
        if (k[os] == 0.0) {
            if (p[os] < od[os] || p[os] > do_[os])
                return std::nullopt;
            continue;
        }
        double a = (od[os] - p[os]) / k[os], b = (do_[os] - p[os]) / k[os];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    if (!(t0 <= t1))
        return std::nullopt;
    const auto pod = [&](double s) {
        const wektor q = o + d * s;
        const double h = t.wysokosc(q.x, q.z);
        return std::isfinite(h) && q.y <= h;
    };
    double przed = t0;
    for (int i = 0; i < 20000 && przed <= t1; ++i) {
        const double s = std::min(t1, przed + std::max(0.5 * t.komorka, 0.002 * przed));
        if (pod(s)) {
            double nad = przed, w = s;
            if (pod(nad))
                return nad;
            for (int j = 0; j < 48; ++j) {
                const double m = (nad + w) / 2;
                (pod(m) ? w : nad) = m;
            }
            return w;
        }
        if (s >= t1)
            break;
        przed = s;
    }
    return std::nullopt;
}

// The ray from the eye through pixel (x, y), as a unit direction.
wektor promien(const stan_widoku& w, double x, double y)
{
    const double szer = std::max(1, w.szerokosc_okna), wys = std::max(1, w.wysokosc_okna);
    const double nx = 2.0 * x / szer - 1.0, ny = 1.0 - 2.0 * y / wys;
    const wektor d = obrot(w).do_sceny({nx * tangens_pionowy * proporcja_okna(w), ny * tangens_pionowy, -1.0});
    return d * (1.0 / dlugosc(d));
}

// Puts a raster's eye at e, the angles kept: it then turns about what lies
// under the window's middle, or where nothing does about the point zapasowa
// along its axis, no nearer than the terrain is and not past twice the
// farthest the eye goes.
void ustaw_oko(stan_widoku& w, wektor e, double zapasowa)
{
    const teren_widoku& t = *w.teren_rastra;
    const wektor f = obrot(w).naprzod();
    const double do_ziemi = do_samego_terenu(t, e);
    const double d = trafienie(t, e, f).value_or(std::clamp(zapasowa, do_ziemi, std::max(2 * najdalej_oka, do_ziemi)));
    w.cel = e + f * d;
    w.odleglosc_celu = d;
}

}  // namespace

namespace wewnetrzne_widoku {

// zabki whole notches towards (positive) or away from the point under
// pixel (x, y): the eye drawn to that point, or pushed from it, by
// ulamek_przyblizenia of the way each, and then turning about what lies
// under the window's middle. Nearer, the way to the point under the pointer
// is clear of terrain, and where it would come nearer than the least
// distance the eye goes on across the ground as far as that lets it;
// farther, where terrain stands behind, the eye climbs.
void przybliz(stan_widoku& w, double x, double y, long long zabki)
{
    const teren_widoku& t = *w.teren_rastra;
    const double odstep = najmniejszy_odstep(t);
    // Past a few hundred the eye is as near or as far as it goes.
    const long long ile = std::min<long long>(std::abs(zabki), 1000);
    for (long long n = 0; n < ile; ++n) {
        const wektor e = oko(w), d = promien(w, x, y);
        // Nothing under the pointer: the point as far along its ray as the
        // eye turns about, or as the terrain is where that is farther.
        const wektor q = e + d * trafienie(t, e, d).value_or(std::max(w.odleglosc_celu, do_samego_terenu(t, e)));
        const double prog = std::min(odstep, do_terenu(t, e));
        const wektor nowe =
            w_zasiegu(t, e,
                      zabki > 0 ? idz_slizgajac(t, e, q + (e - q) * (1.0 - ulamek_przyblizenia), prog)
                                : idz_wspinajac(t, e, q + (e - q) * (1.0 / (1.0 - ulamek_przyblizenia)), prog));
        const double przed = dlugosc(e - q);
        ustaw_oko(w, nowe, przed > 0.0 ? w.odleglosc_celu * dlugosc(nowe - q) / przed : w.odleglosc_celu);
        if (nowe == e)
            break;
    }
}

// The ground under pixel (x0, y0) carried to (x1, y1): the eye moves along
// the level of that ground point, at most as far as the point is from it.
// Nothing where no terrain is under the first pixel, or the second's ray
// never comes down to that level in front.
void przeciagnij(stan_widoku& w, double x0, double y0, double x1, double y1)
{
    const teren_widoku& t = *w.teren_rastra;
    const wektor e = oko(w), d0 = promien(w, x0, y0), d1 = promien(w, x1, y1);
    const std::optional<double> t0 = trafienie(t, e, d0);
    if (!t0 || d1.y == 0.0)
        return;
    const wektor g = e + d0 * *t0;
    const double t1 = (g.y - e.y) / d1.y;
    if (!(t1 > 0.0))
        return;
    wektor przesuniecie = g - (e + d1 * t1);
    przesuniecie.y = 0.0;
    if (const double l = dlugosc(przesuniecie), najwiecej = dlugosc(g - e); l > najwiecej)
        przesuniecie = przesuniecie * (najwiecej / l);
    const double prog = std::min(najmniejszy_odstep(t), do_terenu(t, e));
    ustaw_oko(w, w_zasiegu(t, e, idz_wspinajac(t, e, e + przesuniecie, prog)), w.odleglosc_celu);
}

}  // namespace wewnetrzne_widoku

double najmniejszy_odstep(const teren_widoku& teren) { return odstep_w_komorkach * teren.komorka; }

punkt_sceny oko(const stan_widoku& w)
{
    const obrot o(w);
    if (!w.teren_rastra) {
        const operacja_macierzy p = przeksztalcenie_widoku(w)[0];
        return o.do_sceny({-p.x, -p.y, -p.z});
    }
    const teren_widoku& t = *w.teren_rastra;
    return podnies(t, w.cel - o.naprzod() * w.odleglosc_celu, najmniejszy_odstep(t));
}

std::optional<punkt_sceny> punkt_pod_kursorem(const stan_widoku& w, double x, double y)
{
    if (!w.teren_rastra)
        return std::nullopt;
    const wektor e = oko(w), d = promien(w, x, y);
    if (const std::optional<double> t = trafienie(*w.teren_rastra, e, d))
        return e + d * *t;
    return std::nullopt;
}

void widok_startowy(stan_widoku& widok)
{
    if (!widok.teren_rastra)
        return;
    const teren_widoku& t = *widok.teren_rastra;
    widok.spinx = pochylenie_startowe;
    widok.spiny = 0;
    // Every corner of the box within 92 % of the frustum's half sides,
    // pitched and from above, turned any way about the middle (every 15
    // degrees, the margin covering those between): for each, the distance
    // along the axis that puts it there.
    constexpr double zapas = 0.92;
    const double tx = tangens_pionowy * proporcja_okna(widok) * zapas, ty = tangens_pionowy * zapas;
    const wektor m = srodek(t);
    double d = t.komorka;
    for (int k = 0; k < 24; ++k) {
        const obrot o(k % 2 ? 90.0 : pochylenie_startowe, k / 2 * 15.0);
        for (int i = 0; i < 8; ++i) {
            const wektor q =
                o.do_oka(wektor{i & 1 ? t.x_do : t.x_od, i & 2 ? t.y_do : t.y_od, i & 4 ? t.z_do : t.z_od} - m);
            d = std::max({d, q.z + std::abs(q.x) / tx, q.z + std::abs(q.y) / ty});
        }
    }
    widok.cel = m;
    widok.odleglosc_celu = std::min(d, najdalej_oka);
}
