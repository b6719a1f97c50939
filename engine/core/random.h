// The one seeded random generator.
#pragma once

#include <array>
#include <cstddef>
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
    /// The generator's whole state, to continue a sequence exactly where it stood (replays).
    std::array<uint64_t, 4> state() const { return {s_[0], s_[1], s_[2], s_[3]}; }
    void setState(const std::array<uint64_t, 4>& s) {
        for (int i = 0; i < 4; ++i) s_[i] = s[size_t(i)];
    }

private:
    uint64_t seed_ = 0;
    uint64_t s_[4]{};
};

}  // namespace kes
