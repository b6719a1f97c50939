// The camera's fixed lead on the vehicle: the vehicle glides the main camera
// after its drawn pose, and the camera followers use the same rule.
#pragma once

#include "engine/core/math.h"

namespace kestrava {

/// Where the follow rules put the camera relative to what they follow.
inline constexpr kes::Vec3 kCameraLead{40, 10, 0};
inline constexpr float kCameraDepth = -3;
/// The lead's catch-up rate: the blend factor is the step time times this.
inline constexpr float kCameraCatchUp = 25;

/// The step length the catch-up rate was tuned at (50 steps per second).
inline constexpr float kCameraTunedStep = 0.02f;

/// The blend factor for a frame of `dt` seconds that leaves the same share of
/// the way behind as the steps at 50 per second would over the same time.
float followBlend(float dt);
/// One rendered frame of following: the lead of the step rule, glided every
/// frame so the view moves with the drawn (interpolated) pose.
kes::Vec3 followFrame(kes::Vec3 camera, kes::Vec3 target, float dt);

}  // namespace kestrava
