// The frame that lays a tile (and removes the oldest) against an ordinary
// driving frame over the real tiles, physics included. Frames are 0.02 s, one
// physics step each, so a new tile's colliders enter the physics world in the
// frame right after the one that laid it: that frame is part of the tile's cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/in_turn.h"
#include "content/track_content.h"
#include "engine/physics2d/physics2d.h"
#include "engine/store/settings_store.h"
#include "gameflow/GameManager.h"
#include "track/MyTerrain2DGenerator.h"

namespace {

using namespace kestrava;
namespace bench = kes::bench;

constexpr float kFrame = 0.02f;
constexpr float kDriveStep = 1.5f;  // 75 units/s, a fast vehicle

struct TrackRig {
    kes::Engine engine;
    std::unique_ptr<kes::SettingsStore> store = kes::SettingsStore::openInMemory(engine.log());
    kes::GameObject* car = nullptr;
    MyTerrain2DGenerator* gen = nullptr;
    int driven = 0;

    TrackRig() {
        engine.setStore(store.get());
        store->setInt("LevelAchieveOfEnv1", 90);  // every template and set piece in play
        GameManager::EnvirenmentNo = 1;
        auto& gmObj = engine.createObject("GameManager");
        gmObj.setActive(false);
        auto& gm = gmObj.addComponent<GameManager>();
        GameManager::_instance = &gm;
        car = &engine.createObject("Car");
        car->tag = "Car";
        auto& body = car->addComponent<kes::Rigidbody2D>();
        body.setGravityScale(0);
        car->addComponent<kes::CircleCollider2D>().setRadius(3);
        car->transform().setPosition({250, 400, 0});
        gm.CurrrentCar = car;
        auto& o = content::buildTrackGenerator(engine);
        gen = o.getComponent<MyTerrain2DGenerator>();
        o.setActive(true);
        for (int i = 0; i < 8; ++i) layTile();  // reach the steady five tiles
    }
    ~TrackRig() { GameManager::_instance = nullptr; }
    /// An ordinary frame: the car moves on over the vehicle's tile, never
    /// reaching the next placement point.
    void drive() {
        const float from = gen->_nextTerrainPos.x - 1000 + 50;
        driven = (driven + 1) % 600;
        car->transform().setPosition({from + float(driven) * kDriveStep, 400, 0});
        engine.frame(kFrame);
    }
    /// The car passes the newest tile's placement point: a tile is laid and the oldest removed.
    void layTile() {
        car->transform().setPosition({gen->_nextTerrainPos.x + 1, 400, 0});
        engine.frame(kFrame);
        driven = 0;
    }
};

void BM_DrivingFrame(benchmark::State& state) {
    TrackRig rig;
    for (auto _ : state) rig.drive();
}
BENCHMARK(BM_DrivingFrame);

// The frame that lays the tile and the one after it, which steps its colliders in.
void BM_TileFrame(benchmark::State& state) {
    TrackRig rig;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        rig.layTile();
        rig.drive();
        state.SetIterationTime(bench::seconds(std::chrono::steady_clock::now() - t0));
        for (int i = 0; i < 3; ++i) rig.drive();  // back to ordinary frames
    }
}
BENCHMARK(BM_TileFrame)->UseManualTime();

// Both in one loop, so their ratio comes from the same conditions: `ratio` is
// the extra cost of laying a tile (both frames, less the ordinary frame the
// second one also is) in ordinary frames.
void BM_TileFrameOverDrivingFrame(benchmark::State& state) {
    TrackRig rig;
    double drive = 0, tile = 0, after = 0;
    constexpr int kOrdinary = 8;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        rig.layTile();
        auto t1 = std::chrono::steady_clock::now();
        rig.drive();
        auto t2 = std::chrono::steady_clock::now();
        for (int i = 0; i < kOrdinary; ++i) rig.drive();
        auto t3 = std::chrono::steady_clock::now();
        tile += bench::seconds(t1 - t0);
        after += bench::seconds(t2 - t1);
        drive += bench::seconds(t3 - t2) / kOrdinary;
    }
    const double n = double(state.iterations());
    state.counters["drive_us"] = drive / n * 1e6;
    state.counters["tile_us"] = tile / n * 1e6;
    state.counters["after_us"] = after / n * 1e6;
    state.counters["ratio"] = drive > 0 ? (tile + after - drive) / drive : 0;
}
BENCHMARK(BM_TileFrameOverDrivingFrame);

}  // namespace
