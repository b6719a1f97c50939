// A water pool: tells the vehicle it is in water and wears the world's
// water look, again after a teleport.
#pragma once

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/render/material.h"
#include "runstate/RunState.h"

namespace kestrava {

class CheckWaterCollision : public kes::Component {
public:
    static constexpr const char* kClassName = "CheckWaterCollision";

    /// Request to re-dress the water after a teleport (the first pool that ticks takes it).
    static inline bool& changemat = run::World::changemat;

    /// Water material per environment: entry n - 1 for environment n.
    std::vector<kes::MaterialPtr> WaterMat;

    void start();
    void update();
    void onTriggerEnter2D(kes::Collider2D& other);
    void onTriggerExit2D(kes::Collider2D& other);

    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<CheckWaterCollision>& c);

private:
    void dress();
};

}  // namespace kestrava
