// The panels the frame tick keeps current: the two ability shops, the
// environment, vehicle and upgrade panels.
#include "gameflow/GameManager.h"
#include "gameflow/catalogue.h"
#include "gameflow/controls.h"
#include "gameflow/links.h"
#include "runstate/keys.h"

namespace kestrava {

using namespace flow;

// Returns while the panel is hidden, so the wallet is read for these labels only on frames where
// they can be seen.
void GameManager::refreshMenuShop() {
    if (!isShown(AbilityPanel)) return;
    showBalances(AbiltyPanelCoinText1, AbiltyPanelGemText1);
}

// Each button is on only while its purchase could add something, and the state is worked out
// afresh each tick. The balance plays no part, so a button can be lit when the player can't afford
// it.
void GameManager::refreshGamePlayShop() {
    if (!isShown(AbilityPanelGamePlay)) return;
    showBalances(AbiltyPanelCoinText2, AbiltyPanelgemText2);
    setShopButton(TeleportAbilityBtnOFGamePanel, !TeleportAbility && !abc);
    setShopButton(GameAddFuelBtn, links::vehicleFuel() < 20);
    // The threshold stands in for zero, so a tiny remainder left in the float doesn't keep the
    // button grey.
    setShopButton(GameAddMagnetAbilityBtn, MagnetTime < 0.01f);
    setShopButton(GameAddBoostAbilityBtn, DiamondCount < 10);
    // Worlds 1 to 3 don't offer this at all; from world 4 on it is offered until the ability is
    // held.
    setShopButton(GameAddAntiGravityAbilityBtn, EnvirenmentNo > 3 && !AntiGravityAbility);
}

namespace {

// A locked world or vehicle shows its two unlock buttons with their prices; an unlocked one its next button.
void showUnlockOffer(bool unlocked, const Ref<kes::Button>& coinBtn, const Ref<kes::Button>& gemBtn,
                     const Ref<kes::Button>& nextBtn, const Ref<kes::Text>& coinText, const Ref<kes::Text>& gemText,
                     int coins, int gems) {
    setShown(coinBtn, !unlocked);
    setShown(gemBtn, !unlocked);
    setShown(nextBtn, unlocked);
    // The price labels belong to the buttons just hidden, so an unlocked item leaves their old
    // text alone.
    if (unlocked) return;
    setText(coinText, std::to_string(coins));
    setText(gemText, std::to_string(gems));
}

}  // namespace

void GameManager::refreshEnvironmentPanel() {
    setText(PlanetNameText, planetName);
    // Only a stored 2 counts as unlocked; any other value keeps the offer up.
    showUnlockOffer(readKey(keys::env(EnvirenmentNo)) == 2, EnvUnlockBtnCoin, EnvUnlockBtnGem, EnvNextBtn,
                    EnvPurchaseAmountCoinText, EnvPurchaseAmountGemText, EnvPrice, EnvGems);
}

// The prices shown are the ones selectVehicle() worked out for Car_number, so a new choice has to
// go through it or the labels keep the previous vehicle's prices.
void GameManager::refreshVehiclePanel() {
    const bool unlocked = readKey(keys::car(Car_number)) == 2;
    showUnlockOffer(unlocked, VehicleUnlockBtnCoin, VehicleUnlockBtnGem, VehicleNextBtn, VehiclePriceCoinText,
                    VehiclePriceGemText, CarPrice, CarGems);
    setShown(UpdateBtn, unlocked);
}

void GameManager::refreshUpgradePanel() {
    const int c = Car_number;
    // A part never bought reads 0 and is raised to 1 before anything is priced. The price is level
    // times step, so at level 0 buyUpgrade() would charge 0 × 4000 = 0 coins for the first step.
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
    // The labels use the same formula as buyUpgrade(), so the two must change together: at level 3
    // the label says 12000, and 12000 coins are taken.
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
