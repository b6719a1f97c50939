// The bow-and-arrow game in its real scene: the ring table, launch and flight,
// the fade, the "Cube" catch, the camera, the screens and the stored high score.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "archery/archery_rules.h"
#include "archery/bowAndArrow.h"
#include "archery/camMovement.h"
#include "archery/rotateArrow.h"
#include "content/archery_scene.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_system.h"
#include "tests/engine_fixture.h"

namespace kestrava {
namespace {

using kes::Vec2;
using kes::Vec3;

TEST(RingTable, BoundsAreExclusiveAndTheFirstMatchingRowWins) {
    struct Case {
        float d;
        int points;
    };
    const Case cases[] = {
        {0, 50},          {0.34f, 40},      {-0.6f, 40},   {1.4f, 10},        {1.5f, 0},      {-0.53f, 40},
        {-0.5299f, 50},   {0.3399f, 50},    {0.6095f, 30}, {-0.76f, 30},      {0.9f, 30},     {-1.0f, 30},
        {-1.021649f, 20}, {1.36906f, 10},   {-1.46f, 10},  {-1.48691f, 0},    {1.48557f, 0},  {-2, 0},
        {NAN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ringPoints(c.d), c.points) << "d = " << c.d;
}

TEST(ArcheryRules, LaunchFlightAndDrift) {
    // Full draw: 25 along the bow's facing; no draw: nothing.
    kes::Quat up30 = kes::Quat::euler({0, 0, 30});
    Vec3 v = launchVelocity(up30, 1);
    EXPECT_NEAR(v.length(), 25, 1e-4f);
    EXPECT_NEAR(std::atan2(v.y, v.x) * kArcheryDegPerRad, 30, 1e-3f);
    EXPECT_EQ(launchVelocity(up30, 0), Vec3(0, 0, 0));
    EXPECT_NEAR(drawLength({3, 4}), 1, 1e-6f);
    EXPECT_NEAR(drawLength({0, 1.5f}), 0.5f, 1e-6f);
    EXPECT_NEAR(bowAngle({-1, -1}), -135, 1e-3f);
    // The arrow's length lies along its velocity, to the right, to the left (not
    // mirrored), straight down and out of the plane.
    for (Vec3 vel : {Vec3{10, 5, 0}, Vec3{-3, -8, 0}, Vec3{-6, 2, 0}, Vec3{0, -9, 0}, Vec3{4, 1, 2}}) {
        Vec3 along = flightRotation(vel).rotate({1, 0, 0});
        EXPECT_NEAR(along.dot(vel.normalized()), 1, 1e-4f);
    }
    // The camera closes the fraction dt of the gap in x and y and keeps its z.
    Vec3 c = cameraDrift({0, 0, -9.32f}, {6, -3, 0}, 1.0f / 60);
    EXPECT_NEAR(c.x, 0.1f, 1e-5f);
    EXPECT_NEAR(c.y, -0.05f, 1e-5f);
    EXPECT_FLOAT_EQ(c.z, -9.32f);
}

class ArcheryTest : public EngineFixture {
protected:
    std::unique_ptr<kes::AudioSystem> audio;
    std::unique_ptr<kes::InputSystem> input;

    void SetUp() override {
        engine.log().setConsoleLevel(kes::LogLevel::None);
        audio = kes::AudioSystem::create(engine, true);
        input = std::make_unique<kes::InputSystem>(engine);
        kes::UISystem::ensure(engine);
        engine.random().reseed(7);
        content::registerArcheryTemplates(engine);
        engine.addScene("Archery", [](kes::Engine& e) { content::buildArcheryScene(e); });
        engine.addScene("Game", [](kes::Engine& e) { e.createObject("driving"); });
    }

    bowAndArrow& load() {
        engine.loadScene("Archery");
        engine.frame(kFrame);
        return *engine.findObjectOfType<bowAndArrow>();
    }
    bowAndArrow& play() {
        bowAndArrow& b = load();
        b.startGame();
        frames(1);
        return b;
    }
    Vec2 screenOf(Vec3 world) {
        Vec3 s = kes::Camera::main()->worldToScreenPoint(world);
        return {s.x, s.y};
    }
    /// Presses at the world point (on the bow's plane), holds a few frames and lets go.
    void drag(Vec3 world, int hold = 3) {
        input->injectPointerDown(kes::InputSystem::kMousePointer, screenOf(world));
        frames(hold);
        input->injectPointerUp(kes::InputSystem::kMousePointer);
        frames(1);
    }
    kes::GameObject* arrow() { return engine.find("arrow"); }
    Vec3 bowPos() { return content::kBowPosition; }
    /// Puts the target straight in front of the bow, where a flat full draw lands in its centre.
    void targetInFront() {
        engine.find("target")->transform().setPosition({bowPos().x + 4, bowPos().y - 0.15f, 0});
    }
    std::string text(const char* name) {
        auto* o = engine.find(name, true);
        auto* t = o ? o->getComponentInChildren<kes::TextMesh>(true) : nullptr;
        if (t) return t->text;
        auto* u = o ? o->getComponent<kes::Text>() : nullptr;
        return u ? u->text : "";
    }
    bool active(const char* name) {
        auto* o = engine.find(name, true);
        return o && o->activeInHierarchy();
    }
    /// Hands the arrow a contact with `other` at height `y`, as the physics layer would.
    void touch(const char* other, float y) {
        kes::Collision3D k;
        k.gameObject = engine.find(other);
        k.collider = k.gameObject->getComponent<kes::Collider3D>();
        kes::ContactPoint3D p;
        p.point = {k.gameObject->transform().position().x, y, 0};
        k.contacts.push_back(p);
        arrow()->getComponent<rotateArrow>()->onCollisionEnter(k);
    }
};

TEST_F(ArcheryTest, ANewGameShowsNineteenArrowsWithOneOnTheBow) {
    bowAndArrow& b = load();
    EXPECT_EQ(b.gameState, GameStates::menu);
    EXPECT_TRUE(active("menuCanvas"));
    EXPECT_FALSE(active("gameCanvas"));
    EXPECT_EQ(storePtr->getInt("Score", -1), 0);  // created as 0
    b.startGame();
    frames(1);
    EXPECT_EQ(b.gameState, GameStates::game);
    EXPECT_EQ(text("arrowText"), "Arrows: 19");
    EXPECT_EQ(text("scoreText"), "Score: 0");
    ASSERT_NE(arrow(), nullptr);
    EXPECT_EQ(arrow()->parent(), engine.find("bow"));
    EXPECT_NEAR(arrow()->transform().position().x, bowPos().x + 0.7f, 1e-5f);
    // The target moved to a random place in its range, keeping its z.
    Vec3 t = engine.find("target")->transform().position();
    EXPECT_GE(t.x, -1);
    EXPECT_LE(t.x, 8);
    EXPECT_GE(t.y, -3);
    EXPECT_LE(t.y, 3);
    EXPECT_FLOAT_EQ(t.z, 0);
}

TEST_F(ArcheryTest, TheBowPointsAwayFromThePointerAndAFullDrawLaunchesAt25) {
    bowAndArrow& b = play();
    // Pointer 3 units behind and 3 below: the bow turns up 45 degrees and draws fully.
    input->injectPointerDown(kes::InputSystem::kMousePointer, screenOf(bowPos() + Vec3{-3, -3, 0}));
    frames(3);
    EXPECT_NEAR(engine.find("bow")->transform().eulerAngles().z, 45, 0.5f);
    EXPECT_FLOAT_EQ(b.length, 1);
    EXPECT_NEAR(arrow()->transform().localPosition().x, 0.7f - 1, 1e-5f);  // slid back with the string
    EXPECT_NEAR(b.stringPullout.x, -1.44f, 1e-5f);
    auto* bowSound = engine.find("bow")->getComponent<kes::AudioSource>();
    EXPECT_TRUE(b.stringPullSoundPlayed);
    EXPECT_FALSE(b.stringReleaseSoundPlayed);
    EXPECT_TRUE(bowSound->isPlaying());  // the creak of the pull
    input->injectPointerUp(kes::InputSystem::kMousePointer);
    frames(1);
    EXPECT_TRUE(b.arrowShot);
    EXPECT_TRUE(b.stringReleaseSoundPlayed);
    EXPECT_TRUE(b.arrowSwooshSoundPlayed);
    EXPECT_EQ(arrow()->parent(), engine.find("gameManager"));
    auto* rb = arrow()->getComponent<kes::Rigidbody3D>();
    ASSERT_NE(rb, nullptr);
    frames(1);
    Vec3 v = rb->velocity();
    EXPECT_NEAR(std::hypot(v.x, v.y + 9.81f * 0.04f), 25, 0.5f);
    EXPECT_NEAR(v.x, 25 * std::cos(45 * kes::kDeg2Rad), 0.05f);
    EXPECT_EQ(b.stringPullout, b.stringRestPosition);
    // In flight the arrow lies along its velocity.
    for (int i = 0; i < 20; ++i) {
        frames(1);
        Vec3 along = arrow()->transform().rotation().rotate({1, 0, 0});
        EXPECT_NEAR(along.dot(rb->velocity().normalized()), 1, 2e-3f) << i;
    }
}

TEST_F(ArcheryTest, NoDrawLetsTheArrowDropOntoTheCubeWhichEndsItAtOnce) {
    bowAndArrow& b = play();
    Vec3 target = engine.find("target")->transform().position();
    kes::GameObject* first = arrow();
    // Read later through a weak reference: the arrow's memory is gone once it is removed.
    const kes::Ref<kes::GameObject> firstLeft = first;
    drag(bowPos());  // on the bow itself: no draw
    auto* rb = first->getComponent<kes::Rigidbody3D>();
    ASSERT_NE(rb, nullptr);
    float y0 = first->transform().position().y;
    frames(6);
    EXPECT_LT(std::abs(rb->velocity().x), 0.5f);  // what is left of the draw is a few hundredths of a unit
    EXPECT_LT(rb->velocity().y, -0.5f);
    EXPECT_LT(first->transform().position().y, y0);
    for (int i = 0; i < 200 && b.arrowShot; ++i) frames(1);
    EXPECT_FALSE(b.arrowShot);  // a new arrow is on the bow
    EXPECT_EQ(b.arrows, 18);
    EXPECT_TRUE(!firstLeft.get() || firstLeft->isDestroyed() || engine.find("arrow") != first);
    EXPECT_EQ(engine.find("target")->transform().position(), target);  // a catch leaves the target alone
}

TEST_F(ArcheryTest, AHitSticksScoresByRingFadesForTwoSecondsThenTheTargetMoves) {
    bowAndArrow& b = play();
    targetInFront();
    drag(bowPos() + Vec3{-3.2f, 0, 0});  // a flat full draw
    kes::GameObject* shot = arrow();
    for (int i = 0; i < 60 && !shot->getComponent<rotateArrow>()->collisionOccurred; ++i) frames(1);
    auto& ra = *shot->getComponent<rotateArrow>();
    ASSERT_TRUE(ra.collisionOccurred);
    EXPECT_EQ(text("rt"), "+50");
    EXPECT_EQ(text("rt1"), "Bonus arrow");
    EXPECT_EQ(b.score, 50);
    EXPECT_EQ(b.arrows, 20);
    EXPECT_FALSE(active("arrowHead"));
    EXPECT_TRUE(shot->getComponent<kes::AudioSource>()->isPlaying());  // the thud of the hit
    auto* rb = shot->getComponent<kes::Rigidbody3D>();
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_EQ(rb->constraints(), kes::constraints3d::kFreezeAll);
    Vec3 stuck = shot->transform().position();
    Vec3 target = engine.find("target")->transform().position();
    // The fade: alpha loses half a unit a second.
    frames(64);
    EXPECT_NEAR(ra.alpha, 0.5f, 0.02f);
    EXPECT_EQ(shot->transform().position(), stuck);
    frames(58);  // 1.9 s in all
    EXPECT_FALSE(shot->isDestroyed());
    EXPECT_EQ(engine.find("target")->transform().position(), target);
    const kes::Ref<kes::GameObject> shotLeft = shot;
    frames(8);
    EXPECT_TRUE(!shotLeft.get() || shotLeft->isDestroyed() || engine.find("arrow") != shot);
    EXPECT_FALSE(engine.find("target")->transform().position() == target);
    EXPECT_EQ(b.arrows, 19);
    EXPECT_EQ(kes::Camera::main()->transform().position(), kCameraHome);
}

TEST_F(ArcheryTest, ContactsScoreByTheirHeightAndALaterContactOnlyMovesTheArrow) {
    bowAndArrow& b = play();
    drag(bowPos() + Vec3{-3, 0, 0});
    float ty = engine.find("target")->transform().position().y;
    touch("target", ty + 1.5f);
    EXPECT_EQ(text("rt"), "+0");
    EXPECT_EQ(b.score, 0);
    EXPECT_EQ(engine.find("rt1"), nullptr);
    Vec3 before = arrow()->transform().position();
    touch("Cube", ty);  // stuck already: moved to the other's x, nothing else
    Vec3 after = arrow()->transform().position();
    EXPECT_FLOAT_EQ(after.x, engine.find("Cube")->transform().position().x);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_EQ(b.score, 0);
    EXPECT_EQ(b.arrows, 19);
}

TEST_F(ArcheryTest, ThreeBullseyesInARowKeepTheArrowCount) {
    bowAndArrow& b = play();
    for (int k = 0; k < 3; ++k) {
        int before = b.arrows;
        drag(bowPos() + Vec3{-3, 0, 0});
        touch("target", engine.find("target")->transform().position().y);
        EXPECT_EQ(text("rt1"), "Bonus arrow") << k;
        frames(140);  // the fade, then the next arrow
        EXPECT_FALSE(b.arrowShot) << k;
        EXPECT_EQ(b.arrows, before) << k;
    }
    EXPECT_EQ(b.score, 150);
}

TEST_F(ArcheryTest, TheCameraDriftsAfterTheArrowAndSnapsHomeForTheNext) {
    bowAndArrow& b = play();
    kes::Transform& cam = kes::Camera::main()->transform();
    EXPECT_EQ(cam.position(), kCameraHome);
    drag(bowPos() + Vec3{-3, -3, 0});
    EXPECT_EQ(kes::Camera::main()->gameObject().getComponent<camMovement>()->arrow.get(), arrow());
    for (int i = 0; i < 10; ++i) {
        Vec3 prev = cam.position();
        frames(1);
        Vec3 now = cam.position(), a = arrow()->transform().position();
        EXPECT_FLOAT_EQ(now.z, kCameraHome.z);
        // Towards the arrow by about a sixty-fourth of the gap (the arrow moves within the frame).
        Vec2 step = (now - prev).xy(), gap = (a - prev).xy();
        EXPECT_GT(step.normalized().dot(gap.normalized()), 0.99f) << i;
        EXPECT_NEAR(step.length() / gap.length(), kFrame, 0.01f) << i;
    }
    for (int i = 0; i < 600 && b.arrowShot; ++i) frames(1);
    EXPECT_FALSE(b.arrowShot);
    EXPECT_EQ(cam.position(), kCameraHome);
}

TEST_F(ArcheryTest, ResetWithAnArrowAliveGivesTwentyOneShots) {
    bowAndArrow& b = play();
    b.resetGame();
    EXPECT_EQ(b.arrows, 20);
    int shots = 0;
    while (b.gameState == GameStates::game && shots < 30) {
        drag(bowPos() + Vec3{0, 3.2f, 0}, 1);  // straight down, hard
        ++shots;
        for (int i = 0; i < 100 && b.arrowShot && b.gameState == GameStates::game; ++i) frames(1);
    }
    EXPECT_EQ(shots, 21);
    EXPECT_EQ(b.gameState, GameStates::over);
    EXPECT_TRUE(active("gameOverCanvas"));
    EXPECT_EQ(text("endscoreText"), "You shot all the arrows and scored 0 points.");
}

TEST_F(ArcheryTest, TheEndTextAndTheHighScoreOnlyEverRises) {
    struct Case {
        int stored, score;
        bool newHigh;
        int after;
    };
    for (Case c : {Case{0, 120, true, 120}, Case{70, 70, false, 70}, Case{90, 40, false, 90}}) {
        storePtr->setInt("Score", c.stored);
        bowAndArrow& b = play();
        b.score = c.score;
        b.arrows = 0;
        b.createArrow(false);
        EXPECT_EQ(b.gameState, GameStates::over);
        EXPECT_EQ(text("endscoreText"),
                  "You shot all the arrows and scored " + std::to_string(c.score) + " points.");
        b.checkHighScore();
        EXPECT_FALSE(active("gameOverCanvas"));
        EXPECT_EQ(active("highscoreCanvas"), c.newHigh) << c.score;
        EXPECT_EQ(active("menuCanvas"), !c.newHigh) << c.score;
        if (c.newHigh) {
            EXPECT_TRUE(active("newHighText"));
            EXPECT_EQ(text("actualHighscoreText"), "Actual Hiscore: " + std::to_string(c.stored) + " points");
            EXPECT_EQ(text("newHighscoreText"), "Your Score: " + std::to_string(c.score) + " points");
            EXPECT_EQ(storePtr->getInt("Score"), c.stored);  // written only when the screen is closed
            b.hideHighScore();
            EXPECT_TRUE(active("menuCanvas"));
        }
        EXPECT_EQ(storePtr->getInt("Score"), c.after) << c.score;
        EXPECT_EQ(b.gameState, GameStates::over);  // through these screens
        EXPECT_EQ(b.arrows, 20);
        EXPECT_EQ(b.score, 0);
        EXPECT_NE(arrow(), nullptr);
    }
}

TEST_F(ArcheryTest, EscapeQuitsFromTheMenuOnlyBeforeAGameOver) {
    bowAndArrow& b = play();
    input->injectKey("Escape", true);
    frames(1);
    input->injectKey("Escape", false);
    frames(1);
    EXPECT_EQ(b.gameState, GameStates::menu);  // the game went back to its menu
    EXPECT_TRUE(active("menuCanvas"));
    EXPECT_FALSE(engine.quitRequested());
    EXPECT_EQ(b.arrows, 20);

    b.startGame();
    b.arrows = 0;
    b.createArrow(false);
    b.checkHighScore();  // on the menu again, still over
    input->injectKey("Escape", true);
    frames(1);
    input->injectKey("Escape", false);
    frames(1);
    EXPECT_FALSE(engine.quitRequested());

    b.showMenu();
    input->injectKey("Escape", true);
    frames(1);
    EXPECT_TRUE(engine.quitRequested());
}

TEST_F(ArcheryTest, KeysAndGamepadAimDrawAndShootToo) {
    bowAndArrow& b = play();
    b.keyAimAngle = 0;
    input->injectKey("Up", true);
    frames(32);  // half a second: 30 degrees up
    input->injectKey("Up", false);
    input->injectKey("Space", true);
    frames(3);
    EXPECT_NEAR(engine.find("bow")->transform().eulerAngles().z, 30, 1);
    EXPECT_FLOAT_EQ(b.length, 1);
    EXPECT_TRUE(b.arrowPrepared);
    input->injectKey("Space", false);
    frames(1);
    ASSERT_TRUE(b.arrowShot);
    Vec3 v = arrow()->getComponent<kes::Rigidbody3D>()->velocity();
    EXPECT_NEAR(std::atan2(v.y, v.x) * kArcheryDegPerRad, 30, 1.5f);
    EXPECT_NEAR(v.length(), 25, 0.3f);
}

TEST_F(ArcheryTest, APressOnTheMenuButtonDoesNotDrawTheBow) {
    bowAndArrow& b = play();
    frames(1);  // the interface is laid out
    kes::RectF r = engine.find("MenuBtn")->getComponent<kes::RectTransform>()->rect();
    input->injectPointerDown(kes::InputSystem::kMousePointer, r.center());
    frames(2);
    EXPECT_FALSE(b.arrowPrepared);
    input->injectPointerUp(kes::InputSystem::kMousePointer);
    frames(1);
    EXPECT_FALSE(b.arrowShot);
    EXPECT_EQ(b.gameState, GameStates::menu);  // the button's own work: back to the menu
}

TEST_F(ArcheryTest, BackToDrivingAndInAgain) {
    bowAndArrow& b = load();
    b.backToDriving();
    frames(1);
    EXPECT_EQ(engine.activeScene().name(), "Game");
    // And in again: a fresh world, a fresh game, the stored high score kept.
    storePtr->setInt("Score", 30);
    bowAndArrow& again = play();
    EXPECT_EQ(again.arrows, 19);
    EXPECT_EQ(storePtr->getInt("Score"), 30);
    drag(bowPos() + Vec3{0, 3.2f, 0});
    for (int i = 0; i < 100 && again.arrowShot; ++i) frames(1);
    EXPECT_EQ(again.arrows, 18);
}

}  // namespace
}  // namespace kestrava
