// The input handed to the view state: the pointer, the keys and the wheel,
// a .ckrv map's rules and, for a raster, its moves (Stan_widoku_rastra.cpp);
// the window shown and the rotation's tick.

#include "Stan_widoku_wewnetrzne.h"

#include <algorithm>

using namespace wewnetrzne_widoku;

namespace {

// One "+" or "-", one notch of the wheel.
constexpr std::int32_t krok_odleglosci = 10;
constexpr int zabek_kolka = 120;

}  // namespace

void przesun_mysz(stan_widoku& widok, bool lewy_przycisk, bool prawy_przycisk, int x, int y)
{
    if (lewy_przycisk) {
        // Differences in integers, halved in floating point: odd pixel
        // counts give half degrees. A raster's cel stays, and its eye turns
        // about it.
        widok.spiny += (widok.sx - x) / 2.0;
        widok.spinx += (widok.sy - y) / 2.0;
        if (widok.spinx < 0)
            widok.spinx = 0;
        if (widok.spinx > 90)
            widok.spinx = 90.5;
    } else if (prawy_przycisk && widok.teren_rastra) {
        przeciagnij(widok, widok.sx, widok.sy, x, y);
    }
    widok.sx = x;
    widok.sy = y;
}

void przesun_mysz(stan_widoku& widok, bool lewy_przycisk, int x, int y)
{
    przesun_mysz(widok, lewy_przycisk, false, x, y);
}

void nacisnij_strzalke(stan_widoku& widok, strzalka klawisz)
{
    if (widok.teren_rastra) {
        const double x = srodek_x(widok), y = srodek_y(widok), krok = std::max(1, widok.wysokosc_okna) / 20.0;
        switch (klawisz) {
        case strzalka::w_lewo: przeciagnij(widok, x, y, x + krok, y); break;
        case strzalka::w_prawo: przeciagnij(widok, x, y, x - krok, y); break;
        case strzalka::w_dol: przeciagnij(widok, x, y, x, y - krok); break;
        case strzalka::w_gore: przeciagnij(widok, x, y, x, y + krok); break;
        }
        return;
    }
    switch (klawisz) {
    case strzalka::w_lewo: widok.przes += 1; break;
    case strzalka::w_prawo: widok.przes -= 1; break;
    case strzalka::w_dol: widok.przes2 += 1; break;
    case strzalka::w_gore: widok.przes2 -= 1; break;
    }
}

void wpisz_znak(stan_widoku& widok, char32_t znak)
{
    if (znak != U'+' && znak != U'-')
        return;
    if (widok.teren_rastra)
        przybliz(widok, srodek_x(widok), srodek_y(widok), znak == U'+' ? 1 : -1);
    else
        widok.Odleglosc += znak == U'+' ? krok_odleglosci : -krok_odleglosci;
}

void obroc_kolko(stan_widoku& widok, int kat, int x, int y)
{
    const long long razem = static_cast<long long>(widok.reszta_kolka) + kat;
    const long long zabki = razem / zabek_kolka;
    widok.reszta_kolka = static_cast<int>(razem - zabki * zabek_kolka);
    if (widok.teren_rastra)
        przybliz(widok, x, y, zabki);
    else
        widok.Odleglosc += static_cast<std::int32_t>(zabki * krok_odleglosci);
}

void obroc_kolko(stan_widoku& widok, int kat)
{
    obroc_kolko(widok, kat, static_cast<int>(srodek_x(widok)), static_cast<int>(srodek_y(widok)));
}

void pokaz_z_boku(stan_widoku& widok)
{
    widok.spinx = 0;
    widok.spiny = 0;
}

void pokaz_widok(stan_widoku& widok)
{
    if (widok.teren_rastra)
        widok_startowy(widok);
    else
        pokaz_z_boku(widok);
}

void obroc_o_stopien(stan_widoku& widok) { widok.spiny += 1.0; }
