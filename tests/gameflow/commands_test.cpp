// The command words of the interface and the pedal hooks.
#include "engine/core/reflect.h"

#include <nlohmann/json.hpp>

#include "gameflow/config.h"
#include "tests/gameflow/fixture.h"

namespace kestrava::testing {
namespace {

// Sends command words, pedal hooks and named operations to the controller and checks what they
// change in the store, the clock, the audio system and the scene. SetUp supplies the sound buttons
// and the loading cover through the dress hook, and records opened addresses in a list in place of
// a browser. Words such as pause act at once, whereas restart and home need frames to pass before
// the reloaded scene and its new controller can be examined.
class Commands : public GameFlowTest {
protected:
    kes::GameObject *soundOff = nullptr, *soundOn = nullptr, *loading = nullptr;
    std::vector<std::string> opened;
    void SetUp() override {
        GameFlowTest::SetUp();
        engine.urlOpener = [this](const std::string& url) { opened.push_back(url); };
        dress = [this](GameManager& g) {
            soundOff = &object("SoundOffBtn");
            soundOn = &object("SoundOnBtn");
            loading = &object("LoadingPanel", false);
            g.SoundOffBtn = soundOff;
            g.SoundOnBtn = soundOn;
            g.LoadingPanel = loading;
        };
    }
    /// Everything the controller and the store hold, for before-and-after comparisons.
    nlohmann::json snapshot() {
        nlohmann::json j;
        // The registry supplies the class-wide values and the instance fields by name, so a field
        // registered later joins the comparison by itself. Without a live controller the instance
        // part is simply missing.
        const kes::ClassInfo* info = kes::ClassRegistry::get().find("GameManager");
        for (const auto& g : info->globals) j["classes"][g.name] = g.get();
        if (auto* live = GameManager::Instance())
            for (const auto& f : info->fields) j["instance"][f.name] = f.get(*live);
        for (const auto& [k, v] : store().all()) j["store"][k] = v;
        j["timeScale"] = kes::gameTime().timeScale;
        j["paused"] = audio->allPaused();
        j["quit"] = engine.quitRequested();
        // Just the number of objects, enough to notice one spawned or destroyed.
        j["objects"] = engine.allObjects().size();
        return j;
    }
};

// soundKey tells whether the key is written at all, so that a missing key and a stored 0 are
// separate cases. A stored 1 means sound is off.
struct ResumeCase {
    bool soundKey;
    int sound;
    bool pausedAfter;
};

// Resume restarts the clock in each case, but lifts the audio pause only if the player has not
// switched sound off.
TEST_F(Commands, ResumeFollowsTheSoundKey) {
    const ResumeCase cases[] = {{false, 0, false}, {true, 0, false}, {true, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.soundKey ? std::to_string(c.sound) : std::string("absent"));
        storePtr->deleteAll();
        if (c.soundKey) setKey("sound", c.sound);
        GameManager& g = load();
        g.BtnClick("pause");
        EXPECT_EQ(kes::gameTime().timeScale, 0);
        EXPECT_TRUE(audio->allPaused());
        g.BtnClick("resume");
        EXPECT_EQ(kes::gameTime().timeScale, 1);
        EXPECT_EQ(audio->allPaused(), c.pausedAfter);
    }
}

// The stored value is inverted from what one might expect: "soundoff" writes 1 and "soundon"
// writes 0, so an empty store means sound is on.
TEST_F(Commands, SoundOffAndOnSwapTheButtonsAndTheStoredSwitch) {
    GameManager& g = load();
    EXPECT_TRUE(shown(soundOff));
    EXPECT_FALSE(shown(soundOn));
    g.BtnClick("soundoff");
    EXPECT_EQ(key("sound"), 1);
    EXPECT_FALSE(shown(soundOff));
    EXPECT_TRUE(shown(soundOn));
    EXPECT_TRUE(audio->allPaused());
    g.BtnClick("soundon");
    EXPECT_EQ(key("sound"), 0);
    EXPECT_TRUE(shown(soundOff));
    EXPECT_FALSE(shown(soundOn));
    EXPECT_FALSE(audio->allPaused());
}

TEST_F(Commands, TheStartHookAppliesAStoredSoundSwitch) {
    // Must precede load(), whose first frame runs the start hook that reads it.
    setKey("sound", 1);
    load();
    EXPECT_TRUE(audio->allPaused());
    EXPECT_TRUE(shown(soundOn));
    EXPECT_FALSE(shown(soundOff));
}

// Words are matched exactly: capitals, a trailing space or an inner space make them unknown.
TEST_F(Commands, AWordThatMatchesNothingChangesNothing) {
    GameManager& g = load();
    // Enough to pay for fuel at 7000, so a match that ignored the space in "addfuel " would show
    // up as a lower balance.
    setKey("score", 10000);
    setKey("gems", 100);
    frames(1);
    // No frame runs between this and the comparisons, so a running timer cannot cause a
    // difference.
    const nlohmann::json before = snapshot();
    for (const char* word : {"", "Restart", "LEFT", "unknown", "addfuel ", "sound off"}) {
        SCOPED_TRACE(word);
        g.BtnClick(word);
        EXPECT_EQ(snapshot(), before);
    }
    // A scene reload would not show until a frame has passed; afterwards the controller must still
    // be the same one.
    engine.frame(kFrame);
    EXPECT_EQ(engine.activeScene().number(), 0);
    EXPECT_EQ(GameManager::Instance(), &g);
}

TEST_F(Commands, RestartReloadsStraightIntoARunInTheSameWorld) {
    GameManager& g = load();
    g.GetEnvirementInfo(3);
    GameManager::Car_number = 2;
    // Copied now because g refers to a destroyed controller after the reload. Differing ids prove
    // that the scene was rebuilt.
    const uint64_t old = g.gameObject().id();
    g.BtnClick("restart");
    EXPECT_EQ(key("restart"), 1);
    frames(2);
    GameManager* fresh = GameManager::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->gameObject().id(), old);
    // The key is a one-time message to the next scene: written by the command, then cleared by the
    // new controller once it has started the run.
    EXPECT_EQ(key("restart"), 0);
    EXPECT_TRUE(shown(loading));
    EXPECT_EQ(GameManager::EnvirenmentNo, 3);
    EXPECT_EQ(GameManager::Car_number, 2);
    EXPECT_TRUE(fresh->CurrrentCar);
}

// The counterpart of restart: the world and vehicle choices, which would survive a reload as
// class-wide fields, go back to 1 and 0, and no vehicle is spawned.
TEST_F(Commands, HomeReloadsOnTheMenuWithEarthAndVehicleZero) {
    GameManager& g = load();
    g.GetEnvirementInfo(3);
    GameManager::Car_number = 2;
    const uint64_t old = g.gameObject().id();
    g.BtnClick("home");
    frames(2);
    GameManager* fresh = GameManager::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->gameObject().id(), old);
    EXPECT_EQ(GameManager::EnvirenmentNo, 1);
    EXPECT_EQ(GameManager::Car_number, 0);
    EXPECT_FALSE(fresh->CurrrentCar);
}

TEST_F(Commands, TheLoadingCoverClosesAfterASecond) {
    GameManager& g = load();
    loading->setActive(true);
    // 58 frames, about 0.91 seconds; the 13 that follow pass the one-second mark.
    seconds(0.9f);
    EXPECT_TRUE(shown(loading));
    seconds(0.2f);
    EXPECT_FALSE(shown(loading));
    (void)g;
}

// The command merely notes that a reward is wanted. Frames passing must not pay it out.
TEST_F(Commands, WatchingAVideoForCoinsWaitsForTheReward) {
    GameManager& g = load();
    g.BtnClick("watchvideoad");
    EXPECT_TRUE(GameManager::VideoReward);
    frames(5);
    EXPECT_EQ(key("score"), 0);
}

TEST_F(Commands, RateShareAndPromotionsOpenTheConfiguredPages) {
    GameManager& g = load();
    g.BtnClick("rateus");
    g.bannerad(std::string(config::kPromotions[0].id));
    g.bannerad("nosuchgame");
    g.BtnClick("share");
    // Four calls but two pages: the unknown promotion opens nothing, and sharing does not go
    // through the opener.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], config::kStorePageUrl);
    EXPECT_EQ(opened[1], config::kPromotions[0].url);
}

TEST_F(Commands, YesQuits) {
    GameManager& g = load();
    EXPECT_FALSE(engine.quitRequested());
    g.BtnClick("yes");
    EXPECT_TRUE(engine.quitRequested());
}

TEST_F(Commands, PedalHooksSetTheLiveVehiclesFlags) {
    GameManager& g = load();
    g.RaceDown();  // no vehicle yet: nothing to press
    // Makes a vehicle the live instance; from here on the hooks have flags to set. Releasing one
    // pedal must leave the other as it was.
    Car& car = pedals();
    g.RaceDown();
    g.BrakeDown();
    EXPECT_TRUE(car.RacePress);
    EXPECT_TRUE(car.BrakePress);
    g.RaceUp();
    EXPECT_FALSE(car.RacePress);
    EXPECT_TRUE(car.BrakePress);
    g.BrakeUp();
    EXPECT_FALSE(car.BrakePress);
}

TEST_F(Commands, OperationsAndCommandsAreReachableByName) {
    GameManager& g = load();
    const kes::ClassInfo* info = kes::ClassRegistry::get().find("GameManager");
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->liveInstance);
    EXPECT_EQ(info->liveInstance(), &g);
    auto op = info->ops.find("BtnClick");
    ASSERT_NE(op, info->ops.end());
    // An operation takes the instance and a list of arguments and returns an empty string on
    // success or a message on failure, as the call without arguments below shows.
    EXPECT_EQ(op->second(g, {"soundoff"}), "");
    EXPECT_EQ(key("sound"), 1);
    EXPECT_NE(op->second(g, {}), "");
    EXPECT_EQ(info->ops.at("GetEnvirementInfo")(g, {9}), "");
    EXPECT_EQ(g.planetName, "Saturn");
    for (const char* name : {"RaceDown", "RaceUp", "BrakeDown", "BrakeUp", "AddScore", "HideFlipText", "TeleportFun",
                             "ShowRevivePanel", "closetext", "CloseLoading", "bannerad", "oooo"})
        EXPECT_TRUE(info->ops.count(name)) << name;
}

}  // namespace
}  // namespace kestrava::testing
