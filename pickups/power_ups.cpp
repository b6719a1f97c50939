/*
 * Lets fuel cans and magnets be collected: the trigger shuts the box, hangs the item on the
 * camera, sets the run's shared state, and starts the animation and sound. The end of the
 * animation reaches OnComplete through the name registered in reflect, and OnComplete hands the
 * object over for destruction. A magnet has a stage before this, in which a solid contact fixes it
 * in place and turns its box into a trigger.
 */
#include "engine/physics2d/physics2d.h"

#include <nlohmann/json.hpp>

#include "pickups/FuelBahavior.h"
#include "pickups/MagnetBehavior.h"
#include "pickups/pickup_support.h"
#include "runstate/RunState.h"

namespace kestrava {

// --- fuel can

void FuelBahavior::onTriggerEnter2D(kes::Collider2D&) {
    // Anything that reaches the can takes it: it sits where only the vehicle goes.
    kes::debugLog().info("999999999999999999999");
    if (auto* box = getComponent<kes::BoxCollider2D>()) box->setEnabled(false);
    pickups::attachToCamera(gameObject());
    run::World::GenerateFuel = false;
    pickups::playCollectAnimation(gameObject());
    run::Car::FuelLevel = kFullTank;
    pickups::playOnce(gameObject(), fuelClip, 1);
}

void FuelBahavior::OnComplete() { kes::engine().destroy(&gameObject(), 5); }

void FuelBahavior::dumpState(nlohmann::json& j) const {
    nlohmann::json f = nlohmann::json::object();
    auto* box = getComponent<kes::BoxCollider2D>();
    // The disabled box is the sole record of collection, so switching it off for another reason
    // would also read as collected. A can without a box reports false.
    f["collected"] = box && !box->enabled();
    j[kClassName] = std::move(f);
}

void FuelBahavior::reflect(kes::ClassBuilder<FuelBahavior>& c) { c.op("OnComplete", &FuelBahavior::OnComplete); }

// --- magnet

void MagnetBehavior::onCollisionEnter2D(const kes::Collision2D&) {
    if (auto* rb = getComponent<kes::Rigidbody2D>()) rb->setBodyType(kes::BodyType2D::Static);
    // Passing enabled() ties the trigger to this component: with the behaviour switched off, the
    // box stays solid.
    if (auto* box = getComponent<kes::BoxCollider2D>()) box->setTrigger(enabled());
}

void MagnetBehavior::onTriggerEnter2D(kes::Collider2D& other) {
    if (!pickups::taggedEntrant(other, "Car")) return;
    if (auto* box = getComponent<kes::BoxCollider2D>()) box->setEnabled(false);
    run::Game::MagnetStart = true;
    pickups::attachToCamera(gameObject());
    pickups::playCollectAnimation(gameObject());
    pickups::playOnce(gameObject(), fuelClip, 1);
}

void MagnetBehavior::OnComplete() { kes::engine().destroy(&gameObject(), 5); }

void MagnetBehavior::dumpState(nlohmann::json& j) const {
    nlohmann::json m = nlohmann::json::object();
    // Without a box both keys are left out, unlike the can, which writes false.
    if (auto* box = getComponent<kes::BoxCollider2D>()) {
        m["resting"] = box->isTrigger();
        m["collected"] = !box->enabled();
    }
    j[kClassName] = std::move(m);
}

void MagnetBehavior::reflect(kes::ClassBuilder<MagnetBehavior>& c) { c.op("OnComplete", &MagnetBehavior::OnComplete); }

}  // namespace kestrava
