/*
 * These tests claim gifts from the timed-reward component under a clock they move by hand, and
 * check the timer, the prize order and what the listener logs. Moving the wall value stands for
 * time passing, and launch() stands for closing and reopening the game, with the reward file
 * carrying the state across. The listener list, clock hook and clock offset are static, so they
 * outlive any engine and must be put back after each test. Claims are observed from outside,
 * through the log, the claim counter and the seconds left.
 */
#include <filesystem>
#include <fstream>
#include <random>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/store/settings_store.h"
#include "services/TimedRewards.h"

namespace kestrava::testing {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kPeriod = TimedRewards::kDefaultPeriod;

// A scene with the timed-reward component and its listener, on a store kept in a folder of its own so the
// reward file lands beside it; the wall clock is the test's.
class TimedRewardsTest : public ::testing::Test {
protected:
    // A power of two, so the frame time is exact in binary floating point.
    static constexpr float kFrame = 1.0f / 64.0f;
    fs::path dir;
    kes::Log storeLog;
    std::unique_ptr<kes::SettingsStore> storePtr;
    std::unique_ptr<kes::Engine> engine;
    // Seconds, read through the wallClock hook on demand; changing it takes effect without running
    // a frame.
    int64_t wall = 1798000000;

    void SetUp() override {
        std::random_device rd;
        // The process id and a random number keep test runs in parallel from sharing a folder.
        dir = fs::temp_directory_path() / ("kes-rewards-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(dir);
        TimedRewards::OnClaimPrize.clear();
        TimedRewards::clockOffset = 0;
        TimedRewards::wallClock = [this] { return wall; };
        launch();
    }
    // The engine holds a raw pointer to the store, so it goes first. The clock hook captures this
    // fixture and must be dropped before the fixture dies.
    void TearDown() override {
        engine.reset();
        storePtr.reset();
        TimedRewards::OnClaimPrize.clear();
        TimedRewards::wallClock = nullptr;
        TimedRewards::clockOffset = 0;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    /// A fresh process on the same folder.
    void launch() {
        // The old engine must be gone before the assignment below destroys the store it points to.
        engine.reset();
        storePtr = kes::SettingsStore::open((dir / "settings.db").string(), storeLog);
        engine = std::make_unique<kes::Engine>();
        engine->setStore(storePtr.get());
        engine->addScene("Game", [](kes::Engine& e) {
            auto& r = e.createObject("TimedRewards").addComponent<TimedRewards>();
            // List order is claim order: index 0 pays coins, index 1 gems, then it starts over.
            r.prizes = {{"coins", 100}, {"gems", 5}};
            e.createObject("IntegrationTimedRewards").addComponent<IntegrationTimedRewards>();
        });
        engine->loadScene(0);
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->frame(kFrame);
    }
    TimedRewards& rewards() {
        TimedRewards* r = TimedRewards::Instance();
        EXPECT_NE(r, nullptr);
        return *r;
    }
    std::vector<std::string> logSince(size_t& mark) {
        auto lines = engine->log().recent(400);
        std::vector<std::string> out(lines.begin() + long(std::min(mark, lines.size())), lines.end());
        mark = lines.size();
        return out;
    }
    // Keeps the bare lines a claim writes, its unit and then its amount, by dropping lines that
    // contain a bracket or start with "scene ".
    std::vector<std::string> claimLines() {
        std::vector<std::string> out;
        for (auto& l : engine->log().recent(400))
            if (l.find('[') == std::string::npos && l.rfind("scene ", 0) != 0) out.push_back(l);
        return out;
    }
};

TEST_F(TimedRewardsTest, ACoinsClaimWritesTwoLinesAndCreditsNothing) {
    ASSERT_TRUE(rewards().ready());  // a first start has a gift waiting
    EXPECT_EQ(TimedRewards::OnClaimPrize.size(), 1u);
    rewards().Claim();
    frames(1);
    EXPECT_EQ(claimLines(), (std::vector<std::string>{"coins", "100"}));
    EXPECT_FALSE(storePtr->hasKey("score"));
    EXPECT_FALSE(storePtr->hasKey("gems"));
    // The claim has been counted by now, yet the settings store stays empty: the reward state
    // lives in its own file.
    EXPECT_TRUE(storePtr->all().empty());
    EXPECT_EQ(rewards().claims(), 1);
    EXPECT_EQ(rewards().secondsLeft(), kPeriod);
}

// An inactive listener leaves the list, but the claim still uses up its turn. The coins at index 0
// are therefore never logged, and the next claim gives the gems at index 1.
TEST_F(TimedRewardsTest, AClaimWhileTheListenerIsInactiveWritesNothing) {
    engine->find("IntegrationTimedRewards", true)->setActive(false);
    frames(1);
    EXPECT_EQ(TimedRewards::OnClaimPrize.size(), 0u);
    rewards().Claim();
    EXPECT_TRUE(claimLines().empty());
    EXPECT_EQ(rewards().claims(), 1);  // the gift was still handed out
    // Enabled again it hears the next claim, once.
    engine->find("IntegrationTimedRewards", true)->setActive(true);
    frames(1);
    EXPECT_EQ(TimedRewards::OnClaimPrize.size(), 1u);
    wall += kPeriod;
    rewards().Claim();
    EXPECT_EQ(claimLines(), (std::vector<std::string>{"gems", "5"}));
}

TEST_F(TimedRewardsTest, NoGiftBeforeTheTimerRunsOut) {
    rewards().Claim();
    // One second short of the period, a claim is ignored: the counter stays at 1 and the log keeps
    // the two lines of the first claim.
    wall += kPeriod - 1;
    frames(1);
    EXPECT_FALSE(rewards().ready());
    EXPECT_EQ(rewards().secondsLeft(), 1);
    rewards().Claim();
    EXPECT_EQ(rewards().claims(), 1);
    EXPECT_EQ(claimLines().size(), 2u);
    wall += 1;
    EXPECT_TRUE(rewards().ready());
}

TEST_F(TimedRewardsTest, TheTimerSurvivesARestart) {
    rewards().Claim();
    wall += 3600;
    // The new engine has only the file to go by, yet keeps the count, the remaining time and the
    // turn.
    launch();
    EXPECT_EQ(rewards().claims(), 1);
    EXPECT_EQ(rewards().secondsLeft(), kPeriod - 3600);
    EXPECT_EQ(rewards().nextPrizeIndex(), 1);
    // The rest of the wait passes before the next launch, so time with the game closed counts too.
    wall += kPeriod - 3600;
    launch();
    EXPECT_TRUE(rewards().ready());
}

// After the clock goes back, the wait is capped at one period. Without the cap, a clock set back a
// week would add 604800 seconds to it.
TEST_F(TimedRewardsTest, AClockSetBackNeitherGivesEarlyNorStallsPastOnePeriod) {
    rewards().Claim();
    struct Case {
        const char* name;
        int64_t back;  // seconds the clock is set back right after the claim
    };
    for (const Case& c : {Case{"a minute", 60}, Case{"an hour", 3600}, Case{"a week", 7 * 86400}}) {
        SCOPED_TRACE(c.name);
        const int64_t claimedAt = wall;
        wall = claimedAt - c.back;
        launch();  // also across a restart
        EXPECT_FALSE(rewards().ready());
        EXPECT_EQ(rewards().secondsLeft(), kPeriod);
        rewards().Claim();
        EXPECT_EQ(rewards().claims(), 1);
        wall += kPeriod;  // one full period on the new clock
        frames(1);
        ASSERT_TRUE(rewards().ready());
        // Back to the state right after a claim for the next case.
        TimedRewards::OnClaimPrize.clear();
        // Removing the file between two launches makes the second a first start, with no claims
        // and a gift waiting. The claim that follows brings the counter back to 1, which the next
        // case expects. The wall clock is not rewound; each case starts from where the last one
        // left it.
        launch();
        std::error_code ec;
        fs::remove(dir / TimedRewards::kFileName, ec);
        launch();
        rewards().Claim();
    }
}

TEST_F(TimedRewardsTest, PrizesAreLookedUpByIndexAndTakenInTurn) {
    EXPECT_EQ(rewards().prize(0)->unit, "coins");
    EXPECT_EQ(rewards().prize(1)->amount, 5);
    EXPECT_EQ(rewards().prize(2), nullptr);
    EXPECT_EQ(rewards().prize(-1), nullptr);
    std::vector<int> seen;
    // A second handler beside the scene's listener, keyed by the vector's address. It refers to a
    // local, and TearDown empties the list before another test can claim.
    TimedRewards::OnClaimPrize.add(&seen, [&](int i) { seen.push_back(i); });
    for (int i = 0; i < 3; ++i) {
        rewards().Claim();
        wall += kPeriod;
    }
    // With two prizes the third claim wraps round to index 0.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 0}));
    // An index outside the list makes the listener write nothing.
    const size_t before = claimLines().size();
    engine->find("IntegrationTimedRewards", true)->getComponent<IntegrationTimedRewards>()->OnClaimPrizeTimedRewards(9);
    EXPECT_EQ(claimLines().size(), before);
}

TEST_F(TimedRewardsTest, ADamagedRewardFileStartsAfreshWithAGiftWaiting) {
    rewards().Claim();
    // The engine is shut down first, so the file is damaged between two runs. The temporary stream
    // closes at the end of its statement, so the text is on disk before launch() reads it.
    engine.reset();
    std::ofstream(dir / TimedRewards::kFileName) << "not json";
    launch();
    EXPECT_TRUE(rewards().ready());
    // The earlier claim is forgotten along with the unreadable file.
    EXPECT_EQ(rewards().claims(), 0);
}

}  // namespace
}  // namespace kestrava::testing
