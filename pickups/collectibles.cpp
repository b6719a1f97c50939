/*
 * Runs the coin, diamond and gem pickups and the rising, fading number label. Each pickup reacts
 * to an entrant tagged "Car" by switching its collider off, attaching itself to the camera and
 * playing its collect animation; OnComplete() then schedules its removal. Coins and diamonds
 * change the shared run::Game counters, while a gem goes straight to the stored wallet. A coin can
 * also be drawn to the car by the magnet, and a gem must first land and become a trigger.
 */
#include "engine/physics2d/physics2d.h"

#include <nlohmann/json.hpp>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "pickups/CoinBehavior.h"
#include "pickups/DiamondBehavior.h"
#include "pickups/GemBehavior.h"
#include "pickups/RisingText.h"
#include "pickups/pickup_support.h"
#include "runstate/RunState.h"
#include "runstate/Wallet.h"
#include "runstate/stored.h"

namespace kestrava {

using run::currentCar;

// --- coin

void CoinBehavior::start() {
    if (auto* circle = getComponent<kes::CircleCollider2D>()) circle->setRadius(3);
    elapsed = 0;
    transition = false;
    onetime = false;
}

void CoinBehavior::update() {
    // A pull already under way goes on after the magnet effect ends, so only a coin with neither
    // leaves early.
    if (!run::Game::StartMagnetEffect && !transition) return;
    kes::GameObject* car = currentCar();
    if (!car) return;
    kes::Vec3 target = car->transform().localPosition();
    if (run::Game::StartMagnetEffect && !onetime) {
        // Only the x distance counts, so a coin far above or below the car is caught as well.
        const float dx = worldX() - target.x;
        if (dx >= -kMagnetReach && dx <= kMagnetReach) {
            transition = true;
            // Stays set until start() runs again, so a finished pull is not begun a second time.
            onetime = true;
        }
    }
    if (transition) {
        // At 0.2 per second the pull lasts five seconds of game time.
        elapsed += kes::gameTime().deltaTime * 0.2f;
        float t = kes::clamp01(elapsed);
        kes::Vec3 p = transform().position();
        // Moves by a fraction of the gap that remains, not of the original one, so the pull
        // tightens as t grows. With elapsed at 0.2 and a gap of 10, this update moves the coin 2
        // units; at t = 1 it lands on the target.
        transform().setPosition(p + (target - p) * t);
    }
    if (elapsed >= 1) transition = false;
}

// Saves working out the world position for every magnet check. Walking up to the root is still
// done on each call, because the cached value is valid only for that root.
float CoinBehavior::worldX() {
    // While the parents are as they were, an unchanged tree version of the root
    // means neither the coin nor anything above it was moved.
    const kes::Transform* root = &transform();
    while (const kes::Transform* up = root->parent()) root = up;
    const uint64_t hierarchy = kes::Transform::hierarchyChanges();
    // All three must match. The tree version says nothing about a different root, and a change of
    // parents is caught by the hierarchy count.
    if (root != worldXRoot_ || root->treeVersion() != worldXTree_ || hierarchy != worldXHierarchy_) {
        worldX_ = transform().position().x;
        worldXRoot_ = root, worldXTree_ = root->treeVersion(), worldXHierarchy_ = hierarchy;
    }
    return worldX_;
}

void CoinBehavior::onTriggerEnter2D(kes::Collider2D& other) {
    if (!pickups::taggedEntrant(other, "Car")) return;
    // Stores the coin's own position, not the car's, and reads it before the coin is attached to
    // the camera. After a failed level the last value is kept.
    if (!run::Game::Level_fail) run::Game::carpos = transform().position();
    pickups::attachToCamera(gameObject());
    run::Game::CoinCollectSound = true;
    pickups::playCollectAnimation(gameObject());
    pickups::restartPulse("score");
    // The same value goes to both the Coin_Score and Total_Coin_Score counters, so the two must be
    // changed together.
    stored::addPoints(run::Game::Coin_Score, CoinValue);
    stored::addPoints(run::Game::Total_Coin_Score, CoinValue);
    // Prevents a second contact from paying out while the coin waits for removal.
    if (auto* circle = getComponent<kes::CircleCollider2D>()) circle->setEnabled(false);
}

void CoinBehavior::OnComplete() { kes::engine().destroy(&gameObject(), 5); }

void CoinBehavior::dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }

void CoinBehavior::reflect(kes::ClassBuilder<CoinBehavior>& c) {
    c.field("CoinValue", &CoinBehavior::CoinValue);
    c.field("elapsed", &CoinBehavior::elapsed);
    c.field("transition", &CoinBehavior::transition);
    c.field("onetime", &CoinBehavior::onetime);
    c.op("OnComplete", &CoinBehavior::OnComplete);
}

// --- diamond

void DiamondBehavior::start() { a = false; }

// At full charge the diamond is still taken with its sound flag, animation and pulse; only the
// count stays as it is.
void DiamondBehavior::onTriggerEnter2D(kes::Collider2D& other) {
    if (!pickups::taggedEntrant(other, "Car")) return;
    if (auto* box = getComponent<kes::BoxCollider2D>()) box->setEnabled(false);
    pickups::attachToCamera(gameObject());
    run::Game::CoinCollectSound = true;
    pickups::playCollectAnimation(gameObject());
    pickups::restartPulse("bost");
    // The flag limits each diamond to one step of charge, even if the trigger fires again before
    // removal.
    if (run::Game::DiamondCount < kFullCharge && !a) {
        a = true;
        run::Game::DiamondCount += 1;
    }
}

void DiamondBehavior::OnComplete() { kes::engine().destroy(&gameObject(), 1); }

void DiamondBehavior::dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }

void DiamondBehavior::reflect(kes::ClassBuilder<DiamondBehavior>& c) {
    c.field("a", &DiamondBehavior::a);
    c.op("OnComplete", &DiamondBehavior::OnComplete);
}

// --- gem

void GemBehavior::onCollisionEnter2D(const kes::Collision2D&) {
    // Whatever it lands on, the gem stays there as a trigger.
    if (auto* rb = getComponent<kes::Rigidbody2D>()) {
        // Without gravity and as a static body, the gem stays where it first touched something.
        rb->setGravityScale(0);
        rb->setBodyType(kes::BodyType2D::Static);
    }
    // From here on the vehicle passes through the gem instead of hitting it, and
    // onTriggerEnter2D() can collect it.
    if (auto* box = getComponent<kes::BoxCollider2D>()) box->setTrigger(true);
}

void GemBehavior::onTriggerEnter2D(kes::Collider2D& other) {
    if (!pickups::taggedEntrant(other, "Car")) return;
    if (auto* box = getComponent<kes::BoxCollider2D>()) box->setEnabled(false);
    auto& e = kes::engine();
    // Without a store the gem is still taken, with animation and sound, but adds nothing to the
    // wallet.
    if (e.hasStore())
        Wallet(e.store()).add(Wallet::Currency::Gems, 1);
    else
        kes::debugLog().info("No settings store: the gem is not banked.");
    pickups::attachToCamera(gameObject());
    pickups::playCollectAnimation(gameObject());
    pickups::playOnce(gameObject(), fuelClip, 1);
}

void GemBehavior::OnComplete() { kes::engine().destroy(&gameObject(), 5); }

void GemBehavior::dumpState(nlohmann::json& j) const {
    nlohmann::json g = nlohmann::json::object();
    // The trigger flag doubles as the landed state, since landing is what sets it here. The entry
    // is left out when there is no box collider.
    if (auto* box = getComponent<kes::BoxCollider2D>()) g["resting"] = box->isTrigger();
    j[kClassName] = std::move(g);
}

void GemBehavior::reflect(kes::ClassBuilder<GemBehavior>& c) { c.op("OnComplete", &GemBehavior::OnComplete); }

// --- rising text

void RisingText::start() {
    alpha = 1;
    cam = nullptr;
    if (auto* o = kes::engine().find("Main Camera")) cam = o->getComponent<kes::Camera>();
    // Defaults for a label without setup(): one unit of rise per second, and a fade of 0.5 per
    // second that takes two seconds.
    crds_delta = {0, 1, 0};
    life_loss = 0.5f;
}

// Has to run after start(), which would overwrite both speeds. A duration of 4 gives a life_loss
// of 0.25, so alpha falls from 1 to 0 in four seconds.
void RisingText::setup(int points, float duration, float rise_speed) {
    if (auto* label = getComponent<kes::TextMesh>()) label->text = std::to_string(points);
    // A zero or negative duration fades the label out at once rather than never.
    life_loss = duration > 0 ? 1 / duration : 1e6f;
    crds_delta = {0, rise_speed, 0};
}

void RisingText::update() {
    float dt = kes::gameTime().deltaTime;
    transform().translate(crds_delta * dt);
    alpha -= dt * life_loss;
    // The colour's own alpha is ignored; the fading value replaces it.
    if (auto* r = getComponent<kes::Renderer>()) r->material()->setColor(kes::Color{color.r, color.g, color.b, alpha});
    if (alpha <= 0) kes::engine().destroy(&gameObject());
    // Copying the camera's rotation keeps the text parallel to the view however the camera turns.
    if (auto* c = cam.get()) transform().setRotation(c->transform().rotation());
}

void RisingText::dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }

void RisingText::reflect(kes::ClassBuilder<RisingText>& c) {
    c.field("crds_delta", &RisingText::crds_delta);
    c.field("alpha", &RisingText::alpha);
    c.field("life_loss", &RisingText::life_loss);
    c.field("cam", &RisingText::cam);
    c.field("color", &RisingText::color);
    c.op("setup", &RisingText::setup);
}

}  // namespace kestrava
