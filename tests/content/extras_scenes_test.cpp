// The scenes beyond the driving game as a player meets them: where the scene
// list puts them, how the driving game's main menu reaches them, and each
// placed component doing its job in its scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/extras_scenes.h"
#include "content/game_setup.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "gameflow/GameManager.h"
#include "menus/SceneLoaders.h"
#include "pickups/RisingText.h"
#include "pickups/Rope.h"
#include "pickups/StarCounter.h"
#include "pickups/checkpoint.h"
#include "presentation/CameraFollow.h"
#include "presentation/CharacterControl.h"
#include "presentation/Scenery.h"
#include "presentation/SoundManager.h"
#include "track/TrackCompanions.h"
#include "vehicle/DetectCollision.h"
#include "vehicle/EngineSound.h"
#include "vehicle/GUIManager.h"
#include "vehicle/VehicleSimpleControl.h"
#include "runstate/RunState.h"

namespace kestrava {
namespace {

using namespace kes;

// Gives each test its own in-memory store, engine, injected input and audio. Time moves when a
// test calls frames() or seconds(), in steps of 1/60 s, so waits are counted in frames.
class ExtrasScenesTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60;

    // The singletons and physics settings are static and would carry over from one test to the
    // next, so they are cleared here and again in TearDown.
    void SetUp() override {
        GameManager::_instance.reset();
        VehicleSimpleControl::_instance.reset();
        run::reset();
        Physics2D::resetSettings();
        // Tests that tap fixed pixels rely on this size, as in 1280 - 65 for a spot near the right
        // edge.
        Camera::setFallbackScreenSize(1280, 720);
        // The engine receives a plain pointer; the fixture keeps ownership of the store.
        engine.setStore(store.get());
        input = std::make_unique<InputSystem>(engine);
        audio = AudioSystem::create(engine, true);
    }
    void TearDown() override {
        GameManager::_instance.reset();
        VehicleSimpleControl::_instance.reset();
        Physics2D::resetSettings();
    }
    // Developer mode is set before the content is registered and the scene loaded, so both see the
    // chosen value. Anything a scene should read from the store at load must be written before
    // this call.
    void start(const std::string& scene, bool developer = false) {
        engine.setDeveloperMode(developer);
        gameSetup().registerContent(engine);
        engine.loadScene(scene);
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    // Adding a half rounds to the nearest whole frame, so a product that lands just under an
    // integer does not lose one: 3.2 s gives 192 frames and 14.5 s gives 870.
    void seconds(float s) { frames(int(s * 60 + 0.5f)); }
    // Also finds inactive objects, which lets tests check that a panel or button is hidden. A
    // fatal gtest assertion cannot be used in a function that returns a value, so a missing object
    // is recorded with its name and the throw ends the test.
    GameObject& find(const std::string& name) {
        GameObject* o = engine.find(name, true);
        EXPECT_NE(o, nullptr) << name;
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    // Calls the button directly, without a pointer, so neither its place on screen nor what covers
    // it matters. The two frames let the effects of the click, such as a scene change, take place
    // before the caller looks. The fatal assertion leaves this helper, not the calling test.
    void click(const std::string& name) {
        auto* b = find(name).getComponent<Button>();
        ASSERT_NE(b, nullptr) << name;
        b->click();
        frames(2);
    }
    // Press and release fall in different frames, so the input system sees a pointer that is held
    // and then let go. Pixel y grows downwards, as the swipe and drag tests below also assume.
    void tap(Vec2 px) {
        input->injectPointerDown(InputSystem::kMousePointer, px);
        frames(1);
        input->injectPointerUp(InputSystem::kMousePointer);
        frames(2);
    }
    std::string scene() { return engine.activeScene().name(); }

    // Members are built in declaration order and the store's initializer uses this log, so it has
    // to come first.
    Log storeLog;
    // Declared before the engine, so the store outlives it.
    std::unique_ptr<SettingsStore> store = SettingsStore::openInMemory(storeLog);
    // Declared before the input and audio systems, which are created from it, so that they are
    // destroyed first.
    Engine engine;
    std::unique_ptr<InputSystem> input;
    std::unique_ptr<AudioSystem> audio;
};

TEST_F(ExtrasScenesTest, EveryLoaderLandsWhereAPlayerExpects) {
    gameSetup().registerContent(engine);
    EXPECT_EQ(gameSetup().firstScene, 0);
    engine.loadScene(0);
    // A direct loadScene changes the active scene at once, so the name can be checked without
    // running a frame.
    EXPECT_EQ(scene(), "Game");
    // The chooser's 0, 1 and 2: the driving game, the test track and the playground.
    const char* chooser[] = {"Game", content::kVehicleTestScene, content::kPlaygroundScene};
    for (int i = 0; i < 3; ++i) {
        engine.loadScene(i);
        EXPECT_EQ(scene(), chooser[i]);
    }
    // The splash's next number is the legacy menu.
    engine.loadScene(content::kSplashScene);
    // The number is read from the running scene, not written out, so what is tested is that the
    // legacy menu directly follows the splash, wherever the pair sits in the list.
    const int splash = engine.activeScene().number();
    engine.loadScene(splash + 1);
    EXPECT_EQ(scene(), content::kLegacyMenuScene);
    // The ad helper's next number from the driving game is a real scene too.
    engine.loadScene(1);
    EXPECT_EQ(scene(), content::kVehicleTestScene);
}

TEST_F(ExtrasScenesTest, TheMainMenusExtrasPanelOpensEachSceneAndEachLeadsBack) {
    start("Game");
    struct Case {
        const char* button;
        const char* scene;
        const char* back;
    };
    const Case cases[] = {
        {"ExtrasVehicleTestBtn", content::kVehicleTestScene, "HomeBtn"},
        {"ExtrasPlaygroundBtn", content::kPlaygroundScene, "BackBtn"},
        {"ExtrasLegacyBtn", content::kSplashScene, "BackToGame"},
    };
    // All three trips share one engine, so each pass also depends on the previous one having
    // returned to a usable main menu.
    for (const Case& c : cases) {
        // From the second pass on, this also checks that coming back to the game shows the panel
        // closed again, although it was open when the player left.
        EXPECT_FALSE(find("ExtrasPanel").activeSelf());
        click("ExtrasBtn");
        EXPECT_TRUE(find("ExtrasPanel").activeInHierarchy());
        click(c.button);
        EXPECT_EQ(scene(), c.scene);
        if (std::string(c.scene) == content::kSplashScene) {
            // The splash moves on by itself. The wait comes before the click on the back button
            // because that button is expected in the legacy menu.
            seconds(3.2f);
            EXPECT_EQ(scene(), content::kLegacyMenuScene);
        }
        click(c.back);
        EXPECT_EQ(scene(), "Game") << c.button;
    }
}

TEST_F(ExtrasScenesTest, TheLegacyMenusChooserReturnsToTheDrivingGame) {
    start(content::kLegacyMenuScene);
    // The tap lands at x = 1215, y = 25, near the top right corner.
    tap({1280 - 65, 25});
    EXPECT_EQ(scene(), "Game");
}

TEST_F(ExtrasScenesTest, TheDevelopersSwitchesExistOnlyWithTheDeveloperSwitch) {
    start("Game");
    // Both searches include inactive objects, so a null result means the object is absent, not
    // just hidden.
    EXPECT_EQ(engine.findObjectOfType<Testing>(true), nullptr);
    EXPECT_EQ(engine.find("DeveloperPanel", true), nullptr);
}

TEST_F(ExtrasScenesTest, WithTheDeveloperSwitchTheHazardButtonsReachTheGenerator) {
    start("Game", true);
    EXPECT_NE(engine.findObjectOfType<Testing>(true), nullptr);
    EXPECT_TRUE(find("DeveloperPanel").activeInHierarchy());  // beside the main menu
    // Stored first so that the button has something to remove; hasKey then tells a removed key
    // from one merely set to zero.
    store->setInt("score", 5);
    click("Debug_clear");
    EXPECT_FALSE(store->hasKey("score"));
}

// --- the legacy menu

TEST_F(ExtrasScenesTest, TheLegacyMenuShowsStarTotalsAndItsLevelsLeadSomewhere) {
    // Written before the scene loads, so all six labels have the total to show from the start.
    store->setInt("totalstar", 7);
    start(content::kLegacyMenuScene);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(find("TotalStar" + std::to_string(i)).getComponent<Text>()->text, "7");
    // With no unlock progress stored, the first level is open and the second locked. The inactive
    // "Done" child shows that the open level is not yet marked as finished.
    EXPECT_TRUE(find("Level1").getComponent<Button>()->interactable);
    EXPECT_FALSE(find("Level2").getComponent<Button>()->interactable);
    EXPECT_FALSE(find("Level1").child(0)->activeSelf());
    EXPECT_EQ(find("Level1").child(0)->name, "Done");
    click("Level1");
    EXPECT_EQ(scene(), content::kPlaygroundScene);
}

TEST_F(ExtrasScenesTest, TheSecondMissionStartsARunOnEarth) {
    // Stored before loading, because the menu decides from it whether the second mission can be
    // pressed.
    store->setInt("levelunlock", 16);
    start(content::kLegacyMenuScene);
    EXPECT_TRUE(find("Mission2").getComponent<Button>()->interactable);
    click("Mission1");
    EXPECT_EQ(scene(), content::kVehicleTestScene);
    engine.loadScene(content::kLegacyMenuScene);
    // loadScene alone runs no frames, so the menu gets the same two that start() would give it
    // before the next click.
    frames(2);
    click("Mission2");
    frames(3);
    EXPECT_EQ(scene(), "Game");
    // The scene name alone would also match the main menu; the environment number and an existing
    // car show that a run has begun.
    EXPECT_EQ(GameManager::EnvirenmentNo, 1);
    EXPECT_NE(GameManager::Instance()->CurrrentCar.get(), nullptr);
}

TEST_F(ExtrasScenesTest, TheTintSliderAndToggleColourTheEffect) {
    start(content::kLegacyMenuScene);
    auto* tint = engine.findObjectOfType<ChangeColor>();
    ASSERT_NE(tint, nullptr);
    auto* slider = find("ColorSlider").getComponent<Slider>();
    slider->setValue(1);
    // The listeners are called by hand, so the test does not depend on whether setValue notifies
    // them.
    for (auto& f : slider->onValueChanged) f(1);
    frames(1);
    EXPECT_FLOAT_EQ(tint->color_Value, 1);
    Color swatch = find("ColorHandler").getComponent<Image>()->color;
    EXPECT_EQ(swatch, tint->color.evaluate(1));
    auto* effect = find("ColorEffect").getComponent<Renderer>();
    // Moving the slider changes the swatch but must leave the effect's material alone until the
    // toggle is on.
    EXPECT_NE(effect->sharedMaterial()->getColor("_Color"), effectTint(swatch));
    click("ColorToggle");
    EXPECT_TRUE(tint->isChangeColor);
    Color tinted = effect->sharedMaterial()->getColor("_Color");
    EXPECT_FLOAT_EQ(tinted.r, effectTint(swatch).r);
}

TEST_F(ExtrasScenesTest, SoundTurnedOffInTheGameIsOffInTheMenuAndOnAgainEverywhere) {
    start("Game");
    click("SoundOffBtn");
    // The stored value and the menu's state run in opposite directions: with sound off, "sound" is
    // 1 while soundState is 0.
    EXPECT_EQ(store->getInt("sound"), 1);
    EXPECT_TRUE(audio->allPaused());
    engine.loadScene(content::kLegacyMenuScene);
    frames(2);
    EXPECT_EQ(SoundManager::instance->soundState, 0);
    // The two scenes name their buttons differently. In the menu, soundOffButton is visible while
    // sound is off and pressing it turns sound on; in the game, SoundOffBtn is visible while sound
    // is on and pressing it turns sound off.
    EXPECT_TRUE(find("soundOffButton").activeSelf());
    click("soundOffButton");  // the "off" graphic: effects back on
    EXPECT_EQ(store->getInt("sound"), 0);
    EXPECT_FALSE(audio->allPaused());
    engine.loadScene("Game");
    frames(2);
    EXPECT_TRUE(find("SoundOffBtn").activeSelf());  // the driving game shows sound on
    EXPECT_FALSE(audio->allPaused());
    // And the other way round: the menu's "on" graphic turns effects off for the game too.
    engine.loadScene(content::kLegacyMenuScene);
    frames(2);
    click("soundon");
    engine.loadScene("Game");
    frames(2);
    // By the game's naming, a visible SoundOnBtn means that sound is currently off.
    EXPECT_TRUE(find("SoundOnBtn").activeSelf());
    EXPECT_TRUE(audio->allPaused());
}

// --- the vehicle test track

TEST_F(ExtrasScenesTest, ChoosingRedThenPoliceLeavesOnlyThePolicesSoundAndControlOn) {
    start(content::kVehicleTestScene);
    auto* selector = engine.findObjectOfType<GUIVehicleSelector>();
    ASSERT_NE(selector, nullptr);
    GameObject& police = find("policeCar");
    GameObject& red = find("redCar");
    GameObject& gray = find("grayCar");
    // A vehicle counts as on when both its sound and its control are enabled.
    auto on = [](GameObject& v) {
        return v.getComponent<AudioSource>()->enabled() && v.getComponent<VehicleSimpleControl>()->enabled();
    };
    EXPECT_TRUE(on(police));
    EXPECT_FALSE(on(red) || on(gray));
    // The choices are hit by pixel position, in one column at x = 60 with these two 100 pixels
    // apart.
    tap({60, 135});  // "Red Car"
    EXPECT_TRUE(on(red));
    EXPECT_FALSE(on(police) || on(gray));
    EXPECT_EQ(find("TestCamera").getComponent<CameraControl>()->target.get(), &red);
    tap({60, 35});  // "Police Car"
    EXPECT_TRUE(on(police));
    EXPECT_FALSE(on(red) || on(gray));
    EXPECT_EQ(selector->currentCar.get(), &police);
    EXPECT_EQ(find("TestCamera").getComponent<CameraControl>()->target.get(), &police);
}

TEST_F(ExtrasScenesTest, ThePedalsDriveTheChosenVehicleAndTheEngineNoteFollows) {
    start(content::kVehicleTestScene);
    // The car needs time to settle on the track, so that it is grounded and x0 is not measured
    // during the drop.
    seconds(1);
    GameObject& police = find("policeCar");
    const float x0 = police.transform().position().x;
    EXPECT_TRUE(engine.findObjectOfType<CheckGrounded>()->isGrounded);
    // An injected key stays down until it is injected again with false, so this holds the pedal
    // for the full two seconds.
    input->injectKey("Right", true);
    seconds(2);
    EXPECT_TRUE(GUIManager::instance->raceboo);
    EXPECT_GT(police.transform().position().x, x0 + 3);
    auto* note = police.getComponent<EngineSound>();
    EXPECT_EQ(note->userInput, 1);
    EXPECT_NE(note->wj.get(), nullptr);
    // The gray car has no control: it stays where it settled.
    EXPECT_FALSE(find("grayCar").getComponent<VehicleSimpleControl>()->RacePress);
    input->injectKey("Right", false);
    frames(2);
    EXPECT_FALSE(GUIManager::instance->raceboo);
}

TEST_F(ExtrasScenesTest, TheLeadCameraPansToTheFinishThenLeadsTheCar) {
    start(content::kVehicleTestScene);
    GameObject& lead = find("LeadCamera");
    auto* pan = lead.getComponent<movecamera>();
    const float x0 = lead.transform().position().x;
    seconds(2);
    EXPECT_TRUE(pan->move);
    // The pan runs towards smaller x, so progress shows as a falling position: more than five
    // units in the first two seconds.
    EXPECT_LT(lead.transform().position().x, x0 - 5);
    seconds(8);
    // Ten seconds after the start the pan has switched itself off and handed the camera to the
    // follow component, with the caption shown and the skip button hidden.
    EXPECT_FALSE(pan->enabled());
    EXPECT_TRUE(lead.getComponent<SmoothFollow2D>()->enabled());
    EXPECT_TRUE(find("LeadCaption").activeSelf());
    EXPECT_FALSE(find("SkipPan").activeSelf());
    seconds(1);
    EXPECT_EQ(lead.getComponent<SmoothFollow2D>()->target.get(), &find("policeCar"));
}

TEST_F(ExtrasScenesTest, ThePoliceCarOnItsRoofIsRemovedAndTheSignBringsItBack) {
    start(content::kVehicleTestScene);
    seconds(1);
    GameObject& police = find("policeCar");
    // Lifted clear and turned by 180 degrees, the car falls onto its roof; the three seconds cover
    // both the fall and the removal.
    police.transform().setPosition({0, 14, 1});
    police.transform().setRotationZ(180);
    seconds(3);
    EXPECT_EQ(engine.find("policeCar"), nullptr);
    // Three fingers on the screen reload the track.
    input->injectPointerDown(0, {400, 300});
    input->injectPointerDown(1, {500, 300});
    input->injectPointerDown(2, {600, 300});
    frames(2);
    // The fingers are lifted so that the reloaded track does not go on seeing three held pointers.
    for (int i = 0; i < 3; ++i) input->injectPointerUp(i);
    frames(2);
    EXPECT_NE(engine.find("policeCar"), nullptr);
}

TEST_F(ExtrasScenesTest, PressingTheResetSignReloadsTheTrack) {
    start(content::kVehicleTestScene);
    seconds(1);
    auto* holder = find("policeCar").getComponent<DistanceCovered>();
    ASSERT_NE(holder, nullptr);
    // The car starts at x = 0, so the x read after driving is also the distance it has covered.
    EXPECT_NEAR(holder->lastPosition.x, 0, 0.01f);
    input->injectKey("Right", true);
    seconds(1);
    input->injectKey("Right", false);
    const float moved = find("policeCar").transform().position().x;
    EXPECT_GT(moved, 1);
    Camera* cam = find("TestCamera").getComponent<Camera>();
    // The sign stands in the world and this camera follows the car, so its pixel has to be worked
    // out after the drive, just before the tap.
    Vec3 at = cam->worldToScreenPoint(find("ResetSign").transform().position());
    tap({at.x, at.y});
    frames(2);
    // A reload puts the car back at its start, so its x must be smaller than the one reached by
    // driving.
    EXPECT_LT(find("policeCar").transform().position().x, moved);
}

TEST_F(ExtrasScenesTest, TheOverlayIsMadeOnceAndTheHomeButtonGoesToTheGame) {
    start(content::kVehicleTestScene);
    // Counts over the whole object list because find() returns a single object and could not
    // reveal a duplicate. Objects already marked as destroyed are left out.
    auto overlays = [&] {
        int n = 0;
        for (GameObject* o : engine.allObjects())
            if (o->name == "TestOverlay" && !o->isDestroyed()) ++n;
        return n;
    };
    EXPECT_EQ(overlays(), 1);
    click("HomeBtn");
    EXPECT_EQ(scene(), "Game");
    // The overlay survives the change to the game scene, and loading the track again must reuse
    // it: the count stays at 1 throughout.
    EXPECT_EQ(overlays(), 1);
    engine.loadScene(content::kVehicleTestScene);
    frames(2);
    EXPECT_EQ(overlays(), 1);
}

// --- the playground

TEST_F(ExtrasScenesTest, TheCharacterRunsJumpsAndGathersStars) {
    start(content::kPlaygroundScene);
    seconds(0.5f);
    GameObject& player = find("Player");
    auto* control = player.getComponent<PlayerControl>();
    EXPECT_TRUE(control->grounded);
    input->injectKey("Space", true);
    frames(2);
    input->injectKey("Space", false);
    // Eight frames after the press, about 0.13 s, the character is still on the way up, so the
    // upward speed and the stretched body can both be seen.
    frames(6);
    EXPECT_GT(player.getComponent<Rigidbody2D>()->velocity().y, 0.5f);
    EXPECT_FALSE(control->grounded);
    EXPECT_GT(find("PlayerBody").transform().localScale().x, 1);  // squashed by the jump
    seconds(3);
    EXPECT_TRUE(control->grounded);
    const float x0 = player.transform().position().x;
    input->injectKey("Right", true);
    seconds(1.5f);
    input->injectKey("Right", false);
    EXPECT_GT(player.transform().position().x, x0 + 3);
    // The cap acts before a step and the last push during it: at most one push above the limit.
    const float onePush = control->moveForce * 0.02f / player.getComponent<Rigidbody2D>()->mass();
    // The speed is read right after the key is released, with no frame in between, so it has not
    // had time to drop. As an example, a force of 10 on a mass of 1 adds 0.2 in a 0.02 s step, and
    // that is the overshoot allowed.
    EXPECT_LE(std::fabs(player.getComponent<Rigidbody2D>()->velocity().x), control->maxSpeed + onePush + 1e-3f);
    EXPECT_GE(ScoreManager::Instance()->star, 1);  // the star at the middle of the floor
    EXPECT_EQ(find("Star").getComponent<Text>()->text, std::to_string(ScoreManager::Instance()->star));
}

TEST_F(ExtrasScenesTest, SavingStarsStoresThemAndShowsThemRising) {
    start(content::kPlaygroundScene);
    ScoreManager::Instance()->star = 2;
    click("SaveStarBtn");
    // The store began empty, so the saved total equals the two stars just set.
    EXPECT_EQ(store->getInt("totalstar"), 2);
    auto* label = engine.findObjectOfType<RisingText>();
    ASSERT_NE(label, nullptr);
    frames(2);
    EXPECT_EQ(label->gameObject().getComponent<TextMesh>()->text, "2");
    EXPECT_LT(label->alpha, 1);
    // The label fades from its first frames and removes itself, so the pointer above must not be
    // used after this wait.
    seconds(2);
    EXPECT_EQ(engine.findObjectOfType<RisingText>(), nullptr);
    click("TimeBtn");
    // rfind with position 0 tests for a prefix. The last digit is left open, so any time from
    // 00:00 to 00:09 passes.
    EXPECT_EQ(find("TimeText").getComponent<Text>()->text.rfind("TIME 00:0", 0), 0u);
}

TEST_F(ExtrasScenesTest, ThePadDropsACrateThatTheCharacterShovesAway) {
    start(content::kPlaygroundScene);
    GameObject& player = find("Player");
    GameObject& pad = find("CratePad");
    // Placed just above the pad, the character comes into contact with it within a few frames,
    // without having to walk there.
    player.transform().setPosition(pad.transform().position() + Vec3{0, 0.2f, 0});
    frames(3);
    GameObject* crate = engine.find("PlayCrate");
    ASSERT_NE(crate, nullptr);
    EXPECT_NEAR(crate->transform().position().x, find("CrateMarker").transform().position().x, 0.5f);
    // Walk into the fallen crate: shoved along +x and gone half a second later.
    seconds(2);
    // The crate pointer is still good here: an untouched crate stays for fifteen seconds and about
    // two have passed. The character starts 1.2 units to its left and moves right at 6 units per
    // second, so it soon hits the crate.
    player.transform().setPosition(crate->transform().position() + Vec3{-1.2f, 0, 0});
    player.getComponent<Rigidbody2D>()->setVelocity({6, 0});
    seconds(1);
    EXPECT_EQ(engine.find("PlayCrate"), nullptr);
}

TEST_F(ExtrasScenesTest, AnUntouchedCrateGoesAfterFifteenSeconds) {
    start(content::kPlaygroundScene);
    GameObject& player = find("Player");
    player.transform().setPosition(find("CratePad").transform().position() + Vec3{0, 0.2f, 0});
    frames(3);
    // Moved far away so that the character neither touches the crate, which would remove it early,
    // nor stays on the pad.
    player.transform().setPosition({-9, -3, 0});
    ASSERT_NE(engine.find("PlayCrate"), nullptr);
    // Together with the three frames above this makes 873 frames, or 14.55 s, just short of the
    // limit; the further second below brings it to 15.55 s.
    seconds(14.5f);
    EXPECT_NE(engine.find("PlayCrate"), nullptr);
    seconds(1);
    EXPECT_EQ(engine.find("PlayCrate"), nullptr);
}

TEST_F(ExtrasScenesTest, PassingTheFlagTakesTheCheckpoint) {
    start(content::kPlaygroundScene);
    GameObject& player = find("Player");
    // Setting the character on the flag makes the two overlap without a walk.
    player.transform().setPosition(find("CheckpointFlag").transform().position());
    frames(3);
    EXPECT_TRUE(checkpoint::pointtaken);
    EXPECT_EQ(engine.find("CheckpointFlag"), nullptr);
}

TEST_F(ExtrasScenesTest, RopesAreMadeWithCCutByTheBladeAndRemovedWithR) {
    start(content::kPlaygroundScene);
    input->injectKey("C", true);
    frames(2);
    input->injectKey("C", false);
    seconds(1);
    auto* ring = find("RopeRing").getComponent<RuntimeRope>();
    auto* line = find("RopeLineMaker").getComponent<RuntimeRope>();
    // The ring makes four ropes and the line maker one from the same key press.
    EXPECT_EQ(ring->rope.ropeCount(), 4);
    EXPECT_EQ(line->rope.ropeCount(), 1);
    auto* drawn = line->chainsHolder->getComponent<RopeLine>();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->pieces.size(), 1u);
    // Swipe down through the middle of the line between the posts.
    auto* cam = Camera::main();
    Vec3 mid = cam->worldToScreenPoint({4.5f, 4.5f, 0});
    input->injectPointerDown(InputSystem::kMousePointer, {mid.x, mid.y - 90});
    frames(1);
    // Six moves of 30 pixels carry the pointer from 90 above the middle to 90 below it. Each gets
    // its own frame, so the blade sweeps across the rope in short strokes instead of jumping over
    // it.
    for (int i = 1; i <= 6; ++i) {
        input->injectPointerMove(InputSystem::kMousePointer, {mid.x, mid.y - 90 + float(i) * 30});
        frames(1);
    }
    input->injectPointerUp(InputSystem::kMousePointer);
    frames(2);
    // One cut turns the single drawn piece into two.
    EXPECT_EQ(drawn->pieces.size(), 2u);
    input->injectKey("R", true);
    frames(2);
    // Neither count can be negative, so a sum of zero means that both makers are empty.
    EXPECT_EQ(ring->rope.ropeCount() + line->rope.ropeCount(), 0);
}

TEST_F(ExtrasScenesTest, TheRightButtonDragsACandyAndTheBuddyWalks) {
    start(content::kPlaygroundScene);
    seconds(1);
    GameObject* candy = engine.find("Candy");
    ASSERT_NE(candy, nullptr);
    Vec3 at = Camera::main()->worldToScreenPoint(candy->transform().position());
    input->injectMouseButton(1, true, {at.x, at.y});
    frames(2);
    // Pixel y grows downwards, so subtracting 150 drags the candy up.
    input->injectMouseMove({at.x, at.y - 150});
    seconds(1);
    EXPECT_GT(candy->transform().position().y, -2.5f);  // lifted about three units off the floor
    input->injectMouseButton(1, false, {at.x, at.y - 150});
    frames(2);
    // Once released, the candy must be an ordinary dynamic body again, so that it can fall.
    EXPECT_EQ(candy->getComponent<Rigidbody2D>()->bodyType(), BodyType2D::Dynamic);

    GameObject& buddy = find("Buddy");
    input->injectKey("D", true);
    frames(10);
    EXPECT_GT(buddy.getComponent<Rigidbody2D>()->velocity().x, 4);  // 5 each step, less the floor's friction
    input->injectKey("D", false);
}

TEST_F(ExtrasScenesTest, CloudsDriftTheFlierWrapsAndTheSignIsMirrored) {
    start(content::kPlaygroundScene);
    GameObject& flier = find("Flier");
    const float x0 = flier.transform().position().x;
    seconds(1);
    EXPECT_GT(flier.transform().position().x, x0);
    // A right vector pointing to negative x is what mirrors the sign.
    EXPECT_LT(find("MirrorSign").transform().right().x, 0);
    GameObject& cloud = find("Cloud");
    // Set a hair short of x = 12, so that two frames of drift carry the cloud over the edge and it
    // reappears at the far left, below -11.
    cloud.transform().setPosition({11.999f, 5, 5});
    frames(2);
    EXPECT_LT(cloud.transform().position().x, -11);
}

}  // namespace
}  // namespace kestrava
