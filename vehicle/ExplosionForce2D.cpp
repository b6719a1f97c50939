/*
 * Resets the object's rotation, then throws it with one impulse along its up axis, so the part
 * flies the same way however it was turned before. A missing body is added first.
 */
#include "vehicle/ExplosionForce2D.h"

#include <nlohmann/json.hpp>

namespace kestrava {

using namespace kes;

void ExplosionForce2D::start() {
    transform().setRotation(Quat{});
    auto* rb = getComponent<Rigidbody2D>();
    if (!rb) rb = &gameObject().addComponent<Rigidbody2D>();
    rb2D = rb;
    // Set before the impulse because mass decides the launch speed: 50 over a mass of 1 gives 50.
    rb->setMass(1);
    rb->setGravityScale(1);
    rb->addForce(transform().up().xy() * thrust, ForceMode2D::Impulse);
}

void ExplosionForce2D::reflect(ClassBuilder<ExplosionForce2D>& c) {
    c.field("rb2D", &ExplosionForce2D::rb2D);
    c.field("thrust", &ExplosionForce2D::thrust);
}

}  // namespace kestrava
