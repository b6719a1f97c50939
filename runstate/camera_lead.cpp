/*
 * Eases a camera towards its lead position by a share that depends on elapsed time, not frame
 * count.
 */
#include "runstate/camera_lead.h"

#include <cmath>

namespace kestrava {

using kes::Vec3;

float followBlend(float dt) {
    if (dt <= 0) return 0;
    const float keptPerStep = 1 - kCameraTunedStep * kCameraCatchUp;
    // A 0.02 s step keeps 0.5 of the gap, so 0.04 s keeps 0.25 and gives 0.75.
    return 1 - std::pow(keptPerStep, dt / kCameraTunedStep);
}

Vec3 followFrame(Vec3 camera, Vec3 target, float dt) {
    const Vec3 goal{target.x + kCameraLead.x, target.y + kCameraLead.y, kCameraDepth};
    return camera + (goal - camera) * followBlend(dt);
}

}  // namespace kestrava
