// A scene with the ad set-up, a real engine and an in-memory store; the
// networks and the class-wide ad state start as in a fresh process.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "content/ads_content.h"
#include "engine/core/engine.h"
#include "engine/store/settings_store.h"
#include "gameflow/GameManager.h"
#include "services/AdNetworks.h"
#include "services/AdStage.h"
#include "services/AdVerb.h"
#include "services/AdsManager.h"
#include "tests/engine_fixture.h"

namespace kestrava::testing {

inline void resetAds() {
    ads::resetNetworks();
    AdsManager::instance.reset();
    adInitialize::initializeOnce = true;
    GameManager::VideoReward = false;
    GameManager::revivevideo = false;
    GameManager::ReviveGame = false;
}

class AdsTest : public EngineFixture {
protected:

    void SetUp() override {
        resetAds();
        engine.addScene("Game", [](kes::Engine& e) { buildAdObjects(e); });
        engine.addScene("Other", [](kes::Engine& e) { buildAdObjects(e); });
        engine.loadScene(0);
        engine.frame(kFrame);
    }
    void TearDown() override { resetAds(); }

    AdsManager& ads() {
        AdsManager* m = AdsManager::Instance();
        EXPECT_NE(m, nullptr);
        return *m;
    }
    int score() { return storePtr->getInt("score"); }

    /// Runs frames until `done` holds; false if it does not within `limit` seconds.
    bool until(const std::function<bool()>& done, float limit = 30) {
        for (int i = 0; i < int(limit / kFrame); ++i) {
            if (done()) return true;
            engine.frame(kFrame);
        }
        return done();
    }
    /// Both networks have their videos and the interstitial loaded.
    void settle() {
        ASSERT_TRUE(until([] { return ads::secondary().IsReady(); }));
        ASSERT_TRUE(until([this] { return ads().rewardBasedVideo && ads().rewardBasedVideo->isLoaded(); }));
        ASSERT_TRUE(until([this] { return ads().interstitial && ads().interstitial->isLoaded(); }));
    }
    void verb(std::vector<std::string> args) { ASSERT_EQ(handleAdVerb(args), "") << args[0]; }
    /// Plays the full-screen ad on screen to its end.
    void playOut() {
        ASSERT_TRUE(ads::AdStage::fullscreenShowing());
        ASSERT_TRUE(until([] { return !ads::AdStage::fullscreenShowing(); }));
        frames(2);  // the ending's events arrive on the next ticks
    }
    /// How many of the latest log lines contain `text`.
    int logged(const std::string& text) {
        auto lines = engine.log().recent(200);
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
};

}  // namespace kestrava::testing
