/*
 * Checks the local game-services platform from sign-in to its saved file. Tests write the game's
 * keys to the store and step frames, after which achievements and scores are reported to the
 * platform. Signed in, they are delivered; signed out, they wait until the next sign-in. The
 * platform is one shared object, reset around each test, and its clock is the fixture's wallClock,
 * so times can be compared exactly. The file tests imitate a new process by resetting that object
 * and attaching the same file again.
 */
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "game_services_fixture.h"
#include "services/ServicesVerb.h"

namespace kestrava::testing {
namespace {

namespace fs = std::filesystem;

// Counts the notices posted so far, whether or not they are still on screen. The list grows until
// forgetPosted, so a test that wants only later notices has to clear it first.
int noticesTitled(GameServicesPlatform& p, const std::string& title) {
    return int(std::count_if(p.posted().begin(), p.posted().end(),
                             [&](const ServicesNotice& n) { return n.title == title; }));
}

TEST_F(LocalServicesTest, SignInTakesAMomentThenSetsNoticesToTheTop) {
    // Loads the scene directly, because start() would wait out the very sign-in whose middle is
    // checked here.
    engine.loadScene(0);
    frames(1);
    EXPECT_EQ(platform().signInAttempts, 1);
    EXPECT_TRUE(platform().initialized());
    EXPECT_TRUE(platform().signingIn());
    EXPECT_FALSE(platform().authenticated());
    // Not yet signed in: the screens stay shut.
    playServicesScript::showLeaderboard();
    EXPECT_EQ(platform().screen(), GameServicesPlatform::Screen::None);
    signedInWithin();
    EXPECT_TRUE(platform().authenticated());
    EXPECT_EQ(platform().player(), "Driver");
    EXPECT_TRUE(platform().popupsAtTop());
    ASSERT_EQ(platform().posted().size(), 1u);
    EXPECT_EQ(platform().posted().front().text, "Welcome, Driver");
    EXPECT_TRUE(platform().posted().front().top);
}

TEST_F(LocalServicesTest, OfflineSignInFailsQuietlyAndTheScreensStayShut) {
    // Must come before start(), whose scene load makes the sign-in attempt.
    platform().setOffline(true);
    start();
    EXPECT_FALSE(platform().authenticated());
    EXPECT_FALSE(platform().signingIn());
    EXPECT_FALSE(platform().popupsAtTop());
    EXPECT_TRUE(platform().posted().empty());  // no message, no retry
    // Thirty more frames would let a retry show up as a second attempt.
    frames(30);
    EXPECT_EQ(platform().signInAttempts, 1);
    playServicesScript::showLeaderboard();
    playServicesScript::showAchievement();
    EXPECT_EQ(platform().screen(), GameServicesPlatform::Screen::None);
    // One line for each of the two refused buttons.
    EXPECT_EQ(logged("not signed in"), 2);
    // The next start of the scene tries again.
    platform().setOffline(false);
    engine.loadScene(0);
    frames(2);
    signedInWithin();
    EXPECT_TRUE(platform().authenticated());
}

TEST_F(LocalServicesTest, SignedInTheButtonsOpenTheScreens) {
    start();
    playServicesScript::showLeaderboard();
    EXPECT_EQ(platform().screen(), GameServicesPlatform::Screen::Leaderboard);
    // The screen value changes at once, but the scene objects follow on the next frame, so a frame
    // is run before looking at them.
    frames(1);
    GameServicesStage* stage = GameServicesStage::current();
    ASSERT_NE(stage, nullptr);
    kes::GameObject* board = engine.find("ServicesLeaderboard", true);
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->activeInHierarchy());
    platform().closeScreen();
    playServicesScript::showAchievement();
    frames(1);
    // The stage shows one screen at a time: the leaderboard object has to go inactive while the
    // achievements object becomes active.
    EXPECT_FALSE(board->activeInHierarchy());
    EXPECT_TRUE(engine.find("ServicesAchievements", true)->activeInHierarchy());
    // A leaderboard the game does not have opens nothing.
    platform().closeScreen();
    platform().showLeaderboardUI("someone.else");
    EXPECT_EQ(platform().screen(), GameServicesPlatform::Screen::None);
}

TEST_F(LocalServicesTest, ReportsWhileSignedOutAreDeliveredOnceAtTheNextSignIn) {
    platform().setOffline(true);
    start();
    ASSERT_FALSE(platform().authenticated());
    // The value 2 in env5 is what earns the first achievement; the score goes to the leaderboard
    // by the same route.
    store().setInt("env5", 2);
    store().setInt("score", 4200);
    frames(3);
    // The game marks it reported at once; the platform keeps it for later.
    EXPECT_EQ(key("ach1"), 2);
    ASSERT_EQ(platform().pendingUnlocks().size(), 1u);
    EXPECT_EQ(platform().pendingUnlocks()[0].id, achId(1));
    EXPECT_TRUE(platform().leaderboard(kLeaderboardId).empty());
    // Taken before the clock moves on an hour. The unlock must carry the time of the report,
    // 1798000000, and not that of the delivery, 1798003600.
    const int64_t reportedAt = wallClock;

    wallClock += 3600;
    platform().setOffline(false);
    playServicesScript::signInSequence();
    signedInWithin();
    ASSERT_TRUE(platform().authenticated());
    EXPECT_TRUE(platform().pendingUnlocks().empty());
    EXPECT_EQ(platform().unlockedAt("Driver", achId(1)), reportedAt);
    EXPECT_EQ(noticesTitled(platform(), "Achievement unlocked"), 1);
    auto rows = platform().leaderboard(kLeaderboardId);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].best, 4200);

    // Signing out and in again delivers nothing twice.
    platform().forgetPosted();
    platform().signOut();
    playServicesScript::signInSequence();
    signedInWithin();
    EXPECT_EQ(noticesTitled(platform(), "Achievement unlocked"), 0);
    EXPECT_EQ(platform().unlocked().size(), 1u);
    // The game's own mark in ach1 keeps it from reporting the achievement again, even after
    // another sign-in.
    EXPECT_EQ(reportsOf(achId(1)), 1);
}

TEST_F(LocalServicesTest, UnlocksWhileSignedInPopUpWhereTheSignInPutThem) {
    start();
    // Removes the welcome from the posted list, but not from the screen, where the new notice
    // still has to wait its turn.
    platform().forgetPosted();
    store().setInt("env3", 2);
    frames(1);
    ASSERT_EQ(platform().posted().size(), 1u);
    EXPECT_EQ(platform().posted().front().text, "Snow Driver");
    EXPECT_TRUE(platform().posted().front().top);
    // It goes up after the welcome, at the top of the screen.
    kes::GameObject* notice = engine.find("ServicesNotice", true);
    ASSERT_NE(notice, nullptr);
    kes::Text* text = engine.find("ServicesNoticeText", true)->getComponent<kes::Text>();
    // Both loops give up after 400 frames, so a notice that gets stuck fails the test instead of
    // hanging it.
    for (int i = 0; i < 400 && text->text != "Snow Driver"; ++i) frames(1);
    EXPECT_EQ(text->text, "Snow Driver");
    EXPECT_TRUE(notice->activeInHierarchy());
    EXPECT_EQ(notice->getComponent<kes::RectTransform>()->anchorMin.y, 0.0f);
    for (int i = 0; i < 400 && notice->activeSelf(); ++i) frames(1);
    EXPECT_FALSE(notice->activeSelf());
    // A report for an achievement the console does not list, an increment and progress below 100 unlock nothing.
    playServicesScript::UnlockAchievement("not.ours");
    playServicesScript::IncrementAchievement(achId(2), 1);
    platform().reportProgress(achId(2), 50.0, nullptr);
    // The one unlock is the snow achievement from above; the three calls before this line must
    // leave the count alone.
    EXPECT_EQ(platform().unlocked().size(), 1u);
}

TEST_F(LocalServicesTest, VerbsCheckTheirWordsAndDriveThePlatform) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // An empty message means the words are accepted. Refused are extra words, a name of nothing
    // but spaces, and a delay that is negative or not a number.
    const std::vector<Case> services = {
        {{"signin"}, true},        {{"signout"}, true},       {{"offline", "yes"}, true}, {{"offline", "no"}, true},
        {{"name", "Ana B"}, true}, {{"delay", "0.5"}, true},  {{}, false},               {{"signin", "now"}, false},
        {{"offline", "y"}, false}, {{"name", "  "}, false},   {{"delay", "-1"}, false},  {{"delay", "soon"}, false},
        {{"reset"}, false},
    };
    for (const Case& c : services) EXPECT_EQ(checkServicesVerb(c.args).empty(), c.ok) << ::testing::PrintToString(c.args);
    // Unlike a delay, an advance may be negative, so the reward clock can be moved backwards as
    // well as forwards.
    const std::vector<Case> reward = {
        {{"claim"}, true},        {{"advance", "3600"}, true}, {{"advance", "-7200"}, true},
        {{"advance"}, false},     {{"advance", "x"}, false},   {{"claim", "2"}, false},
        {{"open"}, false},        {{}, false},
    };
    for (const Case& c : reward) EXPECT_EQ(checkRewardVerb(c.args).empty(), c.ok) << ::testing::PrintToString(c.args);

    start();
    EXPECT_EQ(handleServicesVerb({"offline", "yes"}), "");
    EXPECT_EQ(handleServicesVerb({"signout"}), "");
    EXPECT_FALSE(platform().authenticated());
    EXPECT_EQ(handleServicesVerb({"signin"}), "");
    // The platform is offline, so the accepted verb starts a sign-in that ends without a player.
    // Accepting a verb does not mean that its action succeeds.
    signedInWithin();
    EXPECT_FALSE(platform().authenticated());
    EXPECT_EQ(handleServicesVerb({"offline", "no"}), "");
    EXPECT_EQ(handleServicesVerb({"name", "Kit"}), "");
    // With no delay a single frame completes the sign-in. The name has to be set before it,
    // because signing in takes the name current at that point.
    EXPECT_EQ(handleServicesVerb({"delay", "0"}), "");
    EXPECT_EQ(handleServicesVerb({"signin"}), "");
    frames(1);
    EXPECT_EQ(platform().player(), "Kit");
    // The same words pass checkRewardVerb above: that check covers the wording, while this call
    // also needs something in the scene to act on.
    EXPECT_NE(handleRewardVerb({"claim"}), "");  // no timed-reward component in this scene
}

TEST_F(LocalServicesTest, TheProfilePanelTypesANameAndSignsInAsThatPlayer) {
    start();
    GameServicesStage* stage = GameServicesStage::current();
    ASSERT_NE(stage, nullptr);
    struct Case {
        std::vector<std::string> keys;
        std::string draft;
    };
    // The cases share one draft, each starting from what the last one left. Seven deletes clear
    // the six letters of Driver and the extra one does no harm. In the second row the leading and
    // the doubled space are dropped, giving Ana B. Five deletes empty that again, and twenty
    // letters end in a shorter draft, since its length is capped.
    const std::vector<Case> cases = {
        {{"DEL", "DEL", "DEL", "DEL", "DEL", "DEL", "DEL"}, ""},
        {{" ", "a", "N", "a", " ", " ", "b"}, "Ana B"},  // no leading or double spaces, capitals start words
        {{"DEL", "DEL", "DEL", "DEL", "DEL", "OK"}, ""},  // a blank name signs nobody in
        {std::vector<std::string>(20, "x"), "Xxxxxxxxxxxxxxxx"},
    };
    stage->openProfile();
    EXPECT_EQ(stage->draft(), "Driver");
    for (const Case& c : cases) {
        for (const auto& k : c.keys) stage->profileKey(k);
        EXPECT_EQ(stage->draft(), c.draft);
    }
    // The OK on the blank draft in the third row must have left the player signed in and the panel
    // open.
    EXPECT_TRUE(platform().authenticated());
    EXPECT_TRUE(stage->profileOpen());
    stage->profileKey("OK");
    EXPECT_FALSE(stage->profileOpen());
    // A valid name ends the old session at once, while the new sign-in takes its time, so nobody
    // is signed in at this moment.
    EXPECT_FALSE(platform().authenticated());
    signedInWithin();
    EXPECT_EQ(platform().player(), "Xxxxxxxxxxxxxxxx");
    EXPECT_EQ(platform().profileName(), "Xxxxxxxxxxxxxxxx");
}

// --- its own file

class LocalServicesFileTest : public LocalServicesTest {
protected:
    // A directory for each test, named from the process id and a random number so that test runs
    // side by side do not share a file.
    fs::path dir;
    void SetUp() override {
        LocalServicesTest::SetUp();
        std::random_device rd;
        dir = fs::temp_directory_path() / ("kes-services-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        LocalServicesTest::TearDown();
        // With an error code remove_all reports a failed clean-up there instead of throwing, so
        // leftovers do not fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string file() const { return (dir / GameServicesPlatform::kFileName).string(); }
    /// What a new process finds in the file.
    void restart() {
        // The reset drops what is held in memory, so anything found afterwards was read from the
        // file. The clock is put back before attaching. The settings store is left alone, as it
        // belongs to the game.
        platform().reset();
        platform().clock = [this] { return wallClock; };
        platform().attach(file());
    }
};

TEST_F(LocalServicesFileTest, EverythingSurvivesARestartAndNoGameKeyIsTouched) {
    platform().attach(file());
    platform().setOffline(true);
    start();
    store().setInt("env7", 2);
    frames(2);  // reported while signed out: pending
    platform().setOffline(false);
    playServicesScript::signInSequence();
    signedInWithin();
    // Earned while signed in, so these are delivered straight away, unlike env7 before and env5
    // after them. The file thus holds delivered and pending entries together.
    store().setInt("score", 800);
    store().setInt("env3", 2);
    frames(2);
    platform().signOut();
    store().setInt("env5", 2);
    frames(2);  // pending again
    // Taken after the game's last write, so a difference after the restart could only come from
    // the platform.
    const auto keysBefore = store().all();

    restart();
    EXPECT_EQ(platform().profileName(), "Driver");
    // This one was pending at first and delivered by the second sign-in; the next was earned while
    // signed in. No sign-in follows the restart, so the last, env5's, must still be pending.
    EXPECT_TRUE(platform().unlockedAt("Driver", achId(19)));
    EXPECT_TRUE(platform().unlockedAt("Driver", achId(18)));
    ASSERT_EQ(platform().pendingUnlocks().size(), 1u);
    EXPECT_EQ(platform().pendingUnlocks()[0].id, achId(1));
    auto rows = platform().leaderboard(kLeaderboardId);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].best, 800);
    EXPECT_EQ(store().all(), keysBefore);
    for (const auto& [k, v] : store().all()) EXPECT_EQ(k.find("services"), std::string::npos) << k;
}

TEST_F(LocalServicesFileTest, ADamagedFileIsMovedAsideAndTheGameGoesOn) {
    {
        // The temporary stream is closed at the end of the statement, so the cut-off text is in
        // the file before attach reads it.
        std::ofstream(file()) << "{\"players\": [tru";
    }
    engine.loadScene(0);  // the log needs a running engine
    platform().attach(file());
    EXPECT_TRUE(platform().unlocked().empty());
    EXPECT_EQ(logged("moved aside"), 1);
    bool aside = false;
    // The damaged file is kept under a new name containing .damaged-, so its content is not lost.
    for (auto& e : fs::directory_iterator(dir)) aside = aside || e.path().filename().string().find(".damaged-") != std::string::npos;
    EXPECT_TRUE(aside);
    // Entries of the wrong shape are skipped; the good ones stay.
    {
        // Wrong here are the numeric profile, the text in place of a time, the number in place of
        // Bo's record, Bo's textual best and the numeric pending id. What remains is one unlock
        // for Ana at 12, her best of 5 and one pending unlock at 9.
        std::ofstream(file()) << R"({"profile": 7, "players": {"Ana": {"achievements": {")" << achId(3)
                              << R"(": 12, "x": "no"}}, "Bo": 3},
            "leaderboards": {")" << kLeaderboardId << R"(": {"Ana": {"best": 5, "latest": 4}, "Bo": {"best": "x"}}},
            "pending": {"achievements": [{"id": 4}, {"id": ")" << achId(2) << R"(", "at": 9}]}})";
    }
    restart();
    // The unusable profile value falls back to the default name.
    EXPECT_EQ(platform().profileName(), "Driver");
    EXPECT_EQ(platform().unlockedAt("Ana", achId(3)), 12);
    EXPECT_EQ(platform().leaderboard(kLeaderboardId).size(), 1u);
    ASSERT_EQ(platform().pendingUnlocks().size(), 1u);
    EXPECT_EQ(platform().pendingUnlocks()[0].at, 9);
}

}  // namespace
}  // namespace kestrava::testing
