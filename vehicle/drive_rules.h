// The numbers of driving, apart from the bodies they act on: upgrades, the
// drive step, the fuel clock, distance, flips, roof crashes and the mass and
// gravity regime. VehicleSimpleControl applies them to its body each tick.
#pragma once

#include "runstate/catalogue_counts.h"

namespace kestrava {

/// Wheel and suspension settings of a vehicle template.
struct Wheel_Options {
    float dampingRatio = 1.2f;
    float frequency = 4;
    float mass = 7;
    float gravityScale = 3;
};

/// The four stored upgrade levels of one vehicle (0 when never bought).
struct UpgradeLevels {
    int engine = 0, suspension = 0, tyres = 0, farward = 0;
};

/// The template values the upgrades change.
struct DriveTuning {
    float maxSpeed = 40;
    float aceleration = 0.6f;
    float breakForce = 1;
    float reverseMaxSpeed = 15;
    int VehicleGravityForce = 3;
    int VehicleMass = 20;
    Wheel_Options wheelOptions;
};

/// Jupiter: the one world whose drive values replace the template's.
inline constexpr int kHeavyEnvironment = 4;

/// The levels stored for vehicle `carNumber` in the settings store.
UpgradeLevels readUpgradeLevels(int carNumber);

/// Template values after the stored upgrades, in environment `environment`.
DriveTuning applyUpgrades(DriveTuning t, UpgradeLevels lv, int environment);

/// The x velocity after one drive step. `axis` 1 throttle, -1 brake, 0 none.
float driveStepX(float vx, int axis, bool grounded, float aceleration, float breakForce, float maxSpeed, bool reverse,
                 float reverseMaxSpeed);

/// The fuel clock of one frame of `dt` seconds.
struct FuelClock {
    float t = 0;                             ///< burn time gathered since the last burn step
    float FuelLevel = catalogue::kFullTank;  ///< tank content
    bool LowFuel = false;                    ///< the low-fuel indication
    void tick(float dt, bool inWater);
};

/// x distance ahead of the start point, never negative.
inline float distanceFrom(float x, float startX) { return x >= startX ? x - startX : 0.0f; }

/// Lying on the roof while touching something: the bounds are exclusive.
inline bool roofCrash(float z, bool touching) { return z > 150 && z < 210 && touching; }

/// One frame of flip recognition with the body angle `z` (0..360).
struct FlipWatch {
    bool flip = false;           ///< a half turn was seen
    bool BackFlipBool = false;   ///< a back flip ended this frame
    bool FrontFlipBool = false;  ///< a front flip ended this frame
    void tick(float z);
};

/// Masses and gravity scales of the body and the first two wheels.
struct MassRegime {
    float wheelMass, bodyMass, wheelGravity, bodyGravity;
    bool nearTrack;  ///< the near-the-track branch (it also sets the angular drag)
};

/// The regime for the tyre clearance flags (true: that tyre is airborne) at world gravity g.
MassRegime massRegime(bool frontClear, bool backClear, float g, const DriveTuning& t);

/// Engine pitch for a body speed: 0.5 at rest up to 2.8.
float enginePitch(float speed);

/// Engine loudness, 0..1, for the drive direction `axis` at engine pitch
/// `pitch`: full on the throttle, a working note on the brake, a hum rising
/// a little with speed when coasting or idle.
float engineLoudness(int axis, float pitch);

}  // namespace kestrava
