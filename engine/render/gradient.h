// Colour gradients: colour keys and alpha keys along 0..1, blended linearly.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace kes {

class Gradient {
public:
    struct ColorKey {
        float time = 0;  ///< 0..1
        Color color;     ///< alpha ignored: alpha comes from the alpha keys
    };
    struct AlphaKey {
        float time = 0;  ///< 0..1
        float alpha = 1;
    };

    /// Keys in any order; an empty list reads as white / opaque.
    std::vector<ColorKey> colorKeys;
    std::vector<AlphaKey> alphaKeys;

    Gradient() = default;
    /// Evenly spaced opaque colours, first at 0 and last at 1.
    static Gradient of(std::initializer_list<Color> colors);

    /// The colour at `t`, clamped to 0..1; before the first key the first key's value holds, after the last the last's.
    Color evaluate(float t) const;
};

}  // namespace kes
