/*
 * Synthesises the game's sounds in code: each generator fills a buffer of floats sample by sample,
 * shapes it with oscillators, noise, filters and envelopes, sets its level and passes it to make
 * under a name. One-shot clips die away, while the looping ones (engine, blade, water, menu music)
 * pass true to make and are built so that their last sample leads into their first. Oscillators,
 * filters and noise sources are local to the call, so no generator depends on another having run.
 * registerGameSounds ties each name to its generator once per process, and gameSound makes sure of
 * that before it looks a name up.
 */
#include "content/sounds.h"

#include <cmath>

#include "engine/audio/synth.h"

namespace kestrava::content {

namespace {

using namespace kes::synth;
using kes::ClipPtr;

// --- the engine

ClipPtr engineLoop() {
    // 56 firings a second fit the 1 s loop exactly; the uneven strengths of
    // the four cylinders repeat every four firings, which gives the lope.
    const int n = R;
    const int firings = 56;
    // 56 is a multiple of 4, so the loop holds 14 whole rounds of this pattern, and across the
    // seam firing 55 (0.64) is followed by firing 0 (1.0) as anywhere else. Another firing count
    // should stay a multiple of four.
    const float strength[4] = {1.0f, 0.72f, 0.9f, 0.64f};
    Noise rnd(7);
    Buf excite = Buf(size_t(n), 0.0f);
    for (int k = 0; k < firings; ++k) {
        // Firings lie 1/56 s, about 17.9 ms, apart. A jitter of at most 0.4 ms either way roughens
        // the rhythm without letting neighbouring 6 ms pulses overlap.
        double t0 = double(k) / firings + rnd.uniform(-0.0004f, 0.0004f);
        float a = strength[k % 4] * rnd.uniform(0.9f, 1.1f);
        int start = int(t0 * R);
        Buf pulse = Buf(size_t(samples(0.006)));
        for (size_t i = 0; i < pulse.size(); ++i) {
            double t = double(i) / R;
            // Half a sine over the 6 ms, so each pulse starts and ends near zero instead of with a
            // step; the noise factor makes no two alike.
            pulse[i] = a * float(std::sin(kPi * t / 0.006)) * (0.8f + 0.4f * rnd.next());
        }
        mixInto(excite, pulse, start, 1, true);
    }
    // Intake hiss, a little, riding on the firings.
    Noise hiss(11);
    Buf air = Buf(size_t(n));
    for (size_t i = 0; i < air.size(); ++i) air[i] = hiss.next() * 0.05f;

    Biquad f1, f2, f3, low, airBand;
    f1.set(Biquad::Band, 95, 2.5);
    f2.set(Biquad::Band, 260, 3.0);
    f3.set(Biquad::Band, 720, 4.0);
    low.set(Biquad::Low, 1800, 0.7);
    airBand.set(Biquad::Band, 1400, 1.2);
    // A filter started from rest has a settling transient at sample 0 that the loop's end would
    // not match, so the loops filter through periodicFilter. The lambda takes the filters by
    // reference because their state has to carry on from sample to sample.
    Buf pipe = periodicFilter(excite, [&](float x) { return low(f1(x) * 1.0f + f2(x) * 0.8f + f3(x) * 0.35f); });
    Buf intake = periodicFilter(air, [&](float x) { return airBand(x); });

    Buf out = Buf(size_t(n));
    for (int i = 0; i < n; ++i) {
        double t = double(i) / R;
        // Crank rumble at half the firing rate: a whole number of cycles per loop.
        float rumble = 0.15f * float(std::sin(kTau * 28 * t)) + 0.08f * float(std::sin(kTau * 56 * t + 0.7));
        out[size_t(i)] = pipe[size_t(i)] * 3.0f + rumble + intake[size_t(i)] * std::fabs(pipe[size_t(i)]) * 6.0f;
    }
    // Levelled twice on purpose: first to a known peak, so that the soft clipping bites equally
    // hard whatever the mix added up to, then to the final loudness, since clipping changes the
    // peak.
    normalize(out, 1.0f);
    softClip(out, 1.8f);
    normalize(out, 0.45f);
    return make("engine", std::move(out), true);
}

// --- pickups

ClipPtr coin() {
    Buf out = Buf(size_t(samples(0.42)));
    // The oscillators are given a frequency and no time, so they keep their own phase: when the
    // pitch leaps at 75 ms the waveform carries on without a break.
    Osc a, b;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / R;
        bool second = t >= 0.075;
        double f = second ? noteHz(88) : noteHz(83);  // E7 over B6: the classic coin leap
        // Time restarts at the leap, so the second note gets an attack of its own.
        double tt = second ? t - 0.075 : t;
        float env = second ? hit(tt, 0.002, 0.12) : hit(tt, 0.002, 0.2);
        out[i] = env * (0.45f * a.square(f, 0.5) + 0.55f * b.sine(f));
    }
    Biquad lp;
    lp.set(Biquad::Low, 6000, 0.7);
    // Takes the harsh upper harmonics off the square wave, after both notes are in the buffer.
    for (auto& s : out) s = lp(s);
    // The ends are shaped before levelling, so normalize measures the peak that will really be
    // heard.
    edges(out);
    normalize(out, 0.95f);  // a pickup stands out over the engine
    return make("coin", std::move(out));
}

ClipPtr gem() {
    Buf out = Buf(size_t(samples(1.3)));
    // Bell partials: inharmonic ratios, the high ones dying first.
    const double ratio[] = {1.0, 2.76, 5.40, 8.93};
    // ratio, decay and amp are read together by partial number; a new partial needs an entry in
    // all three and a higher limit in the loop over k.
    const double decay[] = {0.5, 0.3, 0.16, 0.09};
    const float amp[] = {1.0f, 0.5f, 0.25f, 0.12f};
    auto bell = [&](double f0, double at, float gain) {
        for (size_t i = 0; i < out.size(); ++i) {
            // Time counts from the note's own start, and samples before it are left alone. Each
            // note is added to what is there and rings to the end of the buffer, so the three
            // overlap.
            double t = double(i) / R - at;
            if (t < 0) continue;
            float v = 0;
            for (int k = 0; k < 4; ++k) v += amp[k] * float(std::sin(kTau * f0 * ratio[k] * t)) * hit(t, 0.001, decay[k]);
            out[i] += gain * v;
        }
    };
    bell(noteHz(84), 0.0, 1.0f);   // C7
    bell(noteHz(91), 0.09, 0.8f);  // G7
    bell(noteHz(96), 0.18, 0.6f);  // C8
    edges(out, 0.001, 0.05);
    normalize(out, 0.95f);  // a pickup stands out over the engine
    return make("gem", std::move(out));
}

ClipPtr fuel() {
    Buf out = Buf(size_t(samples(0.9)));
    // Bubbles: a sine whose pitch rises as the bubble shrinks.
    auto bubble = [&](double at, double f0, double len, float gain) {
        // The phase is summed step by step because the pitch moves. With f0 = 180 the pitch climbs
        // to 2.8 times that, 504 Hz; taking sin of f * t instead would sweep twice as far, to 828
        // Hz.
        double phase = 0;
        for (int i = 0; i < samples(len); ++i) {
            double t = double(i) / R;
            double f = f0 * (1 + 1.8 * t / len);
            phase += f / R;
            // Drops whatever would fall past the buffer. With the times below the last bubble ends
            // at 0.48 s of 0.9 s, so this matters only if they are moved.
            size_t j = size_t(samples(at) + i);
            if (j < out.size()) out[j] += gain * float(std::sin(kTau * phase)) * hit(t, 0.003, len / 3);
        }
    };
    bubble(0.00, 180, 0.12, 1.0f);
    bubble(0.13, 210, 0.12, 0.9f);
    bubble(0.26, 250, 0.12, 0.9f);
    bubble(0.38, 300, 0.10, 0.8f);
    // Full: a soft two-tone ding.
    for (size_t i = 0; i < out.size(); ++i) {
        // The ding starts at 0.5 s, just after the last bubble has ended.
        double t = double(i) / R - 0.5;
        if (t < 0) continue;
        out[i] += 0.35f * hit(t, 0.002, 0.15) * float(std::sin(kTau * noteHz(79) * t) + 0.4 * std::sin(kTau * noteHz(91) * t));
    }
    edges(out);
    normalize(out, 0.95f);  // a pickup stands out over the engine
    return make("fuel", std::move(out));
}

ClipPtr magnet() {
    Buf out = Buf(size_t(samples(0.8)));
    Osc o1, o2;
    Biquad lp;
    for (size_t i = 0; i < out.size(); ++i) {
        // u runs from 0 to 1 over the clip. The 0.8 here and in the envelope is the buffer's
        // length in seconds, so the three must change together.
        double t = double(i) / R, u = t / 0.8;
        // Rises one and a half octaves, from 110 Hz to about 311 Hz, evenly to the ear because the
        // exponent is what grows linearly.
        double f = 110 * std::pow(2.0, 1.5 * u);
        lp.set(Biquad::Low, 400 + 3000 * u, 2.0);
        float trem = 0.7f + 0.3f * float(std::sin(kTau * 14 * t));
        // Fades in over the first 50 ms and out over the last 150 ms.
        float env = float(std::min(1.0, t / 0.05)) * float(std::min(1.0, (0.8 - t) / 0.15));
        // The second saw runs 1% sharp, so the pair beats slowly, about 1 time a second at the
        // start and 3 at the end.
        out[i] = env * trem * lp(0.6f * o1.saw(f) + 0.4f * o2.saw(f * 1.01));
    }
    edges(out);
    normalize(out, 0.9f);   // a pickup stands out over the engine
    return make("magnet", std::move(out));
}

ClipPtr boost() {
    Buf out = Buf(size_t(samples(1.1)));
    Noise n(23);
    Biquad band;
    Osc rumble;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / R, u = t / 1.1;
        // The band sweeps from 300 Hz up to 3600 Hz, in equal musical steps.
        band.set(Biquad::Band, 300 * std::pow(12.0, u), 1.4);
        // The power of 0.6 moves the peak of the half sine forward: it is reached at u of about
        // 0.31, or 0.35 s, and the rest of the clip is a longer fade.
        float env = float(std::sin(kPi * std::pow(u, 0.6)));
        out[i] = env * (band(n.next()) * 1.6f + 0.35f * rumble.sine(55 + 70 * u));
    }
    edges(out);
    normalize(out, 0.75f);
    return make("boost", std::move(out));
}

// --- hazards

ClipPtr crash() {
    Buf out = Buf(size_t(samples(1.4)));
    Noise n(31);
    Biquad lp, body;
    body.set(Biquad::Band, 180, 1.5);
    // Phase of the low thump in cycles, summed per sample because its pitch drops from 95 Hz
    // towards 35 Hz.
    double thump = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / R;
        // The noise darkens as it fades: the cutoff falls from 5300 Hz at the start to about 375
        // Hz at the end.
        lp.set(Biquad::Low, 5000 * std::exp(-t * 3) + 300, 0.8);
        thump += (60 * std::exp(-t * 4) + 35) / R;
        // Drawn once and fed to both filters, so the hiss and the body come from the same burst; a
        // second draw would also shift every later noise value.
        float noise = n.next();
        out[i] = 1.2f * hit(t, 0.001, 0.18) * float(std::sin(kTau * thump)) + 0.9f * hit(t, 0.001, 0.3) * lp(noise) +
                 0.6f * hit(t, 0.001, 0.12) * body(noise);
    }
    // Metal clanks at a few moments in the first half second.
    Noise when(37);
    for (int k = 0; k < 5; ++k) {
        // The first clank always falls on the impact itself, at a fixed gain; the others are
        // drawn. The debris below draws from the same source, so adding or removing a clank
        // changes the crackles too.
        double at = k == 0 ? 0.0 : when.uniform(0.05f, 0.5f);
        double f = when.uniform(400, 1400);
        float g = k == 0 ? 0.5f : when.uniform(0.15f, 0.35f);
        for (size_t i = size_t(samples(at)); i < out.size(); ++i) {
            double t = double(i) / R - at;
            out[i] += g * hit(t, 0.0005, 0.08) * float(std::sin(kTau * f * t) + 0.6 * std::sin(kTau * f * 2.41 * t));
        }
    }
    // Debris: sparse crackles thinning out.
    for (int k = 0; k < 40; ++k) {
        // Squaring the draw crowds the crackles towards the start: a draw of 0.5 lands at 0.375 s,
        // not at 0.65 s, and none starts after 1.2 s.
        double at = 0.1 + std::pow(when.uniform(0, 1), 2.0) * 1.1;
        size_t j = size_t(samples(at));
        // Each crackle is a burst of 60 samples that has decayed to under 1% by its end; the
        // second test keeps the late ones inside the buffer.
        for (int i = 0; i < 60 && j + size_t(i) < out.size(); ++i)
            out[j + size_t(i)] += 0.2f * float(std::exp(-i / 12.0)) * when.next();
    }
    edges(out, 0.0005, 0.1);
    normalize(out, 0.9f);
    return make("crash", std::move(out));
}

ClipPtr bladeWhirr() {
    // 25 blade passes a second; noise and tone both repeat exactly in the loop.
    const int n = R;
    Noise rnd(41);
    Buf noise = Buf(size_t(n));
    for (auto& s : noise) s = rnd.next();
    Biquad band;
    band.set(Biquad::Band, 1500, 1.0);
    Buf air = periodicFilter(noise, [&](float x) { return band(x); });
    Buf out = Buf(size_t(n));
    for (int i = 0; i < n; ++i) {
        double t = double(i) / R;
        // A smooth swell per pass: a hard edge would click 25 times a second.
        float chop = float(0.35 + 0.65 * std::pow(0.5 + 0.5 * std::cos(kTau * 25 * t), 3));
        // chop moves between 0.35 and 1.0, and its cube keeps the swell narrow: halfway it is only
        // about 0.43. The 200 Hz tone makes exactly 8 cycles per pass, so it closes at the loop
        // point as well.
        out[size_t(i)] = chop * air[size_t(i)] * 1.5f + 0.25f * float(std::sin(kTau * 200 * t)) * chop;
    }
    normalize(out, 0.6f);
    return make("bladeWhirr", std::move(out), true);
}

ClipPtr impact() {
    Buf out = Buf(size_t(samples(0.5)));
    Noise n(43);
    Biquad lp;
    lp.set(Biquad::Low, 900, 0.8);
    double ph = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / R;
        // The pitch drops from 135 Hz towards 45 Hz; a running phase keeps the sine unbroken while
        // it does.
        ph += (90 * std::exp(-t * 8) + 45) / R;
        out[i] = hit(t, 0.001, 0.09) * float(std::sin(kTau * ph)) + 0.6f * hit(t, 0.0005, 0.05) * lp(n.next());
    }
    edges(out, 0.0005, 0.05);
    normalize(out, 0.85f);
    return make("impact", std::move(out));
}

// --- interface

ClipPtr click() {
    Buf out = Buf(size_t(samples(0.06)));
    Noise n(3);
    Biquad hp;
    // Only the noise goes through this filter. It leaves a very short bright tick on top of the
    // two sines, which give the click its body.
    hp.set(Biquad::High, 2500, 0.7);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / R;
        out[i] = 0.6f * hit(t, 0.0005, 0.012) * float(std::sin(kTau * 1800 * t)) +
                 0.5f * hit(t, 0.0005, 0.02) * float(std::sin(kTau * 600 * t)) + 0.5f * hit(t, 0.0002, 0.003) * hp(n.next());
    }
    edges(out, 0.0002, 0.01);
    normalize(out, 0.6f);
    return make("click", std::move(out));
}

ClipPtr lowFuelBeep() {
    Buf out = Buf(size_t(samples(0.42)));
    Osc o;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / R;
        // Two equal beeps, each in a slot of 0.21 s, half of the clip's 0.42 s.
        double local = t < 0.21 ? t : t - 0.21;
        // Each beep sounds for 0.13 s, with a 4 ms rise and a 10 ms fall, then 0.08 s of silence.
        // The envelope reaches zero at both ends of the clip, so no call to edges is needed.
        float env = local < 0.13 ? float(std::min(1.0, local / 0.004) * std::min(1.0, (0.13 - local) / 0.01)) : 0.0f;
        out[i] = env * (0.5f * o.square(880, 0.5) + 0.3f * float(std::sin(kTau * 1760 * t)));
    }
    Biquad lp;
    lp.set(Biquad::Low, 4000, 0.7);
    for (auto& s : out) s = lp(s);
    normalize(out, 0.55f);
    return make("lowFuelBeep", std::move(out));
}

ClipPtr levelUp() {
    Buf out = Buf(size_t(samples(1.5)));
    // C5 E5 G5 then a held C6 chord: a short brass call.
    struct Note {
        double at, len;
        int midi;
        float gain;
    };
    const Note notes[] = {{0.0, 0.14, 72, 1}, {0.12, 0.14, 76, 1}, {0.24, 0.14, 79, 1},
                          {0.36, 1.1, 84, 1}, {0.36, 1.1, 79, 0.5f}, {0.36, 1.1, 76, 0.45f}};
    // Each note gets fresh oscillators and a fresh filter, so nothing from one note's tail leaks
    // into the next one's attack.
    for (const auto& nt : notes) {
        Buf tone = Buf(size_t(samples(nt.len)));
        Osc a, b;
        Biquad lp;
        double f = noteHz(nt.midi);
        for (size_t i = 0; i < tone.size(); ++i) {
            double t = double(i) / R;
            // Vibrato sets in after a quarter of a second, so the 0.14 s notes of the run stay
            // straight and only the held chord moves, by 0.4% either way.
            double vib = t > 0.25 ? 1 + 0.004 * std::sin(kTau * 5.5 * t) : 1;
            // The cutoff follows the note: it opens at 8 times its pitch and settles towards
            // twice, which gives each note a bright, brassy start.
            lp.set(Biquad::Low, f * (2 + 6 * std::exp(-t * 6)), 0.9);
            // The envelope falls to zero exactly at nt.len, so the tone can be cut there without a
            // click.
            float env = float(std::min(1.0, t / 0.02) * std::min(1.0, (nt.len - t) / 0.08));
            tone[i] = env * lp(0.5f * a.saw(f * vib) + 0.5f * b.saw(f * vib * 1.003));
        }
        // Mixed without wrapping: the held chord ends at 1.46 s, just inside the 1.5 s buffer.
        // Later or longer notes need a longer buffer.
        mixInto(out, tone, samples(nt.at), nt.gain);
    }
    edges(out);
    normalize(out, 0.7f);
    return make("levelUp", std::move(out));
}

// --- ambience and music

ClipPtr waterLoop() {
    // Two seconds, since the slow swell below needs that long for one whole cycle.
    const int n = 2 * R;
    Noise rnd(53);
    Buf noise = Buf(size_t(n));
    for (auto& s : noise) s = rnd.next();
    Biquad lp, band;
    lp.set(Biquad::Low, 700, 0.7);
    band.set(Biquad::Band, 2500, 2.0);
    Buf flow = periodicFilter(noise, [&](float x) { return lp(x) + 0.15f * band(x); });
    Buf out = Buf(size_t(n));
    for (int i = 0; i < n; ++i) {
        double t = double(i) / R;
        // Swells at 0.5 and 1.5 cycles per second: both whole within 2 s.
        float swell = float(0.7 + 0.2 * std::sin(kTau * 0.5 * t) + 0.1 * std::sin(kTau * 1.5 * t + 1));
        out[size_t(i)] = flow[size_t(i)] * swell * 1.4f;
    }
    // Bubbles placed anywhere, their tails wrapping round to the start.
    for (int k = 0; k < 26; ++k) {
        double at = rnd.uniform(0, 2), len = rnd.uniform(0.02f, 0.05f), f0 = rnd.uniform(350, 1100);
        Buf b = Buf(size_t(samples(len)));
        double ph = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            double t = double(i) / R;
            // Each bubble climbs from f0 to 2.5 times f0 over its length.
            ph += f0 * (1 + 1.5 * t / len) / R;
            b[i] = float(std::sin(kTau * ph)) * hit(t, 0.002, len / 3);
        }
        // rnd also made the noise above, so the number and order of draws decide where the bubbles
        // fall, how long they last and how loud they are.
        mixInto(out, b, samples(at), rnd.uniform(0.15f, 0.4f), true);
    }
    normalize(out, 0.55f);
    return make("waterLoop", std::move(out), true);
}

ClipPtr menuMusic() {
    // 120 beats a minute, four bars of C, Am, F, G: 8 s that loop cleanly,
    // every note's tail wrapping round into the start.
    const double beat = 0.5;
    // 16 beats of 0.5 s make 8 s. The bars, melody and drums below each cover those 16 beats, so a
    // new length means changing all of them.
    const int n = samples(16 * beat);
    Buf out = Buf(size_t(n), 0.0f);
    const int roots[4] = {48, 45, 41, 43};  // C3 A2 F2 G2
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    // Counted up with each pluck, so the 64 plucks take the values 100 to 163 and no two share
    // one.
    uint32_t seed = 100;

    for (int bar = 0; bar < 4; ++bar) {
        double t0 = bar * 4 * beat;
        // Bass: root on the beat, octave on the off-beat.
        for (int e = 0; e < 8; ++e) {
            // Eight notes a bar, 0.25 s apart; each tone lasts 0.24 s, so the bass notes never
            // overlap.
            int midi = roots[bar] + (e % 2 ? 12 : 0);
            Buf tone = Buf(size_t(samples(0.24)));
            Osc o;
            Biquad lp;
            lp.set(Biquad::Low, 500, 1.2);
            double f = noteHz(midi);
            for (size_t i = 0; i < tone.size(); ++i) {
                double t = double(i) / R;
                tone[i] = hit(t, 0.004, 0.12) * lp(o.saw(f) * 0.7f + o.sine(f) * 0.0f);
            }
            mixInto(out, tone, samples(t0 + e * beat / 2), 0.5f, true);
        }
        // Plucked arpeggio in sixteenths.
        for (int s = 0; s < 16; ++s) {
            const int pattern[4] = {0, 1, 2, 1};
            // The second half of the bar repeats the figure an octave up: in the first bar s = 1
            // gives 64 and s = 9 gives 76.
            int midi = chords[bar][pattern[s % 4]] + (s >= 8 ? 12 : 0);
            // A pluck rings for 0.35 s while the next follows after 0.125 s, so up to three sound
            // together.
            Buf p = pluck(noteHz(midi), 0.35, seed++, 0.994f);
            edges(p, 0.001, 0.02);
            mixInto(out, p, samples(t0 + s * beat / 4), 0.18f, true);
        }
    }
    // Melody: a hummable line, one note per entry (midi, start beat, beats).
    struct M {
        int midi;
        double at, len;
    };
    // The entries follow each other without gaps and add up to 16 beats. Keep them so, or the tune
    // will overlap itself or pause at the seam.
    const M melody[] = {{76, 0, 1},   {79, 1, 1},    {81, 2, 0.5},  {79, 2.5, 0.5}, {76, 3, 1},    {72, 4, 1},
                        {76, 5, 1},   {74, 6, 1.5},  {72, 7.5, 0.5}, {69, 8, 1},    {72, 9, 1},    {77, 10, 1},
                        {76, 11, 1},  {74, 12, 1},   {71, 13, 1},   {74, 14, 0.5}, {76, 14.5, 0.5}, {74, 15, 1}};
    for (const auto& m : melody) {
        double len = m.len * beat;
        // The extra 0.15 s holds the release after the note proper. For the last note it lies past
        // the 8 s and wraps to the start.
        Buf tone = Buf(size_t(samples(len + 0.15)));
        Osc a, b;
        Biquad lp;
        lp.set(Biquad::Low, 2500, 0.8);
        double f = noteHz(m.midi);
        for (size_t i = 0; i < tone.size(); ++i) {
            double t = double(i) / R;
            // The vibrato's depth grows over the first 0.2 s, so a note starts in tune.
            double vib = 1 + 0.005 * std::sin(kTau * 5 * t) * std::min(1.0, t / 0.2);
            float env = float(std::min(1.0, t / 0.01)) * (t < len ? float(0.8 + 0.2 * std::exp(-t * 8)) : float(std::exp(-(t - len) / 0.04)));
            tone[i] = env * lp(0.5f * a.square(f * vib, 0.3) + 0.5f * b.sine(f * vib));
        }
        mixInto(out, tone, samples(m.at * beat), 0.22f, true);
    }
    // Drums: kick on 1 and 3, snare on 2 and 4, hats on the off-beats.
    Noise drum(77);
    for (int b = 0; b < 16; ++b) {
        double at = b * beat;
        if (b % 2 == 0) {
            Buf k = Buf(size_t(samples(0.25)));
            double ph = 0;
            for (size_t i = 0; i < k.size(); ++i) {
                double t = double(i) / R;
                // The kick's pitch falls quickly from 160 Hz to about 50 Hz, which is heard as a
                // thud and not as a note.
                ph += (50 + 110 * std::exp(-t * 30)) / R;
                k[i] = hit(t, 0.001, 0.09) * float(std::sin(kTau * ph));
            }
            mixInto(out, k, samples(at), 0.6f, true);
        } else {
            Buf sn = Buf(size_t(samples(0.2)));
            Biquad bp;
            bp.set(Biquad::Band, 1800, 0.8);
            for (size_t i = 0; i < sn.size(); ++i) {
                double t = double(i) / R;
                sn[i] = hit(t, 0.001, 0.06) * (bp(drum.next()) * 1.2f + 0.3f * float(std::sin(kTau * 190 * t)));
            }
            mixInto(out, sn, samples(at), 0.35f, true);
        }
        Buf hat = Buf(size_t(samples(0.05)));
        Biquad hp;
        hp.set(Biquad::High, 7000, 0.7);
        for (size_t i = 0; i < hat.size(); ++i) hat[i] = hit(double(i) / R, 0.0005, 0.012) * hp(drum.next());
        mixInto(out, hat, samples(at + beat / 2), 0.2f, true);
    }
    normalize(out, 1.0f);
    softClip(out, 1.2f);
    normalize(out, 0.6f);
    return make("menuMusic", std::move(out), true);
}

// --- teleport and archery

ClipPtr teleport() {
    Buf out = Buf(size_t(samples(1.0)));
    double pc = 0, pm = 0;
    Noise n(61);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / R, u = t;
        // The carrier rises a full decade, 200 Hz to 2000 Hz, and the modulator stays at 1.5 times
        // it, so the timbre keeps its character while the pitch climbs.
        double fc = 200 * std::pow(10.0, u), fm = fc * 1.5;
        pm += fm / R;
        // Frequency modulation done on the phase: the swing is 2.0 times fm, a modulation index of
        // 2 at any pitch. pm has to be advanced before it is used here.
        pc += fc / R + 2.0 * std::sin(kTau * pm) * fm / R;
        float env = float(std::sin(kPi * std::min(1.0, t / 1.0)));
        // Now and then a single sample jumps to 0.5; the low-pass below rounds these into soft
        // sparkles.
        float sparkle = (n.next() > 0.995f ? 1.0f : 0.0f) * 0.5f;
        out[i] = env * (float(std::sin(kTau * pc)) * float(0.7 + 0.3 * std::sin(kTau * 18 * t)) + sparkle);
    }
    Biquad lp;
    lp.set(Biquad::Low, 7000, 0.7);
    for (auto& s : out) s = lp(s);
    edges(out);
    normalize(out, 0.6f);
    return make("teleport", std::move(out));
}

ClipPtr bowString() {
    Buf out = Buf(size_t(samples(0.8)));
    Noise n(67);
    Biquad band;
    double next = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / R;
        band.set(Biquad::Band, 150 + 200 * t, 8.0);
        float creak = 0;
        // Creak: grains of friction getting closer together as the string tightens.
        if (t >= next) {
            creak = 1;
            // The gap to the next grain shrinks from 30 ms at the start to about 14 ms at the end
            // of the 0.8 s.
            next = t + 0.03 - 0.02 * t;
        }
        // A grain is a single strong sample; the narrow band makes it ring, which turns the click
        // into a creak.
        out[i] = band(n.next() * 0.3f + creak * 4.0f) * float(std::min(1.0, t / 0.05));
    }
    edges(out);
    normalize(out, 0.5f);
    return make("bowString", std::move(out));
}

ClipPtr bowRelease() {
    Buf out = pluck(98, 0.6, 71, 0.997f);
    Biquad lp;
    lp.set(Biquad::Low, 2500, 0.8);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / R;
        // Filters the pluck in place, reading each sample before it is overwritten, and adds a
        // short 70 Hz thump from the bow.
        out[i] = lp(out[i]) + 0.5f * hit(t, 0.001, 0.04) * float(std::sin(kTau * 70 * t));
    }
    edges(out, 0.0005, 0.05);
    normalize(out, 0.7f);
    return make("bowRelease", std::move(out));
}

ClipPtr arrowSwoosh() {
    Buf out = Buf(size_t(samples(0.45)));
    Noise n(73);
    Biquad band;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / R, u = t / 0.45;
        // The band falls from 2400 Hz to 720 Hz, like something flying past, while the half sine
        // below is loudest midway and silent at both ends.
        band.set(Biquad::Band, 2400 * std::pow(0.3, u), 2.5);
        out[i] = float(std::sin(kPi * u)) * band(n.next());
    }
    edges(out);
    normalize(out, 0.5f);
    return make("arrowSwoosh", std::move(out));
}

ClipPtr arrowHit() {
    Buf out = Buf(size_t(samples(0.35)));
    Noise n(79);
    double ph = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / R;
        // The body of the hit: a sine that drops from 190 Hz towards 60 Hz. The 820 Hz and 1330 Hz
        // pair added to it is not in a simple ratio, so it sounds like a knock, not a note.
        ph += (130 * std::exp(-t * 20) + 60) / R;
        out[i] = hit(t, 0.0005, 0.06) * float(std::sin(kTau * ph)) +
                 0.5f * hit(t, 0.0003, 0.03) * float(std::sin(kTau * 820 * t) + 0.7 * std::sin(kTau * 1330 * t)) +
                 0.3f * hit(t, 0.0002, 0.004) * n.next();
    }
    edges(out, 0.0003, 0.05);
    normalize(out, 0.8f);
    return make("arrowHit", std::move(out));
}

ClipPtr jump() {
    Buf out = Buf(size_t(samples(0.28)));
    Osc o;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / R;
        // Rises from 260 Hz to 650 Hz over the clip; the 0.28 must match the buffer's length.
        out[i] = hit(t, 0.003, 0.1) * o.square(260 * std::pow(2.5, t / 0.28), 0.4);
    }
    Biquad lp;
    lp.set(Biquad::Low, 3000, 0.7);
    for (auto& s : out) s = lp(s);
    edges(out);
    normalize(out, 0.5f);
    return make("jump", std::move(out));
}

ClipPtr cut() {
    Buf out = Buf(size_t(samples(0.22)));
    Noise n(83);
    Biquad hp;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / R;
        // The high-pass climbs from 1500 Hz to 4140 Hz, so the noise thins out as it fades.
        hp.set(Biquad::High, 1500 + 12000 * t, 0.9);
        out[i] = hit(t, 0.001, 0.05) * hp(n.next());
    }
    edges(out);
    normalize(out, 0.55f);
    return make("cut", std::move(out));
}

}  // namespace

// The static's initialiser runs on the first call only, and C++ makes other threads wait for it,
// so further calls cost next to nothing. It hands over function pointers and runs no generator
// itself. A new clip needs a line here, under the name that callers pass to gameSound.
void registerGameSounds() {
    static const bool once = [] {
        // The menu's music and buttons first: they are heard first.
        kes::Synth::add("menuMusic", &menuMusic);
        kes::Synth::add("click", &click);
        kes::Synth::add("engine", &engineLoop);
        kes::Synth::add("coin", &coin);
        kes::Synth::add("gem", &gem);
        kes::Synth::add("fuel", &fuel);
        kes::Synth::add("magnet", &magnet);
        kes::Synth::add("boost", &boost);
        kes::Synth::add("crash", &crash);
        kes::Synth::add("lowFuelBeep", &lowFuelBeep);
        kes::Synth::add("waterLoop", &waterLoop);
        kes::Synth::add("levelUp", &levelUp);
        kes::Synth::add("teleport", &teleport);
        kes::Synth::add("bladeWhirr", &bladeWhirr);
        kes::Synth::add("bowString", &bowString);
        kes::Synth::add("bowRelease", &bowRelease);
        kes::Synth::add("arrowSwoosh", &arrowSwoosh);
        kes::Synth::add("arrowHit", &arrowHit);
        kes::Synth::add("impact", &impact);
        kes::Synth::add("jump", &jump);
        kes::Synth::add("cut", &cut);
        return true;
    }();
    (void)once;
}

kes::ClipPtr gameSound(std::string_view name) {
    registerGameSounds();
    return kes::Synth::get(name);
}

}  // namespace kestrava::content
