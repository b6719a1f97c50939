#include "content/ads_content.h"

#include "services/AdsManager.h"
#include "services/playServicesScript.h"

namespace kestrava {

void buildAdObjects(kes::Engine& engine) {
    // The ad manager first: the start-up component reaches it in its creation hook.
    engine.createObject("AdsManager").addComponent<AdsManager>();
    auto& init = engine.createObject("adInitialize").addComponent<adInitialize>();
    // The house-ad units of the local networks; a store build puts the issued ids here.
    init.BannerId = "kestrava-house-banner";
    init.InterstitialId = "kestrava-house-interstitial";
    init.RewardedId = "kestrava-house-rewarded";
    init.secondaryGameId = "kestrava-house-game";
}

void buildGameServicesObject(kes::Engine& engine) {
    auto& o = engine.createObject("playServicesScript");
    o.addComponent<playServicesScript>();
    o.addComponent<AchievementUnlock>();
}

}  // namespace kestrava
