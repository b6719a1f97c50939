/*
 * Turns input into movement for a jumping character, a walking body and objects dragged by the
 * pointer. The two character classes read keys or buttons in update and act on their body in
 * fixedUpdate, with members such as jump and movex carrying the request between them. Drag works
 * in update alone: while pressed, it moves a helper object to the pointer and ties the picked body
 * to it with a spring, and without a press it undoes the tie.
 */
#include "presentation/CharacterControl.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"

namespace kestrava {

using namespace kes;

float capSpeed(float vx, float maxSpeed) {
    // The sign is kept: with a limit of 5, a velocity of -8 becomes -5 and one of 3 is unchanged.
    return std::fabs(vx) > maxSpeed ? std::copysign(maxSpeed, vx) : vx;
}

// With a limit of 5, axis 1 at velocity 5 gives 5 and no push, while axis -1 at the same velocity
// gives -5, so braking and turning round are still allowed. Half an axis at velocity 8 gives 4 and
// passes, which is why fixedUpdate also caps the speed.
bool pushAllowed(float axis, float vx, float maxSpeed) { return axis * vx < maxSpeed; }

float walkDirection(bool aHeld, bool dHeld) { return aHeld ? -1.0f : dHeld ? 1.0f : 0.0f; }

// --- PlayerControl

void PlayerControl::awake() {
    groundCheck = gameObject().findChild("groundCheck");
    anim = getComponent<Animator>();
}

void PlayerControl::update() {
    auto* check = groundCheck.get();
    int ground = layers::nameToLayer("Ground");
    // A missing groundCheck child or an unknown layer name, seen as a negative index, counts as
    // not grounded and so blocks jumping.
    grounded = check && ground >= 0 &&
               bool(Physics2D::linecast(transform().position().xy(), check->transform().position().xy(),
                                        layerMask({ground})));
    auto* in = InputSystem::current();
    // The press is held in a flag because a button-down lasts one rendered frame, and a fixed step
    // may not fall in that frame. fixedUpdate clears the flag when it jumps, so one press gives
    // one jump.
    if (in && in->getButtonDown("Jump") && grounded) jump = true;
}

void PlayerControl::fixedUpdate() {
    auto* rb = getComponent<Rigidbody2D>();
    auto* in = InputSystem::current();
    if (!rb) return;
    const float h = in ? in->getAxis("Horizontal") : 0;
    if (auto* a = anim.get()) a->setFloat("Speed", std::fabs(h));
    if (pushAllowed(h, rb->velocity().x, maxSpeed)) rb->addForce({h * moveForce, 0});
    Vec2 v = rb->velocity();
    // The sideways part alone is cut, so jumps and falls keep their speed.
    if (std::fabs(v.x) > maxSpeed) rb->setVelocity({capSpeed(v.x, maxSpeed), v.y});
    if ((h > 0 && !facingRight) || (h < 0 && facingRight)) Flip();
    if (jump) {
        if (auto* a = anim.get()) a->setTrigger("Jump");
        if (!jumpClips.empty())
            if (auto* audio = AudioSystem::current()) {
                const ClipPtr& clip = jumpClips[size_t(rng().range(0, int(jumpClips.size())))];
                if (clip) audio->playClipAtPoint(*clip, transform().position());
            }
        rb->addForce({0, jumpForce});
        jump = false;
    }
}

void PlayerControl::Flip() {
    facingRight = !facingRight;
    Vec3 s = transform().localScale();
    // Negating x keeps the size of a scaled character, so 2 becomes -2, and children such as
    // groundCheck are mirrored along with it.
    transform().setLocalScale({-s.x, s.y, s.z});
}

void PlayerControl::reflect(ClassBuilder<PlayerControl>& c) {
    c.field("facingRight", &PlayerControl::facingRight);
    c.field("jump", &PlayerControl::jump);
    c.field("grounded", &PlayerControl::grounded);
    c.field("moveForce", &PlayerControl::moveForce);
    c.field("maxSpeed", &PlayerControl::maxSpeed);
    c.field("jumpForce", &PlayerControl::jumpForce);
    c.field("groundCheck", &PlayerControl::groundCheck);
    c.op("Flip", &PlayerControl::Flip);
}

// --- PlayerMovement

void PlayerMovement::update() {
    auto* in = InputSystem::current();
    movex = in ? walkDirection(in->getKey("A"), in->getKey("D")) : 0;
}

void PlayerMovement::fixedUpdate() {
    // Sideways velocity is replaced at each step, so letting go of both keys stops the body at
    // once, while gravity keeps its hold on y.
    if (auto* rb = getComponent<Rigidbody2D>()) rb->setVelocity({movex * Speed, rb->velocity().y});
}

void PlayerMovement::reflect(ClassBuilder<PlayerMovement>& c) {
    c.field("Speed", &PlayerMovement::Speed);
    c.field("movex", &PlayerMovement::movex);
}

// --- Drag

void Drag::start() {
    if (!dragger.get()) {
        GameObject& d = engine().createObject("dragger");
        // A joint sits on a body: the dragger's is kinematic, moved by the pointer.
        d.addComponent<Rigidbody2D>().setBodyType(BodyType2D::Kinematic);
        auto& spring = d.addComponent<SpringJoint2D>();
        spring.setDistance(0.05f);
        spring.setFrequency(4);
        spring.setDampingRatio(0.6f);
        // Tied to nothing it would join two bodies without mass: it waits switched off.
        spring.setEnabled(false);
        dragger = &d;
    }
    springJoint = dragger->getComponent<SpringJoint2D>();
}

void Drag::update() {
    auto* in = InputSystem::current();
    if (!in) return;
    if (forTouchScreen) {
        for (const Pointer& p : in->pointers())
            if (!p.fromMouse && p.phase != PointerPhase::Ended && p.phase != PointerPhase::Cancelled) {
                // The first live touch in the list drives the drag and the others are ignored for
                // this frame.
                whilePressed(p.position);
                return;
            }
    } else if (in->getMouseButton(1)) {
        whilePressed(in->mousePosition());
        return;
    }
    released();
}

void Drag::whilePressed(Vec2 screen) {
    auto* cam = getComponent<Camera>();
    if (!cam) cam = Camera::main();
    if (!cam) return;
    const Vec3 w = cam->screenToWorldPoint({screen.x, screen.y, 10});
    const Vec2 P{w.x, w.y};
    if (auto* d = dragger.get()) d->transform().setPosition({P.x, P.y, -1});

    Collider2D* picked = Physics2D::overlapPoint(P, layerMask);
    GameObject* pickedObject = picked ? &picked->gameObject() : nullptr;
    if (!hitObject.get() && pickedObject) hitObject = pickedObject;
    // Once a body is tied, moving the dragger above is all that is needed, as the spring pulls the
    // body after it.
    if (dragging) return;

    auto* spring = springJoint.get();
    Rigidbody2D* body = pickedObject ? pickedObject->getComponent<Rigidbody2D>() : nullptr;
    if (!movingTack && pickedObject && (pickedObject->compareTag("tack") || pickedObject->compareTag("candy")) && body &&
        spring) {
        // Both anchors are the same pointer position, each in its own object's local space, so the
        // body hangs from the point where it was grabbed and not from its centre.
        spring->setAnchor(dragger->transform().inverseTransformPoint({P.x, P.y, 0}).xy());
        spring->setConnectedAnchor(pickedObject->transform().inverseTransformPoint({P.x, P.y, 0}).xy());
        spring->setConnectedBody(body);
        spring->setEnabled(true);
        connectedRB = body;
        body->setBodyType(BodyType2D::Dynamic);
        dragging = true;
    } else if (auto* hit = hitObject.get(); hit && hit->compareTag("tack")) {
        // A tack that cannot be tied, for lack of a body or a spring, is placed straight at the
        // pointer. movingTack then bars the spring branch until release, so passing over a candy
        // does not grab it as well.
        hit->transform().setPosition({P.x, P.y, -1});
        movingTack = true;
    }
}

void Drag::released() {
    if (auto* spring = springJoint.get()) {
        spring->setConnectedBody(nullptr);
        spring->setEnabled(false);
    }
    // This runs on every frame without a press and connectedRB is not cleared, so the body type
    // check below makes the repeats harmless. Candy is left dynamic and goes on falling or
    // swinging after release.
    if (auto* rb = connectedRB.get(); rb && !rb->gameObject().compareTag("candy")) {
        // Pinned again where it was let go, not drifting on with its last swing.
        if (rb->bodyType() != BodyType2D::Kinematic) {
            rb->setBodyType(BodyType2D::Kinematic);
            rb->setVelocity({0, 0});
            rb->setAngularVelocity(0);
        }
    }
    movingTack = false;
    dragging = false;
    hitObject = nullptr;
}

void Drag::reflect(ClassBuilder<Drag>& c) {
    c.field("forTouchScreen", &Drag::forTouchScreen);
    c.field("dragger", &Drag::dragger);
    c.field("layerMask", &Drag::layerMask);
    c.field("connectedRB", &Drag::connectedRB);
    c.field("dragging", &Drag::dragging);
    c.field("hitObject", &Drag::hitObject);
    c.field("movingTack", &Drag::movingTack);
}

}  // namespace kestrava
