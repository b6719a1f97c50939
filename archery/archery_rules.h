// The archery game's numbers as pure functions, so tables of cases can test them.
#pragma once

#include "engine/core/math.h"

namespace kestrava {

/// Degrees per radian, as the game writes it.
inline constexpr float kArcheryDegPerRad = 57.29578f;
/// Launch speed of a full draw, units/s.
inline constexpr float kFullDrawSpeed = 25;
/// How far the pointer must be from the bow for a full draw, units.
inline constexpr float kFullDrawDistance = 3;
/// Where the camera waits for each new arrow.
inline constexpr kes::Vec3 kCameraHome{0, 0, -9.32f};

/// One ring of the target: points for a hit whose vertical offset d from the
/// centre lies strictly between `below` and `above`.
struct Ring {
    int points;
    float below, above;
};
/// The rings from the centre out; each reaches further below the centre than above it.
inline constexpr Ring kRings[] = {
    {50, -0.53f, 0.34f},
    {40, -0.76f, 0.6095f},
    {30, -1.021649f, 0.9470826f},
    {20, -1.45483f, 1.36906f},
    {10, -1.48691f, 1.48557f},
};

/// Points of a hit at vertical offset d: the first ring that holds it, else 0.
int ringPoints(float d);

/// Draw strength 0..1 for an aim point `v` = bow - pointer (units).
float drawLength(kes::Vec2 v);
/// The bow's z angle (degrees) pointing away from the pointer along `v` = bow - pointer.
float bowAngle(kes::Vec2 v);
/// Launch velocity of an arrow from a bow turned by `bowRotation` with draw `length`.
kes::Vec3 launchVelocity(const kes::Quat& bowRotation, float length);
/// The rotation that lays a flying arrow along its velocity (identity for no velocity).
kes::Quat flightRotation(kes::Vec3 v);
/// The camera's next position: x and y drawn towards `arrow` by the factor `dt`, z kept.
kes::Vec3 cameraDrift(kes::Vec3 camera, kes::Vec3 arrow, float dt);

}  // namespace kestrava
