/*
 * Runs the track's hazards and props: a spinning blade, a dropping spaceship, water that takes its
 * look from the environment, and an object pushed away on contact. Blade and ship share
 * wreckVehicle(), which destroys the live vehicle and fails the level, and both delay their own
 * removal through invoke(). Their distance checks compare x only and do nothing while there is no
 * current car. Water reports to the rest of the game through run::Car::CarInsideWater.
 */
#include "engine/physics2d/physics2d.h"

#include <nlohmann/json.hpp>

#include "engine/render/renderer.h"
#include "pickups/AddForce.h"
#include "pickups/BladeRotarte.h"
#include "pickups/CheckWaterCollision.h"
#include "pickups/SpaceShipBehavior.h"
#include "pickups/pickup_support.h"
#include "runstate/RunState.h"

namespace kestrava {

namespace {

// The level is marked as failed even when no live vehicle is found to destroy.
void wreckVehicle() {
    if (auto* v = run::Car::live.get()) v->DestroyBike();
    run::Game::Level_fail = true;
}

}  // namespace

// --- blade

void BladeRotarte::update() {
    // Scaling by the frame time keeps the spin rate the same at any frame rate.
    float step = kes::gameTime().deltaTime * kSpin;
    transform().setLocalRotation(transform().localRotation() * kes::Quat::axisAngle({0, 0, 1}, step));
    if (kes::GameObject* car = run::currentCar()) {
        float dx = transform().position().x - car->transform().position().x;
        // Switches the sound both ways, so it goes off again once the car is beyond kHearing on
        // either side.
        pickups::setAudioOn(gameObject(), dx >= -kHearing && dx <= kHearing);
    }
}

void BladeRotarte::onCollisionEnter2D(const kes::Collision2D& collision) {
    if (!pickups::taggedEntrant(collision, "Car")) return;
    // Goes off before the wreck so that the spinning blade cannot strike again during the wait for
    // removal.
    if (auto* edge = getComponent<kes::CircleCollider2D>()) edge->setEnabled(false);
    wreckVehicle();
    // The method is named by a string, so renaming DestroyBlade() means changing this text too.
    invoke("DestroyBlade", 3);
}

void BladeRotarte::DestroyBlade() {
    // Two levels up sits the holder of the whole hazard, and destroying it takes the blade's
    // surroundings along. A blade with a parent but no grandparent falls back to removing itself
    // alone.
    kes::GameObject* holder = gameObject().parent() ? gameObject().parent()->parent() : nullptr;
    if (!holder) {
        kes::debugLog().info("Blade without a hazard holder: removing the blade alone.");
        holder = &gameObject();
    }
    kes::engine().destroy(holder);
}

void BladeRotarte::dumpState(nlohmann::json& j) const {
    nlohmann::json b = nlohmann::json::object();
    auto* edge = getComponent<kes::CircleCollider2D>();
    // The blade counts as deadly while its circle collider exists and is enabled, which ends with
    // the first hit on a car.
    b["deadly"] = edge && edge->enabled();
    b["spin"] = transform().localEulerAngles().z;
    j[kClassName] = std::move(b);
}

void BladeRotarte::reflect(kes::ClassBuilder<BladeRotarte>& c) { c.op("DestroyBlade", &BladeRotarte::DestroyBlade); }

// --- spaceship

void SpaceShipBehavior::start() { check = false; }

void SpaceShipBehavior::update() {
    kes::GameObject* car = run::currentCar();
    if (!car) return;
    float carX = car->transform().position().x, shipX = transform().position().x;
    // Tested before the drop, so a ship left far behind is removed without being released first.
    // For a ship at x = 1000 the car triggers the drop from 920 and the removal from 1500.
    if (carX >= shipX + kLeftBehind) {
        kes::engine().destroy(&gameObject());
        return;
    }
    if (carX >= shipX - kDropDistance && !check) {
        // Makes the release happen once; later updates leave the body type alone.
        check = true;
        // As a dynamic body the ship is moved by gravity and collisions from now on.
        if (auto* rb = getComponent<kes::Rigidbody2D>()) rb->setBodyType(kes::BodyType2D::Dynamic);
    }
}

void SpaceShipBehavior::onCollisionEnter2D(const kes::Collision2D& collision) {
    // The ground and car checks are independent: landing changes the mass, and only a car contact
    // leads to the wreck.
    if (pickups::taggedEntrant(collision, "Ground"))
        if (auto* rb = getComponent<kes::Rigidbody2D>()) rb->setMass(kLandedMass);
    if (pickups::taggedEntrant(collision, "Car")) {
        // The first child must be the wreck effect, since it is found by position and not by name.
        if (auto* effect = gameObject().child(0)) effect->setActive(true);
        // Leaves the effect three seconds to show before the ship is removed.
        invoke("destroythis", 3);
        wreckVehicle();
    }
}

void SpaceShipBehavior::destroythis() { kes::engine().destroy(&gameObject()); }

void SpaceShipBehavior::abc() {
    kes::GameObject* car = run::currentCar();
    if (!car) return;
    float dx = transform().position().x - car->transform().position().x;
    // Only switches the sound on; unlike the blade's update(), it has no branch that turns it off.
    if (dx >= -100 && dx <= 100) pickups::setAudioOn(gameObject(), true);
}

void SpaceShipBehavior::dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }

void SpaceShipBehavior::reflect(kes::ClassBuilder<SpaceShipBehavior>& c) {
    c.field("check", &SpaceShipBehavior::check);
    c.op("destroythis", &SpaceShipBehavior::destroythis);
    c.op("abc", &SpaceShipBehavior::abc);
}

// --- water

void CheckWaterCollision::start() {
    changemat = false;
    dress();
}

void CheckWaterCollision::update() {
    // Acts as a request: setting changemat makes the next update() apply the material for the
    // current environment.
    if (!changemat) return;
    changemat = false;
    dress();
}

void CheckWaterCollision::dress() {
    int n = run::Game::EnvirenmentNo;
    auto* r = getComponent<kes::Renderer>();
    if (!r) return;
    // Environments count from 1 and the list from 0, so environment 1 uses WaterMat[0]. A number
    // out of range or an empty slot is logged and leaves the present material in place.
    if (n < 1 || n > int(WaterMat.size()) || !WaterMat[size_t(n - 1)]) {
        kes::debugLog().info("No water material for environment " + std::to_string(n) + ".");
        return;
    }
    r->setSharedMaterial(WaterMat[size_t(n - 1)]);
}

// The flag follows the latest event, whoever caused it: a pool only ever
// holds the vehicle and what it throws.
void CheckWaterCollision::onTriggerEnter2D(kes::Collider2D&) { run::Car::CarInsideWater = true; }

void CheckWaterCollision::onTriggerExit2D(kes::Collider2D&) { run::Car::CarInsideWater = false; }

void CheckWaterCollision::dumpState(nlohmann::json& j) const {
    nlohmann::json w = nlohmann::json::object();
    auto* r = getComponent<kes::Renderer>();
    w["material"] = r ? r->sharedMaterial()->name() : "";
    j[kClassName] = std::move(w);
}

void CheckWaterCollision::reflect(kes::ClassBuilder<CheckWaterCollision>& c) {
    c.global("changemat", &CheckWaterCollision::changemat);
}

// --- push

void AddForce::onCollisionEnter2D(const kes::Collision2D& collision) {
    if (!pickups::taggedEntrant(collision, "Player")) return;
    // The push acts on this object along x, not on the player that touched it.
    if (auto* rb = getComponent<kes::Rigidbody2D>()) rb->addForce({kPush, 0}, kes::ForceMode2D::Force);
    // The half second lets the push be seen before the object disappears.
    kes::engine().destroy(&gameObject(), 0.5f);
}

void AddForce::reflect(kes::ClassBuilder<AddForce>&) {}

}  // namespace kestrava
