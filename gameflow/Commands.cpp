// The command words of the interface's buttons, the pedals and the promotions.
#include <string_view>
#include <utility>

#include "gameflow/GameManager.h"
#include "gameflow/config.h"
#include "gameflow/controls.h"
#include "gameflow/links.h"
#include "runstate/keys.h"

namespace kestrava {

using namespace flow;

// Records the word, tries the ability words, then searches the table for an exact match. A word
// found in neither is recorded and otherwise ignored. The handlers capture nothing and get the
// controller as an argument, so the static table can outlive a scene reload.
void GameManager::BtnClick(std::string btn) {
    links::recordCommand(btn);
    if (abilityCommand(btn)) return;
    // Panel changes that go with a word are wired on its button in the scene.
    static const std::pair<std::string_view, void (*)(GameManager&)> kCommands[] = {
        {"left",
         [](GameManager& g) {
             // Wraps around the ends: with five cars, left from 0 selects 4 and right from 4
             // selects 0. The empty check keeps left from asking for vehicle -1.
             if (!g.Cars.empty()) g.selectVehicle(Car_number - 1 < 0 ? int(g.Cars.size()) - 1 : Car_number - 1);
         }},
        {"right",
         [](GameManager& g) {
             if (!g.Cars.empty()) g.selectVehicle(Car_number + 1 > int(g.Cars.size()) - 1 ? 0 : Car_number + 1);
         }},
        {"soundoff", [](GameManager& g) { g.switchSound(true); }},
        {"soundon", [](GameManager& g) { g.switchSound(false); }},
        {"pause",
         [](GameManager&) {
             kes::gameTime().timeScale = 0;
             pauseAudio(true);
         }},
        {"resume",
         [](GameManager&) {
             kes::gameTime().timeScale = 1;
             // Resuming must respect the player's switch: a nonzero kSound means sound is off, so
             // the audio stays paused while the game runs on.
             pauseAudio(readKey(keys::kSound) != 0);
         }},
        {"restart",
         [](GameManager& g) {
             // Must be stored before the reload. The new scene's start() reads it to skip the menu
             // and begin a run at once; "home" leaves the key alone.
             writeKey(keys::kRestart, 1);
             g.reloadBehindLoading();
         }},
        {"home", [](GameManager& g) { g.reloadBehindLoading(); }},
        {"revive",
         [](GameManager&) {
             links::showRewardedVideoAd();
             // Each of the two ad words raises its own flag, telling a revival from an ordinary
             // reward. Both are class-wide and are lowered by start().
             revivevideo = true;
         }},
        {"reviveclose",
         [](GameManager& g) {
             // Declining the revival ends the run through LevelFail.
             setShown(g.RevivePanel, false);
             g.LevelFail();
         }},
        {"watchvideoad",
         [](GameManager&) {
             links::showRewardedVideoAd();
             VideoReward = true;
         }},
        {"share",
         [](GameManager&) {
             kes::engine().share(std::string(config::kShareTitle), std::string(config::kStorePageUrl));
         }},
        {"rateus", [](GameManager&) { kes::engine().openUrl(std::string(config::kStorePageUrl)); }},
        {"leaderbord", [](GameManager&) { links::showLeaderboard(); }},
        {"achievements", [](GameManager&) { links::showAchievements(); }},
        {"yes", [](GameManager&) { kes::engine().quit(); }},
    };
    for (const auto& [word, run] : kCommands)
        if (word == btn) {
            run(*this);
            return;
        }
}

// SoundCheck shows the switch that undoes the choice and pauses or resumes all audio.
void GameManager::switchSound(bool off) {
    // The key is written first because SoundCheck takes no argument and reads the choice back from
    // it.
    writeKey(keys::kSound, off ? 1 : 0);
    SoundCheck();
}

// Instance fields are lost in the reload; class-wide ones and stored keys carry over, which is how
// a restart finds its world and vehicle again.
void GameManager::reloadBehindLoading() {
    setShown(LoadingPanel, true);
    kes::engine().reloadScene();
}

// Press and release must both be bound, since the press state set here lasts until RaceUp clears
// it.
void GameManager::RaceDown() {
    links::recordPedal(links::Pedal::ThrottleDown);
    links::setVehicleRacePress(true);
}
void GameManager::RaceUp() {
    links::recordPedal(links::Pedal::ThrottleUp);
    links::setVehicleRacePress(false);
}
// The brake has its own press state, independent of the throttle, so both pedals can be held
// together.
void GameManager::BrakeDown() {
    links::recordPedal(links::Pedal::BrakeDown);
    links::setVehicleBrakePress(true);
}
void GameManager::BrakeUp() {
    links::recordPedal(links::Pedal::BrakeUp);
    links::setVehicleBrakePress(false);
}

// Opens the page of the promotion whose id matches exactly; an unknown id is logged and opens
// nothing.
void GameManager::bannerad(std::string id) {
    for (const auto& promo : config::kPromotions)
        if (promo.id == id) {
            kes::engine().openUrl(std::string(promo.url));
            return;
        }
    kes::debugLog().info("No promotion named " + id + ".");
}

}  // namespace kestrava
