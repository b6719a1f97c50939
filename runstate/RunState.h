// The run's shared state: the class-wide fields through which the game's
// subsystems meet, and the small interfaces of the components they ask for.
// Each owner class keeps its field names as references to these, so the state
// dump shows them under the same class (classes.GameManager.Level_fail).
#pragma once

#include <optional>

#include "engine/core/engine.h"
#include "runstate/catalogue_counts.h"

namespace kestrava::run {

/// The scene's game controller, as the subsystems below it see it.
class Controller : public kes::Component {
public:
    /// The run's vehicle clone, or nullptr while none exists.
    virtual kes::GameObject* currentCar() const = 0;
    /// The track colour of world `world` (1-based), if the scene gives one.
    virtual std::optional<kes::Color> trackColor(int world) const = 0;
    /// The vehicle went through the portal: the controller moves it on.
    virtual void portalEntered() = 0;
};

/// The live vehicle, as the hazards and the legacy selector see it.
class Vehicle : public kes::Component {
public:
    /// Wrecks the vehicle (explosion, the run fails).
    virtual void DestroyBike() = 0;
};

/// A camera that follows one object.
class Follower : public kes::Component {
public:
    virtual void follow(kes::GameObject* target) = 0;
};

/// GameManager's class-wide fields.
struct Game {
    static inline kes::Ref<Controller> controller;
    static inline int EnvirenmentNo = 0;
    static inline int Car_number = 0;
    static inline int Coin_Score = 0;
    static inline int Total_Coin_Score = 0;
    static inline bool Level_fail = false;
    static inline bool CoinCollectSound = false;
    static inline bool LowFuelInidication = false;
    static inline float GravityScale = 0;
    static inline bool ReviveGame = false;
    static inline float DiamondCount = 0;
    static inline bool BostStart = false;
    static inline kes::Vec3 carpos{};
    static inline bool MagnetStart = false;
    static inline bool StartMagnetEffect = false;
    static inline bool SpawnGem = false;
    static inline bool abc = false;
    static inline bool VideoReward = false;
    static inline bool revivevideo = false;
};

/// VehicleSimpleControl's class-wide fields.
struct Car {
    static inline kes::Ref<Vehicle> live;
    static inline kes::Vec3 StartPosition{};
    static inline float DistanceCovered = 0;
    static inline float FuelLevel = catalogue::kFullTank;
    static inline bool BackFlipBool = false;
    static inline bool FrontFlipBool = false;
    static inline bool CarInsideWater = false;
    static inline bool OneTime = false;
    static inline bool BodyColide = false;
};

/// The tyre and roof probes' class-wide fields (DetectCollision, FlipCheck).
struct Probes {
    /// True when that tyre is OFF the ground.
    static inline bool FrontTyreOnGround = false;
    static inline bool BackTyreOnGround = false;
    static inline bool FrontWheelMud = false;
    static inline bool BackWheelMud = false;
    /// Where the vehicle was last wrecked.
    static inline kes::Vec2 cardestroy{};
};

/// The track's and the pickups' class-wide flags.
struct World {
    /// A fuel can is out on the track (MyTerrain2DGenerator).
    static inline bool GenerateFuel = false;
    /// The water takes the current world's materials (CheckWaterCollision).
    static inline bool changemat = false;
    /// A checkpoint was passed (checkpoint).
    static inline bool pointtaken = false;
    /// Every drawn path removes itself (DestroyPath).
    static inline bool IntantDestroy = false;
};

/// The live controller, or nullptr outside a game scene.
inline Controller* controller() { return Game::controller.get(); }
/// The run's vehicle clone, or nullptr while none exists.
inline kes::GameObject* currentCar() {
    Controller* c = controller();
    return c ? c->currentCar() : nullptr;
}

/// Every field above back to what a fresh process has.
void reset();

}  // namespace kestrava::run
