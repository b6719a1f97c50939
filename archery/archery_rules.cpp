#include "archery/archery_rules.h"

#include <algorithm>
#include <cmath>

namespace kestrava {

int ringPoints(float d) {
    for (const Ring& r : kRings)
        if (d > r.below && d < r.above) return r.points;
    return 0;
}

float drawLength(kes::Vec2 v) { return std::clamp(v.length() / kFullDrawDistance, 0.0f, 1.0f); }

float bowAngle(kes::Vec2 v) { return std::atan2(v.y, v.x) * kArcheryDegPerRad; }

kes::Vec3 launchVelocity(const kes::Quat& bowRotation, float length) {
    return bowRotation.rotate({length * kFullDrawSpeed, 0, 0});
}

kes::Quat flightRotation(kes::Vec3 v) {
    if (v == kes::Vec3{}) return {};
    // The pitch is measured from the horizontal speed, not from x alone: with x
    // alone an arrow flying to the left would be drawn mirrored, tail first.
    float pitch = std::atan2(v.y, std::hypot(v.x, v.z));
    return kes::Quat::euler({0, -std::atan2(v.z, v.x) * kArcheryDegPerRad, pitch * kArcheryDegPerRad});
}

kes::Vec3 cameraDrift(kes::Vec3 camera, kes::Vec3 arrow, float dt) {
    float t = std::clamp(dt, 0.0f, 1.0f);
    return {kes::lerp(camera.x, arrow.x, t), kes::lerp(camera.y, arrow.y, t), camera.z};
}

}  // namespace kestrava
