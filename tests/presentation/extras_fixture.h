// A bare scene with the platform services the stand-alone components use:
// an in-memory store, input, silent audio and the 2D physics world.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/store/settings_store.h"

namespace kestrava::testing {

class ExtrasTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60;

    kes::Log storeLog;
    // Declared before the engine, so the store outlives it.
    std::unique_ptr<kes::SettingsStore> store = kes::SettingsStore::openInMemory(storeLog);
    kes::Engine engine;
    kes::InputSystem input{engine};
    std::unique_ptr<kes::AudioSystem> audio;

    /// Opens a scene named `name`; `build` fills it.
    void open(const std::string& name, std::function<void(kes::Engine&)> build = {}) {
        engine.setStore(store.get());
        audio = kes::AudioSystem::create(engine, true);
        engine.addScene(name, [build](kes::Engine& e) {
            if (build) build(e);
        });
        engine.loadScene(name);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    kes::GameObject& object(const std::string& name) { return engine.createObject(name); }
};

}  // namespace kestrava::testing
