/*
 * Checks camera motion at two levels. The step functions followFrame and smoothDamp are called
 * directly with chosen numbers, while the components run inside an Engine that CameraTest sets up
 * with one loaded scene and a camera tagged MainCamera. A component test attaches what it needs to
 * that camera, lets run() advance frames of 1/60 second, and then reads the camera's position and
 * the component's flags.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "presentation/CameraFollow.h"

using namespace kes;
using namespace kestrava;

namespace {

TEST(FollowFrame, HeadsForTheLeadPointAndCoversHalfTheWayPerTunedStep) {
    // The values fit a lead point 40 to the right of and 10 above the target, at (140, 30). One
    // step of 0.02 s covers half the way, giving 70 and 15, and z stays at the camera's own -3.
    const Vec3 next = followFrame({0, 0, -3}, {100, 20, 0}, 0.02f);
    EXPECT_FLOAT_EQ(next.x, 70);
    EXPECT_FLOAT_EQ(next.y, 15);
    EXPECT_FLOAT_EQ(next.z, -3);
    Vec3 c{0, 0, 0};
    for (int i = 0; i < 40; ++i) c = followFrame(c, {100, 20, 0}, 0.02f);
    EXPECT_NEAR(c.x, 140, 1e-3);
    EXPECT_NEAR(c.y, 30, 1e-3);
}

TEST(SmoothDamp, ReachesItsGoalWithoutOvershooting) {
    Vec3 v{}, p{0, 0, 0};
    float maxX = 0;
    for (int i = 0; i < 300; ++i) {
        p = smoothDamp(p, {10, 0, 0}, v, 0.3f, 0.02f);
        maxX = std::max(maxX, p.x);
    }
    EXPECT_NEAR(p.x, 10, 1e-3);
    EXPECT_LE(maxX, 10.0001f);
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.addScene("Test", [](Engine&) {});
        engine.loadScene(0);
        cam = &engine.createObject("Main Camera");
        cam->tag = "MainCamera";
        cam->addComponent<Camera>();
    }
    void run(float seconds) {
        // Adding 0.5 rounds to the nearest whole frame before the cast truncates, so 0.9 s gives
        // 54 frames even if the float product lands just under 54.
        for (int i = 0; i < int(seconds * 60 + 0.5f); ++i) engine.frame(1.0f / 60);
    }
    Engine engine;
    GameObject* cam = nullptr;
};

TEST_F(CameraTest, SmoothFollowPicksUpAVehicleClonedLater) {
    auto& follow = cam->addComponent<SmoothFollow2D>();
    run(0.5f);
    EXPECT_FALSE(follow.target);
    auto& car = engine.createObject("Vehicle");
    car.tag = "Car";
    car.transform().setPosition({100, 20, 0});
    run(1);
    EXPECT_EQ(follow.target.get(), &car);
    EXPECT_NEAR(cam->transform().position().x, 140, 0.01);
    EXPECT_NEAR(cam->transform().position().y, 30, 0.01);
}

TEST_F(CameraTest, CameraControlCentresItsTarget) {
    auto& control = cam->addComponent<CameraControl>();
    control.dampTime = 0.2f;
    auto& target = engine.createObject("Target");
    target.transform().setPosition({30, -12, 0});
    control.target = &target;
    run(3);
    EXPECT_NEAR(cam->transform().position().x, 30, 0.05);
    EXPECT_NEAR(cam->transform().position().y, -12, 0.05);
}

struct PanCase {
    float finishX;  // the camera starts at 0 and pans left at 7.5 per second
    bool endsEarly;
};

TEST_F(CameraTest, ThePanEndsStrictlyBetweenOneAndFiveUnitsFromTheFinish) {
    auto& panel = engine.createObject("Panel");
    panel.setActive(false);
    auto& button = engine.createObject("Skip");
    auto& finish = engine.createObject("Finish");
    finish.tag = "Finish";
    finish.transform().setPosition({-30, 0, 0});
    auto& follow = cam->addComponent<SmoothFollow2D>();
    // The follow is off during the pan so that it cannot move the camera as well; the end of the
    // pan turns it on.
    follow.setEnabled(false);
    auto& pan = cam->addComponent<movecamera>();
    pan.Panel = &panel;
    pan.button = &button;
    run(0.9f);
    EXPECT_FALSE(pan.move);
    EXPECT_FLOAT_EQ(cam->transform().position().x, 0);
    run(0.2f);
    EXPECT_TRUE(pan.move);
    // At 7.5 units per second those 25 units take about 3.3 s, so 4 s is enough.
    run(4);  // 25 units to go before the 5-unit mark
    EXPECT_FALSE(pan.move);
    EXPECT_FALSE(pan.enabled());
    const float x = cam->transform().position().x;
    EXPECT_LT(x, -25);
    EXPECT_GT(x, -29);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_FALSE(button.activeSelf());
    EXPECT_TRUE(follow.enabled());
}

TEST_F(CameraTest, SkipBeforeTheFirstSecondMeansThePanNeverStarts) {
    auto& follow = cam->addComponent<SmoothFollow2D>();
    follow.setEnabled(false);
    auto& pan = cam->addComponent<movecamera>();
    run(0.5f);
    // Skipping still hands over to the follow. The camera stays at exactly 0 because no object
    // tagged Car exists for it to follow.
    pan.skip();
    run(2);
    EXPECT_FALSE(pan.move);
    EXPECT_FLOAT_EQ(cam->transform().position().x, 0);
    EXPECT_TRUE(follow.enabled());
}

}  // namespace
