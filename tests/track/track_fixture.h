// A small engine with a store, a game controller stand-in and a vehicle
// object, for driving the track generator frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "gameflow/GameManager.h"
#include "track/MyTerrain2DGenerator.h"
#include "vehicle/VehicleSimpleControl.h"

namespace kestrava::testing {

/// Tiles whose name is their index, with the child layout the generator
/// expects: a fuel holder (can + two spots), a cap, a hazard slot, stones.
inline void registerProbeTiles(kes::Engine& e, int count, const std::vector<std::string>& slotTags = {}) {
    for (int i = 0; i < count; ++i) {
        std::string tag = i < int(slotTags.size()) ? slotTags[size_t(i)] : "";
        e.registerTemplate("P" + std::to_string(i), [i, tag](kes::Engine& en) -> kes::GameObject& {
            auto& root = en.createObject(std::to_string(i));
            root.addComponent<kes::MeshRenderer>();
            auto& holder = en.createObject("FuelHolder", &root);
            auto& can = en.createObject("Can", &holder);
            can.setActive(false);
            en.createObject("Spot1", &holder).transform().setLocalPosition({300, 390, 0});
            en.createObject("Spot2", &holder).transform().setLocalPosition({700, 395, 0});
            en.createObject("Cap", &root).addComponent<kes::MeshRenderer>();
            auto& slot = en.createObject("Slot", &root);
            slot.tag = tag;
            slot.addComponent<kes::MeshRenderer>();
            slot.setActive(false);
            en.createObject("Stones", &root).setActive(false);
            return root;
        });
    }
}

class TrackFixture : public ::testing::Test {
protected:
    void SetUp() override {
        store = kes::SettingsStore::openInMemory(engine.log());
        engine.setStore(store.get());
        GameManager::EnvirenmentNo = 1;
        GameManager::_instance = nullptr;
        MyTerrain2DGenerator::_instance = nullptr;
        MyTerrain2DGenerator::GenerateFuel = false;
        VehicleSimpleControl::FuelLevel = 100;
        // The controller stays inactive: only its CurrrentCar field is used here.
        auto& gmObj = engine.createObject("GameManager");
        gmObj.setActive(false);
        gm = &gmObj.addComponent<GameManager>();
        GameManager::_instance = gm;
        car = &engine.createObject("Car");
        car->transform().setPosition({250, 400, 0});
        gm->CurrrentCar = car;
        for (int n = 1; n <= 12; ++n) {
            ground.push_back(kes::Materials::create({}, "Ground" + std::to_string(n)));
            cap.push_back(kes::Materials::create({}, "Cap" + std::to_string(n)));
        }
    }
    void TearDown() override {
        GameManager::_instance = nullptr;
        MyTerrain2DGenerator::_instance = nullptr;
    }

    void setLevel(int level) { store->setInt("LevelAchieveOfEnv" + std::to_string(GameManager::EnvirenmentNo), level); }

    /// A generator over the probe tiles (or the given template names), started by one frame.
    MyTerrain2DGenerator& makeGenerator(int templates = 51, const std::vector<std::string>& slotTags = {}) {
        registerProbeTiles(engine, templates, slotTags);
        auto& o = engine.createObject("TrackGenerator");
        o.setActive(false);
        auto& g = o.addComponent<MyTerrain2DGenerator>();
        for (int i = 0; i < templates; ++i) g.TerrainTemplate.push_back({"P" + std::to_string(i)});
        g.TerrainMat = ground;
        g.CapMat = cap;
        o.setActive(true);
        return g;
    }
    void frame() { engine.frame(1.0f / 60); }
    /// Moves the vehicle past the newest tile's placement point and runs a frame.
    void driveOn(MyTerrain2DGenerator& g) {
        car->transform().setPosition({g._nextTerrainPos.x + 1, 400, 0});
        frame();
    }
    static int indexOf(const kes::GameObject* tile) { return std::stoi(tile->name); }

    kes::Engine engine;
    std::unique_ptr<kes::SettingsStore> store;
    GameManager* gm = nullptr;
    kes::GameObject* car = nullptr;
    std::vector<kes::MaterialPtr> ground, cap;
};

}  // namespace kestrava::testing
