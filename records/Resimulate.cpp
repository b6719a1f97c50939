/*
 * Plays a log back through the real game code and compares the outcome. resimulate() fills an
 * in-memory store from the log, builds an engine around it, starts the run the way it was first
 * started, and applies each input before the frame it belongs to. Meanwhile the scene's own
 * RunRecorder writes a second log, whose positions are then measured against the first. The order
 * of the setup matters: the stored values, world, vehicle and random seed are in place before the
 * scene loads, because its start hooks may already begin the run.
 */
#include "records/Resimulate.h"

#include <cmath>
#include <cstdio>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_system.h"
#include "gameflow/GameManager.h"
#include "pickups/CheckWaterCollision.h"
#include "pickups/checkpoint.h"
#include "presentation/PathDrawing.h"
#include "records/RunRecorder.h"
#include "runstate/keys.h"
#include "track/MyTerrain2DGenerator.h"
#include "vehicle/DetectCollision.h"

namespace kestrava {

namespace {

// The index is the bit number in RunLog::carried, so existing entries must keep their places in
// order for saved logs to stay readable. The null after the last one ends the loops below, and 16
// bits are the limit.
bool* carriedFlag(int i) {
    switch (i) {
        case 0: return &MyTerrain2DGenerator::GenerateFuel;
        case 1: return &CheckWaterCollision::changemat;
        case 2: return &checkpoint::pointtaken;
        case 3: return &DestroyPath::IntantDestroy;
        case 4: return &DetectCollision::FrontTyreOnGround;
        case 5: return &DetectCollision::BackTyreOnGround;
        case 6: return &DetectCollision::FrontWheelMud;
        case 7: return &DetectCollision::BackWheelMud;
    }
    return nullptr;
}

std::string seconds(float t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", double(t));
    return text;
}

// Goes through the same GameManager handlers that the controls use, so the game reacts by its own
// rules.
void apply(GameManager& gm, const RunInput& in) {
    switch (in.kind) {
        case RunInput::Kind::ThrottleDown: gm.RaceDown(); break;
        case RunInput::Kind::ThrottleUp: gm.RaceUp(); break;
        case RunInput::Kind::BrakeDown: gm.BrakeDown(); break;
        case RunInput::Kind::BrakeUp: gm.BrakeUp(); break;
        // The ad's answer is the Revive input; asking the ad networks again would change nothing here.
        case RunInput::Kind::Command:
            if (in.word != "revive" && in.word != "watchvideoad") gm.BtnClick(in.word);
            break;
        case RunInput::Kind::Revive: GameManager::ReviveGame = true; break;
        case RunInput::Kind::Operation: kes::engine().callOperation(gm, in.word); break;
    }
}

}  // namespace

void startRunFromMenu(GameManager& gm, int world, int vehicle) {
    gm.GetEnvirementInfo(world);
    GameManager::Car_number = vehicle;
    for (auto* panel : {&gm.MAinMenuPanel, &gm.AbilityPanel})
        if (GameObject* o = panel->get()) o->setActive(false);
    for (auto* panel : {&gm.GamePlayPanel, &gm.LoadingPanel})
        if (GameObject* o = panel->get()) o->setActive(true);
    gm.GameStart();
}

// With only flags 0 and 4 set the result is 1 + 16 = 17.
uint16_t carriedFlags() {
    uint16_t bits = 0;
    for (int i = 0; bool* f = carriedFlag(i); ++i)
        if (*f) bits |= uint16_t(1u << i);
    return bits;
}

// Writes each flag, clearing those whose bit is 0, so nothing is left over from an earlier run.
void restoreCarriedFlags(uint16_t bits) {
    for (int i = 0; bool* f = carriedFlag(i); ++i) *f = (bits >> i) & 1;
}

ResimResult resimulate(const RunLog& log, const std::function<void(kes::Engine&)>& registerContent, float tolerance) {
    ResimResult result;
    kes::Log storeLog;
    auto store = kes::SettingsStore::openInMemory(storeLog);
    for (auto& [k, v] : log.store) store->setInt(k, v);
    // A restarted run began in the start hook of a freshly loaded scene; one from the menu, between two frames.
    store->setInt(keys::kRestart, log.fromRestart ? 1 : 0);
    GameManager::EnvirenmentNo = log.world;
    GameManager::Car_number = log.vehicle;

    kes::Engine engine;
    engine.log().setConsoleLevel(kes::LogLevel::None);
    engine.random().reseed(log.rngSeed);
    engine.setStore(store.get());
    kes::InputSystem input(engine);
    // Keeps the input system from being added twice should its constructor have registered it.
    if (!engine.system<kes::InputSystem>()) engine.addSystem(&input);
    kes::UISystem::ensure(engine);
    auto audio = kes::AudioSystem::create(engine, true);
    engine.addSystem(store.get());
    // Declared after the store, input and audio, so it runs before they are destroyed, on each
    // return path: the objects go while the systems they may use still exist.
    struct Teardown {
        kes::Engine& engine;
        ~Teardown() { engine.destroyAllObjects(); }
    } teardown{engine};

    RunRecorder::resimulating = &log;
    // The pointer refers to the caller's log and is class-wide, so it has to be cleared however
    // the function is left. This happens before Teardown destroys the objects.
    struct Unset {
        ~Unset() { RunRecorder::resimulating = nullptr; }
    } unset;
    if (registerContent) registerContent(engine);
    if (engine.sceneCount() == 0) {
        result.message = "no game scene to re-simulate in";
        return result;
    }
    engine.time().timeScale = log.startScale;
    const float frame = log.startFrameTime;
    // So that the first frame reaches the start at the same point of its physics steps: with the step taken
    // (the phase at the start is what is left after it) or before any.
    if (log.fromRestart)
        engine.setPhysicsPhase(log.physicsPhase - frame * log.startScale +
                               (log.startInStep ? engine.time().fixedDeltaTime : 0));
    engine.loadScene(0);
    // A run from the menu needs one frame first, so that the scene is up and its GameManager can
    // be told to start.
    if (!log.fromRestart) {
        engine.frame(frame);
        GameManager* gm = GameManager::Instance();
        if (!gm) {
            result.message = "the game scene has no controller";
            return result;
        }
        startRunFromMenu(*gm, log.world, log.vehicle);
    }
    // The frame the run began in.
    engine.frame(frame);
    GameManager* gm = GameManager::Instance();
    RunRecorder* rec = RunRecorder::Instance();
    // By the end of the starting frame the recorder must be running, otherwise there would be no
    // second log to compare.
    if (!gm || !rec || !rec->recording) {
        result.message = "the re-simulated run did not start";
        return result;
    }
    size_t next = 0;
    // Inputs are taken in order: with frames 3, 3 and 7, two are applied before frame 3 and one
    // before frame 7.
    for (size_t f = 0; f < log.frameTimes.size(); ++f) {
        while (next < log.inputs.size() && log.inputs[next].frame <= f) apply(*gm, log.inputs[next++]);
        engine.frame(log.frameTimes[f]);
        if (!GameManager::Instance()) break;  // the scene was left (restart, home): the run is over
    }

    const RunLog& again = rec->run;
    const size_t n = std::min(again.samples.size(), log.samples.size());
    for (size_t i = 0; i < n; ++i) {
        const float dx = again.samples[i].x - log.samples[i].x, dy = again.samples[i].y - log.samples[i].y;
        // Only the position decides; angle, speed and fuel are not compared.
        const float e = std::sqrt(dx * dx + dy * dy);
        result.worstError = std::max(result.worstError, e);
        // Keeps the first sample beyond the tolerance, while the worst error goes on growing to
        // the end. At 10 samples a second, index 30 gives 3.0.
        if (e > tolerance && result.divergedAt < 0) result.divergedAt = float(i) / kSampleRate;
    }
    result.compared = n;
    // One missing sample at the end is allowed: of 1027 logged, 1026 compared pass and 1025 do
    // not. A run that ended early is reported as such even if its positions were off too.
    if (n + 1 < log.samples.size()) {
        result.message = "diverged: the re-simulated run ended after " + seconds(float(n) / kSampleRate) + " of " +
                         seconds(log.duration());
    } else if (result.divergedAt >= 0) {
        // Rounded up, so an error of 0.3 reads as 1 unit and not as 0.
        result.message = "diverged at " + seconds(result.divergedAt) + " (off by up to " +
                         std::to_string(int(std::ceil(result.worstError))) + " units)";
    } else {
        result.matches = true;
        result.message = "match: " + std::to_string(n) + " poses over " + seconds(log.duration());
    }
    return result;
}

}  // namespace kestrava
