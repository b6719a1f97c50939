/*
 * Turns template values and stored upgrade levels into drive settings, then computes velocity,
 * fuel, flips, mass and engine sound from plain numbers, without touching a physics body. Levels
 * read from the store feed applyUpgrades, whose result massRegime takes. The fuel and flip structs
 * keep state between ticks, so each needs one tick per frame.
 */
#include "vehicle/drive_rules.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/store/settings_store.h"
#include "runstate/keys.h"
#include "runstate/stored.h"

namespace kestrava {

UpgradeLevels readUpgradeLevels(int carNumber) {
    UpgradeLevels lv;
    auto& e = kes::engine();
    // Without a store all levels stay 0, which outside kHeavyEnvironment leaves the template
    // values unchanged.
    if (!e.hasStore()) return lv;
    auto& s = e.store();
    lv.engine = stored::read(s, keys::upgrade(carNumber, keys::kEngine));
    lv.suspension = stored::read(s, keys::upgrade(carNumber, keys::kSuspension));
    lv.tyres = stored::read(s, keys::upgrade(carNumber, keys::kTyres));
    lv.farward = stored::read(s, keys::upgrade(carNumber, keys::kFarward));
    return lv;
}

// Pass untouched template values: the increments would add up if an earlier result were fed back
// in.
DriveTuning applyUpgrades(DriveTuning t, UpgradeLevels lv, int environment) {
    const float F = float(lv.farward), E = float(lv.engine), T = float(lv.tyres), S = float(lv.suspension);
    t.maxSpeed += 2 * F;
    t.reverseMaxSpeed += 2 * F;
    t.VehicleMass -= lv.farward;
    if (environment == kHeavyEnvironment) {
        t.aceleration = E / 5 + 4;
        t.breakForce = E / 5 + 3.5f;
        t.wheelOptions.mass += -0.5f * T;
        t.VehicleGravityForce = 6;
        t.wheelOptions.gravityScale = 3;
    } else {
        t.aceleration += E / 5;
        t.breakForce += E / 5;
        t.wheelOptions.mass += -0.5f * T;
    }
    t.wheelOptions.dampingRatio += S / -10;
    return t;
}

float driveStepX(float vx, int axis, bool grounded, float aceleration, float breakForce, float maxSpeed, bool reverse,
                 float reverseMaxSpeed) {
    if (!grounded) return vx;
    if (axis > 0) {
        vx += aceleration;
        return vx >= maxSpeed ? maxSpeed : vx;
    }
    if (axis < 0) {
        // Braking applies only above one aceleration step; below it the reverse drive takes over.
        // With 0.6 and 1, vx 2 goes to 1, 0, then -0.6.
        if (vx > aceleration) return vx - breakForce;
        if (!reverse) return vx;
        vx -= aceleration;
        return vx <= -reverseMaxSpeed ? -reverseMaxSpeed : vx;
    }
    return vx;
}

void FuelClock::tick(float dt, bool inWater) {
    if (inWater) {
        LowFuel = true;
        t += 10 * dt;
    } else {
        t += dt;
        LowFuel = false;
    }
    if (t >= 1) {
        // Subtracts the gathered time, not a flat 1, so overshoot is charged too.
        FuelLevel -= t;
        t = 0;
    }
    if (FuelLevel < 1) FuelLevel = 0;
    if (FuelLevel < 30)
        LowFuel = true;
    else if (!inWater)
        LowFuel = false;
}

void FlipWatch::tick(float z) {
    // Arms the watch; leaving past 320 is a back flip, below 30 a front flip. Each flag lasts one
    // tick.
    if (z > 210 && z < 220) flip = true;
    if (z > 320 && flip) {
        BackFlipBool = true;
        flip = false;
    } else {
        BackFlipBool = false;
    }
    if (z < 30 && flip) {
        FrontFlipBool = true;
        flip = false;
    } else {
        FrontFlipBool = false;
    }
}

MassRegime massRegime(bool frontClear, bool backClear, float g, const DriveTuning& t) {
    if (frontClear && backClear) {
        // Integer division: a VehicleMass of 19 gives 9.
        if (g > 5) return {t.wheelOptions.mass * 0.5f, float(t.VehicleMass / 2), g * 0.5f, g * 0.5f, false};
        return {t.wheelOptions.mass, float(t.VehicleMass), g, g, false};
    }
    return {t.wheelOptions.mass, float(t.VehicleMass), t.wheelOptions.gravityScale, float(t.VehicleGravityForce), true};
}

float enginePitch(float speed) { return std::clamp(std::fabs(speed) * 0.03f + 0.5f, 0.5f, 2.8f); }

float engineLoudness(int axis, float pitch) {
    if (axis > 0) return 0.9f;
    if (axis < 0) return 0.6f;
    // 2.3 is the span of enginePitch, so the hum runs from 0.25 to 0.4.
    return 0.25f + 0.15f * std::clamp((pitch - 0.5f) / 2.3f, 0.0f, 1.0f);
}

}  // namespace kestrava
