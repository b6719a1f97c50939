/*
 * Spreads one seed over the state words, then advances that state on each draw; integer and float
 * results share the one sequence, so call order matters.
 */
#include "engine/core/random.h"

namespace kes {

namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::reseed(uint64_t seed) {
    seed_ = seed;
    uint64_t x = seed;
    for (auto& s : s_) s = splitmix(x);
}

// xoshiro256**: fast, and the same sequence on every platform and compiler.
uint64_t Random::next() {
    uint64_t result = rotl(s_[1] * 5, 7) * 9;
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Widened first because hi - lo can overflow int; hi is excluded, so range(2, 5) gives 2, 3 or
    // 4.
    uint64_t span = uint64_t(int64_t(hi) - int64_t(lo));
    // Rejection keeps every value equally likely.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t v;
    do v = next();
    while (v >= limit);
    return int(int64_t(lo) + int64_t(v % span));
}

// 24 bits fit a float exactly, so the result never rounds up to 1.
float Random::value() { return float(next() >> 40) / float(1ULL << 24); }

float Random::range(float lo, float hi) {
    if (hi <= lo) return lo;
    // Dividing by 2^24 - 1 lets u reach 1, so here hi is included.
    float u = float(next() >> 40) / float((1ULL << 24) - 1);
    return lo + (hi - lo) * u;
}

}  // namespace kes
