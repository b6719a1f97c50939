// What recording a run costs: a driving frame of the real game scene (the
// whole scene, track streaming and physics included, no drawing) next to the
// recorder's own share of it, which should stay under 2% of the frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/in_turn.h"
#include "content/game_setup.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_system.h"
#include "gameflow/GameManager.h"
#include "records/Resimulate.h"
#include "records/RunRecorder.h"
#include "vehicle/VehicleSimpleControl.h"

namespace {

using namespace kestrava;
namespace bench = kes::bench;

constexpr float kFrame = 1.0f / 60;

struct RunRig {
    kes::Engine engine;
    std::unique_ptr<kes::SettingsStore> store = kes::SettingsStore::openInMemory(engine.log());
    kes::InputSystem input{engine};
    std::unique_ptr<kes::AudioSystem> audio;
    RunRecorder* rec = nullptr;

    RunRig() {
        engine.log().setConsoleLevel(kes::LogLevel::None);
        engine.random().reseed(7);
        engine.setStore(store.get());
        if (!engine.system<kes::InputSystem>()) engine.addSystem(&input);
        kes::UISystem::ensure(engine);
        audio = kes::AudioSystem::create(engine, true);
        gameSetup().registerContent(engine);
        engine.loadScene(0);
        engine.frame(kFrame);
        GameManager& gm = *GameManager::Instance();
        startRunFromMenu(gm, 1, 0);
        for (int i = 0; i < 90; ++i) frame();  // landed: throttle in the air would tip it over
        gm.RaceDown();
        rec = RunRecorder::Instance();
        for (int i = 0; i < 120; ++i) frame();  // up to speed
    }
    void frame() {
        VehicleSimpleControl::FuelLevel = 100;  // a steady run: it never runs dry
        engine.frame(kFrame);
    }
};

void BM_RunFrameRecording(benchmark::State& state) {
    RunRig rig;
    for (auto _ : state) rig.frame();
    state.counters["samples"] = double(rig.rec->run.samples.size());
    state.counters["failed"] = GameManager::Level_fail ? 1 : 0;  // 0: every frame was a driving one
}
BENCHMARK(BM_RunFrameRecording)->Iterations(3000);

// The same frames with the recorder's late tick taken out of the frame and timed on its own.
void BM_RecordingShareOfFrame(benchmark::State& state) {
    RunRig rig;
    rig.rec->setEnabled(false);
    double inFrame = 0, inRecorder = 0;
    for (auto _ : state) {
        bench::timeInTurn(inFrame, inRecorder, [&] { rig.frame(); }, [&] { rig.rec->lateUpdate(); });
    }
    state.counters["recorderPercentOfFrame"] = 100 * inRecorder / (inFrame + inRecorder);
    state.counters["recorderNs"] = benchmark::Counter(inRecorder * 1e9 / double(state.iterations()));
}
BENCHMARK(BM_RecordingShareOfFrame)->Iterations(3000);

// Writing a ten-minute run to its stored form, once at the run's end.
void BM_EncodeTenMinuteRun(benchmark::State& state) {
    RunLog log;
    for (int i = 0; i < 6000; ++i)
        log.samples.push_back({250 + float(i) * 2.5f, 400 + float(i % 50), float(i % 360), 25, 100 - float(i) / 60, 395,
                               i % 40 < 30, false});
    log.frameTimes.assign(36000, kFrame);
    size_t bytes = 0;
    for (auto _ : state) bytes = encodeRunLog(log).size();
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeTenMinuteRun);

}  // namespace
