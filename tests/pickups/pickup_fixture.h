// A small world for the pickup and hazard tests: a camera, a game controller
// that holds the run's vehicle, a settings store and helpers to drive into things.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/store/settings_store.h"
#include "gameflow/GameManager.h"
#include "pickups/CheckWaterCollision.h"
#include "pickups/checkpoint.h"
#include "track/MyTerrain2DGenerator.h"
#include "vehicle/DetectCollision.h"
#include "vehicle/VehicleSimpleControl.h"
#include "runstate/RunState.h"

namespace kestrava::test {

using kes::GameObject;
using kes::Vec2;
using kes::Vec3;

class PickupTest : public ::testing::Test {
protected:
    PickupTest() {
        engine.log().setConsoleLevel(kes::LogLevel::None);
        store = kes::SettingsStore::openInMemory(engine.log());
        engine.setStore(store.get());
        audio = kes::AudioSystem::create(engine, true);
        kes::Physics2D::resetSettings();
        resetShared();

        camera = &engine.createObject("Main Camera");
        camera->tag = "MainCamera";
        camera->transform().setPosition({0, 0, -10});
        camera->addComponent<kes::Camera>().orthographicSize = 40;

        // The controller stays inactive: these tests need its state, not its run.
        controllerObj = &engine.createObject("GameManager");
        controllerObj->setActive(false);
        gm = &controllerObj->addComponent<GameManager>();
        GameManager::_instance = gm;
    }
    ~PickupTest() override {
        engine.setStore(nullptr);
        kes::Physics2D::resetSettings();
    }

    static void resetShared() {
        run::reset();
        GameManager::EnvirenmentNo = 1;
    }

    /// A dynamic box standing in for a body that drives into things; weightless, so it keeps its line.
    GameObject& mover(Vec2 at, std::string tag, std::string name = "Mover", Vec2 size = {8, 4}) {
        GameObject& o = engine.createObject(std::move(name));
        o.tag = std::move(tag);
        o.transform().setPosition({at, 0});
        auto& rb = o.addComponent<kes::Rigidbody2D>();
        rb.setGravityScale(0);
        o.addComponent<kes::BoxCollider2D>().setSize(size);
        return o;
    }
    /// The run's vehicle: tagged "Car" and known to the controller as CurrrentCar.
    GameObject& car(Vec2 at) {
        GameObject& c = mover(at, "Car", "Vehicle");
        gm->CurrrentCar = &c;
        return c;
    }
    kes::Rigidbody2D& body(GameObject& o) { return *o.getComponent<kes::Rigidbody2D>(); }

    void frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    /// Frames for `seconds` of game time at 50 per second.
    void seconds(float s) { frames(int(s * 50 + 0.5f)); }

    kes::Engine engine;
    std::unique_ptr<kes::SettingsStore> store;
    std::unique_ptr<kes::AudioSystem> audio;
    GameObject* camera = nullptr;
    GameObject* controllerObj = nullptr;
    GameManager* gm = nullptr;
};

}  // namespace kestrava::test
