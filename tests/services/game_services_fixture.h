// A scene with the game-services link and the achievement checker, a real
// engine and an in-memory store; the platform starts as in a fresh process.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "content/ads_content.h"
#include "engine/core/engine.h"
#include "engine/store/settings_store.h"
#include "services/GameServicesPlatform.h"
#include "services/GameServicesStage.h"
#include "services/playServicesScript.h"
#include "tests/engine_fixture.h"

namespace kestrava::testing {

class LocalServicesTest : public EngineFixture {
protected:
    int64_t wallClock = 1798000000;

    GameServicesPlatform& platform() { return GameServicesPlatform::get(); }

    void SetUp() override {
        platform().reset();
        platform().clock = [this] { return wallClock; };
        engine.addScene("Game", [](kes::Engine& e) { buildGameServicesObject(e); });
        // What the game seeds at every start.
        store().setInt("env1", 2);
        store().setInt("car0", 2);
    }
    void TearDown() override { platform().reset(); }

    /// Loads the scene (its start hook signs in) and waits out the sign-in.
    void start() {
        engine.loadScene(0);
        frames(2);
        signedInWithin();
    }
    void signedInWithin(float seconds = 2) {
        for (int i = 0; i < int(seconds / kFrame) && platform().signingIn(); ++i) engine.frame(kFrame);
    }
    int key(const std::string& k) { return store().getInt(k); }
    int reportsOf(const std::string& id) {
        const auto& r = platform().reportedAchievements;
        return int(std::count(r.begin(), r.end(), id));
    }
    int logged(const std::string& text) {
        auto lines = engine.log().recent(400);
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
};

inline std::string achId(int n) { return kAchievementIds[n - 1]; }

}  // namespace kestrava::testing
