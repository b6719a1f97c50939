// A real engine on an in-memory store, stepped in whole test frames: the base
// the scene fixtures add their systems and scenes to.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/store/settings_store.h"

namespace kestrava {

class EngineFixture : public ::testing::Test {
public:
    /// A power of two, so sums of frames are exact.
    static constexpr float kFrame = 1.0f / 64.0f;

    kes::Log storeLog;
    // Declared before the engine, so the store outlives it.
    std::unique_ptr<kes::SettingsStore> storePtr = kes::SettingsStore::openInMemory(storeLog);
    kes::Engine engine;

    EngineFixture() { engine.setStore(storePtr.get()); }

    kes::SettingsStore& store() { return *storePtr; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    void seconds(float s) { frames(int(s / kFrame + 0.5f)); }
};

}  // namespace kestrava
