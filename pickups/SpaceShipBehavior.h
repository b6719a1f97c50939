// A spaceship hanging over the track: drops when the vehicle comes within
// 80 units, wrecks it on contact, and goes once the vehicle is far past.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace kestrava {

class SpaceShipBehavior : public kes::Component {
public:
    static constexpr const char* kClassName = "SpaceShipBehavior";

    /// The ship has been released.
    bool check = false;

    void start();
    void update();
    void onCollisionEnter2D(const kes::Collision2D& collision);
    /// Removes the ship.
    void destroythis();
    /// Switches the ship's hum on when the vehicle is within 100 units in x.
    void abc();

    /// The ship drops once the vehicle is this close in x (or past it).
    static constexpr float kDropDistance = 80;
    /// The ship is removed once the vehicle is this far past it.
    static constexpr float kLeftBehind = 500;
    /// Mass of a ship that has landed on the ground.
    static constexpr float kLandedMass = 100;

    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<SpaceShipBehavior>& c);
};

}  // namespace kestrava
