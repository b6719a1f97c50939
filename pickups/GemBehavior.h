// A gem dropped after a level-up: falls, freezes where it lands, and banks
// one gem in the store the moment the vehicle touches it.
#pragma once

#include "engine/audio/clip.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace kestrava {

class GemBehavior : public kes::Component {
public:
    static constexpr const char* kClassName = "GemBehavior";

    /// Played when the gem is collected.
    kes::ClipPtr fuelClip;

    void onCollisionEnter2D(const kes::Collision2D& collision);
    void onTriggerEnter2D(kes::Collider2D& other);
    /// End of the collect animation: the gem goes 5 seconds later.
    void OnComplete();

    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<GemBehavior>& c);
};

}  // namespace kestrava
