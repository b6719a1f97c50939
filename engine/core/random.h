// The one seeded random generator.
#pragma once

#include <cstdint>

namespace kes {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint64_t seed() const { return seed_; }
    /// Uniform integer, minimum inclusive, maximum exclusive (min when max <= min).
    int range(int minInclusive, int maxExclusive);
    /// Uniform float in [min, max].
    float range(float minInclusive, float maxInclusive);
    /// Uniform float in [0, 1).
    float value();
    uint64_t next();

private:
    uint64_t seed_ = 0;
    uint64_t s_[4]{};
};

}  // namespace kes
