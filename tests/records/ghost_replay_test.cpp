// The ghost and the replay in a small game scene: the controller, a vehicle
// without a track, the recorder, the ghost with the game's own looks and the
// replay's vehicle.
#include <gtest/gtest.h>

#include "content/vehicles.h"
#include "engine/physics2d/physics2d.h"
#include "records/Ghost.h"
#include "records/RecordBook.h"
#include "records/ReplayPlayer.h"
#include "records/RunRecorder.h"
#include "tests/gameflow/fixture.h"
#include "tests/records/runs.h"

namespace kestrava {
namespace {

// Holds the pieces of a small run scene. The pointers are null until startRun() fills them, so a
// test calls that before using any of them.
class GhostAndReplay : public testing::GameFlowTest {
protected:
    RunRecorder* rec = nullptr;
    Ghost* ghost = nullptr;
    ReplayPlayer* replay = nullptr;
    GameObject* runOver = nullptr;
    GameObject* replayPanel = nullptr;

    /// Keeps `best` as the best run of Earth and vehicle 0, then starts a run there.
    GameManager& startRun(const RunLog& best) {
        // Works on a copy because the caller's log is const. The distance is set here so that even
        // a log without one, such as the parked run, is kept as the best.
        RunLog kept = best;
        kept.summary.distance = 1000;
        // Has to come before the run starts: the recorder already holds the best run once
        // GameStart() has returned, and the ghost takes its poses from there.
        records::storeRunEnd(store(), kept);
        GameManager& gm = load();
        auto& records = engine.createObject("Records");
        rec = &records.addComponent<RunRecorder>();
        replay = &records.addComponent<ReplayPlayer>();
        auto& g = engine.createObject("Ghost");
        ghost = &g.addComponent<Ghost>();
        // The looks are created as children of the ghost object, so the list can be filled from
        // its children only after this call.
        content::buildVehicleLooks(engine, g, "GhostLook", 0.38f);
        for (GameObject* look : g.children()) ghost->looks.emplace_back(look);
        auto& car = engine.createObject("ReplayCar");
        car.setActive(false);
        replay->ReplayCar = &car;
        runOver = &object("LevelFAilPanel", false);
        replayPanel = &object("ReplayPanel", false);
        replay->RunOverPanel = runOver;
        replay->ReplayPanel = replayPanel;
        gm.GetEnvirementInfo(1);
        // Comes last so that the recorder, ghost and replay exist and are wired before the run
        // begins.
        gm.GameStart();
        return gm;
    }
};

TEST_F(GhostAndReplay, TheGhostShowsTheBestRunsPoseAtTheSameRunTime) {
    const RunLog best = testing::hillRun(20);
    startRun(best);
    ASSERT_TRUE(rec->recording);
    ASSERT_TRUE(rec->best);
    for (int k = 0; k < 4; ++k) {
        seconds(1.37f);
        SCOPED_TRACE("after " + std::to_string(rec->runTime) + " s");
        ASSERT_TRUE(ghost->visible);
        EXPECT_NEAR(ghost->time, rec->runTime, 1e-5f);
        const RunSample s = rec->best->at(ghost->time);
        EXPECT_NEAR(ghost->transform().position().x, s.x, 1e-3f);
        EXPECT_NEAR(ghost->transform().position().y, s.y, 1e-3f);
        // Angles that differ by a full turn are the same pose. The remainder lies between 0 and
        // 360, and the smaller of it and its complement is the real difference: 359.995 counts as
        // 0.005.
        const float turn = std::fmod(std::fabs(ghost->transform().rotationZ() - s.angle), 360.0f);
        EXPECT_LT(std::min(turn, 360 - turn), 0.01f);
    }
    EXPECT_TRUE(engine.find("GhostLook0")->activeSelf()) << "the run's vehicle";
    // The second argument makes find() return inactive objects too, which is needed for a look
    // that is expected to be switched off.
    EXPECT_FALSE(engine.find("GhostLook1", true)->activeSelf());
}

TEST_F(GhostAndReplay, TheGhostTouchesNothingAVehicleDrivesThroughIt) {
    RunLog parked;
    parked.startX = 250;
    // A hundred equal samples keep the ghost standing at (300, 400), right in the path of the
    // driver below.
    for (int i = 0; i < 100; ++i) parked.samples.push_back({300, 400, 0, 0, 100, 395, false, false});
    startRun(parked);
    frames(2);
    ASSERT_TRUE(ghost->visible);
    // Passing true includes inactive children, so the looks that are not shown are checked as
    // well.
    EXPECT_TRUE(ghost->gameObject().getComponentsInChildren<kes::Collider2D>(true).empty());
    EXPECT_TRUE(ghost->gameObject().getComponentsInChildren<kes::Rigidbody2D>(true).empty());

    auto& driver = engine.createObject("Driver");
    // Starting at 270 with 30 units per second, the driver passes the ghost at 300 after one
    // second and is at 330 after two. Without gravity its height stays at 400.
    driver.transform().setPosition({270, 400, 1});
    auto& body = driver.addComponent<kes::Rigidbody2D>();
    body.setGravityScale(0);
    driver.addComponent<kes::CircleCollider2D>().setRadius(4);
    body.setVelocity({30, 0});
    seconds(2);
    EXPECT_NEAR(driver.transform().position().x, 330, 1.0f) << "straight through the ghost";
    EXPECT_NEAR(driver.transform().position().y, 400, 0.01f);
    EXPECT_NEAR(body.velocity().x, 30, 1e-3f);
    EXPECT_NEAR(ghost->transform().position().x, 300, 1e-3f) << "and the ghost was not pushed";
}

TEST_F(GhostAndReplay, TheSwitchHidesTheGhostAndARunWithoutABestHasNone) {
    startRun(testing::hillRun(5));
    frames(3);
    EXPECT_TRUE(ghost->visible);
    records::setGhostShown(store(), false);
    frames(1);
    EXPECT_FALSE(ghost->visible);
    EXPECT_FALSE(engine.find("GhostLook0", true)->activeSelf());
    records::setGhostShown(store(), true);
    // The switch is on again at this point, so the missing best run alone hides the ghost, and it
    // does so within a frame in the middle of a run.
    rec->best.reset();
    frames(1);
    EXPECT_FALSE(ghost->visible);
}

TEST_F(GhostAndReplay, AReplayPlaysPausesAndSeeksTheEndedRunAndChangesNoProgress) {
    GameManager& gm = startRun(testing::hillRun(5));
    gm.RaceDown();
    seconds(3);
    gm.RaceUp();
    seconds(1);
    EXPECT_FALSE(replay->Play()) << "nothing to replay before the run ends";
    GameManager::Level_fail = true;
    frames(2);
    gm.LevelFail();
    ASSERT_TRUE(rec->hasLastRun);
    EXPECT_FALSE(rec->recording);
    kes::gameTime().timeScale = 0;  // the run-over panel stops the world
    runOver->setActive(true);
    // Saving first empties the list of pending changes. After the replay, an empty list and a
    // store equal to this snapshot together show that nothing was written.
    store().commit();
    const auto progress = store().all();
    const RunLog& run = rec->run;

    ASSERT_TRUE(replay->Play());
    EXPECT_TRUE(replayPanel->activeSelf());
    EXPECT_FALSE(runOver->activeSelf());
    EXPECT_FALSE(gm.CurrrentCar->activeSelf()) << "the wreck makes way for the replayed vehicle";
    EXPECT_NEAR(replay->length, run.duration(), 1e-5f);
    frames(64);
    // 64 frames make one second, so a frame here is 1/64 s.
    EXPECT_NEAR(replay->time, 1.0f, 1e-4f) << "on unscaled time";
    ASSERT_TRUE(replay->SetSpeed(4));
    // An unsupported speed is refused and the old one stays: the next 16 frames are a quarter of a
    // second, and at speed 4 they move the replay from 1 to 2.
    EXPECT_FALSE(replay->SetSpeed(3));
    frames(16);
    EXPECT_NEAR(replay->time, 2.0f, 1e-4f);
    replay->Pause();
    frames(10);
    EXPECT_NEAR(replay->time, 2.0f, 1e-4f);
    // Seeking places the vehicle at once, even while paused; no frame runs before the position is
    // read.
    replay->Seek(1.25f);
    const RunSample s = run.at(1.25f);
    EXPECT_NEAR(replay->ReplayCar->transform().position().x, s.x, 1e-3f);
    EXPECT_NEAR(replay->ReplayCar->transform().position().y, s.y, 1e-3f);
    // A time past the end is held to the length of the run.
    replay->Seek(1e6f);
    EXPECT_FLOAT_EQ(replay->time, replay->length);
    replay->Resume();
    EXPECT_FLOAT_EQ(replay->time, 0) << "resuming at the end plays it again";
    replay->SetSpeed(1);
    replay->Seek(replay->length - 0.25f);
    // 32 frames are half a second, twice what is left, so playback reaches the end and has to
    // pause there by itself.
    frames(32);
    EXPECT_TRUE(replay->paused) << "it stops at the end";
    replay->Close();
    EXPECT_FALSE(replay->playing);
    EXPECT_TRUE(runOver->activeSelf());
    EXPECT_TRUE(gm.CurrrentCar->activeSelf());
    EXPECT_FALSE(store().hasPendingChanges());
    EXPECT_EQ(store().all(), progress);
}

TEST_F(GhostAndReplay, TheRecorderLogsPedalsEventsAndAFrameTimeEachFrame) {
    GameManager& gm = startRun(testing::hillRun(5));
    frames(1);
    gm.RaceDown();
    frames(10);
    gm.BtnClick("pause");
    gm.BtnClick("resume");
    gm.RaceUp();
    // Only the total is raised, with no coin in the scene, so the recorder has to notice the
    // change and log the difference of 10 as a coin event.
    GameManager::Total_Coin_Score += 10;
    frames(5);
    const RunLog& run = rec->run;
    // The 10 and 5 frames after the first add up to 15. An input carries the number of frames
    // counted before it, so the pedal pressed before them has frame 0 and the release after ten of
    // them has frame 10.
    ASSERT_EQ(run.frameTimes.size(), 15u) << "the frame the run began in is not counted";
    EXPECT_EQ(run.frameTimes[3], kFrame);
    ASSERT_EQ(run.inputs.size(), 4u);
    EXPECT_EQ(run.inputs[0].kind, RunInput::Kind::ThrottleDown);
    EXPECT_EQ(run.inputs[0].frame, 0u) << "applied before the first counted frame";
    EXPECT_EQ(run.inputs[1].word, "pause");
    EXPECT_EQ(run.inputs[3].kind, RunInput::Kind::ThrottleUp);
    EXPECT_EQ(run.inputs[3].frame, 10u);
    ASSERT_FALSE(run.events.empty());
    EXPECT_EQ(run.events.back().kind, RunEventKind::Coin);
    EXPECT_EQ(run.events.back().value, 10);
    // One sample is taken at time 0 and another each time a full sample interval has passed, hence
    // the cast that drops the unfinished interval and the extra 1.
    EXPECT_EQ(run.samples.size(), size_t(rec->runTime * kSampleRate) + 1);
}

}  // namespace
}  // namespace kestrava
