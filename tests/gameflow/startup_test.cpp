// Start-up: the start hook's branches, the first run, the tutorial counter
// and the one-controller rule.
#include "tests/gameflow/fixture.h"

namespace kestrava::testing {
namespace {

// Loads the scene with different stored keys and leftover static values, and checks what the
// controller makes of them. StartHook covers the branches on the "restart" key taken during
// `load()`, FirstRun covers what `GameStart` derives from the stored level and tutorial keys, and
// the last two tests cover which controller survives. Keys and statics are set before `load()`,
// because the start hook reads them there; a world is chosen with `GetEnvirementInfo` before
// `GameStart`.
struct StartPanels {
    kes::GameObject *menu = nullptr, *loading = nullptr, *play = nullptr;
};

class StartHook : public GameFlowTest {
protected:
    StartPanels panels;
    void SetUp() override {
        GameFlowTest::SetUp();
        dress = [this](GameManager& g) {
            // Unlike the other two panels the menu begins visible, so finding it hidden after a
            // restart shows that the start hook closed it.
            panels.menu = &object("MAinMenuPanel");
            panels.loading = &object("LoadingPanel", false);
            panels.play = &object("GamePlayPanel", false);
            g.MAinMenuPanel = panels.menu;
            g.LoadingPanel = panels.loading;
            g.GamePlayPanel = panels.play;
        };
        // What the previous scene left behind.
        GameManager::EnvirenmentNo = 5;
        // These values differ from what a normal start leaves behind (0, 0 and false), so each
        // test can tell a reset field from one that was kept.
        GameManager::Car_number = 3;
        GameManager::Coin_Score = 77;
        GameManager::Level_fail = true;
    }
};

TEST_F(StartHook, NormalStartSeedsTheFreeWorldAndVehicleAndResetsTheRun) {
    GameManager& g = load();
    EXPECT_EQ(key("env1"), 2);
    EXPECT_EQ(key("car0"), 2);
    EXPECT_EQ(GameManager::EnvirenmentNo, 1);
    EXPECT_EQ(GameManager::Car_number, 0);
    EXPECT_EQ(GameManager::Coin_Score, 0);
    EXPECT_FALSE(GameManager::Level_fail);
    EXPECT_EQ(g.DistanceMultiPlyer, 0);
    EXPECT_TRUE(shown(panels.menu));
    EXPECT_FALSE(shown(panels.play));
    EXPECT_EQ(GameManager::carpos.y, 400);
    // A normal start stops at the menu; the vehicle and the distance target come only with
    // `GameStart`.
    EXPECT_FALSE(g.CurrrentCar);
}

TEST_F(StartHook, RestartKeepsWorldAndVehicleAndGoesStraightIntoARun) {
    setKey("restart", 1);
    GameManager& g = load();
    // The request is used up by the load, so the next one takes the normal branch again.
    EXPECT_EQ(key("restart"), 0);
    EXPECT_FALSE(store().hasKey("env1"));
    EXPECT_EQ(GameManager::EnvirenmentNo, 5);
    EXPECT_EQ(GameManager::Car_number, 3);
    EXPECT_EQ(GameManager::Coin_Score, 0);
    EXPECT_FALSE(GameManager::Level_fail);
    EXPECT_FALSE(shown(panels.menu));
    EXPECT_TRUE(shown(panels.loading));
    EXPECT_TRUE(shown(panels.play));
    EXPECT_EQ(g.planetName, "Mars");
    EXPECT_EQ(key("LevelAchieveOfEnv5"), 1);
    // No level was stored for environment 5, so the run begins at level 1, whose target there is
    // 1500.
    EXPECT_EQ(g.DistanceMultiPlyer, 1500);
    ASSERT_TRUE(g.CurrrentCar);
    EXPECT_EQ(g.CurrrentCar->name, "Vehicle");
}

TEST_F(StartHook, AnotherRestartValueTakesNeitherBranch) {
    setKey("restart", 2);
    GameManager& g = load();
    EXPECT_EQ(key("restart"), 2);
    EXPECT_FALSE(store().hasKey("env1"));
    EXPECT_FALSE(store().hasKey("car0"));
    EXPECT_EQ(GameManager::EnvirenmentNo, 5);
    // Without a matching branch nothing is reset, and the leftovers from SetUp survive.
    EXPECT_EQ(GameManager::Coin_Score, 77);
    EXPECT_TRUE(GameManager::Level_fail);
    EXPECT_TRUE(shown(panels.menu));
    EXPECT_FALSE(g.CurrrentCar);
}

class FirstRun : public GameFlowTest {
protected:
    kes::Text* instruction = nullptr;
    kes::GameObject* tutorial = nullptr;
    void SetUp() override {
        GameFlowTest::SetUp();
        dress = [this](GameManager& g) {
            instruction = label("InstructionText", false);
            tutorial = &object("TutorialPanel", false);
            g.InstructionText = instruction;
            g.TutorialPanel = tutorial;
        };
    }
};

TEST_F(FirstRun, OnEarthWithoutALevelKeyStartsAtLevelOne) {
    GameManager& g = load();
    g.GetEnvirementInfo(1);
    g.dis = 10;
    g.GameStart();
    EXPECT_EQ(key("LevelAchieveOfEnv1"), 1);
    EXPECT_TRUE(store().hasKey("DistanceCoveredOFEnv1"));
    EXPECT_EQ(key("DistanceCoveredOFEnv1"), 0);
    EXPECT_EQ(g.DM, 500);
    EXPECT_EQ(g.DistanceMultiPlyer, 500);
    EXPECT_EQ(Car::DistanceCovered, 0);
    EXPECT_FLOAT_EQ(kes::Physics2D::gravity().y, -9.81f);
    // Stops the test here if there is no vehicle, since the next line dereferences it.
    ASSERT_TRUE(g.CurrrentCar);
    EXPECT_EQ(g.CurrrentCar->transform().position(), (kes::Vec3{250, 400, 1}));
    EXPECT_EQ(Car::StartPosition, (kes::Vec3{250, 400, 1}));
    EXPECT_TRUE(shown(instruction));
    // The message names the level to be reached, one above the stored one.
    EXPECT_EQ(instruction->text, "Level 2 500 Meters Ahead");
    seconds(3.9f);
    EXPECT_TRUE(shown(instruction));
    seconds(0.2f);
    EXPECT_FALSE(shown(instruction));
}

TEST_F(FirstRun, ALaterRunContinuesAtTheStoredLevel) {
    setKey("LevelAchieveOfEnv4", 3);
    GameManager& g = load();
    g.GetEnvirementInfo(4);
    g.GameStart();
    // Environment 4 has 1200 per level: two finished levels put the mark at 2 x 1200 = 2400, and
    // level 3 ends at 3 x 1200 = 3600.
    EXPECT_EQ(key("DistanceCoveredOFEnv4"), 2400);
    EXPECT_EQ(Car::DistanceCovered, 2400);
    EXPECT_EQ(g.DistanceMultiPlyer, 3600);
    EXPECT_EQ(instruction->text, "Level 4 3600 Meters Ahead");
    EXPECT_FLOAT_EQ(kes::Physics2D::gravity().y, -13.79f);
}

TEST_F(FirstRun, ANonPositiveLevelIsCorrectedToOne) {
    // A stored level below one would give a target of zero or less, so the start writes 1 back to
    // the key.
    setKey("LevelAchieveOfEnv1", -4);
    GameManager& g = load();
    g.GetEnvirementInfo(1);
    g.GameStart();
    EXPECT_EQ(key("LevelAchieveOfEnv1"), 1);
}

TEST_F(FirstRun, TutorialShowsOnceMoreAtThreeAndThenNever) {
    setKey("tutorial", 3);
    GameManager& g = load();
    g.GetEnvirementInfo(1);
    g.GameStart();
    EXPECT_EQ(key("tutorial"), 4);
    EXPECT_TRUE(shown(tutorial));
    // The panel is gone after about eighteen seconds. The second `GameStart` then finds the
    // counter at 4 and neither shows the panel nor counts on.
    seconds(18.1f);
    EXPECT_FALSE(shown(tutorial));
    g.GameStart();
    EXPECT_EQ(key("tutorial"), 4);
    EXPECT_FALSE(shown(tutorial));
}

TEST_F(FirstRun, BoughtBoostAndMagnetStartWithTheRun) {
    GameManager& g = load();
    g.BoostAbility = true;
    g.MagnetAbility = true;
    g.GetEnvirementInfo(1);
    g.GameStart();
    EXPECT_EQ(GameManager::DiamondCount, 10);
    EXPECT_TRUE(GameManager::MagnetStart);
    // Both abilities are spent by the start, so a later run does not get them again.
    EXPECT_FALSE(g.BoostAbility);
    EXPECT_FALSE(g.MagnetAbility);
}

TEST_F(GameFlowTest, ASecondControllerRemovesItself) {
    controllers = 2;
    setKey("tutorial", 0);
    GameManager& g = load();
    // Gives the surplus controller's removal a frame to finish. The search includes inactive
    // objects, so a merely disabled duplicate would still be counted.
    frames(1);
    auto all = engine.findObjectsOfType<GameManager>(true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], &g);
    EXPECT_EQ(all[0]->gameObject().name, "GameManager");
    EXPECT_EQ(engine.find("GameManager#2", true), nullptr);
}

TEST_F(GameFlowTest, AControllerOfAnEarlierSceneCountsAsAbsent) {
    GameManager& first = load();
    (void)first;
    engine.loadScene(0);
    engine.frame(kFrame);
    GameManager* second = GameManager::Instance();
    ASSERT_NE(second, nullptr);
    // The check counts controllers and does not compare addresses, as `first` belongs to the
    // unloaded scene and its storage could be reused.
    EXPECT_EQ(engine.findObjectsOfType<GameManager>(true).size(), 1u);
}

}  // namespace
}  // namespace kestrava::testing
