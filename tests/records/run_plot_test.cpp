/*
 * A small log with hand-picked numbers goes through computeRunPlot, and the axis limits, curves
 * and markers it returns are checked against values worked out by hand. Distances count from each
 * run's own start, so the best run can be laid over the current one. Speeds between a fail and a
 * revive stay out of the axis limit, and the second test moves that limit just by adding a revive.
 */
#include "records/RunPlot.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

TEST(RunPlot, NiceCeilingsAreOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        float v, nice;
    } cases[] = {{0.3f, 0.5f}, {1, 1}, {1.01f, 2}, {2, 2}, {3, 5}, {7, 10}, {48, 50}, {51, 100}, {180, 200}, {2555, 5000}};
    // Values already on a nice number stay there, as 1 and 2 do, while 1.01 goes up to 2. The same
    // digits serve at each scale: 3 gives 5, 48 gives 50 and 2555 gives 5000.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(niceCeil(c.v), c.nice) << c.v;
    // Zero has no power of ten to scale by, so it gets 1 and an axis keeps some length.
    EXPECT_FLOAT_EQ(niceCeil(0), 1);
}

// A run from x = 100: 420 units at 20 units/s with a level-up, two flips, a coin, a fail and a revive.
RunLog knownRun() {
    RunLog run;
    run.startX = 100;
    // 211 samples at ten a second: x goes from 100 to 520 in 21 s.
    for (int i = 0; i <= 210; ++i) {
        RunSample s;
        s.x = 100 + 2.0f * float(i);
        // Sample 200 falls at 20 s, the time of the Fail event below.
        s.speed = i < 200 ? 20 : 300;  // the last second: a wreck flung about
        s.fuel = 100 - float(i) / 10;
        // The ground climbs from 50 to 150 at sample 100, then falls to 50 - 10 = 40 at sample
        // 210, which gives the height range of 40 to 150.
        s.ground = 50 + (i < 100 ? float(i) : float(200 - i));
        run.samples.push_back(s);
    }
    // By its index this sample would be at 220. At 150 it repeats a place that sample 25 has
    // already covered.
    run.samples[60].x = 150;  // rolled back: the profile keeps the first pass
    // Event positions are world x like the samples, so the markers must come out 100 lower, as the
    // run starts at x = 100.
    run.events = {{5, RunEventKind::LevelUp, 200, 2},  {8, RunEventKind::BackFlip, 260, 1},
                  {9, RunEventKind::FrontFlip, 280, 1}, {10, RunEventKind::Coin, 300, 10},
                  {20, RunEventKind::Fail, 500, 0}};
    return run;
}

TEST(RunPlot, AxesAndMarkersComeFromTheLog) {
    const RunLog run = knownRun();
    RunLog best;
    best.startX = 250;
    for (int i = 0; i < 50; ++i) best.samples.push_back({250 + float(i), 0, 0, 40, 100, 0, false, false});
    const RunPlotData d = computeRunPlot(run, &best);

    EXPECT_FLOAT_EQ(d.distanceStep, 100) << "420 units: ticks every 100";
    EXPECT_FLOAT_EQ(d.distanceMax, 500);
    // A reading is one and a half times the stored speed: 40 gives 60, and the next nice number
    // above 60 is 100.
    EXPECT_FLOAT_EQ(d.speedMax, 100) << "the best run's 40 reads 60; the wreck's 300 after the fail does not count";
    EXPECT_FLOAT_EQ(d.heightMin, 0) << "the profile spans 40..150, rounded outwards to its step of 50";
    EXPECT_FLOAT_EQ(d.heightMax, 150);

    // The curve keeps a point for each sample, the wreck's included; only the axis limit leaves
    // those out.
    ASSERT_EQ(d.speed.size(), run.samples.size());
    EXPECT_FLOAT_EQ(d.speed[10].distance, 20);
    EXPECT_FLOAT_EQ(d.speed[10].value, speedReading(20));
    EXPECT_FLOAT_EQ(d.fuel[100].value, 90);
    ASSERT_EQ(d.bestSpeed.size(), 50u);
    EXPECT_FLOAT_EQ(d.bestSpeed[49].distance, 49) << "the best run is measured from its own spawn point";
    EXPECT_FLOAT_EQ(d.bestSpeed[0].value, 60);
    // Strictly rising distances need the rolled-back sample to be dropped, not just sorted in.
    for (size_t i = 1; i < d.height.size(); ++i) EXPECT_GT(d.height[i].distance, d.height[i - 1].distance);

    struct Marker {
        RunEventKind kind;
        float distance;
    } expected[] = {{RunEventKind::LevelUp, 100}, {RunEventKind::BackFlip, 160}, {RunEventKind::FrontFlip, 180},
                    {RunEventKind::Coin, 200},    {RunEventKind::Fail, 400}};
    ASSERT_EQ(d.markers.size(), std::size(expected));
    for (size_t i = 0; i < d.markers.size(); ++i) {
        EXPECT_EQ(d.markers[i].kind, expected[i].kind) << i;
        EXPECT_FLOAT_EQ(d.markers[i].distance, expected[i].distance) << i;
    }
}

TEST(RunPlot, ARevivedRunsSpeedCountsAgainAfterTheRevive) {
    RunLog run = knownRun();
    // Samples 205 to 210 lie at or after 20.5 s and still carry the speed of 300, so they now
    // raise the limit to the nice number above 450.
    run.events.push_back({20.5f, RunEventKind::Revive, 500, 0});
    EXPECT_FLOAT_EQ(computeRunPlot(run, nullptr).speedMax, 500) << "300 after the revive reads 450";
    RunLog empty;
    const RunPlotData d = computeRunPlot(empty, nullptr);
    EXPECT_GT(d.distanceMax, 0) << "an empty run still has axes";
    EXPECT_TRUE(d.markers.empty());
}

}  // namespace
}  // namespace kestrava
