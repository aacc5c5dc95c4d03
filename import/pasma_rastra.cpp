#include "pasma_rastra.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "obiekty.h"

namespace import_rastra {

namespace {

constexpr std::int64_t najmniejsza = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t najwieksza = std::numeric_limits<std::int32_t>::max();

// Quantiles come from at most this many valid cells, taken at an even stride.
constexpr std::size_t rozmiar_probki = std::size_t{1} << 20;
// How far from its target the lowest bound may move to find a height few
// cells have.
constexpr std::int64_t najdalej_od_celu = 32;

std::int32_t w_zakresie(std::int64_t v) { return static_cast<std::int32_t>(std::clamp(v, najmniejsza, najwieksza)); }

bool wazna(const obiekty::maska_brakow& brak, std::size_t kolumna, std::size_t wiersz)
{
    return brak.empty() || !brak(kolumna, wiersz);
}

// The value at fraction p of a sorted run.
std::int64_t kwantyl(std::span<const std::int32_t> posortowane, double p)
{
    const auto i = static_cast<std::size_t>(p * static_cast<double>(posortowane.size() - 1));
    return posortowane[i];
}

// The height in [od, do_] that the fewest cells hold, nearest to cel on a tie
// (the lower of two as near).
// The colouring leaves a height equal to doliny_od in no band, so that one
// bound goes where it costs the fewest vertices.
std::int64_t rzadka_wysokosc(const komorki_rastra& komorki, std::int64_t od, std::int64_t do_, std::int64_t cel)
{
    std::vector<std::size_t> ile(static_cast<std::size_t>(do_ - od + 1), 0);
    komorki.dla_kazdej([&](std::size_t, std::size_t, std::int32_t h) {
        if (h >= od && h <= do_)
            ++ile[static_cast<std::size_t>(h - od)];
    });
    std::int64_t najlepsza = od;
    for (std::int64_t v = od; v <= do_; ++v) {
        const std::size_t a = ile[static_cast<std::size_t>(v - od)];
        const std::size_t b = ile[static_cast<std::size_t>(najlepsza - od)];
        const std::int64_t da = v > cel ? v - cel : cel - v;
        const std::int64_t db = najlepsza > cel ? najlepsza - cel : cel - najlepsza;
        if (a < b || (a == b && da < db))
            najlepsza = v;
    }
    return najlepsza;
}

}  // namespace

pasma_wysokosci wyznacz_pasma(std::span<const std::int32_t> komorki, const obiekty::maska_brakow& brak)
{
    return wyznacz_pasma(komorki_rastra{komorki.data(), komorki.size(), 1, komorki.size()}, brak);
}

pasma_wysokosci wyznacz_pasma(const komorki_rastra& komorki, const obiekty::maska_brakow& brak)
{
    std::size_t waznych = 0;
    std::int64_t mn = najwieksza, mx = najmniejsza;
    komorki.dla_kazdej([&](std::size_t c, std::size_t r, std::int32_t h) {
        if (wazna(brak, c, r)) {
            ++waznych;
            mn = std::min<std::int64_t>(mn, h);
            mx = std::max<std::int64_t>(mx, h);
        }
    });

    std::vector<std::int32_t> probka;
    const std::size_t krok = std::max<std::size_t>(1, (waznych + rozmiar_probki - 1) / rozmiar_probki);
    probka.reserve(std::min(waznych, rozmiar_probki));
    std::size_t n = 0;
    komorki.dla_kazdej([&](std::size_t c, std::size_t r, std::int32_t h) {
        if (wazna(brak, c, r) && n++ % krok == 0)
            probka.push_back(h);
    });
    std::sort(probka.begin(), probka.end());

    // Depressions: below sea level where the data goes below it (sea level
    // itself too when many cells lie at 0, as the sea of a coastal tile
    // does), otherwise the lowest twentieth, and at least the lowest height.
    std::int64_t t0;
    if (mn < 0) {
        t0 = rzadka_wysokosc(komorki, 0, 2, 0);
    } else {
        const std::int64_t cel = std::max(kwantyl(probka, 0.05), mn + 1);
        const std::int64_t zasieg = std::clamp<std::int64_t>((mx - mn) / 50, 1, najdalej_od_celu);
        t0 = std::min(rzadka_wysokosc(komorki, std::max(cel - zasieg, mn + 1), cel + zasieg, cel), najwieksza - 3);
    }

    // The heights above it split into thirds of equal area: valleys, uplands,
    // mountains. Each band ends where the next begins; the bounds are
    // exclusive, so a band's lower bound is one below the height it starts at.
    const std::span<const std::int32_t> powyzej(std::upper_bound(probka.begin(), probka.end(), t0), probka.end());
    std::int64_t t1 = powyzej.empty() ? t0 + 1 : std::max(kwantyl(powyzej, 1.0 / 3.0), t0 + 1);
    std::int64_t t2 = powyzej.empty() ? t1 + 1 : std::max(kwantyl(powyzej, 2.0 / 3.0), t1 + 1);
    // wyzyny_do and gory_do divide the shades: never 0.
    if (t2 == 0)
        t2 = 1;
    std::int64_t t3 = std::max(mx + 1, t2 + 1);
    if (t3 == 0)
        t3 = 1;
    t1 = std::min(t1, najwieksza - 2);
    t2 = std::min(t2, najwieksza - 1);
    t3 = std::min(t3, najwieksza);

    pasma_wysokosci p{};
    // The colouring takes doliny_do - doliny_od in 32-bit arithmetic.
    p.doliny_od = w_zakresie(std::max(t0, t1 - najwieksza));
    p.doliny_do = w_zakresie(t1);
    p.wyzyny_od = w_zakresie(t1 - 1);
    p.wyzyny_do = w_zakresie(t2);
    p.gory_od = w_zakresie(t2 - 1);
    p.gory_do = w_zakresie(t3);
    // The depression shade divides by depresje_od: the deepest point where
    // there is one below sea level, else the band's top; never 0.
    p.depresje_od = mn < 0 ? w_zakresie(mn) : (p.doliny_od != 0 ? p.doliny_od : -1);
    p.depresje_do = p.doliny_od;
    return p;
}

double wyznacz_odniesienie(std::int32_t najnizsza, std::int32_t najwyzsza)
{
    const double mn = najnizsza, mx = najwyzsza;
    const double od_zera = mn > 0.0 ? mn : mx < 0.0 ? -mx : 0.0;
    if (od_zera <= mx - mn)
        return 0.0;
    return mn > 0.0 ? mn : mx;
}

namespace {

// The longer side as drawn, in rows' lengths; at least 1.
double dluzszy_bok(std::int32_t kolumny, std::int32_t wiersze, double proporcja)
{
    const double p = std::isfinite(proporcja) && proporcja > 0.0 ? proporcja : 1.0;
    return std::max({1.0, kolumny * p, static_cast<double>(wiersze)});
}

}  // namespace

double wyznacz_skale(std::int32_t najnizsza, std::int32_t najwyzsza, double komorka, std::int32_t kolumny,
                     std::int32_t wiersze, double proporcja)
{
    const double wzgledna = static_cast<double>(najwyzsza) - static_cast<double>(najnizsza);
    const double znana = std::isfinite(komorka) && komorka > 0.0 ? komorka : 0.0;
    if (!(wzgledna > 0.0))
        return znana > 0.0 ? znana : 1.0;
    const double bok = dluzszy_bok(kolumny, wiersze, proporcja);
    const double najwyzej = wzgledna / (bok / 4.0);   // relief a quarter of the side
    const double najnizej = wzgledna / (bok / 15.0);  // relief a fifteenth of the side
    if (znana == 0.0)
        return wzgledna / (bok / 8.0);
    return std::clamp(znana, najwyzej, najnizej);
}

double wyznacz_skale_widoku(std::int32_t kolumny, std::int32_t wiersze, double proporcja)
{
    constexpr double bok_probki = 256.0;
    return bok_probki / dluzszy_bok(kolumny, wiersze, proporcja);
}

}  // namespace import_rastra
