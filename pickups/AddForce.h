// A loose piece that gets shoved forward when the "Player" object bumps it.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace kestrava {

class AddForce : public kes::Component {
public:
    static constexpr const char* kClassName = "AddForce";

    void onCollisionEnter2D(const kes::Collision2D& collision);

    /// The shove along +x, applied as a force for one physics step.
    static constexpr float kPush = 1500;

    static void reflect(kes::ClassBuilder<AddForce>& c);
};

}  // namespace kestrava
