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

private:
    // Six planes, normalised so that the margin is in terrain units.
    std::array<std::array<float, 4>, 6> plaszczyzny_;
};

}  // namespace obiekty
