/*
 * Exercises the stand-alone scene components: tints and moving scenery, sound switches, character
 * movement and mouse dragging. Plain rules are called directly with small tables of values, while
 * components live in a scene started by open() and advanced by frames(), with keys and mouse
 * buttons injected in between. The sound tests also read and write the in-memory store, which is
 * how the switches share their state with other code. Gravity is set through static Physics2D
 * calls rather than on one engine, so tests that change it reset it afterwards.
 */
#include "extras_fixture.h"

#include "engine/core/object.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "presentation/CharacterControl.h"
#include "presentation/Scenery.h"
#include "presentation/SoundManager.h"

namespace kestrava::testing {
namespace {

using namespace kes;

// --- scenery

TEST(EffectTint, EveryChannelIsMultipliedIncludingAlpha) {
    struct Case {
        Color in, out;
    };
    // Each channel is multiplied by 1.75 without a clamp at 1: 0.8 becomes 1.4, and an alpha of 1
    // becomes 1.75.
    const Case cases[] = {
        {{0.8f, 0.4f, 0.2f, 1}, {1.4f, 0.7f, 0.35f, 1.75f}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{1, 1, 1, 0.5f}, {1.75f, 1.75f, 1.75f, 0.875f}},
    };
    for (const Case& c : cases) {
        Color t = effectTint(c.in);
        EXPECT_FLOAT_EQ(t.r, c.out.r);
        EXPECT_FLOAT_EQ(t.g, c.out.g);
        EXPECT_FLOAT_EQ(t.b, c.out.b);
        EXPECT_FLOAT_EQ(t.a, c.out.a);
    }
}

TEST(CloudStep, WrapsOnlyPastTwelve) {
    struct Case {
        float x, speed, next;
    };
    // The step comes first and the strict comparison is made on its result: 11.8 + 0.5 = 12.3 is
    // past 12 and restarts at -12, while 11.5 + 0.5 = 12 stays. With speed 0, a cloud already at
    // 12.01 still wraps.
    const Case cases[] = {{11.8f, 0.5f, -12}, {11.5f, 0.5f, 12.0f}, {-12, 0.5f, -11.5f}, {12, 0, 12}, {12.01f, 0, -12}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(cloudStep(c.x, c.speed), c.next) << c.x << " + " << c.speed;
}

TEST(GradientTest, BlendsBetweenKeysAndHoldsTheEnds) {
    // The two colours sit at 0 and 1, so 0.5 gives the average of each channel, alpha included.
    // Positions outside that range take the nearer end colour, and a gradient without keys gives
    // opaque white.
    Gradient g = Gradient::of({{1, 0, 0, 1}, {0, 0, 1, 0}});
    Color mid = g.evaluate(0.5f);
    EXPECT_FLOAT_EQ(mid.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.b, 0.5f);
    EXPECT_FLOAT_EQ(mid.a, 0.5f);
    EXPECT_EQ(g.evaluate(-1), (Color{1, 0, 0, 1}));
    EXPECT_EQ(g.evaluate(2), (Color{0, 0, 1, 0}));
    EXPECT_EQ(Gradient{}.evaluate(0.3f), (Color{1, 1, 1, 1}));
}

TEST_F(ExtrasTest, ChangeColorTintsTheImageAlwaysAndTheEffectOnlyWhenAsked) {
    open("Scenery");
    GameObject& effect = object("Effect");
    auto& shown = effect.addComponent<CircleRenderer>();
    GameObject& hidden = engine.createObject("Spark", &effect);
    auto& sleeping = hidden.addComponent<CircleRenderer>();
    // An inactive child shows whether the search for renderers also reaches hidden objects; the
    // tint has to be on it too when they are shown later.
    hidden.setActive(false);
    GameObject& swatch = object("Swatch");
    auto& image = swatch.addComponent<Image>();
    auto& tint = object("Tint").addComponent<ChangeColor>();
    // Both keys hold the same colour, so the expected values do not depend on how far along the
    // gradient the component has moved.
    tint.color = Gradient::of({{0.8f, 0.4f, 0.2f, 1}, {0.8f, 0.4f, 0.2f, 1}});
    tint.m_obj = &effect;
    tint.m_ColorHandler = &image;
    frames(2);
    EXPECT_EQ(image.color, (Color{0.8f, 0.4f, 0.2f, 1}));
    EXPECT_EQ(shown.sharedMaterial()->getColor("_Color"), (Color{1, 1, 1, 1}));
    // The renderer list stays empty until the effect tint is asked for, and the shared material
    // keeps its white.
    EXPECT_TRUE(tint.m_rnds.empty());

    // From here the next frame collects both renderers and writes the boosted colour to all three
    // properties: 0.8 * 1.75 = 1.4 for red and 1.75 for alpha. The image above got the plain
    // gradient colour.
    tint.CheckColorState();
    frames(1);
    for (Renderer* r : {static_cast<Renderer*>(&shown), static_cast<Renderer*>(&sleeping)})
        for (const char* prop : {"_TintColor", "_Color", "_RimColor"}) {
            Color c = r->sharedMaterial()->getColor(prop);
            EXPECT_FLOAT_EQ(c.r, 1.4f) << prop;
            EXPECT_FLOAT_EQ(c.a, 1.75f) << prop;
        }
    EXPECT_EQ(tint.m_rnds.size(), 2u);
}

TEST_F(ExtrasTest, CloudsStepPerFrameAndTheSignIsMirroredOnce) {
    open("Scenery");
    GameObject& c = object("Cloud");
    c.transform().setPosition({11.8f, 3, 5});
    c.addComponent<cloudMove>().speed = 0.5f;
    GameObject& sign = object("Sign");
    sign.addComponent<Rotation1>();
    GameObject& bird = object("Bird");
    bird.addComponent<fly>();
    // The steps are per frame and not scaled by frame time: the cloud goes from 11.8 to -12 and
    // then to -11.5, and the bird moves -0.4 in z on each of the two frames.
    frames(1);
    EXPECT_FLOAT_EQ(c.transform().position().x, -12);
    EXPECT_FLOAT_EQ(c.transform().position().y, 3);
    EXPECT_NEAR(sign.transform().right().x, -1, 1e-5);
    EXPECT_NEAR(bird.transform().position().z, -0.4f, 1e-5);
    frames(1);
    EXPECT_FLOAT_EQ(c.transform().position().x, -11.5f);
    EXPECT_NEAR(bird.transform().position().z, -0.8f, 1e-5);
}

// --- sound switches

struct Switches {
    // Plain pointers into one built scene. They have to be filled again after another open(), as
    // the test that goes through two scenes does with a new set.
    SoundManager* sound;
    AudioSource *effect, *music;
    GameObject *soundOff, *soundOn, *musicOff, *musicOn;
};

Switches buildSwitches(Engine& e) {
    Switches s{};
    s.effect = &e.createObject("Effect").addComponent<AudioSource>();
    s.music = &e.createObject("Music").addComponent<AudioSource>();
    s.soundOff = &e.createObject("soundOffButton");
    s.soundOn = &e.createObject("soundon");
    s.musicOff = &e.createObject("musicOffButton");
    s.musicOn = &e.createObject("musicon");
    s.sound = &e.createObject("SoundManager").addComponent<SoundManager>();
    // The sources and buttons are assigned while the scene is being built, before a frame has run,
    // so the manager has its references when it first applies the stored state.
    s.sound->s1 = {s.effect};
    s.sound->m1 = {s.music};
    s.sound->soundOffButton = s.soundOff;
    s.sound->soundon = s.soundOn;
    s.sound->musicOffButton = s.musicOff;
    s.sound->musicon = s.musicOn;
    return s;
}

TEST_F(ExtrasTest, SoundManagerOnAFreshStoreHasEverythingOn) {
    Switches s;
    open("MainMenu", [&](Engine& e) { s = buildSwitches(e); });
    frames(1);
    EXPECT_EQ(s.sound->soundState, 1);
    EXPECT_EQ(s.sound->musicState, 1);
    EXPECT_TRUE(s.soundOn->activeSelf());
    EXPECT_TRUE(s.musicOn->activeSelf());
    EXPECT_FALSE(s.soundOff->activeSelf());
    EXPECT_FALSE(s.musicOff->activeSelf());
    EXPECT_FALSE(s.effect->mute());
    EXPECT_FALSE(s.music->mute());
    // A missing key counts as on, and reading it writes nothing back, so the store still has no
    // entry after the first frame.
    EXPECT_FALSE(store->hasKey("sound"));
}

TEST_F(ExtrasTest, MusicSetToTwoElsewhereCountsAsOffAndComesBackOn) {
    Switches s;
    open("MainMenu", [&](Engine& e) { s = buildSwitches(e); });
    // Written after the scene is built but before its first frame. The manager picks the value up
    // during that frame, and anything other than 1 counts as music off.
    store->setInt("music", 2);
    frames(1);
    EXPECT_NE(s.sound->musicState, 1);
    EXPECT_TRUE(s.music->mute());
    EXPECT_TRUE(s.musicOff->activeSelf());
    EXPECT_FALSE(s.musicOn->activeSelf());
    // The method is named after the graphic that is clicked: clicking the "off" graphic turns the
    // music on. It stores 1 and unmutes the source at once, without waiting for a frame.
    s.sound->MusicOFF();
    EXPECT_EQ(store->getInt("music"), 1);
    EXPECT_FALSE(s.music->mute());
}

TEST_F(ExtrasTest, EffectsOffMuteOnlyInTheSceneNamedGame) {
    for (const char* scene : {"MainMenu", "Game"}) {
        Engine& e = engine;
        Switches s;
        // Both passes use the same engine and store, so the second scene begins with the effects
        // that the first pass switched back on.
        open(scene, [&](Engine& eng) { s = buildSwitches(eng); });
        frames(1);
        s.sound->SoundON();  // the "on" graphic clicked: effects go off
        frames(1);
        EXPECT_EQ(s.sound->soundState, 0) << scene;
        EXPECT_TRUE(s.soundOff->activeSelf()) << scene;
        EXPECT_FALSE(s.soundOn->activeSelf()) << scene;
        // Wrapping the name in std::string compares characters; two const char pointers would be
        // compared by address.
        EXPECT_EQ(s.effect->mute(), std::string(scene) == "Game") << scene;
        s.sound->SoundOFF();
        frames(1);
        EXPECT_EQ(s.sound->soundState, 1) << scene;
        EXPECT_TRUE(s.soundOn->activeSelf()) << scene;
        (void)e;
    }
}

TEST_F(ExtrasTest, TheSharedSoundKeyMeansTheSameToBothSwitches) {
    Switches s;
    open("MainMenu", [&](Engine& e) { s = buildSwitches(e); });
    // The driving game's "soundoff" stores 1 and pauses everything.
    store->setInt("sound", 1);
    // The pause covers all audio and is separate from the mute flag of a source, so turning
    // effects on has to lift it as well.
    audio->pauseAll(true);
    frames(1);
    // The stored number is the reverse of soundState: a stored 1 gives state 0, which is off, and
    // a stored 0 means on. The "music" key runs the other way, with 1 as on, so the two must not
    // be handled alike.
    EXPECT_EQ(s.sound->soundState, 0);
    EXPECT_TRUE(s.soundOff->activeSelf());
    // Turned on here: the driving game reads 0 as on, and nothing stays paused.
    s.sound->SoundOFF();
    EXPECT_EQ(store->getInt("sound"), 0);
    EXPECT_TRUE(effectsOnInStore());
    EXPECT_FALSE(audio->allPaused());
    s.sound->SoundON();
    EXPECT_EQ(store->getInt("sound"), 1);
    EXPECT_FALSE(effectsOnInStore());
}

// --- character and drag

TEST(CharacterRules, SpeedCapAndPushesAndWalking) {
    // The results fit a push being allowed while axis times velocity is strictly below the limit:
    // 1 * 5 is not below 5, 1 * 4.9 is, and -1 * 6 = -6 is.
    EXPECT_FALSE(pushAllowed(1, 5, 5));
    EXPECT_TRUE(pushAllowed(1, 4.9f, 5));
    EXPECT_TRUE(pushAllowed(-1, 6, 5));  // pushing against the motion is always allowed
    EXPECT_FLOAT_EQ(capSpeed(6, 5), 5);
    EXPECT_FLOAT_EQ(capSpeed(-7, 5), -5);
    EXPECT_FLOAT_EQ(capSpeed(4, 5), 4);
    // The first flag is left and wins when both are held.
    EXPECT_EQ(walkDirection(true, true), -1);
    EXPECT_EQ(walkDirection(false, true), 1);
    EXPECT_EQ(walkDirection(false, false), 0);
}

class CharacterTest : public ExtrasTest {
protected:
    void SetUp() override {
        // The name must belong to the same index, 10, that the floor gets below, so that looking
        // up "Ground" leads to the floor's layer.
        kes::layers::setName(10, "Ground");
        Physics2D::setGravity({0, 0});
        open("Yard");
        GameObject& floor = object("Floor");
        floor.layer = 10;
        // The floor is 1 high and centred at -1.5, so its top is at -1. The hero's circle reaches
        // down to -0.5 and does not touch it, but the check point at -1.1 lies inside the floor.
        // The hero therefore counts as grounded with no contact that could slow it.
        floor.transform().setPosition({0, -1.5f, 0});
        floor.addComponent<BoxCollider2D>().setSize({100, 1});
        hero = &object("Player");
        body = &hero->addComponent<Rigidbody2D>();
        hero->addComponent<CircleCollider2D>().setRadius(0.5f);
        engine.createObject("groundCheck", hero).transform().setLocalPosition({0, -1.1f, 0});
        anim = &hero->addComponent<Animator>();
        control = &hero->addComponent<PlayerControl>();
    }
    void TearDown() override { Physics2D::resetSettings(); }
    GameObject* hero = nullptr;
    Rigidbody2D* body = nullptr;
    Animator* anim = nullptr;
    PlayerControl* control = nullptr;
};

TEST_F(CharacterTest, FullAxisAtTheLimitGetsNoPushAndAboveItIsCut) {
    input.injectKey("Right", true);
    frames(1);
    // Velocity is set by hand just before a single frame of 0.02 s, so the result shows what that
    // frame does: 5 at full axis stays 5, and 6 is cut to 5.
    body->setVelocity({5, 0});
    engine.frame(0.02f);
    EXPECT_NEAR(body->velocity().x, 5, 1e-4);
    EXPECT_FLOAT_EQ(anim->getFloat("Speed"), 1);
    body->setVelocity({6, 0});
    engine.frame(0.02f);
    EXPECT_NEAR(body->velocity().x, 5, 1e-4);
}

TEST_F(CharacterTest, TurnsWithTheAxisAndJumpsOnlyFromTheGround) {
    frames(2);
    EXPECT_TRUE(control->grounded);
    input.injectKey("Left", true);
    frames(2);
    EXPECT_FALSE(control->facingRight);
    // Turning flips the sign of the local x scale, which mirrors the children too. The check point
    // sits at x 0, so the flip does not move it.
    EXPECT_LT(hero->transform().localScale().x, 0);
    input.injectKey("Left", false);
    input.injectKey("Space", true);
    frames(2);
    // The key goes up here so that the later press is a new one. Otherwise the unchanged jump
    // count could come from a key still held instead of from the missing ground.
    input.injectKey("Space", false);
    EXPECT_EQ(anim->triggerCount("Jump"), 1);
    EXPECT_GT(body->velocity().y, 0);
    // At a height of 30 the check point is at 28.9, far above the floor's top at -1.
    hero->transform().setPosition({0, 30, 0});
    frames(2);
    EXPECT_FALSE(control->grounded);
    input.injectKey("Space", true);
    frames(2);
    EXPECT_EQ(anim->triggerCount("Jump"), 1);
}

TEST_F(ExtrasTest, PlayerMovementWithAAndDHeldGoesLeft) {
    Physics2D::setGravity({0, 0});
    open("Yard");
    GameObject& walker = object("Walker");
    auto& rb = walker.addComponent<Rigidbody2D>();
    walker.addComponent<CircleCollider2D>();
    auto& move = walker.addComponent<PlayerMovement>();
    input.injectKey("A", true);
    input.injectKey("D", true);
    frames(3);
    // Velocity is direction times Speed: -1 * 5 = -5 while A wins over D, then 1 * 5 = 5 once A is
    // released and D is still held.
    EXPECT_EQ(move.Speed, 5);
    EXPECT_EQ(move.movex, -1);
    EXPECT_FLOAT_EQ(rb.velocity().x, -5);
    input.injectKey("A", false);
    frames(3);
    EXPECT_FLOAT_EQ(rb.velocity().x, 5);
    // Done by hand because this test uses plain ExtrasTest, which has no TearDown that resets the
    // physics settings.
    Physics2D::resetSettings();
}

class DragTest : public ExtrasTest {
protected:
    void SetUp() override {
        Physics2D::setGravity({0, 0});
        Camera::setFallbackScreenSize(1280, 720);
        open("Drag");
        GameObject& cam = object("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().setPosition({0, 0, -10});
        // The size is half the visible height, so 20 units fill the 720 pixels of the screen, or
        // 36 pixels a unit.
        cam.addComponent<Camera>().orthographicSize = 10;
        drag = &cam.addComponent<Drag>();
    }
    void TearDown() override { Physics2D::resetSettings(); }
    // Makes an object at the origin, right under the point where press() lands. The tag also
    // serves as its name, and `type` has no effect when `withBody` is false.
    GameObject& thing(const std::string& tag, bool withBody, BodyType2D type) {
        GameObject& o = object(tag);
        o.tag = tag;
        o.addComponent<CircleCollider2D>().setRadius(1);
        if (withBody) o.addComponent<Rigidbody2D>().setBodyType(type);
        return o;
    }
    // Screen pixel of world (0, 0) with this camera: the middle of the screen.
    void press() { input.injectMouseButton(1, true, {640, 360}); }
    void release() { input.injectMouseButton(1, false, {640, 360}); }
    Drag* drag = nullptr;
};

TEST_F(DragTest, ACandyStaysDynamicAfterItIsLetGo) {
    // Starting as kinematic makes the change visible: picking the candy up turns it dynamic so
    // that the spring joint can pull it, and letting go leaves it that way.
    GameObject& candy = thing("candy", true, BodyType2D::Kinematic);
    frames(1);
    press();
    frames(2);
    EXPECT_TRUE(drag->dragging);
    EXPECT_EQ(drag->connectedRB.get(), candy.getComponent<Rigidbody2D>());
    EXPECT_EQ(candy.getComponent<Rigidbody2D>()->bodyType(), BodyType2D::Dynamic);
    release();
    frames(2);
    EXPECT_FALSE(drag->dragging);
    EXPECT_EQ(candy.getComponent<Rigidbody2D>()->bodyType(), BodyType2D::Dynamic);
    // Letting go also has to empty the joint, or the spring would keep pulling the body.
    EXPECT_EQ(drag->springJoint->connectedBody(), nullptr);
}

TEST_F(DragTest, ATackWithABodyIsPinnedAgainWhenLetGo) {
    GameObject& tack = thing("tack", true, BodyType2D::Kinematic);
    frames(1);
    press();
    frames(2);
    EXPECT_TRUE(drag->dragging);
    EXPECT_EQ(tack.getComponent<Rigidbody2D>()->bodyType(), BodyType2D::Dynamic);
    release();
    frames(2);
    EXPECT_EQ(tack.getComponent<Rigidbody2D>()->bodyType(), BodyType2D::Kinematic);
    // The velocity has to be cleared along with the type change, because a kinematic body keeps
    // moving at whatever velocity it has left.
    EXPECT_EQ(tack.getComponent<Rigidbody2D>()->velocity(), (Vec2{0, 0}));
}

TEST_F(DragTest, ATackWithoutABodyFollowsThePointerForTheWholePress) {
    GameObject& pin = thing("tack", false, BodyType2D::Static);
    frames(1);
    press();
    frames(2);
    EXPECT_TRUE(drag->movingTack);
    // Without a body there is nothing for the spring to hold, so this drag moves the transform
    // directly and has its own flag.
    EXPECT_FALSE(drag->dragging);
    input.injectMouseMove({640 + 72, 360});  // 36 px a unit at this zoom
    frames(2);
    // 72 pixels at 36 a unit is 2 units. The move also puts the pin at z -1, nearer to the camera
    // at -10 than the plane at 0.
    EXPECT_NEAR(pin.transform().position().x, 2, 1e-3);
    EXPECT_FLOAT_EQ(pin.transform().position().z, -1);
    release();
    frames(1);
    EXPECT_FALSE(drag->movingTack);
    EXPECT_EQ(drag->hitObject.get(), nullptr);
}

}  // namespace
}  // namespace kestrava::testing
