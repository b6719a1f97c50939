/*
 * Checks the driving rules as plain calculations, without an engine or a scene. Stored upgrade
 * levels become a DriveTuning, which in turn supplies the masses and gravity scales that
 * massRegime() picks from, while driveStepX() works out one step of horizontal speed. FuelClock
 * and FlipWatch remember things between ticks, so their tests feed them whole sequences, and the
 * order of the values matters. Most rules are tables of cases, in which the last columns hold the
 * expected results.
 */
#include <gtest/gtest.h>

#include "vehicle/drive_rules.h"

using namespace kestrava;

namespace {

DriveTuning base() {
    DriveTuning t;
    t.maxSpeed = 40;
    t.aceleration = 0.6f;
    t.breakForce = 1.2f;
    t.reverseMaxSpeed = 15;
    t.VehicleGravityForce = 3;
    t.VehicleMass = 20;
    // Filled by position: damping ratio, frequency, mass, gravity scale. Reordering the struct's
    // fields would silently change what these numbers mean.
    t.wheelOptions = {1.4f, 3.5f, 7, 2.5f};
    return t;
}

// Only the levels and env are inputs; everything from maxSpeed on is what applyUpgrades() must
// return.
struct UpgradeCase {
    const char* name;
    UpgradeLevels lv;
    int env;
    float maxSpeed, aceleration, breakForce, reverseMaxSpeed;
    int gravity, mass;
    float damping, wheelMass, wheelGravity;
};

class Upgrades : public ::testing::TestWithParam<UpgradeCase> {};

// The mixed row {3, 5, 2, 7} separates the four levels. The first adds 0.2 each to aceleration and
// breakForce (0.6 to 1.2), the second takes 0.1 each off the damping (1.4 to 0.9), the third takes
// 0.5 each off the wheel mass (7 to 6), and the fourth adds 2 each to both top speeds (40 to 54)
// and takes 1 each off the vehicle mass (20 to 13).
TEST_P(Upgrades, TurnStoredLevelsIntoDriveValues) {
    const UpgradeCase& c = GetParam();
    const DriveTuning t = applyUpgrades(base(), c.lv, c.env);
    EXPECT_FLOAT_EQ(t.maxSpeed, c.maxSpeed);
    EXPECT_FLOAT_EQ(t.aceleration, c.aceleration);
    EXPECT_FLOAT_EQ(t.breakForce, c.breakForce);
    EXPECT_FLOAT_EQ(t.reverseMaxSpeed, c.reverseMaxSpeed);
    EXPECT_EQ(t.VehicleGravityForce, c.gravity);
    EXPECT_EQ(t.VehicleMass, c.mass);
    EXPECT_NEAR(t.wheelOptions.dampingRatio, c.damping, 1e-5);
    EXPECT_NEAR(t.wheelOptions.mass, c.wheelMass, 1e-5);
    EXPECT_FLOAT_EQ(t.wheelOptions.gravityScale, c.wheelGravity);
    EXPECT_FLOAT_EQ(t.wheelOptions.frequency, 3.5f);
}

// Env 4 replaces the starting aceleration, breakForce and both gravity values before the levels
// count: three levels lead from 4 to 4.6. Env 3 gives the same start as env 1.
INSTANTIATE_TEST_SUITE_P(
    Levels, Upgrades,
    ::testing::Values(
        UpgradeCase{"all0_earth", {0, 0, 0, 0}, 1, 40, 0.6f, 1.2f, 15, 3, 20, 1.4f, 7, 2.5f},
        UpgradeCase{"all10_earth", {10, 10, 10, 10}, 1, 60, 2.6f, 3.2f, 35, 3, 10, 0.4f, 2, 2.5f},
        UpgradeCase{"mixed_earth", {3, 5, 2, 7}, 3, 54, 1.2f, 1.8f, 29, 3, 13, 0.9f, 6, 2.5f},
        UpgradeCase{"all0_jupiter", {0, 0, 0, 0}, 4, 40, 4, 3.5f, 15, 6, 20, 1.4f, 7, 3},
        UpgradeCase{"all10_jupiter", {10, 10, 10, 10}, 4, 60, 6, 5.5f, 35, 6, 10, 0.4f, 2, 3},
        UpgradeCase{"mixed_jupiter", {3, 5, 2, 7}, 4, 54, 4.6f, 4.1f, 29, 6, 13, 0.9f, 6, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MassRegime, InTheAirHalvesAboveGravityFiveAndKeepsFullValuesBelow) {
    DriveTuning t = base();
    // An odd mass exposes the integer halving of the body, 7 to 3, while the wheel's float mass of
    // 7 becomes 3.5.
    t.VehicleMass = 7;
    const MassRegime heavy = massRegime(true, true, 13.79f, t);
    EXPECT_FLOAT_EQ(heavy.bodyMass, 3);  // integer halving
    EXPECT_FLOAT_EQ(heavy.wheelMass, 3.5f);
    EXPECT_FLOAT_EQ(heavy.bodyGravity, 13.79f * 0.5f);
    EXPECT_FLOAT_EQ(heavy.wheelGravity, 13.79f * 0.5f);
    EXPECT_FALSE(heavy.nearTrack);

    const MassRegime light = massRegime(true, true, 3, t);
    EXPECT_FLOAT_EQ(light.bodyMass, 7);
    EXPECT_FLOAT_EQ(light.wheelMass, 7);
    EXPECT_FLOAT_EQ(light.bodyGravity, 3);
    EXPECT_FLOAT_EQ(light.wheelGravity, 3);

    // The limit itself still counts as light: halving starts only above 5.
    const MassRegime exactlyFive = massRegime(true, true, 5, t);
    EXPECT_FLOAT_EQ(exactlyFive.bodyMass, 7);
}

TEST(MassRegime, OneTyreNearTheTrackTakesTheTemplateScales) {
    const DriveTuning t = base();
    // A true flag means that tyre is off the track. These are the three combinations with at least
    // one tyre near it, and in each the world gravity of 13.79 is ignored in favour of the
    // tuning's own scales, 3 and 2.5.
    for (auto [front, back] : {std::pair{true, false}, {false, true}, {false, false}}) {
        const MassRegime m = massRegime(front, back, 13.79f, t);
        EXPECT_TRUE(m.nearTrack);
        EXPECT_FLOAT_EQ(m.bodyMass, 20);
        EXPECT_FLOAT_EQ(m.wheelMass, 7);
        EXPECT_FLOAT_EQ(m.bodyGravity, 3);
        EXPECT_FLOAT_EQ(m.wheelGravity, 2.5f);
    }
}

// An axis of 1 is throttle, -1 is brake or reverse and 0 is no pedal; reverse tells whether
// driving backwards is allowed.
struct DriveCase {
    const char* name;
    float vx;
    int axis;
    bool grounded, reverse;
    float expected;
};

class DriveStep : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DriveStep, ChangesOnlyWhatThePedalAndTheGroundAllow) {
    const DriveCase& c = GetParam();
    // aceleration 1, breakForce 2.5, maxSpeed 40, reverse cap 15
    EXPECT_FLOAT_EQ(driveStepX(c.vx, c.axis, c.grounded, 1, 2.5f, 40, c.reverse, 15), c.expected);
}

// The brake takes off breakForce while the speed is above aceleration, so 2 becomes -0.5. At or
// below it the reverse rule applies: 1 becomes 0 by losing aceleration, or stays 1 when reverse is
// not allowed. Caps act only with a pedal pressed on the ground, which is why 55 survives with no
// pedal.
INSTANTIATE_TEST_SUITE_P(
    Steps, DriveStep,
    ::testing::Values(DriveCase{"throttle_adds", 10, 1, true, true, 11},
                      DriveCase{"throttle_half_below_cap_hits_cap", 39.5f, 1, true, true, 40},
                      DriveCase{"throttle_above_cap_is_pulled_to_cap", 55, 1, true, true, 40},
                      DriveCase{"throttle_in_air_nothing", 10, 1, false, true, 10},
                      DriveCase{"no_pedal_downhill_keeps_speed_above_cap", 55, 0, true, true, 55},
                      DriveCase{"brake_removes_breakforce", 10, -1, true, true, 7.5f},
                      DriveCase{"brake_passes_zero_in_one_step", 2, -1, true, true, -0.5f},
                      DriveCase{"brake_at_aceleration_reverses", 1, -1, true, true, 0},
                      DriveCase{"brake_at_aceleration_without_reverse_nothing", 1, -1, true, false, 1},
                      DriveCase{"reverse_adds_backwards", -5, -1, true, true, -6},
                      DriveCase{"reverse_stops_at_cap", -14.5f, -1, true, true, -15},
                      DriveCase{"reverse_beyond_cap_is_pulled_to_cap", -30, -1, true, true, -15},
                      DriveCase{"brake_in_air_nothing", 10, -1, false, true, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// Steps of 1 reach -15 after 15 rounds; the other 25 show that the speed neither creeps past the
// cap nor bounces off it.
TEST(DriveStep, ReversingSettlesAtTheCapAndStaysThere) {
    float vx = 0;
    for (int i = 0; i < 40; ++i) vx = driveStepX(vx, -1, true, 1, 2.5f, 40, true, 15);
    EXPECT_FLOAT_EQ(vx, -15);
}

TEST(FuelClock, BurnsAboutOneUnitPerSecondOnLandAndTenInWater) {
    FuelClock land;
    // After 61 frames a steady burn would read about 98.98 and a burn in whole units 99; the
    // tolerance accepts both.
    for (int i = 0; i < 61; ++i) land.tick(1.0f / 60, false);
    EXPECT_NEAR(land.FuelLevel, 99, 0.05);
    EXPECT_FALSE(land.LowFuel);

    FuelClock water;
    for (int i = 0; i < 60; ++i) water.tick(1.0f / 60, true);
    EXPECT_NEAR(water.FuelLevel, 90, 0.5);
    EXPECT_TRUE(water.LowFuel);  // the warning shows in water whatever the tank
}

TEST(FuelClock, EmptiesInAboutAHundredSecondsAndWarnsBelowThirty) {
    FuelClock c;
    int frames = 0;
    // The frame limit ends the loop if the level ever stops falling, so the test fails instead of
    // hanging.
    while (c.FuelLevel > 0 && frames < 100000) {
        c.tick(1.0f / 60, false);
        ++frames;
        if (c.FuelLevel >= 30) EXPECT_FALSE(c.LowFuel);
        else EXPECT_TRUE(c.LowFuel);
    }
    // 100 seconds are 6000 frames, and the tolerance allows 90 either way.
    EXPECT_NEAR(frames / 60.0, 100, 1.5);
}

TEST(FuelClock, ALevelBelowOneIsEmptied) {
    // The second value is the fuel level. A tick of 0.01 s burns far less than 0.6, so reaching 0
    // shows the remainder being dropped, not burned.
    FuelClock c{0, 0.6f, false};
    c.tick(0.01f, false);
    EXPECT_FLOAT_EQ(c.FuelLevel, 0);
    FuelClock one{0, 1, false};
    one.tick(0.01f, false);
    EXPECT_FLOAT_EQ(one.FuelLevel, 1);  // exactly 1 stays; the run fails on it
}

// A position behind the start would give 200 - 250 = -50, which must be held at 0.
TEST(Distance, BehindTheStartReadsZero) {
    EXPECT_FLOAT_EQ(distanceFrom(350, 250), 100);
    EXPECT_FLOAT_EQ(distanceFrom(250, 250), 0);
    EXPECT_FLOAT_EQ(distanceFrom(200, 250), 0);
}

struct RoofCase {
    float z;
    bool touching, crash;
};

class RoofCrash : public ::testing::TestWithParam<RoofCase> {};

TEST_P(RoofCrash, OnlyStrictlyBetween150And210WhileTouching) {
    EXPECT_EQ(roofCrash(GetParam().z, GetParam().touching), GetParam().crash);
}

// Both limits are excluded, so 150 and 210 are tried next to values half a degree inside. The case
// at 180 without contact shows that the angle alone is no crash.
INSTANTIATE_TEST_SUITE_P(Bounds, RoofCrash,
                         ::testing::Values(RoofCase{150, true, false}, RoofCase{150.5f, true, true},
                                           RoofCase{180, true, true}, RoofCase{209.5f, true, true},
                                           RoofCase{210, true, false}, RoofCase{180, false, false},
                                           RoofCase{90, true, false}));

struct FlipCase {
    const char* name;
    std::vector<float> angles;
    int backFlips, frontFlips;
};

class Flips : public ::testing::TestWithParam<FlipCase> {};

TEST_P(Flips, AreCountedAfterTheHalfTurnWindow) {
    FlipWatch w;
    int back = 0, front = 0;
    // The flags are added up after each tick, so one that stayed set for a second tick would be
    // counted twice.
    for (float z : GetParam().angles) {
        w.tick(z);
        back += w.BackFlipBool;
        front += w.FrontFlipBool;
    }
    EXPECT_EQ(back, GetParam().backFlips);
    EXPECT_EQ(front, GetParam().frontFlips);
    EXPECT_FALSE(w.BackFlipBool && w.FrontFlipBool);
}

// An angle of 215 arms the watch, while 205 and 225 do not, so a jump between those two counts
// nothing. Once armed, climbing into the 330s is a back flip and falling below 30 a front flip: in
// the third row 215 arms, 190 to 60 change nothing and 25 counts. The first row ends at 5 after
// its back flip, so one arming must yield one flip.
INSTANTIATE_TEST_SUITE_P(
    Windows, Flips,
    ::testing::Values(
        FlipCase{"back_flip_anticlockwise", {10, 90, 150, 200, 215, 260, 300, 330, 350, 5}, 1, 0},
        FlipCase{"front_flip_clockwise", {350, 270, 230, 215, 160, 90, 20, 5}, 0, 1},
        FlipCase{"window_then_fall_back_below_30_is_front", {10, 120, 200, 215, 190, 120, 60, 25}, 0, 1},
        FlipCase{"window_stepped_over_counts_nothing", {10, 120, 205, 225, 330, 5}, 0, 0},
        FlipCase{"no_half_turn_no_flip", {10, 340, 20, 330, 5}, 0, 0},
        FlipCase{"flag_lasts_one_frame", {215, 330, 335, 340}, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The first two points rise by 0.03 per unit of speed; carried on, that line would give 3.5 at
// 100, so the expected 2.8 shows the upper limit at work.
TEST(EnginePitch, RisesWithSpeedBetweenItsLimits) {
    EXPECT_FLOAT_EQ(enginePitch(0), 0.5f);
    EXPECT_FLOAT_EQ(enginePitch(50), 2.0f);
    EXPECT_FLOAT_EQ(enginePitch(100), 2.8f);
}

}  // namespace
