// Stand-alone input controllers: a running and jumping character, a body
// walked by A and D, and pointer dragging of "tack" and "candy" bodies.
#pragma once

#include <vector>

#include "engine/audio/clip.h"
#include "engine/core/engine.h"

namespace kes {
class Animator;
class Rigidbody2D;
class SpringJoint2D;
}  // namespace kes

namespace kestrava {

/// The horizontal velocity after the speed cap: beyond the limit it is cut to the limit.
float capSpeed(float vx, float maxSpeed);
/// Whether a push is given this tick: while the axis times the velocity is below the limit.
bool pushAllowed(float axis, float vx, float maxSpeed);
/// The walking direction of PlayerMovement: A wins over D.
float walkDirection(bool aHeld, bool dHeld);

class PlayerControl : public kes::Component {
public:
    static constexpr const char* kClassName = "PlayerControl";

    bool facingRight = true;
    bool jump = false;
    bool grounded = false;
    float moveForce = 365;
    float maxSpeed = 5;
    std::vector<kes::ClipPtr> jumpClips;
    float jumpForce = 1000;
    kes::Ref<kes::GameObject> groundCheck;
    kes::Ref<kes::Animator> anim;

    void awake();
    void update();
    void fixedUpdate();
    void Flip();

    void dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }
    static void reflect(kes::ClassBuilder<PlayerControl>& c);
};

class PlayerMovement : public kes::Component {
public:
    static constexpr const char* kClassName = "PlayerMovement";

    float Speed = 0;
    float movex = 0;

    void start() { Speed = 5; }
    void update();
    void fixedUpdate();

    void dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }
    static void reflect(kes::ClassBuilder<PlayerMovement>& c);
};

class Drag : public kes::Component {
public:
    static constexpr const char* kClassName = "Drag";

    bool forTouchScreen = false;
    kes::Ref<kes::GameObject> dragger;
    uint32_t layerMask = 0xFFFFFFFFu;
    kes::Ref<kes::SpringJoint2D> springJoint;
    kes::Ref<kes::Rigidbody2D> connectedRB;
    bool dragging = false;
    kes::Ref<kes::GameObject> hitObject;
    bool movingTack = false;

    void start();
    void update();

    void dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }
    static void reflect(kes::ClassBuilder<Drag>& c);

private:
    void whilePressed(kes::Vec2 screen);
    void released();
};

}  // namespace kestrava
