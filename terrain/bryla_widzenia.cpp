#include "bryla_widzenia.h"

#include <algorithm>
#include <cmath>

namespace obiekty {

void pudlo::dodaj(const pudlo& p)
{
    for (int k = 0; k < 3; ++k) {
        min[k] = std::min(min[k], p.min[k]);
        max[k] = std::max(max[k], p.max[k]);
    }
}

bryla_widzenia::bryla_widzenia(const std::array<float, 16>& widok, const std::array<float, 16>& rzut)
{
    // clip = projection x modelview; column-major, m[kolumna * 4 + wiersz].
    std::array<double, 16> m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += double{rzut[k * 4 + r]} * widok[c * 4 + k];
            m[c * 4 + r] = s;
        }
    const auto wiersz = [&](int r, int k) { return m[k * 4 + r]; };
    // Planes w + x, w - x, w + y, w - y, w + z, w - z.
    for (int p = 0; p < 6; ++p) {
        const int os = p / 2;
        const double znak = p % 2 == 0 ? 1.0 : -1.0;
        std::array<double, 4> q;
        for (int k = 0; k < 4; ++k)
            q[k] = wiersz(3, k) + znak * wiersz(os, k);
        double dl = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        if (!(dl > 0))
            dl = 1;
        for (int k = 0; k < 4; ++k)
            plaszczyzny_[p][k] = static_cast<float>(q[k] / dl);
    }
}

bryla_widzenia::polozenie bryla_widzenia::gdzie(const pudlo& p) const
{
    constexpr float margines = 1.0f;
    bool caly = true;
    for (const auto& q : plaszczyzny_) {
        float najdalej = q[3], najblizej = q[3];
        for (int k = 0; k < 3; ++k) {
            const float a = q[k] * p.min[k], c = q[k] * p.max[k];
            najdalej += std::max(a, c);
            najblizej += std::min(a, c);
        }
        if (!(najdalej >= -margines))
            return polozenie::poza;
        if (!(najblizej >= margines))
            caly = false;
    }
    return caly ? polozenie::wewnatrz : polozenie::czesciowo;
}

}  // namespace obiekty
