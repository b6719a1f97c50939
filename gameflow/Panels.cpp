// The panels the frame tick keeps current: the two ability shops, the
// environment, vehicle and upgrade panels.
#include "gameflow/GameManager.h"

#include "gameflow/catalogue.h"
#include "gameflow/controls.h"
#include "gameflow/links.h"
#include "runstate/keys.h"

namespace kestrava {

using namespace flow;

void GameManager::refreshMenuShop() {
    if (!isShown(AbilityPanel)) return;
    setText(AbiltyPanelCoinText1, std::to_string(readKey("score")));
    setText(AbiltyPanelGemText1, std::to_string(readKey("gems")));
}

void GameManager::refreshGamePlayShop() {
    if (!isShown(AbilityPanelGamePlay)) return;
    setText(AbiltyPanelCoinText2, std::to_string(readKey("score")));
    setText(AbiltyPanelgemText2, std::to_string(readKey("gems")));
    setShopButton(TeleportAbilityBtnOFGamePanel, !TeleportAbility && !abc);
    setShopButton(GameAddFuelBtn, links::vehicleFuel() < 20);
    setShopButton(GameAddMagnetAbilityBtn, MagnetTime < 0.01f);
    setShopButton(GameAddBoostAbilityBtn, DiamondCount < 10);
    setShopButton(GameAddAntiGravityAbilityBtn, EnvirenmentNo > 3 && !AntiGravityAbility);
}

void GameManager::refreshEnvironmentPanel() {
    setText(PlanetNameText, planetName);
    if (readKey(keys::env(EnvirenmentNo)) == 2) {
        setShown(EnvUnlockBtnCoin, false);
        setShown(EnvUnlockBtnGem, false);
        setShown(EnvNextBtn, true);
    } else {
        setShown(EnvUnlockBtnCoin, true);
        setShown(EnvUnlockBtnGem, true);
        setText(EnvPurchaseAmountCoinText, std::to_string(EnvPrice));
        setText(EnvPurchaseAmountGemText, std::to_string(EnvGems));
        setShown(EnvNextBtn, false);
    }
}

void GameManager::refreshVehiclePanel() {
    if (readKey(keys::car(Car_number)) == 2) {
        setShown(VehicleUnlockBtnCoin, false);
        setShown(VehicleUnlockBtnGem, false);
        setShown(VehicleNextBtn, true);
        setShown(UpdateBtn, true);
    } else {
        setShown(VehicleUnlockBtnCoin, true);
        setShown(VehicleUnlockBtnGem, true);
        setShown(VehicleNextBtn, false);
        setText(VehiclePriceCoinText, std::to_string(CarPrice));
        setText(VehiclePriceGemText, std::to_string(CarGems));
        setShown(UpdateBtn, false);
    }
}

void GameManager::refreshUpgradePanel() {
    const int c = Car_number;
    for (auto part : keys::kParts)
        if (readKey(keys::upgrade(c, part)) == 0) writeKey(keys::upgrade(c, part), 1);
    const int engineLevel = readKey(keys::upgrade(c, "engine"));
    const int suspensionLevel = readKey(keys::upgrade(c, "suspension"));
    const int tyresLevel = readKey(keys::upgrade(c, "tyres"));
    const int farwardLevel = readKey(keys::upgrade(c, "farward"));
    const int top = prices().maxUpgradeLevel, step = prices().upgradeStep;
    setInteractable(UpdateEngineBtn, engineLevel < top);
    setInteractable(UpdateSuspentionBtn, suspensionLevel < top);
    setInteractable(UpdateTyresBtn, tyresLevel < top);
    setInteractable(UpdatefarwardBtn, farwardLevel < top);
    setText(EngineUpdatePriceText, std::to_string(engineLevel * step));
    setText(FarwardUpdatePriceText, std::to_string(farwardLevel * step));
    setText(SuspentionUpdatePriceText, std::to_string(suspensionLevel * step));
    setText(TyreUpdatePriceText, std::to_string(tyresLevel * step));
    setText(EngineLevelAchieveText, std::to_string(engineLevel));
    setText(SuspebsionLevelAchieveText, std::to_string(suspensionLevel));
    setText(TyreLevelAchieveText, std::to_string(tyresLevel));
    setText(FarwardLevelAchieveText, std::to_string(farwardLevel));
}

}  // namespace kestrava
