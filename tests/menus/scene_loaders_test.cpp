/*
 * Drives the scene-changing components through a real engine with injected pointers and a fixed
 * step of a sixtieth of a second. A test registers scenes by build callback, loads one by index,
 * runs frames and then reads the active scene, a build counter or the number of living overlays.
 * Scene indices follow the order of the addScene calls, so that order matters. Input takes effect
 * only when a frame runs, which is why frames follow the injected events before anything is
 * checked.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "menus/SceneLoaders.h"

namespace kestrava::testing {
namespace {

using namespace kes;

/// Counts how many times a scene holding it was built.
struct Loads : Component {
    // The counter is static because the component is rebuilt with its scene, so a member would
    // start again at zero on every load.
    static constexpr const char* kClassName = "LoadsCounter";
    static inline int count = 0;
    void awake() { ++count; }
};

// Members are built in the order they are declared, so the engine exists before the input system
// that refers to it, and it outlives that system on destruction.
class SceneLoadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static count carries over from one test to the next unless it is cleared here.
        Loads::count = 0;
        Camera::setFallbackScreenSize(1280, 720);
        // The loader component names its canvas as "Overlay", so the template has to be registered
        // before a scene with a loader is built. SurviveSceneLoads keeps the made object through
        // later loads.
        engine.registerTemplate("Overlay", [](Engine& e) -> GameObject& {
            GameObject& o = e.createObject("Overlay");
            o.addComponent<SurviveSceneLoads>();
            return o;
        });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0f / 60);
    }
    // Objects marked as destroyed can still be in the engine's list, so they are skipped;
    // otherwise an overlay on its way out would count as a duplicate.
    int overlays() {
        int n = 0;
        for (GameObject* o : engine.allObjects())
            if (o->name == "Overlay" && !o->isDestroyed()) ++n;
        return n;
    }
    Engine engine;
    InputSystem input{engine};
};

TEST_F(SceneLoadersTest, TheSplashMovesOnAfterThreeScaledSecondsAndWaitsWhileTimeStands) {
    engine.addScene("Splash", [](Engine& e) { e.createObject("NextScene").addComponent<NextScene>(); });
    engine.addScene("Menu", [](Engine&) {});
    engine.loadScene(0);
    frames(1);
    engine.time().timeScale = 0;
    // Ten seconds of unscaled time, far more than the splash needs, yet none of it may count.
    frames(600);
    EXPECT_EQ(engine.activeScene().name(), "Splash");
    engine.time().timeScale = 1;
    // With the first frame this makes 171 steps, or 2.85 scaled seconds; the 15 below bring it to
    // 3.1 and past the limit.
    frames(170);
    EXPECT_EQ(engine.activeScene().name(), "Splash");
    frames(15);
    EXPECT_EQ(engine.activeScene().name(), "Menu");
    EXPECT_EQ(engine.activeScene().number(), 1);
}

TEST_F(SceneLoadersTest, ThreeFingersReloadOnEveryFrameTheyStay) {
    engine.addScene("Test", [](Engine& e) {
        e.createObject("Restart").addComponent<Restart>();
        e.createObject("Counter").addComponent<Loads>();
    });
    engine.loadScene(0);
    frames(2);
    EXPECT_EQ(Loads::count, 1);
    input.injectPointerDown(0, {100, 100});
    input.injectPointerDown(1, {200, 100});
    frames(3);
    EXPECT_EQ(Loads::count, 1);  // two fingers do nothing
    input.injectPointerDown(2, {300, 100});
    frames(1);
    EXPECT_EQ(Loads::count, 2);
    // The reload repeats while the fingers stay down, so four frames add four builds: 2 becomes 6.
    frames(4);
    EXPECT_EQ(Loads::count, 6);
    input.injectPointerUp(2);
    frames(3);
    EXPECT_EQ(Loads::count, 6);
}

TEST_F(SceneLoadersTest, PressingTheRestartObjectReloadsAndPressingBesideItDoesNot) {
    engine.addScene("Test", [](Engine& e) {
        GameObject& cam = e.createObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().setPosition({0, 0, -10});
        cam.addComponent<Camera>().orthographicSize = 10;
        GameObject& sign = e.createObject("Sign");
        sign.addComponent<BoxCollider2D>().setSize({2, 2});
        sign.addComponent<Restart>();
        e.createObject("Counter").addComponent<Loads>();
    });
    engine.loadScene(0);
    frames(1);
    input.injectPointerDown(InputSystem::kMousePointer, {1000, 100});
    frames(1);
    input.injectPointerUp(InputSystem::kMousePointer);
    frames(2);
    EXPECT_EQ(Loads::count, 1);
    // The middle of the 1280 by 720 screen, where the camera at x 0, y 0 sees the sign at the
    // origin. The earlier press at 1000, 100 is far off it.
    input.injectPointerDown(InputSystem::kMousePointer, {640, 360});
    frames(1);
    input.injectPointerUp(InputSystem::kMousePointer);
    frames(2);
    EXPECT_EQ(Loads::count, 2);
}

TEST_F(SceneLoadersTest, TheOverlayIsMadeOnceAndSurvivesEveryReturn) {
    engine.addScene("WithOverlay", [](Engine& e) {
        e.createObject("Loader").addComponent<instatiatatecanvas>().canvas = {"Overlay"};
    });
    engine.addScene("Other", [](Engine&) {});
    engine.loadScene(0);
    frames(1);
    EXPECT_EQ(overlays(), 1);
    engine.loadScene(1);
    frames(1);
    EXPECT_EQ(overlays(), 1);
    engine.loadScene(0);
    frames(2);
    EXPECT_EQ(overlays(), 1);
    EXPECT_EQ(engine.find("Loader"), nullptr);  // the second loader removed itself
    engine.reloadScene();
    frames(2);
    EXPECT_EQ(overlays(), 1);
}

TEST_F(SceneLoadersTest, TheChooserLoadsScenesZeroOneAndTwo) {
    for (const char* name : {"First", "Second", "Third"})
        engine.addScene(name, [](Engine& e) { e.createObject("Menu").addComponent<Menu>(); });
    // Starting from the third scene makes the first press, which asks for scene 0, a visible
    // change. Each scene has its own Menu, so the next case still finds the buttons after a load.
    engine.loadScene(2);
    struct Case {
        float y;
        const char* scene;
    };
    for (const Case& c : {Case{25, "First"}, Case{65, "Second"}, Case{105, "Third"}, Case{25, "First"}}) {
        frames(1);
        input.injectPointerDown(InputSystem::kMousePointer, {1280 - 65, c.y});
        frames(1);
        input.injectPointerUp(InputSystem::kMousePointer);
        frames(2);
        EXPECT_EQ(engine.activeScene().name(), c.scene) << c.y;
    }
    // Beside the buttons nothing happens.
    input.injectPointerDown(InputSystem::kMousePointer, {1280 - 120, 25});
    frames(1);
    input.injectPointerUp(InputSystem::kMousePointer);
    frames(2);
    EXPECT_EQ(engine.activeScene().name(), "First");
}

}  // namespace
}  // namespace kestrava::testing
