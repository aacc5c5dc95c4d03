#include "Stan_widoku.h"

namespace {

// One "+" or "-", one notch of the wheel.
constexpr std::int32_t krok_odleglosci = 10;
constexpr int zabek_kolka = 120;

}  // namespace

void przesun_mysz(stan_widoku& widok, bool lewy_przycisk, int x, int y) {
    if (lewy_przycisk) {
        // Differences in integers, halved in floating point: odd pixel
        // counts give half degrees.
        widok.spiny += (widok.sx - x) / 2.0;
        widok.spinx += (widok.sy - y) / 2.0;
        if (widok.spinx < 0)
            widok.spinx = 0;
        if (widok.spinx > 90)
            widok.spinx = 90.5;
    }
    widok.sx = x;
    widok.sy = y;
}

void nacisnij_strzalke(stan_widoku& widok, strzalka klawisz) {
    switch (klawisz) {
    case strzalka::w_lewo: widok.przes += 1; break;
    case strzalka::w_prawo: widok.przes -= 1; break;
    case strzalka::w_dol: widok.przes2 += 1; break;
    case strzalka::w_gore: widok.przes2 -= 1; break;
    }
}

void wpisz_znak(stan_widoku& widok, char32_t znak) {
    if (znak == U'+')
        widok.Odleglosc += krok_odleglosci;
    else if (znak == U'-')
        widok.Odleglosc -= krok_odleglosci;
}

void obroc_kolko(stan_widoku& widok, int kat) {
    const long long razem = static_cast<long long>(widok.reszta_kolka) + kat;
    const long long zabki = razem / zabek_kolka;
    widok.reszta_kolka = static_cast<int>(razem - zabki * zabek_kolka);
    widok.Odleglosc += static_cast<std::int32_t>(zabki * krok_odleglosci);
}

void pokaz_z_boku(stan_widoku& widok) {
    widok.spinx = 0;
    widok.spiny = 0;
}

void obroc_o_stopien(stan_widoku& widok) { widok.spiny += 1.0; }

std::array<operacja_macierzy, 3> przeksztalcenie_widoku(const stan_widoku& widok) {
    using r = operacja_macierzy::rodzaj;
    return {{
        // 64 bits first: Odleglosc - 100 must not wrap.
        {r::przesuniecie, 0.0f, static_cast<float>(widok.przes), static_cast<float>(widok.przes2),
         static_cast<float>(static_cast<long long>(widok.Odleglosc) - 100)},
        {r::obrot, static_cast<float>(widok.spinx), 1.0f, 0.0f, 0.0f},
        {r::obrot, static_cast<float>(widok.spiny), 0.0f, 1.0f, 0.0f},
    }};
}
