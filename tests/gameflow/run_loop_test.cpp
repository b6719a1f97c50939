// The frame tick during a run: levels, air time, flips, the fail moment.
#include <map>

#include "tests/gameflow/fixture.h"

namespace kestrava::testing {
namespace {

// Steps a running game frame by frame and checks how the tick turns distance, air time, flips and
// failure into pay, labels and stored progress. Tests write the static inputs of Car,
// DetectCollision and GameManager directly, advance with `frames` or `seconds`, then read the
// results. Flips adds one-frame flip signals on top of the run set up here, while Closes dresses
// its own scene for delayed hides. Tests that loop over cases build a new scene each time, and
// call TearDown and `resetClassWide` in between because the static state outlives a scene.
class RunLoop : public GameFlowTest {
protected:
    kes::Text *instruction = nullptr, *reached = nullptr, *left = nullptr, *airText = nullptr, *airScore = nullptr;
    kes::Text *backText = nullptr, *frontText = nullptr, *failText = nullptr;
    kes::GameObject* revivePanel = nullptr;

    void SetUp() override {
        GameFlowTest::SetUp();
        dress = [this](GameManager& g) {
            g.GamePlayPanel = &object("GamePlayPanel", false);
            instruction = label("InstructionText", false);
            reached = label("NextLevelAchieveText", false);
            left = label("DistanceMultyplyeText");
            airText = label("InAirText", false);
            airScore = label("InAirScoreText");
            backText = label("BackFlipText", false);
            frontText = label("FrontFlipText", false);
            failText = label("LevelFailText", false);
            revivePanel = &object("RevivePanel", false);
            g.InstructionText = instruction;
            g.NextLevelAchieveText = reached;
            g.DistanceMultyplyeText = left;
            g.InAirText = airText;
            g.InAirScoreText = airScore;
            g.BackFlipText = backText;
            g.FrontFlipText = frontText;
            g.LevelFailText = failText;
            g.RevivePanel = revivePanel;
            // The pickup test looks the spawned objects up by these two names.
            g.Gem = {"TestGem"};
            g.MagnetTemplate = {"TestMagnet"};
        };
    }

    /// A run in environment n at stored level `level`.
    GameManager& startRun(int n, int level) {
        // The level has to be stored before `GameStart`, which takes the run's target from it.
        // Zero or less leaves the key unwritten.
        if (level > 0) setKey("LevelAchieveOfEnv" + std::to_string(n), level);
        GameManager& g = load();
        g.GetEnvirementInfo(n);
        g.GameStart();
        g.GamePlayPanel->setActive(true);
        return g;
    }
    // Despite the flag names, true on both tyres is what makes the tick report `InAir`.
    void airborne(bool on) {
        DetectCollision::FrontTyreOnGround = on;
        DetectCollision::BackTyreOnGround = on;
    }
};

// `target` is the distance at which the stored level ends, `bonus` the coins paid for passing it,
// and `nextTarget` the distance for the level after it.
struct LevelCase {
    int environment, level, target, bonus, nextTarget;
};

TEST_F(RunLoop, LevelUpNeedsMoreThanTheTargetAndPaysATenth) {
    // Targets grow by a fixed amount per level. Environment 4 adds 1200 each time, so level 3 ends
    // at 3600, pays 360 and is followed by 4800.
    const LevelCase cases[] = {
        {1, 1, 500, 50, 1000},
        {1, 2, 1000, 100, 1500},
        {4, 3, 3600, 360, 4800},
        {12, 1, 6000, 600, 12000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("environment " + std::to_string(c.environment) + " level " + std::to_string(c.level));
        GameManager& g = startRun(c.environment, c.level);
        const std::string levelKey = "LevelAchieveOfEnv" + std::to_string(c.environment);
        const std::string markKey = "DistanceCoveredOFEnv" + std::to_string(c.environment);
        // Read after the start, which writes this key itself, so that the later check measures
        // only what the level-up adds.
        const int markBefore = key(markKey);
        ASSERT_EQ(g.DistanceMultiPlyer, c.target);

        // Landing exactly on the target must change nothing; the comparison is strict.
        Car::DistanceCovered = float(c.target);
        frames(1);
        EXPECT_EQ(key(levelKey), c.level);
        EXPECT_EQ(GameManager::Coin_Score, 0);

        // A quarter is exact in a float at these sizes, so the distance is truly above the target.
        Car::DistanceCovered = float(c.target) + 0.25f;
        // An x far from the starting 250 shows that the level-up moves `Car::StartPosition` to
        // where the vehicle is now.
        g.CurrrentCar->transform().setPosition({1234, 300, 1});
        frames(1);
        EXPECT_EQ(key(levelKey), c.level + 1);
        EXPECT_EQ(GameManager::Coin_Score, c.bonus);
        EXPECT_EQ(g.Total_Level_Achieve_Score, c.bonus);
        EXPECT_EQ(key(markKey), markBefore + c.target);
        EXPECT_EQ(g.DistanceMultiPlyer, c.nextTarget);
        EXPECT_EQ(Car::StartPosition.x, 1234);
        EXPECT_EQ(reached->text, "Level " + std::to_string(c.level + 1) + " Reached");
        // The message already looks one level further: passing level 1 reads "Level 2 Reached" and
        // then "Level 3 1000 Meters Ahead".
        EXPECT_EQ(instruction->text, "Level " + std::to_string(c.level + 2) + " " + std::to_string(c.nextTarget) +
                                         " Meters Ahead");
        EXPECT_TRUE(shown(reached));
        EXPECT_TRUE(GameManager::SpawnGem);

        // With nothing covered, the remaining distance on the label equals the whole new target.
        // The same frame uses up `SpawnGem`.
        Car::DistanceCovered = 0;
        frames(1);
        EXPECT_EQ(left->text, std::to_string(c.nextTarget));
        EXPECT_FALSE(GameManager::SpawnGem);
        TearDown();
        resetClassWide();
        // The first two cases share environment 1, so stored progress is wiped along with the
        // static state.
        storePtr->deleteAll();
    }
}

TEST_F(RunLoop, TheBonusIsAWholeTenthOfTheTarget) {
    GameManager& g = startRun(1, 1);
    // A tenth of 1239 is 123.9, which is cut to 123 and not rounded up to 124.
    g.DistanceMultiPlyer = 1239;
    Car::DistanceCovered = 1240;
    frames(1);
    EXPECT_EQ(GameManager::Coin_Score, 123);
}

TEST_F(RunLoop, PickupsAppearAheadOneFrameAfterALevelUp) {
    GameManager& g = startRun(1, 1);
    Car::DistanceCovered = 501;
    g.CurrrentCar->transform().setPosition({800, 300, 1});
    frames(1);
    // The level-up frame only raises the spawn flag; the objects are placed by the following tick.
    EXPECT_EQ(engine.find("TestGem"), nullptr);
    Car::DistanceCovered = 0;
    frames(1);
    kes::GameObject* gem = engine.find("TestGem");
    kes::GameObject* magnet = engine.find("TestMagnet");
    ASSERT_NE(gem, nullptr);
    ASSERT_NE(magnet, nullptr);
    // Measured from the vehicle at x 800, the gem lies 400 ahead and the magnet 500.
    EXPECT_EQ(gem->transform().position(), (kes::Vec3{1200, 500, 0}));
    EXPECT_EQ(magnet->transform().position(), (kes::Vec3{1300, 500, 0}));
}

struct AirCase {
    float seconds;
    int paid;
    int payments;
};

TEST_F(RunLoop, AirTimePaysAtEachWholeSecond) {
    // The nth whole second pays 25 times n, so three seconds give 25 + 50 + 75 = 150. The extra
    // 0.05 keeps rounding in the summed frame times from missing the third payment.
    const AirCase cases[] = {{0.9f, 0, 0}, {1.0f, 25, 1}, {3.05f, 25 + 50 + 75, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        GameManager& g = startRun(1, 1);
        airborne(true);
        seconds(c.seconds);
        EXPECT_TRUE(g.InAir);
        EXPECT_EQ(g.Total_InAirScore, c.paid);
        EXPECT_EQ(GameManager::Coin_Score, c.paid);
        EXPECT_EQ(g.InAirAdder, c.payments);
        EXPECT_EQ(shown(airText), c.payments > 0);
        // Landing clears the running air time and hides the label, but what was already paid stays
        // in the total.
        airborne(false);
        frames(1);
        EXPECT_FALSE(g.InAir);
        EXPECT_FALSE(shown(airText));
        EXPECT_EQ(g.Air_Score, 0);
        EXPECT_EQ(g.Total_InAirScore, c.paid);
        TearDown();
        resetClassWide();
    }
}

TEST_F(RunLoop, ABodyContactIsNotAirTime) {
    GameManager& g = startRun(1, 1);
    airborne(true);
    // Without the body contact, these two seconds would have paid 25 + 50.
    Car::BodyColide = true;
    seconds(2);
    EXPECT_FALSE(g.InAir);
    EXPECT_EQ(g.Total_InAirScore, 0);
}

struct AchievementCase {
    float seconds;
    int before, after;
};

TEST_F(RunLoop, FifteenSecondsInTheAirEarnsTheAchievementOnce) {
    // The key goes from 0 to 2 at fifteen seconds. A key already at 3 must stay there and not fall
    // back to 2.
    const AchievementCase cases[] = {{14.9f, 0, 0}, {15.0f, 0, 2}, {16.0f, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        setKey("ach8", c.before);
        startRun(1, 1);
        airborne(true);
        seconds(c.seconds);
        EXPECT_EQ(key("ach8"), c.after);
        TearDown();
        resetClassWide();
    }
}

TEST_F(RunLoop, TheViewWidensInTheAirAndNarrowsOnTheGround) {
    kes::Camera* cam = nullptr;
    // The base callback is copied before `dress` is replaced, so the new one can call it first and
    // then add a camera. The replacement captures locals by reference and must not run after this
    // test body ends.
    auto dressRun = dress;
    dress = [&](GameManager& g) {
        dressRun(g);
        auto& camObject = object("Main Camera");
        camObject.tag = "MainCamera";
        cam = &camObject.addComponent<kes::Camera>();
        cam->orthographicSize = 40;
    };
    startRun(1, 1);
    airborne(true);
    seconds(3);
    EXPECT_GT(cam->orthographicSize, 59);
    airborne(false);
    seconds(3);
    EXPECT_LT(cam->orthographicSize, 41);
}

class Flips : public RunLoop {
protected:
    // The signal is up for one frame and down for the next, so every call counts as one separate
    // flip and costs two frames.
    void flip(bool back) {
        (back ? Car::BackFlipBool : Car::FrontFlipBool) = true;
        frames(1);
        (back ? Car::BackFlipBool : Car::FrontFlipBool) = false;
        frames(1);
    }
};

TEST_F(Flips, ThreeBackFlipsInOneComboPayOneTwoThreeHundred) {
    GameManager& g = startRun(1, 1);
    // A held pedal keeps the combo open, and the nth back flip in it pays 100 times n.
    pedals().RacePress = true;
    for (int i = 0; i < 3; ++i) flip(true);
    EXPECT_EQ(g.Total_Flip_Score, 100 + 200 + 300);
    EXPECT_EQ(GameManager::Coin_Score, 600);
    EXPECT_EQ(backText->text, "Back Flip 3");
    EXPECT_TRUE(shown(backText));
}

TEST_F(Flips, FrontFlipsPayOneHundredFiftyPerStep) {
    GameManager& g = startRun(1, 1);
    // The brake holds a combo open just as the race pedal does; the steps here are 150 and 300.
    pedals().BrakePress = true;
    flip(false);
    flip(false);
    EXPECT_EQ(g.Total_Flip_Score, 150 + 300);
    EXPECT_EQ(frontText->text, "Front Flip 2");
    EXPECT_FALSE(shown(backText));
}

TEST_F(Flips, AFlipWithBothPedalsReleasedOpensANewCombo) {
    GameManager& g = startRun(1, 1);
    Car& car = pedals();
    car.RacePress = true;
    flip(true);
    flip(true);
    // From here both pedals are up, so each of the two later flips opens a combo of its own and
    // pays the first step of 100, not 100 and then 200.
    car.RacePress = false;
    frames(1);
    flip(true);
    flip(true);
    EXPECT_EQ(g.Total_Flip_Score, 100 + 200 + 100 + 100);
}

TEST_F(Flips, TheTenthFlipOfOneComboEarnsTheAchievement) {
    startRun(1, 1);
    Car& car = pedals();
    car.RacePress = true;
    // Nine flips must leave the key at 0, which pins the award to the tenth.
    for (int i = 0; i < 9; ++i) flip(true);
    EXPECT_EQ(key("ach9"), 0);
    flip(true);
    EXPECT_EQ(key("ach9"), 2);
}

TEST_F(Flips, TenFlipsOverTwoCombosEarnNothing) {
    startRun(1, 1);
    Car& car = pedals();
    car.RacePress = true;
    for (int i = 0; i < 5; ++i) flip(false);
    // One frame without a pedal ends the combo, so the count starts over and neither half gets
    // past five.
    car.RacePress = false;
    frames(1);
    car.RacePress = true;
    for (int i = 0; i < 5; ++i) flip(false);
    EXPECT_EQ(key("ach9"), 0);
}

TEST_F(Flips, TheFlipLabelStaysWhileAPedalIsHeld) {
    startRun(1, 1);
    Car& car = pedals();
    car.RacePress = true;
    flip(true);
    // Three seconds is longer than the two-second life of a label without pedals. After the
    // release it goes within two frames, with no new two-second wait.
    seconds(3);
    EXPECT_TRUE(shown(backText));
    car.RacePress = false;
    frames(2);
    EXPECT_FALSE(shown(backText));
}

TEST_F(Flips, AFlipLabelWithoutPedalsHidesAfterTwoSeconds) {
    startRun(1, 1);
    pedals();
    flip(false);
    seconds(1.9f);
    EXPECT_TRUE(shown(frontText));
    seconds(0.2f);
    EXPECT_FALSE(shown(frontText));
}

TEST_F(Flips, AShownLabelKeepsOneRoutineAndPausedTimeHoldsIt) {
    startRun(1, 1);
    Car& car = pedals();
    car.RacePress = true;
    flip(true);
    seconds(5);
    // The tick sees the shown label in every frame, yet only one routine may be alive; one per
    // frame would pile up over five seconds.
    EXPECT_EQ(engine.routineCount(), 1u);
    EXPECT_TRUE(shown(backText));
    kes::gameTime().timeScale = 0;
    car.RacePress = false;
    frames(10);
    EXPECT_TRUE(shown(backText));  // no hide falls due while time stands still
    kes::gameTime().timeScale = 1;
    frames(2);
    EXPECT_FALSE(shown(backText));
    EXPECT_EQ(engine.routineCount(), 0u);
}

// `fuel` decides the sound: a fail with fuel left plays the crash clip, while a fail on an empty
// tank stays silent.
struct FailCase {
    float fuel;
    bool crashSound;
};

TEST_F(RunLoop, TheFailMomentStartsOnceAndOffersTheReviveThreeSecondsLater) {
    const FailCase cases[] = {{50, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fuel);
        GameManager& g = startRun(1, 1);
        g.CarDestroySound = std::make_shared<kes::AudioClip>("crash", 8000, std::vector<float>(16000, 0.1f));
        Car::FuelLevel = c.fuel;
        GameManager::Level_fail = true;
        frames(1);
        EXPECT_TRUE(g.OneTime);
        EXPECT_TRUE(shown(failText));
        EXPECT_EQ(g.getComponent<kes::AudioSource>()->isPlaying(), c.crashSound);
        // Together with the frame above this stays just under three seconds; the next 0.2 crosses
        // it.
        seconds(2.9f);
        EXPECT_FALSE(shown(revivePanel));
        EXPECT_EQ(kes::gameTime().timeScale, 1);
        seconds(0.2f);
        EXPECT_TRUE(shown(revivePanel));
        EXPECT_FALSE(shown(failText));
        EXPECT_EQ(kes::gameTime().timeScale, 0);
        EXPECT_TRUE(audio->allPaused());
        // Still failed, but the sequence does not start again.
        kes::gameTime().timeScale = 1;
        // Four seconds would be enough for a second full sequence, so a label that is still hidden
        // shows that `OneTime` holds it back.
        seconds(4);
        EXPECT_FALSE(shown(failText));
        TearDown();
        resetClassWide();
        // The revive offer left all audio paused, which would carry over into the next case.
        audio->pauseAll(false);
    }
}

TEST_F(RunLoop, PausedTimeHoldsAirTimeAndTheLevelMessages) {
    GameManager& g = startRun(1, 1);
    airborne(true);
    seconds(0.5f);
    kes::gameTime().timeScale = 0;
    // Five seconds of frames at scale 0 add no air time, and the start message outlasts the four
    // seconds after which it normally hides.
    seconds(5);
    EXPECT_FLOAT_EQ(g.Air_Score, 0.5f);
    EXPECT_TRUE(shown(instruction));
}

// The frame tick asks for these closes in every frame the panel shows; one stands until it fires.
class Closes : public GameFlowTest {
protected:
    // Maps the names used in CloseCase to objects. The callback fills it, so look a panel up only
    // after `load()`.
    std::map<std::string, kes::GameObject*> panels;

    void SetUp() override {
        GameFlowTest::SetUp();
        dress = [this](GameManager& g) {
            g.LoadingPanel = panels["LoadingPanel"] = &object("LoadingPanel", false);
            g.LowCashText = label("LowCashText", false);
            g.LowCashTextGamePlay = label("LowCashTextGamePlay", false);
            panels["LowCashText"] = &g.LowCashText->gameObject();
            panels["LowCashTextGamePlay"] = &g.LowCashTextGamePlay->gameObject();
        };
    }
};

// `close` is the name under which the pending call is scheduled, and `delay` is its wait in game
// seconds.
struct CloseCase {
    const char* panel;
    const char* close;
    float delay;
};

TEST_F(Closes, APanelShownForFiveSecondsQueuesOneClose) {
    const CloseCase cases[] = {{"LoadingPanel", "CloseLoading", 1}, {"LowCashText", "closetext", 2},
                               {"LowCashTextGamePlay", "closetext", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        GameManager& g = load();
        kes::GameObject* panel = panels[c.panel];
        panel->setActive(true);
        kes::gameTime().timeScale = 0;  // the pause or the in-run shop
        seconds(5);
        // The tick asks for the close in every frame, and stopped time keeps the first request
        // pending, so a count of 1 shows that repeats are dropped.
        EXPECT_EQ(engine.pendingInvokeCount(), 1u);
        EXPECT_TRUE(g.isInvoking(c.close));
        kes::gameTime().timeScale = 1;
        // The wait runs only from the moment time resumes. The two checks sit 0.1 before and 0.1
        // after the delay.
        seconds(c.delay - 0.1f);
        EXPECT_TRUE(shown(panel));
        seconds(0.2f);
        EXPECT_FALSE(shown(panel));
        EXPECT_EQ(engine.pendingInvokeCount(), 0u);
        TearDown();
        resetClassWide();
    }
}

TEST_F(Closes, AMessageShownAgainAfterItClosedStaysItsTwoSeconds) {
    load();
    kes::GameObject* lowCash = panels["LowCashText"];
    lowCash->setActive(true);
    seconds(2.1f);
    EXPECT_FALSE(shown(lowCash));
    lowCash->setActive(true);  // the next short purchase
    // A request left over from the first showing would close the message early, before its own two
    // seconds are up.
    seconds(1.9f);
    EXPECT_TRUE(shown(lowCash));
    seconds(0.2f);
    EXPECT_FALSE(shown(lowCash));
}

}  // namespace
}  // namespace kestrava::testing
