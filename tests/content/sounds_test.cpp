/*
 * Checks the game's clips as plain arrays of float samples: each registered name must give a
 * finite, audible clip within full scale, the looped ones must join end to start, and the samples
 * must stay bit for bit the same. The tests that walk Synth::names() call registerGameSounds
 * first, since that list is what they compare or iterate over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/sounds.h"
#include "engine/audio/synth.h"

using kes::ClipPtr;
using kes::Synth;

namespace {

TEST(GameSounds, EverySoundIsAudibleAndInRange) {
    kestrava::content::registerGameSounds();
    for (const auto& name : Synth::names()) {
        ClipPtr c = kestrava::content::gameSound(name);
        ASSERT_TRUE(c) << name;
        // Compares the pointers, not the samples: both lookups must hand out the same clip object.
        EXPECT_EQ(Synth::get(name), c) << name << " is made once";
        EXPECT_GT(c->length(), 0.04f) << name;
        double sum = 0;
        float peak = 0;
        for (float s : c->samples()) {
            // A NaN would slip past the peak check, because std::max(peak, NaN) keeps peak.
            ASSERT_TRUE(std::isfinite(s)) << name;
            peak = std::max(peak, std::fabs(s));
            sum += double(s) * s;
        }
        EXPECT_LE(peak, 1.0f) << name;
        // Root mean square over the whole clip, so a lone click does not count as sound: one
        // sample of 1.0 among 44100 zeros gives about 0.005.
        EXPECT_GT(std::sqrt(sum / double(c->samples().size())), 0.02) << name << " is nearly silent";
    }
    EXPECT_EQ(kestrava::content::gameSound("no such sound"), nullptr);
}

TEST(GameSounds, LoopsJoinWithoutAClick) {
    for (const char* name : {"engine", "waterLoop", "bladeWhirr", "menuMusic"}) {
        const auto& s = kestrava::content::gameSound(name)->samples();
        std::vector<float> steps;
        for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::fabs(s[i] - s[i - 1]));
        std::sort(steps.begin(), steps.end());
        // The 99th percentile step: 44100 samples have 44099 steps, so index 43658 is taken and
        // the 440 largest are ignored. The jump from the last sample back to the first may not
        // exceed it.
        float typical = steps[steps.size() * 99 / 100];
        EXPECT_LE(std::fabs(s.front() - s.back()), typical) << name;
    }
}

// Every clip sample for sample as the game has always made it: the length and an FNV-1a hash of the float bits.
TEST(GameSounds, EveryClipKeepsItsSamples) {
    struct Case {
        const char* name;
        size_t length;
        uint64_t hash;
    };
    const Case cases[] = {
        {"arrowHit", 15435, 0x832bdae3a504cd47ull},   {"arrowSwoosh", 19845, 0x7cf8b793085a7c75ull},
        {"bladeWhirr", 44100, 0xc688d2b1ecfca3bbull}, {"boost", 48510, 0x7fa56859ece4d897ull},
        {"bowRelease", 26460, 0x882ffaea4e8f95d8ull}, {"bowString", 35280, 0xe4dcaed3135c975cull},
        {"click", 2646, 0xe74e8de356010644ull},       {"coin", 18522, 0xc12d4bc0607a62d3ull},
        {"crash", 61740, 0xd30aa4de2bbdf6bbull},      {"cut", 9702, 0x4da6d620d863bca8ull},
        {"engine", 44100, 0xe0a8e9d6806f816dull},     {"fuel", 39690, 0x84725810e1dc28e3ull},
        {"gem", 57330, 0xbb032a62a973dd62ull},        {"impact", 22050, 0xfc546514fbfe1cfdull},
        {"jump", 12348, 0x49f0250f71e863e6ull},       {"levelUp", 66150, 0xd7746f11e0f8ffd4ull},
        {"lowFuelBeep", 18522, 0x351f5ddf7a15a941ull}, {"magnet", 35280, 0x2288b33e43b1df2full},
        {"menuMusic", 352800, 0x034d34219bca2172ull}, {"teleport", 44100, 0xc4d18ed67f162960ull},
        {"waterLoop", 88200, 0x84bd19300a8e07deull},
    };
    kestrava::content::registerGameSounds();
    // The loop below visits only the table, so a newly registered sound without a row is caught
    // here.
    EXPECT_EQ(Synth::names().size(), std::size(cases));
    for (const Case& c : cases) {
        ClipPtr clip = kestrava::content::gameSound(c.name);
        ASSERT_TRUE(clip) << c.name;
        const auto& s = clip->samples();
        uint64_t h = 1469598103934665603ull;
        for (float f : s) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            for (int i = 0; i < 4; ++i) {
                // Bytes are taken lowest first by shifting, so the hash does not depend on the
                // machine's byte order.
                h ^= (bits >> (8 * i)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
        EXPECT_EQ(s.size(), c.length) << c.name;
        EXPECT_EQ(h, c.hash) << c.name;
    }
}

}  // namespace
