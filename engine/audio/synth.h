// Sounds made in code: there are no sound files. A game registers the
// generators of its clips by name; a clip from `get` is synthesised when first played, or
// earlier by a worker thread. The building blocks below are deterministic
// (noise has its own seed), so a clip sounds the same on every run and never
// draws from the game's random numbers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/clip.h"

namespace kes {

struct Synth {
    static constexpr int kRate = 44100;
    using Generator = ClipPtr (*)();

    /// Makes `generate` the clip called `name`; the first registration of a name stands.
    /// The worker of prepareInBackground makes clips in the order they were added.
    static void add(std::string name, Generator generate);
    /// The clip of a generator by name, made on first use and shared after;
    /// nullptr for an unknown name.
    static ClipPtr get(std::string_view name);
    /// The registered names, sorted.
    static std::vector<std::string> names();
    /// Synthesises every clip on a worker thread, so the first play finds it
    /// made; a clip played before the worker reaches it is made then.
    static void prepareInBackground();
};

/// Oscillators, filters and envelopes the generators are written with.
namespace synth {

inline constexpr int kRate = Synth::kRate;
inline constexpr double kTau = 6.283185307179586;
inline constexpr double kPi = kTau / 2;
inline constexpr int R = kRate;
using Buf = std::vector<float>;

int samples(double seconds);

/// Small deterministic noise source: each sound has its own seed.
struct Noise {
    uint32_t s;
    explicit Noise(uint32_t seed) : s(seed ? seed : 1) {}
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(s) / 2147483648.0f - 1.0f;
    }
    float uniform(float a, float b) { return a + (b - a) * (next() * 0.5f + 0.5f); }
};

/// RBJ biquad; coefficients may be changed between samples for sweeps.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    enum Kind { Low, High, Band };
    void set(Kind k, double freq, double q) {
        freq = std::clamp(freq, 10.0, R * 0.45);
        double w = kTau * freq / R, c = std::cos(w), al = std::sin(w) / (2 * q);
        double n0, n1, n2, d0 = 1 + al;
        switch (k) {
            case Low: n0 = (1 - c) / 2, n1 = 1 - c, n2 = (1 - c) / 2; break;
            case High: n0 = (1 + c) / 2, n1 = -(1 + c), n2 = (1 + c) / 2; break;
            default: n0 = al, n1 = 0, n2 = -al; break;
        }
        b0 = n0 / d0, b1 = n1 / d0, b2 = n2 / d0, a1 = -2 * c / d0, a2 = (1 - al) / d0;
    }
    float operator()(float x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return float(y);
    }
};

float polyBlep(double t, double dt);

/// Band-limited saw and square, so high notes do not whistle.
struct Osc {
    double phase = 0;
    float saw(double freq) {
        double dt = freq / R;
        float v = float(2 * phase - 1) - polyBlep(phase, dt);
        phase += dt;
        phase -= std::floor(phase);
        return v;
    }
    float square(double freq, double width = 0.5) {
        double dt = freq / R;
        double p2 = phase + (1 - width);
        p2 -= std::floor(p2);
        float v = (phase < width ? 1.0f : -1.0f) + polyBlep(phase, dt) - polyBlep(p2, dt);
        phase += dt;
        phase -= std::floor(phase);
        return v;
    }
    float sine(double freq) {
        float v = float(std::sin(kTau * phase));
        phase += freq / R;
        phase -= std::floor(phase);
        return v;
    }
};

double noteHz(int midi);

float expDecay(double t, double seconds);

/// Attack then exponential decay.
float hit(double t, double attack, double decay);

/// Adds `src` into `dst` at `at`, wrapping around when `wrap` (for loops).
void mixInto(Buf& dst, const Buf& src, int at, float gain = 1, bool wrap = false);

void normalize(Buf& b, float peak);

/// Short fades at both ends so a one-shot never starts or stops with a click.
void edges(Buf& b, double fadeIn = 0.002, double fadeOut = 0.01);

/// Runs a filter chain over a loop twice and keeps the second pass, so the
/// filter's memory at the end matches the start and the loop has no seam.
Buf periodicFilter(const Buf& in, const std::function<float(float)>& f);

/// Removes any DC offset (square waves and one-sided pulses leave one), which
/// would otherwise thump when a sound starts or stops.
void dcBlock(Buf& b, bool loop);

void softClip(Buf& b, float drive);

ClipPtr make(const char* name, Buf b, bool loop = false);

/// A plucked string (Karplus-Strong): bright at first, mellowing as it rings.
Buf pluck(double freq, double seconds, uint32_t seed, float damping = 0.996f);


}  // namespace synth
}  // namespace kes
