/*
 * Stored keys are set, frames are run, and the test platform's record of reports and leaderboard
 * rows is compared with what those keys should lead to. One table drives the achievement rules,
 * starting each row from a cleared store so that rows do not affect one another. The key that
 * marks an achievement as reported is checked along with the report, including that it is written
 * first. The leaderboard tests change the balance and the signed-in player and then read the
 * ranking back.
 */
#include <map>
#include <set>
#include <vector>

#include "game_services_fixture.h"

namespace kestrava::testing {
namespace {

// The keys are laid over a fresh install, and fires holds the numbers of the achievements expected
// from it. Being a set, it lists them in ascending order, which is also the order the reports must
// have.
struct RuleCase {
    const char* name;
    std::map<std::string, int> keys;
    std::set<int> fires;
};

// Builds prefix1, prefix2 and so on with both ends included. The default value of 2 is what marks
// a world or vehicle as unlocked in the table; 1 does not.
std::map<std::string, int> range(const char* prefix, int from, int to, int value = 2) {
    std::map<std::string, int> m;
    for (int n = from; n <= to; ++n) m[prefix + std::to_string(n)] = value;
    return m;
}

// On a key present in both maps the value from b wins; a is taken by value, so the caller's map is
// left alone.
std::map<std::string, int> with(std::map<std::string, int> a, const std::map<std::string, int>& b) {
    for (auto& [k, v] : b) a[k] = v;
    return a;
}

TEST_F(LocalServicesTest, EachRuleFiresExactlyWhenItsConditionHolds) {
    start();
    const std::vector<RuleCase> cases = {
        {"fresh install: Earth and vehicle 0 alone", {}, {}},
        {"Mars", {{"env5", 2}}, {1}},
        {"Mars locked (1 is not unlocked)", {{"env5", 1}}, {}},
        {"Pluto alone", {{"env12", 2}}, {2}},
        {"eleven worlds but not Pluto", range("env", 1, 11), {1, 18, 19}},
        {"all twelve worlds", range("env", 1, 12), {1, 2, 15, 18, 19}},
        {"a balance of exactly 1000000", {{"score", 1000000}}, {3}},
        {"one coin short", {{"score", 999999}}, {}},
        {"ach4 flagged by other means", {{"ach4", 2}}, {4}},
        {"ach4 at 1 is no flag", {{"ach4", 1}}, {}},
        {"Desert 6x6 (stored above 2)", {{"car8", 3}}, {5}},
        {"Rally Hatch", {{"car12", 2}}, {6}},
        {"level 20 on the Moon", {{"LevelAchieveOfEnv7", 20}}, {7}},
        {"level 19 on the Moon", {{"LevelAchieveOfEnv7", 19}}, {}},
        {"air-time flag", {{"ach8", 2}}, {8}},
        {"air time already reported", {{"ach8", 3}}, {}},
        {"flip flag", {{"ach9", 2}}, {9}},
        {"level 100 in world 1", {{"LevelAchieveOfEnv1", 100}}, {10}},
        {"level 100 in world 12", {{"LevelAchieveOfEnv12", 100}}, {10}},
        {"level 99 everywhere", range("LevelAchieveOfEnv", 1, 12, 99), {7, 13}},
        {"gems", {{"gems", 100000}}, {11}},
        {"boosts", {{"bostcount", 100}}, {12}},
        {"99 boosts", {{"bostcount", 99}}, {}},
        {"level 50 on Jupiter", {{"LevelAchieveOfEnv4", 50}}, {13}},
        {"anti-gravity", {{"antigravitysuit", 1}}, {14}},
        {"every vehicle but 0", range("car", 1, 13), {5, 6, 16, 17}},
        {"every vehicle but 13", range("car", 0, 12), {5, 6, 17}},
        {"Delivery Van", {{"car5", 2}}, {17}},
        {"Snow", {{"env3", 2}}, {18}},
        {"Moon", {{"env7", 2}}, {19}},
        {"teleport used", {{"teleach", 2}}, {20}},
        {"teleach at 1", {{"teleach", 1}}, {}},
        {"reported before: any non-zero value", with({{"score", 2000000}, {"gems", 200000}}, {{"ach3", 2}, {"ach11", 7}}),
         {}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Also removes the reported marks of the row before; with those left in place, later rows
        // would stay silent.
        store().deleteAll();
        store().setInt("env1", 2);
        store().setInt("car0", 2);
        std::map<int, int> before;
        // Each of the twenty keys starts at 0, so one that a row does not mention is still checked
        // for staying untouched.
        for (int n = 1; n <= 20; ++n) before[n] = 0;
        for (auto& [k, v] : c.keys) {
            store().setInt(k, v);
            // Only keys that begin with ach are meant. A search anywhere in the name would also
            // hit teleach, whose remainder is no number.
            if (k.rfind("ach", 0) == 0) before[std::stoi(k.substr(3))] = v;
        }
        // The platform keeps its list across rows, so it has to be emptied before the frame under
        // test.
        platform().reportedAchievements.clear();
        frames(1);
        std::vector<std::string> expected;
        for (int n : c.fires) expected.push_back(achId(n));
        EXPECT_EQ(platform().reportedAchievements, expected);  // table order, one report each
        for (int n = 1; n <= 20; ++n) {
            // For these three a stored 2 is the sign that the feat was done, so the reported state
            // needs a value of its own, 3. The others are worked out from other keys, and their
            // own key goes from 0 straight to 2. A key whose rule does not fire keeps its value,
            // such as ach4 at 1 or ach8 at 3.
            const bool flag = n == 4 || n == 8 || n == 9;
            const int want = c.fires.count(n) ? (flag ? 3 : 2) : before[n];
            EXPECT_EQ(key("ach" + std::to_string(n)), want) << "ach" << n;
        }
        // A second pass reports nothing more.
        platform().reportedAchievements.clear();
        // The conditions still hold in this frame, so only the keys just written can keep the
        // reports from repeating.
        frames(1);
        EXPECT_TRUE(platform().reportedAchievements.empty());
    }
}

TEST_F(LocalServicesTest, StoredKeyIsWrittenBeforeTheReport) {
    start();
    // A value no key takes here, so the check also fails if the clock is never asked.
    int seen = -1;
    store().setInt("env5", 2);
    // The report arrives while the key already marks it as reported.
    platform().clock = [&] {
        // The platform's clock serves as a probe: it is called while the frame's services run, and
        // this notes what the store holds at that moment.
        seen = key("ach1");
        return wallClock;
    };
    frames(1);
    EXPECT_EQ(seen, 2);
}

TEST_F(LocalServicesTest, LeaderboardKeepsBestAndLatestAndGoesDownAfterAPurchase) {
    start();
    store().setInt("score", 5000);
    frames(2);
    store().setInt("score", 3000);  // bought something
    frames(2);
    // The latest score follows the balance down to 3000, while the best stays at 5000; the row
    // keeps both apart.
    EXPECT_EQ(platform().lastScore, 3000);
    auto rows = platform().leaderboard(kLeaderboardId);
    // Both posts belong to one player and must share one row; the size is asserted because rows[0]
    // is read next.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].player, "Driver");
    EXPECT_EQ(rows[0].best, 5000);
    EXPECT_EQ(rows[0].latest, 3000);
    EXPECT_TRUE(rows[0].local);
    EXPECT_GE(platform().scoreReports, 4u);  // one post a frame
}

TEST_F(LocalServicesTest, PlayersOfThisDeviceAreRankedByTheirBest) {
    // Set before the start, so that the first profile, Driver, posts 700 and nothing else.
    store().setInt("score", 700);
    start();
    frames(2);
    platform().signOut();
    // Surrounding spaces are trimmed, so the player becomes Ana. The blank name after it is
    // refused and must leave Ana in place, as the check after signing in shows.
    ASSERT_TRUE(platform().setProfileName("  Ana "));
    EXPECT_FALSE(platform().setProfileName("   "));
    playServicesScript::signInSequence();
    // Signing in takes some frames, so the test waits here; the name and the next scores depend on
    // it.
    signedInWithin();
    ASSERT_EQ(platform().player(), "Ana");
    store().setInt("score", 900);
    frames(2);
    platform().signOut();
    ASSERT_TRUE(platform().setProfileName("Bo"));
    // Lowered before Bo signs in, as the 900 still in the store would otherwise count as Bo's best
    // too.
    store().setInt("score", 700);  // what is posted while signed out goes to whoever signs in next
    playServicesScript::signInSequence();
    signedInWithin();
    frames(2);
    auto rows = platform().leaderboard(kLeaderboardId);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].player, "Ana");
    EXPECT_EQ(rows[0].rank, 1);
    // Ana's best is 900; Bo and Driver share 700 and so share the rank.
    EXPECT_EQ(rows[1].rank, 2);
    // Equal bests share a rank, so both remaining rows say 2 and neither says 3. Their order is
    // left open, which is why Bo is searched for by name below.
    EXPECT_EQ(rows[2].rank, 2);
    // All three played on this device, but local marks only the profile that is signed in now,
    // which is Bo.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const LeaderboardRow& r) { return r.local; }), 1);
    EXPECT_TRUE(std::find_if(rows.begin(), rows.end(), [](const LeaderboardRow& r) { return r.player == "Bo"; })->local);
}

}  // namespace
}  // namespace kestrava::testing
