// A magnet dropped after a level-up: falls, freezes where it lands, and
// starts (or restarts) a magnet period when the vehicle takes it.
#pragma once

#include "engine/audio/clip.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace kestrava {

class MagnetBehavior : public kes::Component {
public:
    static constexpr const char* kClassName = "MagnetBehavior";

    /// The magnet pickup sound.
    kes::ClipPtr fuelClip;

    void onCollisionEnter2D(const kes::Collision2D& collision);
    void onTriggerEnter2D(kes::Collider2D& other);
    /// End of the collect animation: the magnet goes 5 seconds later.
    void OnComplete();

    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<MagnetBehavior>& c);
};

}  // namespace kestrava
