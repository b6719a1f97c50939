// The frame that lays a tile (and removes the oldest) against an ordinary
// driving frame over the real tiles, physics included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "content/track_content.h"
#include "engine/physics2d/physics2d.h"
#include "engine/store/settings_store.h"
#include "gameflow/GameManager.h"
#include "track/MyTerrain2DGenerator.h"

namespace {

using namespace kestrava;

struct TrackRig {
    kes::Engine engine;
    std::unique_ptr<kes::SettingsStore> store = kes::SettingsStore::openInMemory(engine.log());
    kes::GameObject* car = nullptr;
    MyTerrain2DGenerator* gen = nullptr;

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
    void drive() {
        kes::Vec3 p = car->transform().position();
        car->transform().setPosition({p.x + 1.5f, p.y, 0});
        engine.frame(1.0f / 60);
    }
    void layTile() {
        car->transform().setPosition({gen->_nextTerrainPos.x + 1, 400, 0});
        engine.frame(1.0f / 60);
    }
};

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_DrivingFrame(benchmark::State& state) {
    TrackRig rig;
    for (auto _ : state) rig.drive();
}
BENCHMARK(BM_DrivingFrame);

void BM_TileFrame(benchmark::State& state) {
    TrackRig rig;
    for (auto _ : state) rig.layTile();
}
BENCHMARK(BM_TileFrame);

// Both frames in one loop, so their ratio comes from the same conditions.
void BM_TileFrameOverDrivingFrame(benchmark::State& state) {
    TrackRig rig;
    double drive = 0, tile = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        rig.drive();
        auto t1 = std::chrono::steady_clock::now();
        rig.layTile();
        auto t2 = std::chrono::steady_clock::now();
        drive += seconds(t1 - t0);
        tile += seconds(t2 - t1);
    }
    const double n = double(state.iterations());
    state.counters["drive_us"] = drive / n * 1e6;
    state.counters["tile_us"] = tile / n * 1e6;
    state.counters["ratio"] = drive > 0 ? tile / drive : 0;
}
BENCHMARK(BM_TileFrameOverDrivingFrame);

}  // namespace
