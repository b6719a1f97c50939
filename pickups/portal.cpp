/*
 * Settles a portal where it first lands, reports a car entering it, and records where a player
 * passed a checkpoint. The portal works in two stages: a solid contact freezes its body and makes
 * its box a trigger, and the trigger then waits for the car. The checkpoint stores a position in
 * run::Probes and then destroys itself.
 */
#include "engine/physics2d/physics2d.h"

#include <nlohmann/json.hpp>

#include "pickups/TelePortalBehavior.h"
#include "pickups/checkpoint.h"
#include "pickups/pickup_support.h"
#include "runstate/RunState.h"

namespace kestrava {

// --- portal

void TelePortalBehavior::onCollisionEnter2D(const kes::Collision2D&) {
    if (auto* rb = getComponent<kes::Rigidbody2D>()) {
        rb->setGravityScale(0);
        rb->setBodyType(kes::BodyType2D::Static);
    }
    if (auto* box = getComponent<kes::BoxCollider2D>()) box->setTrigger(true);
}

void TelePortalBehavior::onTriggerEnter2D(kes::Collider2D& other) {
    // A wreck sliding in after the fail must not teleport; the portal stays for a revive.
    if (!pickups::taggedEntrant(other, "Car") || run::Game::Level_fail) return;
    // The box goes off before the run is told, so a car made of several colliders does not keep
    // entering. dumpState reads the same switch as "entered".
    if (auto* box = getComponent<kes::BoxCollider2D>()) box->setEnabled(false);
    pickups::playOnce(gameObject(), TeleportSound, 1);
    if (auto* gm = run::controller()) gm->portalEntered();
    run::Game::abc = false;
}

void TelePortalBehavior::dumpState(nlohmann::json& j) const {
    nlohmann::json p = nlohmann::json::object();
    if (auto* box = getComponent<kes::BoxCollider2D>()) {
        p["resting"] = box->isTrigger();
        p["entered"] = !box->enabled();
    }
    j[kClassName] = std::move(p);
}

void TelePortalBehavior::reflect(kes::ClassBuilder<TelePortalBehavior>&) {}

// --- checkpoint

void checkpoint::onTriggerEnter2D(kes::Collider2D& other) {
    kes::GameObject* entrant = pickups::taggedEntrant(other, "Player");
    if (!entrant) return;
    kes::GameObject& passer = *entrant;
    // The child is looked up on the object that carries the tag, which may be the body and not the
    // collider that touched.
    kes::GameObject* probe = passer.child(0);
    if (!probe)
        kes::debugLog().info("Checkpoint passed by \"" + passer.name +
                             "\", which has no child: using its own position.");
    run::Probes::cardestroy = (probe ? probe : &passer)->transform().position().xy();
    pointtaken = true;
    kes::engine().destroy(&gameObject());
}

void checkpoint::reflect(kes::ClassBuilder<checkpoint>& c) { c.global("pointtaken", &checkpoint::pointtaken); }

}  // namespace kestrava
