/*
 * Moves cameras by following the car, by springing towards a chosen target, or by panning across
 * the level first. The two followers work in lateUpdate, after the frame's update calls have moved
 * things. The pan waits for a delayed call, runs until it nears the finish or is skipped, and ends
 * in endPan, which switches on the SmoothFollow2D beside it.
 */
#include "presentation/CameraFollow.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/render/camera.h"

namespace kestrava {

using namespace kes;

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    // This approximates exp(-x). With smoothTime 0.15 and dt 0.02, omega is 13.33, x is 0.267 and
    // k is 0.766, so a camera at rest keeps 1.267 * 0.766 = 0.97 of its gap after one step.
    const float k = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vec3 change = current - target;
    const Vec3 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * k;
    Vec3 out = target + (change + temp) * k;
    // Never overshoot: a spring that passed its goal stops there.
    if ((target - current).dot(out - target) > 0) {
        out = target;
        velocity = (out - target) / std::max(dt, 1e-6f);
    }
    return out;
}

void SmoothFollow2D::lateUpdate() {
    // Looking the tag up each frame picks up a replaced car; while none is tagged, the last target
    // is kept.
    if (auto* car = engine().findWithTag("Car")) target = car;
    auto* t = target.get();
    if (!t) return;
    transform().setPosition(followFrame(transform().position(), t->transform().position(), gameTime().deltaTime));
}

void SmoothFollow2D::reflect(ClassBuilder<SmoothFollow2D>& c) { c.field("target", &SmoothFollow2D::target); }

void CameraControl::lateUpdate() {
    auto* t = target.get();
    auto* cam = getComponent<Camera>();
    if (!t || !cam) return;
    const Vec3 targetPos = t->transform().position();
    const Vec3 p = cam->worldToViewportPoint(targetPos);
    // The centre is taken at the target's own depth p.z, so the difference below is a shift across
    // the view and adds no movement along it.
    const Vec3 centre = cam->viewportToWorldPoint({0.5f, 0.5f, p.z});
    const Vec3 destination = transform().position() + (targetPos - centre) - offset;
    transform().setPosition(smoothDamp(transform().position(), destination, velocity, dampTime, gameTime().deltaTime));
}

void CameraControl::reflect(ClassBuilder<CameraControl>& c) {
    c.field("dampTime", &CameraControl::dampTime);
    c.field("offset", &CameraControl::offset);
    c.field("velocity", &CameraControl::velocity);
    c.field("target", &CameraControl::target);
}

void movecamera::start() { invoke("movethis", 1); }

void movecamera::movethis() { move = true; }

void movecamera::update() {
    if (!move) return;
    transform().translate(transform().right() * (-kPanSpeed * gameTime().deltaTime));
    engine().findWithTag("start");  // the pan's scene keeps a "start" marker; nothing is done with it
    auto* finish = engine().findWithTag("Finish");
    if (!finish) return;
    const float d = (finish->transform().position().xy() - transform().position().xy()).length();
    if (d > 1 && d < 5) endPan();
}

void movecamera::skip() { endPan(); }

void movecamera::endPan() {
    move = false;
    // A skip during the first second leaves movethis pending; without the cancel it would set move
    // again after the hand-over.
    cancelInvoke("movethis");
    if (auto* p = Panel.get()) p->setActive(true);
    setEnabled(false);
    if (auto* follow = getComponent<SmoothFollow2D>()) follow->setEnabled(true);
    if (auto* b = button.get()) b->setActive(false);
}

void movecamera::reflect(ClassBuilder<movecamera>& c) {
    c.field("move", &movecamera::move);
    c.field("Panel", &movecamera::Panel);
    c.field("button", &movecamera::button);
    c.op("movethis", &movecamera::movethis);
    c.op("skip", &movecamera::skip);
}

}  // namespace kestrava
