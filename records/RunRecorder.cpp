/*
 * Records a run as it is played and stores it when it ends. begin() clears the log and notes the
 * starting state, spawned() sets the first pose, and lateUpdate() then moves the run clock, takes
 * samples and finds events by comparing game values with those last seen. end() hands the log to
 * the record book. The `recording` flag ties these together: outside a run the other calls return
 * without effect, so begin() has to come first.
 */
#include "records/RunRecorder.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/physics2d/physics2d.h"
#include "engine/store/settings_store.h"
#include "gameflow/GameManager.h"
#include "records/Resimulate.h"
#include "runstate/RunState.h"
#include "runstate/keys.h"
#include "runstate/stored.h"
#include "vehicle/VehicleSimpleControl.h"

namespace kestrava {

namespace {

// Without a store the level stays 0, so no level-up is ever logged.
int storedLevel(const std::string& key) {
    return kes::engine().hasStore() ? kestrava::stored::read(kes::engine().store(), key) : 0;
}

}  // namespace

void RunRecorder::awake() {
    // A second recorder leaves the live one registered and never becomes the listener.
    if (RunRecorder* live = _instance.get(); live && live != this) return;
    _instance = this;
    links::runListener = this;
}

void RunRecorder::onDestroy() {
    // Clears only what points at this object, so a duplicate's destruction does not unhook the
    // live recorder.
    if (_instance.get() == this) _instance.reset();
    if (links::runListener.get() == this) links::runListener.reset();
}

void RunRecorder::pedal(links::Pedal p) {
    // Indexed by the pedal's numeric value, so the order here must match the enumerators of
    // links::Pedal.
    static constexpr RunInput::Kind kinds[] = {RunInput::Kind::ThrottleDown, RunInput::Kind::ThrottleUp,
                                               RunInput::Kind::BrakeDown, RunInput::Kind::BrakeUp};
    input(kinds[int(p)]);
}

void RunRecorder::begin() {
    kes::Engine& e = kes::engine();
    GameManager* gm = GameManager::Instance();
    // The restore has to come before the snapshot below, which then reads the restored state back
    // into the new log.
    if (const RunLog* again = resimulating) {
        // The same start as the logged run; what follows is recorded afresh to be compared.
        e.random().setState(again->rngState);
        e.setPhysicsPhase(again->physicsPhase);
        restoreCarriedFlags(again->carried);
        if (gm) {
            gm->dis = again->probeDistance;
            gm->AntiGravityAbility = again->abilities & 1;
            gm->MagnetAbility = again->abilities & 2;
            gm->BoostAbility = again->abilities & 4;
            gm->TeleportAbility = again->abilities & 8;
        }
    }
    run = RunLog{};
    run.reserveMinutes(10);
    run.world = GameManager::EnvirenmentNo;
    run.vehicle = GameManager::Car_number;
    run.rngState = e.random().state();
    run.rngSeed = e.random().seed();
    run.physicsPhase = e.physicsPhase();
    // The controller is created first: a run begun in its start hook (a restart) comes before this one's.
    run.fromRestart = !started_;
    const kes::Time& t = kes::gameTime();
    // Inside a physics tick the frame's time is the step's: that frame ran at full speed.
    run.startFrameTime = t.unscaledDeltaTime;
    run.startInStep = t.inFixedStep;
    // A restart from a paused panel has a delta of 0, giving scale 0; 0.008 over 0.016 gives 0.5.
    // A frame of zero length falls back to 1 instead of dividing by zero.
    run.startScale =
        run.fromRestart && !t.inFixedStep && t.unscaledDeltaTime > 0 ? t.deltaTime / t.unscaledDeltaTime : 1;
    run.carried = carriedFlags();
    if (gm) {
        run.probeDistance = gm->dis;
        // The bits must match those unpacked above: magnet and teleport together give 2 + 8 = 10.
        run.abilities = uint8_t((gm->AntiGravityAbility ? 1 : 0) | (gm->MagnetAbility ? 2 : 0) |
                                (gm->BoostAbility ? 4 : 0) | (gm->TeleportAbility ? 8 : 0));
    }
    // Read before end() writes anything, so the stored keys, the records and the ghost are those
    // from before this run.
    if (e.hasStore()) {
        run.store = e.store().all();
        before = records::readRecord(e.store(), run.world, run.vehicle, &e.log());
        best = records::readBestLog(e.store(), run.world, run.vehicle, &e.log());
    }
    beaten = {};
    recording = true;
    runTime = 0;
    runFrames = 0;
    previousTime_ = 0;
    // Coins and level are logged as changes from these starting values, so what the player already
    // had makes no event.
    coinsSeen_ = GameManager::Total_Coin_Score;
    levelKey_ = keys::level(run.world);
    levelSeen_ = storedLevel(levelKey_);
    failSeen_ = false;
    startedThisFrame_ = true;
}

// Height of the track under a point, if there is track there.
static std::optional<float> groundUnder(float x, float y) {
    GameManager* gm = GameManager::Instance();
    if (auto hit = kes::Physics2D::raycast({x, y}, {0, -1}, kes::Physics2D::kUnlimitedDistance,
                                           gm ? gm->whatIsGround : kes::kAllLayers))
        return hit.point.y;
    return std::nullopt;
}

void RunRecorder::spawned(kes::Vec3 at) {
    if (!recording) return;
    run.startX = at.x;
    run.startY = at.y;
    // The first tile is laid just after the vehicle: until the track is found the samples wait for its height.
    const std::optional<float> ground = groundUnder(at.x, at.y);
    // While this is false the samples carry the spawn height as a placeholder, which lateUpdate()
    // overwrites once a ray hits the track.
    groundKnown_ = ground.has_value();
    // Both poses start out equal, so the first interpolation sets off from the spawn point.
    previous_ = current_ = RunSample{at.x, at.y, 0, 0, VehicleSimpleControl::FuelLevel, ground.value_or(at.y)};
    // This is sample 0, at run time 0. A repeated call must not add another, as a sample's index
    // is its time.
    if (run.samples.empty()) run.samples.push_back(current_);
}

void RunRecorder::input(RunInput::Kind kind, std::string word) {
    if (!recording) return;
    // `runFrames` counts finished frames and so is the index of the coming one: after 120 frames
    // an input gets 120, matching frameTimes[120].
    run.inputs.push_back({uint32_t(runFrames), kind, std::move(word)});
}

void RunRecorder::revived() {
    if (!recording) return;
    // Logged twice on purpose: as an input for the re-simulation and as an event for the plot.
    run.inputs.push_back({uint32_t(runFrames), RunInput::Kind::Revive, {}});
    event(RunEventKind::Revive, 0);
    // Lets a later fail in the same run make an event of its own.
    failSeen_ = false;
}

// Takes the clock and pose as they stand, which is why lateUpdate() moves both before it looks for
// events.
void RunRecorder::event(RunEventKind kind, int value) { run.events.push_back({runTime, kind, current_.x, value}); }

void RunRecorder::sample(float t) {
    // Between the last two frames' poses, so samples sit at their exact times whatever the frame rate.
    const float span = runTime - previousTime_;
    // With frames ending at 0.095 and 0.112, the sample for 0.1 gets k = 0.005 / 0.017, about
    // 0.29. Without a span the current pose is used.
    const float k = span > 0 ? std::clamp((t - previousTime_) / span, 0.0f, 1.0f) : 1.0f;
    const RunSample s = lerpSample(previous_, current_, k);
    run.samples.push_back(s);
}

void RunRecorder::lateUpdate() {
    if (!recording) return;
    const kes::Time& time = kes::gameTime();
    // The frame the run began in was mostly menu; the log counts from the next one.
    if (startedThisFrame_) {
        startedThisFrame_ = false;
        return;
    }
    // Kept in step with `runFrames`, paused frames included, because inputs refer to frames by
    // index.
    run.frameTimes.push_back(time.unscaledDeltaTime);
    ++runFrames;
    // A paused frame adds no run time, so there is nothing to sample and no event is looked for.
    if (time.deltaTime <= 0) return;

    previous_ = current_;
    previousTime_ = runTime;
    runTime += time.deltaTime;
    // If the vehicle or its body is gone, the last known pose or speed stands.
    if (GameObject* car = run::currentCar()) {
        const kes::Vec3 p = car->transform().position();
        current_.x = p.x;
        current_.y = p.y;
        current_.angle = car->transform().rotationZ();
        if (auto* body = car->getComponent<kes::Rigidbody2D>()) current_.speed = body->velocity().length();
    }
    current_.fuel = VehicleSimpleControl::FuelLevel;
    if (VehicleSimpleControl* v = VehicleSimpleControl::Instance()) {
        current_.throttle = v->RacePress;
        current_.brake = v->BrakePress;
    }
    // The track's height is looked up once per sample, where the sample is, not every frame.
    while (float(run.samples.size()) / kSampleRate <= runTime + 1e-5f) {
        // The time comes from the sample count, so errors do not add up. One slow frame can fill
        // several slots: going from 0.18 to 0.42 with two samples stored adds those for 0.2, 0.3
        // and 0.4.
        sample(float(run.samples.size()) / kSampleRate);
        RunSample& s = run.samples.back();
        if (const std::optional<float> ground = groundUnder(s.x, s.y)) {
            // The first height found replaces the placeholder in all samples taken so far.
            if (!groundKnown_)
                for (RunSample& earlier : run.samples) earlier.ground = *ground;
            groundKnown_ = true;
            current_.ground = *ground;
        }
        // Over a gap in the track the last height found is carried on.
        s.ground = current_.ground;
    }

    RunRecord& sum = run.summary;
    sum.distance = std::max(sum.distance, current_.x - run.startX);
    if (GameManager* gm = GameManager::Instance()) {
        sum.airTime = std::max(sum.airTime, gm->Air_Score);
        sum.combo = std::max(sum.combo, gm->frontFlip + gm->backFlip);
        // Logs a flip in every unpaused frame that finds the flag up, so it has to be down again
        // by the next one.
        if (VehicleSimpleControl::BackFlipBool) event(RunEventKind::BackFlip, gm->backFlip);
        if (VehicleSimpleControl::FrontFlipBool) event(RunEventKind::FrontFlip, gm->frontFlip);
    }
    // Coins taken in the same frame become one event: a total going from 120 to 135 is logged as
    // 15.
    if (GameManager::Total_Coin_Score > coinsSeen_)
        event(RunEventKind::Coin, GameManager::Total_Coin_Score - coinsSeen_);
    coinsSeen_ = GameManager::Total_Coin_Score;
    if (int level = storedLevel(levelKey_); level > levelSeen_) {
        event(RunEventKind::LevelUp, level);
        levelSeen_ = level;
    }
    // Only the change to failed makes an event; while the flag stays up, `failSeen_` holds back
    // repeats.
    if (GameManager::Level_fail && !failSeen_) event(RunEventKind::Fail, 0);
    failSeen_ = GameManager::Level_fail;
}

void RunRecorder::end() {
    if (!recording) return;
    // Cleared first, so a second call cannot store the same run again.
    recording = false;
    if (GameManager* gm = GameManager::Instance()) run.summary.score = gm->All_Scores_Sum;
    run.summary.distance = std::max(0.0f, run.summary.distance);
    // From here on RunPlot::update() may read `run`.
    hasLastRun = true;
    kes::Engine& e = kes::engine();
    if (e.hasStore()) beaten = records::storeRunEnd(e.store(), run, &e.log());
}

void RunRecorder::dumpState(nlohmann::json& j) const {
    j["recording"] = recording;
    j["runTime"] = kes::toJson(runTime);
    j["samples"] = run.samples.size();
    j["events"] = run.events.size();
}

void RunRecorder::reflect(kes::ClassBuilder<RunRecorder>& c) {
    c.global("_instance", &_instance);
    c.field("recording", &RunRecorder::recording);
    c.field("runTime", &RunRecorder::runTime);
    c.field("runFrames", &RunRecorder::runFrames);
    c.field("hasLastRun", &RunRecorder::hasLastRun);
    // Looks the recorder up at each call, so nothing stale is handed out after onDestroy().
    c.instance([] { return RunRecorder::_instance.get(); });
}

}  // namespace kestrava
