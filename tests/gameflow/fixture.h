// A small game scene for the controller's tests: a real engine with an
// in-memory store, silent audio, and only the objects a test asks for.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui.h"
#include "gameflow/GameManager.h"
#include "pickups/CheckWaterCollision.h"
#include "presentation/PathDrawing.h"
#include "vehicle/DetectCollision.h"
#include "vehicle/VehicleSimpleControl.h"
#include "runstate/RunState.h"
#include "tests/engine_fixture.h"

namespace kestrava::testing {

using Car = VehicleSimpleControl;

/// Class-wide state back to what a fresh process has.
inline void resetClassWide() {
    GameManager::_instance.reset();
    VehicleSimpleControl::_instance.reset();
    run::reset();
    kes::Physics2D::resetSettings();
}

class GameFlowTest : public EngineFixture {
protected:
    std::unique_ptr<kes::AudioSystem> audio;
    /// Fills the controller's references while the scene is built.
    std::function<void(GameManager&)> dress;
    /// How many controllers the scene holds.
    int controllers = 1;

    void SetUp() override {
        resetClassWide();
        audio = kes::AudioSystem::create(engine, true);
        engine.registerTemplate("TestCar", [](kes::Engine& e) -> kes::GameObject& {
            auto& car = e.createObject("TestCar");
            auto& body = car.addComponent<kes::Rigidbody2D>();
            body.setGravityScale(0);
            return car;
        });
        for (const char* name : {"TestGem", "TestMagnet", "TestPortal"})
            engine.registerTemplate(name, [name](kes::Engine& e) -> kes::GameObject& { return e.createObject(name); });
        engine.addScene("Game", [this](kes::Engine& e) {
            for (int i = 0; i < controllers; ++i) {
                auto& o = e.createObject(i == 0 ? "GameManager" : "GameManager#2");
                o.addComponent<kes::AudioSource>().playOnAwake = false;
                auto& g = o.addComponent<GameManager>();
                g.Vehicles.assign(14, kes::TemplateRef{"TestCar"});
                if (dress) dress(g);
            }
        });
    }

    void TearDown() override { resetClassWide(); }

    int key(const std::string& k) { return store().getInt(k); }
    void setKey(const std::string& k, int v) { store().setInt(k, v); }

    /// Loads the scene and runs its first frame (creation and start hooks).
    GameManager& load() {
        engine.loadScene(0);
        engine.frame(kFrame);
        GameManager* g = GameManager::Instance();
        EXPECT_NE(g, nullptr);
        return *g;
    }

    kes::GameObject& object(const std::string& name, bool active = true) {
        auto& o = engine.createObject(name);
        o.setActive(active);
        return o;
    }
    kes::Text* label(const std::string& name, bool active = true) {
        return &object(name, active).addComponent<kes::Text>();
    }
    kes::Slider* slider(const std::string& name, bool active = true) {
        return &object(name, active).addComponent<kes::Slider>();
    }
    kes::Image* image(const std::string& name, bool active = true) {
        return &object(name, active).addComponent<kes::Image>();
    }
    /// A shop button with its icon where the controller tints it (first child of the first child).
    kes::Button* button(const std::string& name, bool active = true) {
        auto& b = object(name, active);
        auto& frame = engine.createObject(name + "Frame", &b);
        engine.createObject(name + "Icon", &frame).addComponent<kes::Image>();
        return &b.addComponent<kes::Button>();
    }
    static kes::Color iconColor(kes::Button* b) {
        return b->gameObject().child(0)->child(0)->getComponent<kes::Image>()->color;
    }
    static bool shown(const kes::Component* c) { return c->gameObject().activeSelf(); }
    static bool shown(const kes::GameObject* o) { return o->activeSelf(); }

    /// A vehicle controller that only carries the pedal flags (its object stays inactive).
    Car& pedals() {
        auto& o = object("Pedals", false);
        auto& car = o.addComponent<Car>();
        Car::_instance = &car;
        return car;
    }
};

}  // namespace kestrava::testing
