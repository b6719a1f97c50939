// Camera followers: a damped spring on a chosen target, and a one-time pan
// across a level that hands over to the vehicle's fixed lead
// (runstate/camera_lead.h).
#pragma once

#include "engine/core/engine.h"
#include "runstate/RunState.h"
#include "runstate/camera_lead.h"

namespace kestrava {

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

class CameraControl : public run::Follower {
public:
    static constexpr const char* kClassName = "CameraControl";

    float dampTime = 0.15f;
    kes::Vec3 offset{};
    kes::Vec3 velocity{};
    kes::Ref<kes::GameObject> target;

    void follow(kes::GameObject* t) override { target = t; }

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
