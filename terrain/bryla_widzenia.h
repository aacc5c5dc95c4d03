#pragma once

// The view frustum in terrain coordinates, for leaving out of a frame what
// lies wholly outside the view.

#include <array>

namespace obiekty {

// An axis-aligned box in terrain coordinates.
struct pudlo {
    std::array<float, 3> min, max;

    void dodaj(const pudlo& p);
};

class bryla_widzenia {
public:
    // From the modelview and projection matrices, column-major as the GL
    // reports them.
    bryla_widzenia(const std::array<float, 16>& widok, const std::array<float, 16>& rzut);

    enum class polozenie { poza, czesciowo, wewnatrz };

    // With one grid unit of margin: a box is out only when it lies clearly
    // outside, and wholly in only when it lies clearly inside.
    polozenie gdzie(const pudlo& p) const;

    // Whether the vertical column over [x0, x1] x [z0, z1], of any height,
    // meets the view, with the same margin: what may be in view before the
    // heights under it are known. The frustum's shadow on the ground
    // against the rectangle, exactly, where a box of unbounded height
    // would pass every tilted plane.
    bool slup_w_widoku(float x0, float x1, float z0, float z1) const;

private:
    void wyznacz_cien(const std::array<double, 16>& m);

    // Six planes, normalised so that the margin is in terrain units.
    std::array<std::array<float, 4>, 6> plaszczyzny_;
    // The shadow: the convex hull of the eight corners seen from above, as
    // (x, z); none where the matrices give no corners, and then every
    // column is taken as in view.
    std::array<std::array<double, 2>, 8> cien_{};
    int rogow_cienia_ = 0;
};

}  // namespace obiekty
