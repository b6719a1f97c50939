// A spinning blade: wrecks the vehicle once, then its whole hazard holder
// (two levels up) goes 3 seconds later.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace kestrava {

class BladeRotarte : public kes::Component {
public:
    static constexpr const char* kClassName = "BladeRotarte";

    void update();
    void onCollisionEnter2D(const kes::Collision2D& collision);
    /// Removes the hazard holder, the blade's grandparent.
    void DestroyBlade();

    /// Spin, degrees per second.
    static constexpr float kSpin = 50;
    /// The whirr is heard while the vehicle is within this many units in x.
    static constexpr float kHearing = 100;

    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<BladeRotarte>& c);
};

}  // namespace kestrava
