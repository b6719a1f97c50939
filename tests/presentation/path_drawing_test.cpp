/*
 * Plays pointer strokes into a scene with a camera, a press guard and a path drawer, and checks
 * which path objects they leave behind. A stroke is a press, some moves and a release with an
 * engine frame after each, and its result is found by looking for objects that carry DestroyPath.
 * The guard's candraw flag links the two components: the guard lowers it for a press on a control,
 * and the drawer draws nothing while it is down. The last test checks the guard by itself against
 * a real canvas.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "gameflow/GameManager.h"
#include "presentation/InterfacePressGuard.h"
#include "presentation/PathDrawing.h"
#include "runstate/layers.h"

using namespace kes;
using namespace kestrava;

namespace {

class PathDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.addScene("Test", [](Engine&) {});
        engine.loadScene(0);
        Camera::setFallbackScreenSize(1280, 720);
        auto& cam = engine.createObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().setPosition({0, 0, -3});
        cam.addComponent<Camera>().orthographicSize = 40;
        auto& guardObj = engine.createObject("EventSystem");
        guard = &guardObj.addComponent<InterfacePressGuard>();
        // Set by hand because the guard starts with the flag down and raises it on a release, and
        // no release has happened yet.
        guard->candraw = true;
        auto& draw = engine.createObject("Drawmanag");
        drawer = &draw.addComponent<PathDrawer>();
        // These flags are static and outlive the engine, so a value left by an earlier test would
        // stop or remove the paths of the next one.
        GameManager::Level_fail = false;
        DestroyPath::IntantDestroy = false;
        engine.frame(kFrame);
    }
    // Moves in equal steps and runs a frame after each event, so the drawer sees the positions one
    // at a time. From x 300 to 900 in 20 steps is 30 pixels a frame, and the last step lands on
    // `to`. `steps` must be at least 1 for the pointer to move at all.
    void drag(Vec2 from, Vec2 to, int steps) {
        input.injectPointerDown(InputSystem::kMousePointer, from);
        engine.frame(kFrame);
        for (int i = 1; i <= steps; ++i) {
            input.injectPointerMove(InputSystem::kMousePointer, from + (to - from) * (float(i) / steps));
            engine.frame(kFrame);
        }
        input.injectPointerUp(InputSystem::kMousePointer);
        engine.frame(kFrame);
    }
    // Lists the paths alive at this moment. A path can be destroyed in a later frame, so call this
    // again after running frames instead of keeping the pointers.
    std::vector<GameObject*> paths() const {
        std::vector<GameObject*> out;
        for (auto* o : engine.allObjects())
            if (o->getComponent<DestroyPath>()) out.push_back(o);
        return out;
    }

    static constexpr float kFrame = 1.0f / 60;
    Engine engine;
    InputSystem input{engine};
    InterfacePressGuard* guard = nullptr;
    PathDrawer* drawer = nullptr;
};

TEST_F(PathDrawingTest, ADragBecomesASolidPathOnTheTrackLayer) {
    drag({300, 500}, {900, 400}, 20);
    auto list = paths();
    ASSERT_EQ(list.size(), 1u);
    GameObject* path = list[0];
    EXPECT_EQ(path->layer, kestrava::kTrackLayer);
    auto* edge = path->getComponent<EdgeCollider2D>();
    ASSERT_NE(edge, nullptr);
    EXPECT_GE(edge->points().size(), 10u);
    // A ray straight down onto the middle of the drawn line meets it.
    Vec2 mid = edge->points()[edge->points().size() / 2];
    // The collider's points are used as world positions, which holds as long as the path object
    // sits unscaled at the origin. The mask limits the ray to the track layer, so a hit also shows
    // that the collider can be found there.
    RaycastHit2D hit = Physics2D::raycast(mid + Vec2{0, 20}, {0, -1}, 100, layerMask({kestrava::kTrackLayer}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.gameObject(), path);
}

TEST_F(PathDrawingTest, APressThatBeganOnTheInterfaceDrawsNothing) {
    guard->candraw = false;  // the guard saw the press land on a control
    input.injectPointerDown(InputSystem::kMousePointer, {300, 500});
    engine.frame(kFrame);
    // Lowered again so that the moves run with the flag down whatever the guard did in the press
    // frame; this scene has no control for it to find.
    guard->candraw = false;
    for (int i = 1; i <= 10; ++i) {
        input.injectPointerMove(InputSystem::kMousePointer, {300.0f + i * 40, 500});
        engine.frame(kFrame);
    }
    input.injectPointerUp(InputSystem::kMousePointer);
    engine.frame(kFrame);
    EXPECT_TRUE(paths().empty());
    EXPECT_TRUE(guard->candraw);  // the release lets the next press draw
    drag({300, 500}, {700, 500}, 10);
    EXPECT_EQ(paths().size(), 1u);
}

TEST_F(PathDrawingTest, IntantDestroyRemovesEveryPathAndIsClearedAfter) {
    drag({200, 500}, {500, 500}, 10);
    drag({600, 300}, {900, 300}, 10);
    ASSERT_EQ(paths().size(), 2u);
    DestroyPath::IntantDestroy = true;
    engine.frame(kFrame);
    engine.frame(kFrame);
    EXPECT_TRUE(paths().empty());
    // The flag has to drop by itself once the paths are gone. Left up, it would also remove the
    // stroke drawn next.
    EXPECT_FALSE(DestroyPath::IntantDestroy);
    drag({200, 500}, {500, 500}, 10);
    EXPECT_EQ(paths().size(), 1u);
}

TEST_F(PathDrawingTest, PathsFadeAndGoAfterTheirTime) {
    drag({200, 500}, {500, 500}, 10);
    auto* path = paths().at(0);
    auto* dp = path->getComponent<DestroyPath>();
    // Copied out now because the component goes away with its path, and the second wait still
    // needs the number.
    const float total = dp->lifeTime + dp->fadeTime;
    // Stops halfway through the fade, where alpha should be near 0.5. The range from 0.3 to 0.7
    // leaves room for the frames already spent in drag() and for the cut to whole frames.
    for (int i = 0; i < int((dp->lifeTime + dp->fadeTime / 2) / kFrame); ++i) engine.frame(kFrame);
    auto* line = path->getComponent<LineRenderer>();
    EXPECT_GT(line->startColor.a, 0.3f);
    EXPECT_LT(line->startColor.a, 0.7f);
    // Together the two waits last one and a half lifetimes plus one fade, which is beyond the
    // total.
    for (int i = 0; i < int(total / 2 / kFrame); ++i) engine.frame(kFrame);
    EXPECT_TRUE(paths().empty());
}

TEST_F(PathDrawingTest, NothingIsDrawnOnceTheRunFailed) {
    GameManager::Level_fail = true;
    drag({200, 500}, {500, 500}, 10);
    EXPECT_TRUE(paths().empty());
    GameManager::Level_fail = false;
}

}  // namespace

#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"

namespace {

TEST(InterfacePressGuardTest, APressOnAControlBlocksDrawingUntilItIsReleased) {
    Engine engine;
    InputSystem input(engine);
    UISystem::ensure(engine);
    engine.addScene("Test", [](Engine&) {});
    engine.loadScene(0);
    auto& canvas = ui::canvas(engine, "Canvas");
    ui::Place at;
    // With anchor, pivot and offset at 0, the 200 by 200 image fills the corner at the origin:
    // (50, 50) is on it and (600, 400) is off it.
    at.anchor = {0, 0};
    at.pivot = {0, 0};
    at.offset = {0, 0};
    at.size = {200, 200};
    ui::image(canvas, "Pedal", at, ui::palette::kGreen, 10);
    auto& guard = engine.createObject("EventSystem").addComponent<InterfacePressGuard>();
    engine.frame(1.0f / 60);
    EXPECT_FALSE(guard.candraw);  // nothing was released yet

    input.injectPointerDown(InputSystem::kMousePointer, {600, 400});  // the playfield
    engine.frame(1.0f / 60);
    input.injectPointerUp(InputSystem::kMousePointer);
    engine.frame(1.0f / 60);
    EXPECT_TRUE(guard.candraw);

    input.injectPointerDown(InputSystem::kMousePointer, {50, 50});  // on the control
    engine.frame(1.0f / 60);
    EXPECT_FALSE(guard.candraw);
    EXPECT_TRUE(engine.log().containsSinceMark("a"));
    // Sliding off the control does not lift the block. What counts is where the press began, and
    // the flag returns with the release.
    input.injectPointerMove(InputSystem::kMousePointer, {600, 400});
    engine.frame(1.0f / 60);
    EXPECT_FALSE(guard.candraw);
    input.injectPointerUp(InputSystem::kMousePointer);
    engine.frame(1.0f / 60);
    EXPECT_TRUE(guard.candraw);
}

}  // namespace
