// The end of a run: the revive and the tally.
#include "tests/gameflow/fixture.h"

namespace kestrava::testing {
namespace {

// Plays a run to its end and checks both ways out: the revive, and the final tally. SetUp only
// stores a callback in `dress`; the panels and labels exist once `load()` has run, so the pointers
// are usable after `startRun()`. From there the tests plant scores or flags in GameManager and
// Car, step frames, and read the outcome from the labels, panels, stored keys and time scale.
class RunEnd : public GameFlowTest {
protected:
    kes::Text *air = nullptr, *bonus = nullptr, *coins = nullptr, *flips = nullptr, *grand = nullptr;
    kes::GameObject *revivePanel = nullptr, *failPanel = nullptr, *playPanel = nullptr;

    void SetUp() override {
        GameFlowTest::SetUp();
        dress = [this](GameManager& g) {
            playPanel = &object("GamePlayPanel", false);
            revivePanel = &object("RevivePanel", false);
            failPanel = &object("LevelFAilPanel", false);
            air = label("LevelFailInAirScoreText");
            bonus = label("LevelAchieveBonusText");
            coins = label("TotalCoinsScoreText");
            flips = label("TotalFlipScoreText");
            grand = label("GrandTotalText");
            g.GamePlayPanel = playPanel;
            g.RevivePanel = revivePanel;
            g.LevelFAilPanel = failPanel;
            g.LevelFailInAirScoreText = air;
            g.LevelAchieveBonusText = bonus;
            g.TotalCoinsScoreText = coins;
            g.TotalFlipScoreText = flips;
            g.GrandTotalText = grand;
            for (int i = 0; i < 9; ++i) g.adsfeature.push_back(&object("adsfeature" + std::to_string(i), false));
        };
    }
    GameManager& startRun() {
        GameManager& g = load();
        g.GetEnvirementInfo(1);
        g.GameStart();
        playPanel->setActive(true);
        return g;
    }
};

TEST_F(RunEnd, ReviveStandsTheVehicleAboveTheLastCoinWithAFullTank) {
    GameManager& g = startRun();
    // Kept for its address alone, to show that the revive put a different vehicle in place.
    kes::GameObject* before = g.CurrrentCar.get();
    GameManager::Level_fail = true;
    GameManager::DiamondCount = 4.5f;
    Car::FuelLevel = 0;
    seconds(3.1f);
    // Time must already stand still here, or the later check for a scale of 1 would prove nothing
    // about the revive.
    ASSERT_EQ(kes::gameTime().timeScale, 0);
    GameManager::ReviveGame = true;
    frames(1);
    EXPECT_EQ(kes::gameTime().timeScale, 1);
    EXPECT_FALSE(GameManager::ReviveGame);
    EXPECT_FALSE(GameManager::Level_fail);
    EXPECT_FALSE(g.OneTime);
    EXPECT_EQ(GameManager::DiamondCount, 0);
    EXPECT_EQ(Car::FuelLevel, 100);
    EXPECT_TRUE(DestroyPath::IntantDestroy);
    EXPECT_FALSE(shown(revivePanel));
    EXPECT_FALSE(audio->allPaused());
    ASSERT_TRUE(g.CurrrentCar);
    EXPECT_NE(g.CurrrentCar.get(), before);
    EXPECT_EQ(g.CurrrentCar->transform().position(), (kes::Vec3{250, 420, 1}));
    // The extra frame lets the removal of the replaced vehicle finish before the bodies are
    // counted.
    frames(1);
    EXPECT_EQ(engine.findObjectsOfType<kes::Rigidbody2D>().size(), 1u);
}

TEST_F(RunEnd, ReviveKeepsAudioPausedWhenSoundIsOff) {
    setKey("sound", 1);
    startRun();
    GameManager::ReviveGame = true;
    frames(1);
    EXPECT_TRUE(audio->allPaused());
}

struct TallyCase {
    int air, bonus, coins, flips;
};

TEST_F(RunEnd, TheTallyCountsUpToTheExactTotalsOnTheFixedStep) {
    // The sums are 850, 0 and 26: all four parts filled, an empty tally, and one so small that
    // many steps add less than a whole point.
    const TallyCase cases[] = {{123, 50, 77, 600}, {0, 0, 0, 0}, {25, 0, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.air + c.bonus + c.coins + c.flips);
        // A non-zero starting score tells adding to the key apart from overwriting it.
        setKey("score", 1000);
        GameManager& g = startRun();
        g.Total_InAirScore = c.air;
        g.Total_Level_Achieve_Score = c.bonus;
        GameManager::Total_Coin_Score = c.coins;
        g.Total_Flip_Score = c.flips;
        const int sum = c.air + c.bonus + c.coins + c.flips;
        revivePanel->setActive(true);
        kes::gameTime().timeScale = 0;

        g.BtnClick("reviveclose");
        EXPECT_FALSE(shown(revivePanel));
        EXPECT_FALSE(shown(playPanel));
        EXPECT_TRUE(shown(failPanel));
        EXPECT_TRUE(shown(g.adsfeature[0].get()));
        // The sum and the stored score are complete right after the click, before any label has
        // counted up.
        EXPECT_EQ(g.All_Scores_Sum, sum);
        EXPECT_EQ(key("score"), 1000 + sum);

        // The count takes four seconds of fixed steps; a step of 0.02 would give 200. Ten frames
        // early the total must still be short, and a zero sum skips that check because 0 < 0
        // fails.
        const int steps = int(std::ceil(4.0f / kes::gameTime().fixedDeltaTime));
        frames(steps - 10);
        if (sum > 0) {
            EXPECT_LT(std::stoi(grand->text), sum);
        }
        frames(11);
        EXPECT_EQ(air->text, std::to_string(c.air));
        EXPECT_EQ(bonus->text, std::to_string(c.bonus));
        EXPECT_EQ(coins->text, std::to_string(c.coins));
        EXPECT_EQ(flips->text, std::to_string(c.flips));
        EXPECT_EQ(grand->text, std::to_string(sum));
        frames(100);
        EXPECT_EQ(key("score"), 1000 + sum);
        // The test framework calls TearDown again after the body, so it has to tolerate a second
        // call.
        TearDown();
        resetClassWide();
    }
}

TEST_F(RunEnd, TheTallyNeverOvershoots) {
    GameManager& g = startRun();
    // 950 + 50 gives the 1000 that bounds every frame below.
    g.Total_Flip_Score = 950;
    GameManager::Total_Coin_Score = 50;
    g.LevelFail();
    int last = 0;
    for (int i = 0; i < 205; ++i) {
        frames(1);
        int now = std::stoi(grand->text);
        EXPECT_GE(now, last);
        EXPECT_LE(now, 1000);
        last = now;
    }
    EXPECT_EQ(last, 1000);
}

TEST_F(RunEnd, ReviveRequestsAVideoAndWaits) {
    GameManager& g = startRun();
    revivePanel->setActive(true);
    kes::gameTime().timeScale = 0;
    g.BtnClick("revive");
    EXPECT_TRUE(GameManager::revivevideo);
    // No video result arrives in these frames, so the offer stays open and time stays stopped.
    frames(10);
    EXPECT_TRUE(shown(revivePanel));
    EXPECT_EQ(kes::gameTime().timeScale, 0);
}

}  // namespace
}  // namespace kestrava::testing
