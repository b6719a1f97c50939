// The teleport portal: falls, freezes as a trigger where it lands, and asks
// the game controller for the teleport when the vehicle drives in.
#pragma once

#include "engine/audio/clip.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace kestrava {

class TelePortalBehavior : public kes::Component {
public:
    static constexpr const char* kClassName = "TelePortalBehavior";

    /// Played as the vehicle enters.
    kes::ClipPtr TeleportSound;

    void onCollisionEnter2D(const kes::Collision2D& collision);
    void onTriggerEnter2D(kes::Collider2D& other);

    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<TelePortalBehavior>& c);
};

}  // namespace kestrava
