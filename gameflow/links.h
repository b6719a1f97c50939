// The few calls the game controller makes into components of other folders
// (vehicle, track, water, drawn paths, ads, game services, animations) and
// what it tells the run's records.
// Going through here keeps the controller's rules readable and lets each
// call fall back to nothing when the other side is absent from a scene.
#pragma once

#include <string>

#include "engine/core/engine.h"

namespace kes {
class Tween;
}

namespace kestrava::links {

// The vehicle's class-wide state.
void setVehicleStartPosition(kes::Vec3 p);
float vehicleDistanceCovered();
void setVehicleDistanceCovered(float d);
float vehicleFuel();
void setVehicleFuel(float f);
bool vehicleFrontFlip();
bool vehicleBackFlip();
bool vehicleInWater();
bool vehicleBodyColide();
/// Asks the vehicle to apply or remove its boost once.
void setVehicleBoostLatch(bool on);
/// Pedal flags of the live vehicle; false without one.
bool vehicleRacePress();
bool vehicleBrakePress();
void setVehicleRacePress(bool on);
void setVehicleBrakePress(bool on);
/// Tyre clearance flags: true when that tyre is well above the track.
bool frontTyreOffGround();
bool backTyreOffGround();

/// Asks the track and the water for the current world's materials.
void requestTrackMaterials();
void requestWaterMaterials();
/// Makes every drawn path remove itself.
void destroyDrawnPaths();

// The ad manager.
void showRewardedVideoAd();
void showInterstitial();
void showBannerTop();
void hideBannerTop();
void showBannerBottom();
void hideBannerBottom();
void showVideoOrInterstitial();

// The game-services platform.
void showLeaderboard();
void showAchievements();

// The run's records and log: when the run starts, where the vehicle was cloned, when it ends, a revive,
// and the inputs a re-simulation needs. The records sit above the controller and register a listener.
enum class Pedal { ThrottleDown, ThrottleUp, BrakeDown, BrakeUp };
class RunListener : public kes::Component {
public:
    virtual void runBegun() = 0;
    virtual void runSpawned(kes::Vec3 at) = 0;
    virtual void runEnded() = 0;
    virtual void runRevived() = 0;
    virtual void pedal(Pedal p) = 0;
    virtual void command(const std::string& word) = 0;
    /// A controller operation a control calls directly (not through the command dispatcher).
    virtual void operation(const std::string& name) = 0;
};
/// The scene's listener; none outside a game scene with records.
inline kes::Ref<RunListener> runListener;

void recordRunStart();
void recordRunSpawn(kes::Vec3 at);
void recordRunEnd();
void recordRevive();
void recordPedal(Pedal p);
void recordCommand(const std::string& word);
void recordOperation(const std::string& name);

// Editor-authored animations on interface objects.
void setAnimationEnabled(kes::GameObject& obj, bool on);
void setAnimationEnabled(kes::Tween& tween, bool on);
void restartAnimation(kes::GameObject& obj);

}  // namespace kestrava::links
