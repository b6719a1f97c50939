// The garage: choosing a vehicle, buying one and its upgrades.
#include "gameflow/GameManager.h"
#include "gameflow/catalogue.h"
#include "gameflow/controls.h"
#include "runstate/keys.h"

namespace kestrava {

using namespace flow;

void GameManager::selectVehicle(int number) {
    Car_number = number;
    for (auto& preview : Cars) setShown(preview, false);
    if (Car_number >= 0 && Car_number < int(Cars.size())) setShown(Cars[size_t(Car_number)], true);
    CarPrice = Car_number * prices().vehicleCoinStep;
    CarGems = Car_number * prices().vehicleGemStep;
}

// Coins and gems buy a vehicle the same way: price by number, pay first, then unlock.
static void unlockVehicleWith(Currency currency, int step, int& price) {
    const int n = GameManager::Car_number;
    if (n < 1 || n >= catalogue::kVehicles) return;
    price = n * step;
    if (!Wallet::live().pay(currency, price)) return;
    writeKey(keys::car(n), 2);
}

void GameManager::UnlockVehicle() { unlockVehicleWith(Currency::Coins, prices().vehicleCoinStep, CarPrice); }

void GameManager::UnlockVehicleGems() { unlockVehicleWith(Currency::Gems, prices().vehicleGemStep, CarGems); }

// The purchase itself has no level limit; the panel's disabled buttons give it.
void GameManager::buyUpgrade(std::string_view part) {
    const std::string key = keys::upgrade(Car_number, part);
    const int level = readKey(key);
    // Past the top a level would only be clamped back on the next read: the coins would buy nothing.
    if (level >= stored::kMaxUpgradeLevel) return;
    if (!Wallet::live().pay(Currency::Coins, int64_t(level) * prices().upgradeStep)) return;
    writeKey(key, level + 1);
}

void GameManager::BuyEngineUpdate() { buyUpgrade("engine"); }
void GameManager::BuySuspensionUpdate() { buyUpgrade("suspension"); }
void GameManager::BuytyreUpdate() { buyUpgrade("tyres"); }
void GameManager::BuyFarwardUpdate() { buyUpgrade("farward"); }

}  // namespace kestrava
