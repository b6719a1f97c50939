/*
 * Forwards the controller's requests to the vehicle, track, water, ads and game services. Calls
 * take one of two routes: class-wide statics are read or written directly, while per-instance
 * calls look up the live object each time and drop the request when there is none. Run events go
 * the same way to runListener. Nothing is stored here, so a dropped request is not retried.
 */
#include "gameflow/links.h"

#include "engine/ui/tween.h"
#include "pickups/CheckWaterCollision.h"
#include "presentation/PathDrawing.h"
#include "services/AdsManager.h"
#include "services/playServicesScript.h"
#include "track/MyTerrain2DGenerator.h"
#include "vehicle/DetectCollision.h"
#include "vehicle/VehicleSimpleControl.h"

namespace kestrava::links {

using Car = VehicleSimpleControl;

// These are statics of the vehicle class, so a value set before a vehicle exists is kept until
// something overwrites it.
void setVehicleStartPosition(kes::Vec3 p) { Car::StartPosition = p; }
float vehicleDistanceCovered() { return Car::DistanceCovered; }
void setVehicleDistanceCovered(float d) { Car::DistanceCovered = d; }
float vehicleFuel() { return Car::FuelLevel; }
void setVehicleFuel(float f) { Car::FuelLevel = f; }
bool vehicleFrontFlip() { return Car::FrontFlipBool; }
bool vehicleBackFlip() { return Car::BackFlipBool; }
bool vehicleInWater() { return Car::CarInsideWater; }
bool vehicleBodyColide() { return Car::BodyColide; }
void setVehicleBoostLatch(bool on) { Car::OneTime = on; }

bool vehicleRacePress() {
    Car* car = Car::Instance();
    return car && car->RacePress;
}
bool vehicleBrakePress() {
    Car* car = Car::Instance();
    return car && car->BrakePress;
}
// Fetches the listener once and tests that pointer, as the other record calls do; without a
// listener the event is lost, not queued.
void recordRunStart() {
    if (RunListener* r = runListener.get()) r->runBegun();
}
void recordRunSpawn(kes::Vec3 at) {
    if (RunListener* r = runListener.get()) r->runSpawned(at);
}
void recordRunEnd() {
    if (RunListener* r = runListener.get()) r->runEnded();
}
void recordRevive() {
    if (RunListener* r = runListener.get()) r->runRevived();
}
void recordPedal(Pedal p) {
    if (RunListener* r = runListener.get()) r->pedal(p);
}
void recordCommand(const std::string& word) {
    if (RunListener* r = runListener.get()) r->command(word);
}
void recordOperation(const std::string& name) {
    if (RunListener* r = runListener.get()) r->operation(name);
}

void setVehicleRacePress(bool on) {
    if (Car* car = Car::Instance()) car->RacePress = on;
}
void setVehicleBrakePress(bool on) {
    if (Car* car = Car::Instance()) car->BrakePress = on;
}
bool frontTyreOffGround() { return DetectCollision::FrontTyreOnGround; }
bool backTyreOffGround() { return DetectCollision::BackTyreOnGround; }

// Sets a flag on the live generator, so it needs one in the scene; the water and path requests
// below set class-wide flags and need no object.
void requestTrackMaterials() {
    if (auto* track = MyTerrain2DGenerator::Instance()) track->changemat_tele = true;
}
void requestWaterMaterials() { CheckWaterCollision::changemat = true; }
void destroyDrawnPaths() { DestroyPath::IntantDestroy = true; }

void showRewardedVideoAd() {
    if (auto* ads = AdsManager::Instance()) ads->ShowRewardedVideoAd();
}
void showInterstitial() {
    if (auto* ads = AdsManager::Instance()) ads->ShowInterstitail();
}
void showBannerTop() {
    if (auto* ads = AdsManager::Instance()) ads->showBannertopcentre();
}
void hideBannerTop() {
    if (auto* ads = AdsManager::Instance()) ads->hideBannertopcentre();
}
void showBannerBottom() {
    if (auto* ads = AdsManager::Instance()) ads->showBannerbottomcentre();
}
void hideBannerBottom() {
    if (auto* ads = AdsManager::Instance()) ads->hideBannerbottomcentre();
}
void showVideoOrInterstitial() {
    if (auto* ads = AdsManager::Instance()) ads->ShowVideoOrInterstitial();
}

void showLeaderboard() { playServicesScript::showLeaderboard(); }
void showAchievements() { playServicesScript::showAchievement(); }

void setAnimationEnabled(kes::GameObject& obj, bool on) {
    if (auto* tween = obj.getComponent<kes::Tween>()) setAnimationEnabled(*tween, on);
}

// Enabling comes before play, and a tween already playing is left alone, so repeated calls with
// true do not start it over. Passing false just disables it, with no stop or rewind here.
void setAnimationEnabled(kes::Tween& tween, bool on) {
    tween.setEnabled(on);
    if (on && !tween.isPlaying()) tween.play();
}

void restartAnimation(kes::GameObject& obj) {
    if (auto* tween = obj.getComponent<kes::Tween>()) tween->restart();
}

}  // namespace kestrava::links
