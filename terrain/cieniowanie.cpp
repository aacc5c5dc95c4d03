// A raster's shaded relief: Horn's slopes of the drawn heights and the
// light they get.

#include "cieniowanie.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "obiekty.h"

namespace obiekty {

namespace {

constexpr double stopnie = std::numbers::pi / 180.0;
// From the zenith, and the azimuth counted as angles are: from the east,
// anticlockwise.
const double zenit = (90.0 - wysokosc_swiatla) * stopnie;
const double azymut = (360.0 - azymut_swiatla + 90.0) * stopnie;
const double cos_zenitu = std::cos(zenit), sin_zenitu = std::sin(zenit);
const double cos_azymutu = std::cos(azymut), sin_azymutu = std::sin(azymut);

}  // namespace

bool cieniowane(const zakres_rysowania& z) { return poziomy_szczegolow && z.prymityw == GL_QUADS; }

double cien(const zakres_rysowania& z, std::int64_t kolumna, std::int64_t wiersz, int poziom)
{
    // Rows 1 to wiersze and columns 1 to kolumny hold the map, within the
    // grid whatever the header says.
    const std::int64_t ostatnia_kolumna =
        std::min<std::int64_t>(kolumny, static_cast<std::int64_t>(wysokosci.size()) - 1);
    const std::int64_t ostatni_wiersz =
        std::min<std::int64_t>(wiersze, static_cast<std::int64_t>(wysokosci.liczba_wierszy()) - 1);
    const auto z_danymi = [&](std::int64_t c, std::int64_t r) {
        return c >= 1 && c <= ostatnia_kolumna && r >= 1 && r <= ostatni_wiersz &&
               !(z.braki && (*z.braki)(static_cast<std::size_t>(c), static_cast<std::size_t>(r)));
    };
    const auto wysokosc_w = [](std::int64_t c, std::int64_t r) {
        return static_cast<double>(wysokosc_rysowana(wysokosci.wiersz(static_cast<std::size_t>(r))[c]));
    };
    const std::int64_t c0 = kolumna * z.s, r0 = wiersz * z.s;
    if (!z_danymi(c0, r0))
        return cos_zenitu;
    const std::int64_t krok = z.s << poziom;
    const double srodek = wysokosc_w(c0, r0);
    // w[1 + dr][1 + dc]: row dr (north -1, south +1), column dc (west -1,
    // east +1).
    double w[3][3];
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            const std::int64_t c = c0 + dc * krok, r = r0 + dr * krok;
            w[1 + dr][1 + dc] = z_danymi(c, r) ? wysokosc_w(c, r) : srodek;
        }
    return cien_horna(w, static_cast<double>(krok));
}

double cien_horna(const double (&w)[3][3], double odstep_punktow)
{
    const double odstep = 8.0 * odstep_punktow;
    // Rising to the east, and to the south: rows run from north to south.
    const double dz_dx = ((w[0][2] + 2 * w[1][2] + w[2][2]) - (w[0][0] + 2 * w[1][0] + w[2][0])) / odstep;
    const double dz_dy = ((w[2][0] + 2 * w[2][1] + w[2][2]) - (w[0][0] + 2 * w[0][1] + w[0][2])) / odstep;
    // cos(zenith) cos(slope) + sin(zenith) sin(slope) cos(azimuth - aspect),
    // the aspect atan2(dz_dy, -dz_dx), with the slope's sine and cosine
    // taken from its tangent.
    const double swiatlo = (cos_zenitu + sin_zenitu * (dz_dy * sin_azymutu - dz_dx * cos_azymutu)) /
                           std::sqrt(1.0 + dz_dx * dz_dx + dz_dy * dz_dy);
    return std::max(0.0, swiatlo);
}

barwa zacieniona(const barwa& b, double cien)
{
    const double mnoznik = najciemniej + (1.0 - najciemniej) * cien;
    const float najwiecej = swiatlo_sceny ? nasycenie_w_swietle : nasycenie;
    const auto skladowa = [&](float v) { return static_cast<float>(std::clamp(v, 0.0f, najwiecej) * mnoznik); };
    return {skladowa(b.r), skladowa(b.g), skladowa(b.b)};
}

}  // namespace obiekty
