/*
 * Culls terrain against the view. The modelview and projection matrices, column-major as the GL
 * keeps them, are multiplied into one clip matrix. From that matrix come six normalised planes for
 * testing boxes (gdzie) and, where the matrix inverts, the convex hull of the view volume's eight
 * corners projected onto the x–z ground plane, for testing columns of any height (slup_w_widoku).
 * Both tests lean towards keeping geometry: they allow a margin of one unit, and without a hull
 * slup_w_widoku keeps everything. pudlo::dodaj grows a box to enclose another.
 */
#include "bryla_widzenia.h"

#include <algorithm>
#include <cmath>

namespace obiekty {

// The union of the two boxes: min (0,0,0)–max (1,1,1) joined with (-1,2,0)–(0,3,1) gives
// (-1,0,0)–(1,3,1).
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
    // wiersz(r, k) reads row r, column k of m.
    const auto wiersz = [&](int r, int k) { return m[k * 4 + r]; };
    // Planes w + x, w - x, w + y, w - y, w + z, w - z.
    for (int p = 0; p < 6; ++p) {
        const int os = p / 2;
        const double znak = p % 2 == 0 ? 1.0 : -1.0;
        std::array<double, 4> q;
        for (int k = 0; k < 4; ++k)
            q[k] = wiersz(3, k) + znak * wiersz(os, k);
        // After normalising by the normal's length, q·(x, y, z, 1) is a distance in terrain units,
        // which is what the one-unit margin in gdzie measures. A zero-length normal is left
        // unscaled.
        double dl = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        if (!(dl > 0))
            dl = 1;
        for (int k = 0; k < 4; ++k)
            plaszczyzny_[p][k] = static_cast<float>(q[k] / dl);
    }
    wyznacz_cien(m);
}

namespace {

// The inverse of the column-major m, false where it has none.
bool odwroc(const std::array<double, 16>& m, std::array<double, 16>& o)
{
    o[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    o[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    o[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    o[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    o[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    o[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    o[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    o[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    o[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
           m[13] * m[3] * m[6];
    o[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    o[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    o[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    o[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
           m[9] * m[3] * m[6];
    o[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
           m[8] * m[3] * m[6];
    o[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
            m[8] * m[3] * m[5];
    o[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
            m[8] * m[2] * m[5];
    // The determinant is expanded along m's first column, m[0] to m[3]. A singular or non-finite
    // matrix leaves no inverse.
    const double wyznacznik = m[0] * o[0] + m[1] * o[4] + m[2] * o[8] + m[3] * o[12];
    if (!std::isfinite(wyznacznik) || wyznacznik == 0)
        return false;
    for (double& v : o)
        v /= wyznacznik;
    return true;
}

}  // namespace

void bryla_widzenia::wyznacz_cien(const std::array<double, 16>& m)
{
    // Cleared first, so every early return leaves no hull and slup_w_widoku keeps everything.
    rogow_cienia_ = 0;
    std::array<double, 16> o;
    if (!odwroc(m, o))
        return;
    // The cube's corners back in terrain coordinates, seen from above.
    std::array<std::array<double, 2>, 8> rogi;
    for (int n = 0; n < 8; ++n) {
        // The bits of n pick the corner's x, y and z as ±1: n = 5 gives (1, -1, 1).
        const double v[4] = {n & 1 ? 1.0 : -1.0, n & 2 ? 1.0 : -1.0, n & 4 ? 1.0 : -1.0, 1.0};
        std::array<double, 4> t{};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                t[r] += o[k * 4 + r] * v[k];
        // A corner with w ≤ 0 (behind the eye or at infinity) or with a non-finite x or z gives no
        // hull at all. The negated comparison also catches a NaN w.
        if (!(t[3] > 0) || !std::isfinite(t[0] / t[3]) || !std::isfinite(t[2] / t[3]))
            return;
        // Only x and z are kept: the terrain plane seen from above, with the height dropped.
        rogi[n] = {t[0] / t[3], t[2] / t[3]};
    }
    // The hull, counter-clockwise (monotone chain).
    std::sort(rogi.begin(), rogi.end());
    const auto skret = [](const std::array<double, 2>& a, const std::array<double, 2>& b,
                          const std::array<double, 2>& c) {
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    };
    std::array<std::array<double, 2>, 16> otoczka;
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        // Lower chain: a turn ≤ 0 (clockwise or collinear) drops the previous point. The hull
        // holds at most 8 + 8 points, which fits the 16 slots.
        while (n >= 2 && skret(otoczka[n - 2], otoczka[n - 1], rogi[i]) <= 0)
            --n;
        otoczka[n++] = rogi[i];
    }
    // Upper chain, walked back from the second-to-last corner. dol = n + 1 keeps the popping from
    // reaching into the lower chain.
    for (int i = 6, dol = n + 1; i >= 0; --i) {
        while (n >= dol && skret(otoczka[n - 2], otoczka[n - 1], rogi[i]) <= 0)
            --n;
        otoczka[n++] = rogi[i];
    }
    --n;  // the first again
    if (n < 3)
        return;  // a flat view from above: no hull to trust
    std::copy_n(otoczka.begin(), n, cien_.begin());
    rogow_cienia_ = n;
}

bool bryla_widzenia::slup_w_widoku(float x0, float x1, float z0, float z1) const
{
    // Without a hull every column counts as visible.
    if (rogow_cienia_ == 0)
        return true;
    constexpr double margines = 1.0;
    // The rectangle is widened by one unit each way, so a column touching the view's edge is kept.
    const double xa = x0 - margines, xb = x1 + margines, za = z0 - margines, zb = z1 + margines;
    // Separated on an axis of the rectangle, or on an edge's normal.
    double mx = cien_[0][0], Mx = mx, mz = cien_[0][1], Mz = mz;
    for (int i = 1; i < rogow_cienia_; ++i) {
        mx = std::min(mx, cien_[i][0]);
        Mx = std::max(Mx, cien_[i][0]);
        mz = std::min(mz, cien_[i][1]);
        Mz = std::max(Mz, cien_[i][1]);
    }
    // The axes of the rectangle: the hull's bounding box lies wholly to one side of it.
    if (Mx < xa || mx > xb || Mz < za || mz > zb)
        return false;
    const std::array<std::array<double, 2>, 4> prostokat{{{xa, za}, {xb, za}, {xb, zb}, {xa, zb}}};
    // The other separating axes are the hull's edge normals. For two convex polygons, these axes
    // together with the rectangle's suffice.
    for (int i = 0; i < rogow_cienia_; ++i) {
        const auto& a = cien_[i];
        const auto& b = cien_[(i + 1) % rogow_cienia_];
        // The hull lies left of its edge a -> b: the rectangle is out when
        // every corner lies right of it.
        bool poza = true;
        for (const auto& p : prostokat)
            poza = poza && (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]) < 0;
        if (poza)
            return false;
    }
    return true;
}

bryla_widzenia::polozenie bryla_widzenia::gdzie(const pudlo& p) const
{
    constexpr float margines = 1.0f;
    bool caly = true;
    for (const auto& q : plaszczyzny_) {
        // Starting from the plane's constant, each axis adds its larger and its smaller term. This
        // gives the largest and smallest signed distance over the box's eight corners without
        // visiting them.
        float najdalej = q[3], najblizej = q[3];
        for (int k = 0; k < 3; ++k) {
            const float a = q[k] * p.min[k], c = q[k] * p.max[k];
            najdalej += std::max(a, c);
            najblizej += std::min(a, c);
        }
        // Even the farthest corner lies more than the margin behind this plane, so the whole box
        // is outside.
        if (!(najdalej >= -margines))
            return polozenie::poza;
        // A corner within the margin of the plane, such as a least distance of 0.5, makes the box
        // only partly inside.
        if (!(najblizej >= margines))
            caly = false;
    }
    return caly ? polozenie::wewnatrz : polozenie::czesciowo;
}

}  // namespace obiekty
