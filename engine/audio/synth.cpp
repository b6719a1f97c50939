/*
 * Provides the signal helpers that generators are written with, and a registry that turns named
 * generators into shared clips. add stores a function, and get wraps it in a lazy AudioClip and
 * caches the wrapper. The generator itself runs when the samples are first asked for, by a caller
 * or by the worker that prepareInBackground starts. One mutex guards the registry and is not held
 * during synthesis.
 */
#include "engine/audio/synth.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace kes {

namespace synth {

int samples(double seconds) { return int(std::lround(seconds * R)); }

// Correction for a jump at phase 0, nonzero only within one sample (dt) of it. It runs from -1 at
// t = 0 up to 0 at t = dt, and from 0 at 1 - dt up to 1 just before the wrap, so a saw passes
// through 0 there instead of leaping.
float polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return float(t + t - t * t - 1);
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return float(t * t + t + t + 1);
    }
    return 0;
}

double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

float expDecay(double t, double seconds) { return float(std::exp(-t / seconds)); }

float hit(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return float(t / attack);
    return expDecay(t - attack, decay);
}

void mixInto(Buf& dst, const Buf& src, int at, float gain, bool wrap) {
    int n = int(dst.size());
    for (size_t i = 0; i < src.size(); ++i) {
        int j = at + int(i);
        // The remainder keeps the sign of j, hence the added n: with n = 10, j = -3 gives -3, then
        // 7.
        if (wrap) j = ((j % n) + n) % n;
        if (j < 0 || j >= n) continue;
        dst[size_t(j)] += src[i] * gain;
    }
}

void normalize(Buf& b, float peak) {
    float m = 0;
    for (float s : b) m = std::max(m, std::fabs(s));
    if (m > 1e-6f)
        for (float& s : b) s *= peak / m;
}

void edges(Buf& b, double fadeIn, double fadeOut) {
    // Each fade is capped at half the buffer, so the two cannot overlap in a very short sound.
    int a = std::min(samples(fadeIn), int(b.size()) / 2), z = std::min(samples(fadeOut), int(b.size()) / 2);
    for (int i = 0; i < a; ++i) b[size_t(i)] *= float(i) / float(a);
    for (int i = 0; i < z; ++i) b[b.size() - 1 - size_t(i)] *= float(i) / float(z);
}

Buf periodicFilter(const Buf& in, const std::function<float(float)>& f) {
    Buf out(in.size());
    // Both passes read the unfiltered input; what carries over is the state inside f.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < in.size(); ++i) out[i] = f(in[i]);
    return out;
}

void dcBlock(Buf& b, bool loop) {
    Biquad hp;
    hp.set(Biquad::High, 25, 0.7);
    if (loop)
        b = periodicFilter(b, [&](float x) { return hp(x); });
    else
        for (auto& s : b) s = hp(s);
}

void softClip(Buf& b, float drive) {
    // Dividing by tanh(drive) keeps an input of 1 at 1.
    float norm = std::tanh(drive);
    for (float& s : b) s = std::tanh(s * drive) / norm;
}

ClipPtr make(const char* name, Buf b, bool loop) {
    dcBlock(b, loop);
    return std::make_shared<AudioClip>(name, R, std::move(b));
}

Buf pluck(double freq, double seconds, uint32_t seed, float damping) {
    Noise n(seed);
    int period = std::max(2, int(std::lround(R / freq)));
    Buf ring = Buf(size_t(period));
    for (auto& s : ring) s = n.next();
    Buf out = Buf(size_t(samples(seconds)));
    size_t k = 0;
    float prev = 0;
    for (auto& s : out) {
        float cur = ring[k];
        s = cur;
        // Averaging with the previous sample dulls high frequencies a little on each trip round
        // the ring, whose length sets the pitch: 441 Hz gives 100 samples.
        ring[k] = damping * 0.5f * (cur + prev);
        prev = cur;
        k = (k + 1) % ring.size();
    }
    return out;
}

}  // namespace synth

// --- lookup

namespace {
struct Generators {
    std::mutex lock;
    std::map<std::string, Synth::Generator, std::less<>> byName;
    std::vector<std::string> order;  ///< as added: the worker's order
    std::map<std::string, ClipPtr, std::less<>> made;
};
Generators& generators() {
    static Generators g;
    return g;
}
}  // namespace

void Synth::add(std::string name, Generator generate) {
    Generators& g = generators();
    std::lock_guard<std::mutex> hold(g.lock);
    // A repeated name must not reach order, or the two lists would disagree.
    if (!generate || !g.byName.emplace(name, generate).second) return;
    g.order.push_back(std::move(name));
}

ClipPtr Synth::get(std::string_view name) {
    Generators& g = generators();
    std::lock_guard<std::mutex> hold(g.lock);
    if (auto it = g.made.find(name); it != g.made.end()) return it->second;
    auto gen = g.byName.find(name);
    if (gen == g.byName.end()) return nullptr;
    // Synthesised when first played (or by prepareInBackground), not when a scene is built.
    ClipPtr c = std::make_shared<AudioClip>(std::string(name), kRate, [make = gen->second] { return make()->samples(); });
    g.made.emplace(std::string(name), c);
    return c;
}

namespace {
// Joined at exit; stops between clips.
struct Preparer {
    std::thread worker;
    std::atomic<bool> stop{false};
    // The flag is set before joining, so exit waits for at most the clip in progress.
    ~Preparer() {
        stop = true;
        if (worker.joinable()) worker.join();
    }
};
}  // namespace

void Synth::prepareInBackground() {
    std::vector<std::string> order;
    {
        Generators& g = generators();
        std::lock_guard<std::mutex> hold(g.lock);
        order = g.order;
    }
    std::vector<ClipPtr> clips;
    // get locks the same non-recursive mutex, so the names were copied out and the lock released
    // first.
    for (const std::string& n : order) clips.push_back(get(n));
    static Preparer p;
    // A finished worker is still joinable, so later calls start nothing and names added since then
    // are left to their first play.
    if (p.worker.joinable()) return;
    p.worker = std::thread([clips = std::move(clips)] {
        for (const ClipPtr& c : clips) {
            if (p.stop) return;
            c->samples();
        }
    });
}

std::vector<std::string> Synth::names() {
    Generators& g = generators();
    std::lock_guard<std::mutex> hold(g.lock);
    std::vector<std::string> out;
    for (auto& [n, gen] : g.byName) out.push_back(n);
    return out;
}

}  // namespace kes
