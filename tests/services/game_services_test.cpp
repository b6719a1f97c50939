/*
 * These tests run the achievement checker against a settings store and a platform double that
 * records what it is told. A test writes progress into the store, calls UnlockAchievement, then
 * compares the reported ids with the list it expects. An "ach" flag beside each rule remembers
 * that it has fired, so many tests call the checker twice to prove the second pass stays quiet.
 * The platform object is shared through get(), so it is reset around every test.
 */
#include <gtest/gtest.h>

#include "runstate/keys.h"
#include "services/GameServicesPlatform.h"
#include "services/playServicesScript.h"
#include "tests/engine_fixture.h"

namespace kestrava::testing {
namespace {

class GameServicesTest : public EngineFixture {
protected:
    // Set while loadScene builds the scene, so tests can call it before the first frame has run.
    AchievementUnlock* checker = nullptr;

    void SetUp() override {
        GameServicesPlatform::get().reset();
        engine.addScene("Game", [this](kes::Engine& e) {
            auto& o = e.createObject("PlayServices");
            o.addComponent<playServicesScript>();
            checker = &o.addComponent<AchievementUnlock>();
        });
        engine.loadScene(0);
    }
    void TearDown() override { GameServicesPlatform::get().reset(); }

    const std::vector<std::string>& reported() { return GameServicesPlatform::get().reportedAchievements; }
    // Achievements count from 1 and the table from 0, so id(3) reads element 2; n must be at least
    // 1.
    static std::string id(int n) { return kAchievementIds[n - 1]; }
};

TEST_F(GameServicesTest, SignedOutPlayerSeesNoScreens) {
    engine.frame(1.0f / 60);
    EXPECT_EQ(GameServicesPlatform::get().signInAttempts, 1);
    EXPECT_FALSE(GameServicesPlatform::get().authenticated());
    playServicesScript::showLeaderboard();
    playServicesScript::showAchievement();
    const auto lines = engine.log().recent(20);
    for (const auto& l : lines) EXPECT_EQ(l.find(" not shown"), std::string::npos) << l;  // the platform was never asked
}

// A first world and first car already at 2 match no rule. One frame and one direct call together
// make two score reports.
TEST_F(GameServicesTest, FreshInstallFiresNothingAndPostsTheBalance) {
    store().setInt(keys::env(1), 2);
    store().setInt(keys::car(0), 2);
    store().setInt("score", 750);
    engine.frame(1.0f / 60);
    checker->UnlockAchievement();
    EXPECT_TRUE(reported().empty());
    EXPECT_EQ(GameServicesPlatform::get().lastScore, 750);
    EXPECT_EQ(GameServicesPlatform::get().scoreReports, 2u);
}

// Each case sits one below its threshold first, then on it: for achievement 3, 999999 reports
// nothing and 1000000 reports once. Wiping the store also clears the flags and progress left by
// the previous case.
TEST_F(GameServicesTest, EachRuleFiresOnceWhenItsConditionHolds) {
    struct Case {
        int achievement;
        std::string key;
        int value;
    };
    const Case cases[] = {
        {1, keys::env(5), 2},       {2, keys::env(12), 2},      {3, "score", 1000000},  {5, keys::car(8), 2},
        {6, keys::car(12), 2},      {7, keys::level(7), 20},    {10, keys::level(9), 100}, {11, "gems", 100000},
        {12, "bostcount", 100},     {13, keys::level(4), 50},   {14, "antigravitysuit", 1}, {17, keys::car(5), 2},
        {18, keys::env(3), 2},      {19, keys::env(7), 2},      {20, "teleach", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("achievement " + std::to_string(c.achievement));
        store().deleteAll();
        GameServicesPlatform::get().reportedAchievements.clear();
        store().setInt(c.key, c.value - 1);
        checker->UnlockAchievement();
        EXPECT_TRUE(reported().empty());
        store().setInt(c.key, c.value);
        checker->UnlockAchievement();
        checker->UnlockAchievement();
        EXPECT_EQ(reported(), std::vector<std::string>{id(c.achievement)});
        EXPECT_EQ(store().getInt("ach" + std::to_string(c.achievement)), 2);
    }
}

// For these three the flag itself is the condition: 2 means earned, and the checker moves it to 3
// once reported. Earlier numbers stay at 3 in the store, so the single expected id also shows that
// 3 is silent.
TEST_F(GameServicesTest, FlagRulesReportWhatGameplayWroteOnce) {
    for (int n : {4, 8, 9}) {
        SCOPED_TRACE(n);
        GameServicesPlatform::get().reportedAchievements.clear();
        store().setInt("ach" + std::to_string(n), 2);
        checker->UnlockAchievement();
        checker->UnlockAchievement();
        EXPECT_EQ(reported(), std::vector<std::string>{id(n)});
        EXPECT_EQ(store().getInt("ach" + std::to_string(n)), 3);
    }
}

TEST_F(GameServicesTest, LastWorldFiresItsOwnAndTheAllWorldsRuleInOnePass) {
    for (int n = 1; n <= 11; ++n) store().setInt(keys::env(n), 2);
    // Flags at 1 keep the other rules quiet even where their worlds are already at 2; only 2 and
    // 15 are left free to fire.
    for (int n = 1; n <= 12; ++n) store().setInt("ach" + std::to_string(n), n == 2 ? 0 : 1);
    for (int n = 13; n <= 20; ++n) store().setInt("ach" + std::to_string(n), n == 15 ? 0 : 1);
    checker->UnlockAchievement();
    EXPECT_TRUE(reported().empty());
    store().setInt(keys::env(12), 2);
    checker->UnlockAchievement();
    // The order matters in this comparison: 2 comes before 15. The outer parentheses keep the
    // macro from splitting the braced list at its comma.
    EXPECT_EQ(reported(), (std::vector<std::string>{id(2), id(15)}));
}

// The flag, not the current balance, decides: going from 1000000 to 10 to 2000000 crosses the
// threshold twice but reports once, while the posted score still follows the balance.
TEST_F(GameServicesTest, BalanceFallingBelowAMillionChangesNothing) {
    store().setInt("score", 1000000);
    checker->UnlockAchievement();
    store().setInt("score", 10);
    checker->UnlockAchievement();
    store().setInt("score", 2000000);
    checker->UnlockAchievement();
    EXPECT_EQ(reported(), std::vector<std::string>{id(3)});
    EXPECT_EQ(GameServicesPlatform::get().lastScore, 2000000);
}

}  // namespace
}  // namespace kestrava::testing
