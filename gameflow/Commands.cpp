// The command words of the interface's buttons, the pedals and the promotions.
#include "gameflow/GameManager.h"

#include "gameflow/catalogue.h"
#include "gameflow/config.h"
#include "gameflow/controls.h"
#include "gameflow/links.h"
#include "runstate/keys.h"

namespace kestrava {

using namespace flow;

void GameManager::BtnClick(std::string btn) {
    const PriceList& price = prices();
    links::recordCommand(btn);
    if (btn == "left") {
        if (Cars.empty()) return;
        int next = Car_number - 1;
        selectVehicle(next < 0 ? int(Cars.size()) - 1 : next);
    } else if (btn == "right") {
        if (Cars.empty()) return;
        int next = Car_number + 1;
        selectVehicle(next > int(Cars.size()) - 1 ? 0 : next);
    } else if (btn == "closeability") {
        kes::gameTime().timeScale = 1;
    } else if (btn == "addability") {
        kes::gameTime().timeScale = 0;
    } else if (btn == "magnetability") {
        if (pay(Currency::Coins, price.magnetCoins, LowCashText)) {
            MagnetAbility = true;
            setShopButton(MagnetAbilityBtn, false);
        }
    } else if (btn == "boostability") {
        if (pay(Currency::Coins, price.boostCoins, LowCashText)) {
            BoostAbility = true;
            setShopButton(BoostAbilityBtn, false);
            stored::addToCount(store(), keys::kBostcount);
        }
    } else if (btn == "antigravityability") {
        if (pay(Currency::Gems, price.antiGravityGems, LowCashText)) {
            AntiGravityAbility = true;
            setShown(GamePlayAntigravityBtn, true);
            setShopButton(AntiGravityAbilityBtn, false);
        }
    } else if (btn == "teleportability") {
        // The in-run shop's teleport button says this word too; its message must show where the player is.
        if (pay(Currency::Gems, price.teleportGems, isShown(AbilityPanelGamePlay) ? LowCashTextGamePlay : LowCashText)) {
            TeleportAbility = true;
            setShopButton(TeleportAbilityBtnOFMenuPanel, false);
        }
    } else if (btn == "addmagnetability") {
        if (pay(Currency::Coins, price.magnetCoins, LowCashTextGamePlay)) {
            MagnetStart = true;
            setShopButton(GameAddMagnetAbilityBtn, false);
        }
    } else if (btn == "addboostability") {
        if (pay(Currency::Coins, price.boostCoins, LowCashTextGamePlay)) {
            DiamondCount = 10;
            setShopButton(GameAddBoostAbilityBtn, false);
            stored::addToCount(store(), keys::kBostcount);
        }
    } else if (btn == "addntigravityability") {
        if (pay(Currency::Gems, price.antiGravityGems, LowCashTextGamePlay)) {
            AntiGravityAbility = true;
            setShown(GamePlayAntigravityBtn, true);
            setShopButton(GameAddAntiGravityAbilityBtn, false);
        }
    } else if (btn == "addfuel") {
        if (pay(Currency::Coins, price.fuelCoins, LowCashTextGamePlay)) {
            links::setVehicleFuel(100);
            setShopButton(GameAddFuelBtn, false);
        }
    } else if (btn == "GamePlayAntiGravityBtn") {
        setShown(GamePlayAntigravityBtn, false);
        AntiGravityStart = true;
        antigravitytime = 1;
        setShown(AntiGravitySlider, true);
        writeKey("antigravitysuit", 1);
    } else if (btn == "teleporting") {
        TeleportAbility = false;
        abc = true;
        if (!teleportalTemplate.empty())
            TelePortal = kes::engine().instantiate(teleportalTemplate, {vehicleX() + 200, 500, 0});
        setShown(TeleportingBtn, false);
        writeKey("teleach", 2);
    } else if (btn == "soundoff") {
        setShown(SoundOffBtn, false);
        setShown(SoundOnBtn, true);
        writeKey("sound", 1);
        SoundCheck();
    } else if (btn == "soundon") {
        setShown(SoundOffBtn, true);
        setShown(SoundOnBtn, false);
        writeKey("sound", 0);
        SoundCheck();
    } else if (btn == "pause") {
        kes::gameTime().timeScale = 0;
        pauseAudio(true);
    } else if (btn == "resume") {
        kes::gameTime().timeScale = 1;
        pauseAudio(readKey("sound") != 0);
    } else if (btn == "restart") {
        setShown(LoadingPanel, true);
        writeKey("restart", 1);
        kes::engine().reloadScene();
    } else if (btn == "home") {
        setShown(LoadingPanel, true);
        kes::engine().reloadScene();
    } else if (btn == "revive") {
        links::showRewardedVideoAd();
        revivevideo = true;
    } else if (btn == "reviveclose") {
        setShown(RevivePanel, false);
        LevelFail();
    } else if (btn == "watchvideoad") {
        links::showRewardedVideoAd();
        VideoReward = true;
    } else if (btn == "share") {
        kes::engine().share(std::string(config::kShareTitle), std::string(config::kStorePageUrl));
    } else if (btn == "rateus") {
        kes::engine().openUrl(std::string(config::kStorePageUrl));
    } else if (btn == "leaderbord") {
        links::showLeaderboard();
    } else if (btn == "achievements") {
        links::showAchievements();
    } else if (btn == "yes") {
        kes::engine().quit();
    }
}

void GameManager::RaceDown() {
    links::recordPedal(links::Pedal::ThrottleDown);
    links::setVehicleRacePress(true);
}
void GameManager::RaceUp() {
    links::recordPedal(links::Pedal::ThrottleUp);
    links::setVehicleRacePress(false);
}
void GameManager::BrakeDown() {
    links::recordPedal(links::Pedal::BrakeDown);
    links::setVehicleBrakePress(true);
}
void GameManager::BrakeUp() {
    links::recordPedal(links::Pedal::BrakeUp);
    links::setVehicleBrakePress(false);
}

void GameManager::bannerad(std::string id) {
    for (const auto& promo : config::kPromotions)
        if (promo.id == id) {
            kes::engine().openUrl(std::string(promo.url));
            return;
        }
    kes::debugLog().info("No promotion named " + id + ".");
}

}  // namespace kestrava
