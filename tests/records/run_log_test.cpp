/*
 * Made-up drives from hillRun are encoded and decoded again, and the result is compared with the
 * original part by part. Parts that steer a re-simulation must come back exactly, while poses and
 * events may move by their quantisation step. Other tests bound the encoded size, demand a reason
 * for each refused byte sequence, and check how a log is sampled between its poses. The last one
 * checks that reserved room is enough to record without moving the vectors.
 */
#include "records/RunLog.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/records/runs.h"

namespace kestrava {
namespace {

using testing::hillRun;

// Smallest distance between two angles in degrees, whichever way round. For 350 and 10 the plain
// difference is 340, and 360 - 340 gives 20. Comparing the raw numbers would fail for angles just
// either side of 0.
float angleGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360 - d);
}

TEST(RunLog, RoundTripKeepsEveryPartWithinItsQuantisation) {
    const RunLog in = hillRun(75);
    std::string error;
    auto out = decodeRunLog(encodeRunLog(in), error);
    // The error text is shown if decoding fails, and the test stops here because out is
    // dereferenced from now on.
    ASSERT_TRUE(out) << error;
    EXPECT_EQ(out->world, in.world);
    EXPECT_EQ(out->vehicle, in.vehicle);
    EXPECT_EQ(out->startX, in.startX);
    EXPECT_EQ(out->rngState, in.rngState);
    EXPECT_EQ(out->rngSeed, in.rngSeed);
    EXPECT_EQ(out->physicsPhase, in.physicsPhase);
    EXPECT_EQ(out->abilities, in.abilities);
    EXPECT_EQ(out->fromRestart, in.fromRestart);
    EXPECT_EQ(out->carried, in.carried);
    EXPECT_EQ(out->store, in.store);
    EXPECT_EQ(out->frameTimes, in.frameTimes) << "a re-simulation needs the frame times exactly";
    ASSERT_EQ(out->inputs.size(), in.inputs.size());
    for (size_t i = 0; i < in.inputs.size(); ++i) {
        EXPECT_EQ(out->inputs[i].frame, in.inputs[i].frame);
        EXPECT_EQ(out->inputs[i].kind, in.inputs[i].kind);
        EXPECT_EQ(out->inputs[i].word, in.inputs[i].word);
    }
    EXPECT_EQ(out->summary.distance, in.summary.distance);
    EXPECT_EQ(out->summary.score, in.summary.score);
    ASSERT_EQ(out->samples.size(), in.samples.size());
    for (size_t i = 0; i < in.samples.size(); ++i) {
        const RunSample &a = in.samples[i], &b = out->samples[i];
        SCOPED_TRACE("sample " + std::to_string(i));
        // Rounding to the nearest step is off by half a step at most; the small addend covers
        // float arithmetic. A decoder that truncated would exceed this.
        EXPECT_NEAR(b.x, a.x, quant::kPosition / 2 + 1e-3f);
        EXPECT_NEAR(b.y, a.y, quant::kPosition / 2 + 1e-3f);
        EXPECT_NEAR(b.ground, a.ground, quant::kPosition / 2 + 1e-3f);
        EXPECT_LE(angleGap(b.angle, a.angle), quant::kAngle / 2 + 1e-3f);
        EXPECT_NEAR(b.speed, a.speed, quant::kSpeed / 2 + 1e-4f);
        EXPECT_NEAR(b.fuel, a.fuel, quant::kFuel / 2 + 1e-4f);
        EXPECT_EQ(b.throttle, a.throttle);
        EXPECT_EQ(b.brake, a.brake);
        // One bad sample tends to spoil those after it, so the loop stops at the first. HasFailure
        // covers the whole test, so an earlier failed check also ends the loop after one sample.
        if (::testing::Test::HasFailure()) break;
    }
    ASSERT_EQ(out->events.size(), in.events.size());
    for (size_t i = 0; i < in.events.size(); ++i) {
        EXPECT_EQ(out->events[i].kind, in.events[i].kind);
        EXPECT_EQ(out->events[i].value, in.events[i].value);
        // Events are allowed a full step in time and position, twice what the samples get.
        EXPECT_NEAR(out->events[i].t, in.events[i].t, quant::kTime);
        EXPECT_NEAR(out->events[i].x, in.events[i].x, quant::kPosition);
    }
}

TEST(RunLog, AMinuteOfDrivingTakesAFewKilobytes) {
    const RunLog minute = hillRun(60), tenMinutes = hillRun(600);
    const size_t one = encodeRunLog(minute).size(), ten = encodeRunLog(tenMinutes).size();
    EXPECT_LT(one, 6u * 1024) << "bytes for one minute";
    // Ten times the one-minute size plus a fixed 1024 bytes: a cost per sample that rose with the
    // run's length would break this bound.
    EXPECT_LT(ten, 10 * one + 1024) << "the size grows with the run, not faster";
}

TEST(RunLog, DamagedBytesAreRefusedWithAReasonNeverReadAsARun) {
    const std::vector<uint8_t> good = encodeRunLog(hillRun(20));
    std::string error;
    // The undamaged bytes must decode first, or the refusals below would prove nothing.
    ASSERT_TRUE(decodeRunLog(good, error));
    // Starts with a cut at 0, so empty input is refused as well. The step of 7 moves the cuts
    // across differently placed fields without trying every length.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        std::vector<uint8_t> bad(good.begin(), good.begin() + long(cut));
        EXPECT_FALSE(decodeRunLog(bad, error)) << "cut at " << cut;
        EXPECT_FALSE(error.empty());
    }
    // One flipped bit near the start, inside the body and near the end. Such bytes could still
    // decode to plausible values, so the decoder has to notice the change itself and say that the
    // data is damaged.
    for (size_t at : {size_t(5), good.size() / 3, good.size() / 2, good.size() - 5}) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 0x10;
        EXPECT_FALSE(decodeRunLog(bad, error)) << "bit flipped at " << at;
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    }
    std::vector<uint8_t> future = good;
    // This changes a byte just as the flips above do, yet the reason must name the format. The
    // decoder therefore has to look at this byte before it reports damage.
    future[3] = 9;
    EXPECT_FALSE(decodeRunLog(future, error));
    EXPECT_NE(error.find("unknown format"), std::string::npos) << error;
    EXPECT_FALSE(decodeRunLog(encodeRecord({1, 2, 3, 4}), error)) << "a record is not a run log";
}

TEST(RunLog, PosesBetweenSamplesAreInterpolatedAndHeldAtTheEnds) {
    RunLog log;
    RunSample a, b;
    // The angles lie on either side of 0 on purpose: the short way from 350 to 10 is 20 degrees
    // forward, where plain interpolation would swing 340 degrees back.
    a.x = 10, a.y = 0, a.angle = 350, a.speed = 4, a.throttle = true;
    b.x = 20, b.y = 8, b.angle = 10, b.speed = 8, b.throttle = false;
    log.samples = {a, b};
    const float step = 1 / kSampleRate;
    // At a quarter step x is 10 + 10 / 4 = 12.5, the angle 350 + 20 / 4 = 355 and the speed 4 + 4
    // / 4 = 5. Pedals are not blended: the nearer sample decides, and at exactly half a step the
    // later one does. Times of -1 and 5 lie outside the log and hold the first and last pose.
    struct Case {
        float t, x, y, angle, speed;
        bool throttle;
    } cases[] = {
        {-1, 10, 0, 350, 4, true},           {0, 10, 0, 350, 4, true},
        {step / 4, 12.5f, 2, 355, 5, true},  {step / 2, 15, 4, 0, 6, false},
        {step, 20, 8, 10, 8, false},         {5, 20, 8, 10, 8, false},
    };
    for (const Case& c : cases) {
        const RunSample s = log.at(c.t);
        EXPECT_NEAR(s.x, c.x, 1e-4f) << "t " << c.t;
        EXPECT_NEAR(s.y, c.y, 1e-4f) << "t " << c.t;
        EXPECT_LE(angleGap(s.angle, c.angle), 1e-3f) << "t " << c.t << ": the short way across 0";
        EXPECT_NEAR(s.speed, c.speed, 1e-4f) << "t " << c.t;
        EXPECT_EQ(s.throttle, c.throttle) << "t " << c.t;
    }
    // Two samples span one interval, so the duration counts the gaps and not the samples.
    EXPECT_FLOAT_EQ(log.duration(), step);
}

TEST(RunLog, ReservingTenMinutesLetsAMinuteBeRecordedWithoutGrowing) {
    RunLog log;
    log.reserveMinutes(10);
    const RunLog minute = hillRun(60);
    // A vector that grows moves its elements, so an unchanged data pointer after the appends shows
    // that no reallocation took place. The pointers must be taken after reserveMinutes and before
    // the first append. One minute appends 601 samples and 3600 frame times.
    const auto* samples = log.samples.data();
    const auto* frames = log.frameTimes.data();
    for (const RunSample& s : minute.samples) log.samples.push_back(s);
    for (float dt : minute.frameTimes) log.frameTimes.push_back(dt);
    EXPECT_EQ(log.samples.data(), samples);
    EXPECT_EQ(log.frameTimes.data(), frames);
}

}  // namespace
}  // namespace kestrava
