/*
 * Checks what a scene load keeps and drops, when a load requested during a frame happens, what
 * reflection reports about a class, and how the random ranges behave. Scenes are builder functions
 * registered with addScene, and a counter in the builder shows how often a scene was built. Keeper
 * holds one static value and one per-instance value, so a reload can be seen to keep the first and
 * renew the second.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"

using namespace kes;

namespace {

struct Keeper : Component {
    static constexpr const char* kClassName = "Keeper";
    static inline int classWide = 0;
    // awake points this at the newest Keeper. Being a Ref, it reads empty once that component has
    // left the scene.
    static inline Ref<Keeper> _instance;
    int instanceField = 0;
    void awake() { _instance = this; }
    void Ping() { ++instanceField; }
    static void reflect(ClassBuilder<Keeper>& c) {
        c.global("classWide", &classWide).field("instanceField", &Keeper::instanceField).op("Ping", &Keeper::Ping);
        c.instance([] { return _instance.get(); });
    }
};

TEST(SceneTest, ReloadKeepsClassWideFieldsAndSurvivorsAndDropsTheRest) {
    Engine engine;
    int builds = 0;
    engine.addScene("Game", [&](Engine& e) {
        ++builds;
        e.createObject("scenery");
        e.createObject("keeper").addComponent<Keeper>();
    });
    engine.addScene("Other", [](Engine& e) { e.createObject("other"); });
    engine.loadScene(0);
    ASSERT_EQ(builds, 1);
    EXPECT_EQ(engine.activeScene().name(), "Game");

    auto& ads = engine.createObject("ads");
    engine.createObject("adsChild", &ads);
    // Only the parent is marked; the child survives the load along with it.
    engine.dontDestroyOnLoad(ads);
    Keeper::classWide = 7;
    Keeper::_instance->instanceField = 3;
    Ref<GameObject> scenery(engine.find("scenery"));
    auto& k = *Keeper::_instance;
    // The five-second delay cannot run out before the reload, so the call is certainly still
    // pending when its component goes.
    k.invoke("Ping", 5);

    engine.reloadScene();
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(scenery);
    EXPECT_NE(engine.find("scenery"), nullptr);  // the new scene's own
    EXPECT_NE(engine.find("ads"), nullptr);
    EXPECT_NE(engine.find("adsChild"), nullptr);
    EXPECT_EQ(Keeper::classWide, 7);
    // Back at 0 rather than 3, because awake of the rebuilt keeper has replaced the instance.
    EXPECT_EQ(Keeper::_instance->instanceField, 0);
    EXPECT_EQ(engine.pendingInvokeCount(), 0u);  // the old scene's delayed calls ended

    engine.loadScene("Other");
    EXPECT_EQ(engine.activeScene().number(), 1);
    EXPECT_EQ(engine.find("scenery"), nullptr);
    EXPECT_FALSE(Keeper::_instance);
}

TEST(SceneTest, LoadRequestedInsideAFrameWaitsForTheSafePoint) {
    struct Loader : Component {
        void update() {
            gameObject().engine().loadScene(0);
            // Still uses its own object after asking for the load, which works only because the
            // old scene stays until the frame's safe point.
            stillHere = gameObject().name;
        }
        std::string stillHere;
    };
    Engine engine;
    int builds = 0;
    engine.addScene("Game", [&](Engine& e) {
        ++builds;
        // Only the first build makes a loader. One in the rebuilt scene would ask for another load
        // on its next update.
        if (builds == 1) e.createObject("loader").addComponent<Loader>();
    });
    engine.loadScene(0);
    engine.frame(0.016f);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(engine.find("loader"), nullptr);
}

TEST(ReflectTest, ClassInfoListsFieldsOperationsAndTheLiveInstance) {
    Engine engine;
    auto& k = engine.createObject("k").addComponent<Keeper>();
    const ClassInfo* info = ClassRegistry::get().find("Keeper");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->liveInstance(), &k);
    // The class-wide value is registered through global and is not counted among the fields.
    ASSERT_EQ(info->fields.size(), 1u);
    EXPECT_EQ(info->fields[0].get(k), 0);
    EXPECT_EQ(info->ops.at("Ping")(k, {}), "");
    EXPECT_EQ(k.instanceField, 1);
    EXPECT_NE(info->ops.at("Ping")(k, {Json(1)}), "");
}

TEST(RandomTest, SeededSequencesRepeatAndRangesHoldTheirBounds) {
    // The seed is fixed, so the draws below are the same on each run and seeing both ends does not
    // depend on luck.
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
    bool sawMin = false, sawMax = false;
    for (int i = 0; i < 5000; ++i) {
        // The integer range leaves out its upper bound, so 8 is the highest value here, while the
        // float range is allowed to reach its own.
        int v = a.range(1, 9);
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 9);
        sawMin |= v == 1;
        sawMax |= v == 8;
        float f = a.range(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 3.0f);
    }
    EXPECT_TRUE(sawMin && sawMax);
    // An empty range returns its lower bound.
    EXPECT_EQ(a.range(5, 5), 5);
}

}  // namespace
