// Camera followers: a fixed lead on the vehicle, a damped spring on a chosen
// target, and a one-time pan across a level that hands over to the lead.
#pragma once

#include "engine/core/engine.h"

namespace kestrava {

/// Where the follow rules put the camera relative to what they follow.
inline constexpr kes::Vec3 kCameraLead{40, 10, 0};
inline constexpr float kCameraDepth = -3;
/// The lead's catch-up rate: the blend factor is the step time times this.
inline constexpr float kCameraCatchUp = 25;

/// The step length the catch-up rate was tuned at (50 steps per second).
inline constexpr float kCameraTunedStep = 0.02f;

/// One follow step: from `camera` towards the lead point of `target`.
kes::Vec3 followStep(kes::Vec3 camera, kes::Vec3 target, float dt);

/// The blend factor for a frame of `dt` seconds that leaves the same share of
/// the way behind as the steps at 50 per second would over the same time.
float followBlend(float dt);
/// One rendered frame of following: the lead of the step rule, glided every
/// frame so the view moves with the drawn (interpolated) pose.
kes::Vec3 followFrame(kes::Vec3 camera, kes::Vec3 target, float dt);

/// A critically damped spring step towards `target` (the usual smooth damp).
kes::Vec3 smoothDamp(kes::Vec3 current, kes::Vec3 target, kes::Vec3& velocity, float smoothTime, float dt);

class SmoothFollow2D : public kes::Component {
public:
    static constexpr const char* kClassName = "SmoothFollow2D";

    kes::Ref<kes::GameObject> target;

    /// Every rendered frame: follows the pose that is drawn.
    void lateUpdate();

    static void reflect(kes::ClassBuilder<SmoothFollow2D>& c);
};

class CameraControl : public kes::Component {
public:
    static constexpr const char* kClassName = "CameraControl";

    float dampTime = 0.15f;
    kes::Vec3 offset{};
    kes::Vec3 velocity{};
    kes::Ref<kes::GameObject> target;

    /// Every rendered frame, with the frame time: the spring is frame-rate independent.
    void lateUpdate();

    static void reflect(kes::ClassBuilder<CameraControl>& c);
};

class movecamera : public kes::Component {
public:
    static constexpr const char* kClassName = "movecamera";

    bool move = false;
    kes::Ref<kes::GameObject> Panel;
    kes::Ref<kes::GameObject> button;

    /// Pan speed to the left, units per second.
    static constexpr float kPanSpeed = 7.5f;

    void start();
    void update();
    void movethis();
    void skip();

    static void reflect(kes::ClassBuilder<movecamera>& c);

private:
    void endPan();
};

}  // namespace kestrava
