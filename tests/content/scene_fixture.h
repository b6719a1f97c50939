// The game scene built in a bare engine (in-memory store, null audio,
// injected input), as the content tests start from it.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "content/game_scene.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/store/settings_store.h"
#include "gameflow/GameManager.h"
#include "vehicle/VehicleSimpleControl.h"
#include "runstate/RunState.h"
#include "tests/engine_fixture.h"

namespace kestrava {

class GameSceneFixture : public EngineFixture {
public:
    std::unique_ptr<kes::AudioSystem> audio;
    std::unique_ptr<kes::InputSystem> input;

    void SetUp() override {
        GameManager::_instance.reset();
        VehicleSimpleControl::_instance.reset();
        run::reset();
        kes::Physics2D::resetSettings();
        input = std::make_unique<kes::InputSystem>(engine);
        audio = kes::AudioSystem::create(engine, true);
        engine.addScene("Game", [](kes::Engine& e) { content::buildGameScene(e); });
        engine.loadScene(0);
        engine.frame(kFrame);
    }
    void TearDown() override {
        GameManager::_instance.reset();
        VehicleSimpleControl::_instance.reset();
    }
};

}  // namespace kestrava
