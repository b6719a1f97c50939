// The environment catalogue as the controller uses it: selecting a world and buying one.
#include "gameflow/GameManager.h"
#include "gameflow/catalogue.h"
#include "gameflow/controls.h"
#include "runstate/keys.h"

namespace kestrava {

using namespace flow;

void GameManager::GetEnvirementInfo(int number) {
    const EnvironmentEntry* e = environment(number);
    if (!e) {
        kes::debugLog().info("No environment " + std::to_string(number) + ".");
        return;
    }
    EnvirenmentNo = number;
    DistanceMultiPlyer = e->baseDistance;
    GravityScale = e->gravity;
    if (e->priced) {
        EnvPrice = e->coinPrice;
        EnvGems = e->gemPrice;
    }
    setText(PlanetGrivityText, e->gravityLabel);
    planetName = e->name;
}

// Coins and gems buy a world the same way: pay first, then unlock.
static void unlockEnvWith(Currency currency, int price) {
    const int n = GameManager::EnvirenmentNo;
    if (n < 2 || n > catalogue::kWorlds) return;
    if (!Wallet::live().pay(currency, price)) return;
    writeKey(keys::env(n), 2);
}

void GameManager::UnlockEnvCoins() { unlockEnvWith(Currency::Coins, EnvPrice); }

void GameManager::UnlockEnvGems() { unlockEnvWith(Currency::Gems, EnvGems); }

}  // namespace kestrava
