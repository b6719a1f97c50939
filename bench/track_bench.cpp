// The frame that lays a tile (and removes the oldest) against an ordinary
// driving frame over the real tiles, physics included. Frames are 0.02 s, one
// physics step each, so a new tile's colliders enter the physics world in the
// frame right after the one that laid it: that frame is part of the tile's cost.
//
// Between two tiles the vehicle drives kBetweenTiles ordinary frames: play lays
// a tile every 15 to 40 s (900 to 2,400 frames), and this takes the short end,
// so the spare tiles built in the background have the least time to get ready.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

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
constexpr int kBetweenTiles = 900;

struct TrackRig {
    kes::Engine engine;
    std::unique_ptr<kes::SettingsStore> store = kes::SettingsStore::openInMemory(engine.log());
    kes::GameObject* car = nullptr;
    MyTerrain2DGenerator* gen = nullptr;
    int driven = 0;

    explicit TrackRig(bool spares = true) {
        MyTerrain2DGenerator::useSpares = spares;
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
        // Every template of the band gets its spare: the steady state of a long run.
        for (int i = 0; i < 40 * kBetweenTiles && engine.buildParked(0); ++i) drive();
        for (int i = 0; i < kBetweenTiles; ++i) drive();
    }
    ~TrackRig() {
        GameManager::_instance = nullptr;
        MyTerrain2DGenerator::useSpares = true;
    }
    /// An ordinary frame: the car moves on over the vehicle's tile, never
    /// reaching the next placement point.
    void drive() {
        const float from = gen->_nextTerrainPos.x - 1000 + 50;
        driven = (driven + 1) % 580;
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
    TrackRig rig(state.range(0) != 0);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        rig.layTile();
        rig.drive();
        state.SetIterationTime(bench::seconds(std::chrono::steady_clock::now() - t0));
        for (int i = 0; i < kBetweenTiles; ++i) rig.drive();  // back to ordinary frames
    }
}
BENCHMARK(BM_TileFrame)->UseManualTime()->ArgName("spares")->Arg(1)->Arg(0);

// Both in one loop, so their ratio comes from the same conditions: `ratio` is
// the extra cost of laying a tile (both frames, less the ordinary frame the
// second one also is) in ordinary frames. `drive_us` is the mean of every
// ordinary frame, the spares' build steps included; `max_us` is the slowest
// ordinary frame of an iteration (the median over iterations, as the machine's
// own hiccups land in a few), `worst_us` the slowest of all, so work spread
// over ordinary frames cannot hide a hitch there. `spared` is the share of
// tiles let in from a spare.
void tileOverDriving(benchmark::State& state, bool spares) {
    TrackRig rig(spares);
    double drive = 0, tile = 0, after = 0, worst = 0;
    std::vector<double> slowest;
    const uint64_t letIn = rig.engine.parkedLetIn();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        rig.layTile();
        auto t1 = std::chrono::steady_clock::now();
        rig.drive();
        auto t2 = std::chrono::steady_clock::now();
        double most = 0;
        for (int i = 0; i < kBetweenTiles; ++i) {
            auto a = std::chrono::steady_clock::now();
            rig.drive();
            const double took = bench::seconds(std::chrono::steady_clock::now() - a);
            drive += took / kBetweenTiles;
            most = std::max(most, took);
        }
        tile += bench::seconds(t1 - t0);
        after += bench::seconds(t2 - t1);
        slowest.push_back(most);
        worst = std::max(worst, most);
    }
    const double n = double(state.iterations());
    std::nth_element(slowest.begin(), slowest.begin() + std::ptrdiff_t(slowest.size() / 2), slowest.end());
    state.counters["drive_us"] = drive / n * 1e6;
    state.counters["tile_us"] = tile / n * 1e6;
    state.counters["after_us"] = after / n * 1e6;
    state.counters["max_us"] = slowest.empty() ? 0 : slowest[slowest.size() / 2] * 1e6;
    state.counters["worst_us"] = worst * 1e6;
    state.counters["spared"] = double(rig.engine.parkedLetIn() - letIn) / n;
    state.counters["ratio"] = drive > 0 ? (tile + after - drive) / drive : 0;
}

void BM_TileFrameOverDrivingFrame(benchmark::State& state) { tileOverDriving(state, true); }
BENCHMARK(BM_TileFrameOverDrivingFrame);

// The same with every tile built when it is laid, for comparison.
void BM_TileFrameOverDrivingFrameFresh(benchmark::State& state) { tileOverDriving(state, false); }
BENCHMARK(BM_TileFrameOverDrivingFrameFresh);

}  // namespace
