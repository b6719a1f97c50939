/*
 * Checks animator parameters, renderer bounds and layer names by calling them directly, without
 * drawing a frame. The first two tests load an empty scene and then hang components on objects
 * made in it, while the layer test needs no engine.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/animator.h"
#include "engine/render/renderer.h"

using namespace kes;

namespace {

TEST(AnimatorTest, FloatsDefaultToZeroAndATriggerIsConsumedOnce) {
    Engine engine;
    engine.addScene("A", [](Engine&) {});
    engine.loadScene(0);
    auto& a = engine.createObject("Hero").addComponent<Animator>();
    EXPECT_EQ(a.getFloat("Speed"), 0);
    a.setFloat("Speed", 0.5f);
    EXPECT_EQ(a.getFloat("Speed"), 0.5f);
    EXPECT_FALSE(a.consumeTrigger("Jump"));
    a.setTrigger("Jump");
    a.setTrigger("Jump");
    EXPECT_TRUE(a.isTriggerSet("Jump"));
    EXPECT_TRUE(a.consumeTrigger("Jump"));
    EXPECT_FALSE(a.consumeTrigger("Jump"));
    // The count goes up on each set and ignores consuming: two sets before one consume give 2. The
    // third set below makes it 3 in the dump, and the reset does not lower it.
    EXPECT_EQ(a.triggerCount("Jump"), 2);
    a.setTrigger("Jump");
    a.resetTrigger("Jump");
    EXPECT_FALSE(a.isTriggerSet("Jump"));
    nlohmann::json j;
    a.dumpState(j);
    EXPECT_EQ(j["floats"]["Speed"], 0.5);
    EXPECT_EQ(j["triggers"]["Jump"], 3);
}

TEST(RendererBounds, FollowScaleAndPosition) {
    Engine engine;
    engine.addScene("A", [](Engine&) {});
    engine.loadScene(0);
    GameObject& o = engine.createObject("Link");
    o.transform().setPosition({10, 2, 0});
    o.transform().setLocalScale({2, 1, 1});
    auto& box = o.addComponent<RoundedBoxRenderer>();
    box.size = {0.5f, 0.2f};
    Vec2 lo, hi;
    ASSERT_TRUE(box.worldBounds(lo, hi));
    // Size times scale: 0.5 * 2 = 1 wide and centred on x 10, so the left edge is 9.5.
    EXPECT_NEAR(hi.x - lo.x, 1.0f, 1e-5);
    EXPECT_NEAR(hi.y - lo.y, 0.2f, 1e-5);
    EXPECT_NEAR(lo.x, 9.5f, 1e-5);
    auto& line = o.addComponent<LineRenderer>();
    // A line without positions has no bounds to report.
    EXPECT_FALSE(line.worldBounds(lo, hi));
}

TEST(LayerNames, NamedLayersAreFoundAndUnknownOnesAreNot) {
    layers::setName(10, "Ground");
    EXPECT_EQ(layers::nameToLayer("Ground"), 10);
    EXPECT_EQ(layers::layerToName(10), "Ground");
    EXPECT_EQ(layers::nameToLayer("Nowhere"), -1);
    EXPECT_EQ(layers::nameToLayer(""), -1);
    EXPECT_EQ(layers::layerToName(40), "");
    layers::setName(99, "Ignored");
    EXPECT_EQ(layers::nameToLayer("Ignored"), -1);
}

}  // namespace
