// Flings a vehicle part free when switched on: the wreck turns them on.
#pragma once

#include "engine/core/engine.h"
#include "engine/physics2d/physics2d.h"

namespace kestrava {

class ExplosionForce2D : public kes::Component {
public:
    static constexpr const char* kClassName = "ExplosionForce2D";

    kes::Ref<kes::Rigidbody2D> rb2D;
    float thrust = 50;

    void start();

    static void reflect(kes::ClassBuilder<ExplosionForce2D>& c);
};

}  // namespace kestrava
