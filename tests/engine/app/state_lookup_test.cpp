// `expect` and `until` read a state built only for their path; every lookup
// must find exactly what the whole dump holds.
#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/app/script.h"
#include "engine/store/settings_store.h"

namespace kes {
namespace {

TEST(StateForPath, ReadsWhatTheWholeDumpReads) {
    Engine engine;
    engine.log().setConsoleLevel(LogLevel::None);
    auto store = SettingsStore::openInMemory(engine.log());
    engine.setStore(store.get());
    store->setInt("score", 12);
    auto& car = engine.createObject("Car");
    car.transform().setPosition({3, 4, 0});
    engine.createObject("Car").layer = 8;  // a second "Car" dumps as "Car#2"
    engine.createObject("v1").layer = 1;
    engine.createObject("v1.2").tag = "dotted";
    engine.createObject("Carpet").layer = 5;
    engine.createObject("Wheel", &car).transform().setLocalPosition({1, 0, 0});
    engine.frame(0.02f);

    nlohmann::json whole = buildState(engine);
    const char* paths[] = {
        "objects.Car.position.0", "objects.Car#2.layer", "objects.Car#3.layer", "objects.v1.layer",
        "objects.v1.2.tag",       "objects.Carpet.layer", "objects.Wheel.position.0", "objects.Nobody.active",
        "objects",                "store.score",          "frame",                  "scene.name",
        "objects.Car",            "objectsCar",
    };
    for (const char* path : paths)
        EXPECT_EQ(lookupPath(buildStateFor(engine, path), path), lookupPath(whole, path)) << path;
    // and it is smaller where it can be
    EXPECT_EQ(buildStateFor(engine, "store.score")["objects"].size(), 0u);
    EXPECT_EQ(buildStateFor(engine, "objects.Car.layer")["objects"].size(), 2u);  // Car and Car#2
}

}  // namespace
}  // namespace kes
