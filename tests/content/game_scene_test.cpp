// The game scene as built: every reference of the game controller filled
// with an object named after its field, the menu flow wired on the buttons,
// and the keyboard pedals.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "content/game_scene.h"
#include "scene_fixture.h"
#include "content/worlds.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "tests/alloc_counter.h"
#include "tests/raster_check.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "gameflow/GameManager.h"
#include "track/MyTerrain2DGenerator.h"
#include "vehicle/VehicleSimpleControl.h"

namespace kestrava {
namespace {

using kes::GameObject;

// Both overloads fit a Ref<GameObject>, and C++ then prefers this one over the template, whose
// gameObject() call is meant for components.
GameObject* objectOf(const Ref<GameObject>& r) { return r.get(); }
template <class T>
GameObject* objectOf(const Ref<T>& r) {
    // An empty reference comes out as null instead of being followed, so the caller can report the
    // field by its name.
    T* p = r.get();
    return p ? &p->gameObject() : nullptr;
}

// A field's name beside a way to reach it, so that references of many different types can be
// checked in one loop.
struct Field {
    const char* name;
    std::function<GameObject*(GameManager&)> get;
};
// Name and getter come from the same word and cannot drift apart: KES_FIELD(UpdateBtn) gives the
// text "UpdateBtn" and a lambda returning the object of g.UpdateBtn. A word that is no member of
// GameManager does not compile.
#define KES_FIELD(f) Field{#f, [](GameManager& g) { return objectOf(g.f); }}

// Every single reference the scene assigns (CurrrentCar and TelePortal are made at run time;
// Cameraa keeps the main camera's own name, checked with the backdrops).
const std::vector<Field>& referenceFields() {
    // Built on the first call and kept. The list is written by hand, so a reference added to the
    // controller is checked only once it is entered here.
    static const std::vector<Field> fields = {
        KES_FIELD(MAinMenuPanel), KES_FIELD(LevelFAilPanel), KES_FIELD(LoadingPanel),
        KES_FIELD(GamePlayScoreText), KES_FIELD(FuelSlider), KES_FIELD(NextLevelAchieveText),
        KES_FIELD(DistanceSlider), KES_FIELD(DistanceMultyplyeText), KES_FIELD(InstructionText),
        KES_FIELD(SpeedText), KES_FIELD(GamePlayPanel), KES_FIELD(FrontFlipText), KES_FIELD(BackFlipText),
        KES_FIELD(InAirText), KES_FIELD(InAirScoreText), KES_FIELD(LevelFailInAirScoreText),
        KES_FIELD(TotalFlipScoreText), KES_FIELD(TotalCoinsScoreText), KES_FIELD(LevelAchieveBonusText),
        KES_FIELD(GrandTotalText), KES_FIELD(EnvNextBtn), KES_FIELD(EnvUnlockBtnCoin), KES_FIELD(EnvUnlockBtnGem),
        KES_FIELD(EnvPurchaseAmountCoinText), KES_FIELD(EnvPurchaseAmountGemText), KES_FIELD(VehicleNextBtn),
        KES_FIELD(VehicleUnlockBtnCoin), KES_FIELD(VehicleUnlockBtnGem), KES_FIELD(VehiclePriceCoinText),
        KES_FIELD(VehiclePriceGemText), KES_FIELD(EnvSelectionPanel), KES_FIELD(CarSelectionPanel),
        KES_FIELD(UpdateBtn), KES_FIELD(UpdatePanel), KES_FIELD(EngineUpdatePriceText),
        KES_FIELD(FarwardUpdatePriceText), KES_FIELD(SuspentionUpdatePriceText), KES_FIELD(TyreUpdatePriceText),
        KES_FIELD(EngineLevelAchieveText), KES_FIELD(SuspebsionLevelAchieveText), KES_FIELD(TyreLevelAchieveText),
        KES_FIELD(FarwardLevelAchieveText), KES_FIELD(UpdateEngineBtn), KES_FIELD(UpdateTyresBtn),
        KES_FIELD(UpdateSuspentionBtn), KES_FIELD(UpdatefarwardBtn), KES_FIELD(CoinCollectAudioSource),
        KES_FIELD(LowFuelAlertText), KES_FIELD(CarInWaterSound), KES_FIELD(TrackGenerator), KES_FIELD(RayCastPoint),
        KES_FIELD(coinsscrore), KES_FIELD(gemsscrore), KES_FIELD(PlanetNameText), KES_FIELD(PlanetGrivityText),
        KES_FIELD(LevelFailText), KES_FIELD(RevivePanel), KES_FIELD(SoundOffBtn), KES_FIELD(SoundOnBtn),
        KES_FIELD(BackGroundMusic), KES_FIELD(BostFillImage), KES_FIELD(BostBtn), KES_FIELD(planetText),
        KES_FIELD(TutorialPanel), KES_FIELD(MagnetImag), KES_FIELD(TeleportingBtn), KES_FIELD(TeleportPanel),
        KES_FIELD(AbilityPanel), KES_FIELD(AbilityPanelGamePlay), KES_FIELD(AntiGravityAbilityBtn),
        KES_FIELD(MagnetAbilityBtn), KES_FIELD(BoostAbilityBtn), KES_FIELD(TeleportAbilityBtnOFMenuPanel),
        KES_FIELD(TeleportAbilityBtnOFGamePanel), KES_FIELD(GameAddAntiGravityAbilityBtn),
        KES_FIELD(GameAddMagnetAbilityBtn), KES_FIELD(GameAddBoostAbilityBtn), KES_FIELD(GameAddFuelBtn),
        KES_FIELD(LowCashText), KES_FIELD(LowCashTextGamePlay), KES_FIELD(GamePlayAntigravityBtn),
        KES_FIELD(AntiGravitySlider), KES_FIELD(Drawmanag), KES_FIELD(AbiltyPanelCoinText1),
        KES_FIELD(AbiltyPanelGemText1), KES_FIELD(AbiltyPanelCoinText2), KES_FIELD(AbiltyPanelgemText2),
        KES_FIELD(CurrentLevelText),
    };
    return fields;
}
#undef KES_FIELD

// Presses buttons by calling them directly, with no pointer or focus in between, so these tests
// hold the wiring and the controller's answer. Keys still go through the input system.
class GameSceneTest : public GameSceneFixture {
protected:
    // Needs a live controller: the instance is dereferenced unchecked.
    GameManager& gm() { return *GameManager::Instance(); }
    /// An off-screen surface of w x h (SDL's video on the dummy driver); null with a failure when none can be made.
    std::unique_ptr<kes::RenderSystem> headlessDrawing(int w, int h) {
        // Must come before the video subsystem starts, because SDL picks its driver then. The last
        // argument overrides a driver already set in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            // ADD_FAILURE records the failure but does not leave the function, so null is returned
            // and the callers assert on it before drawing.
            ADD_FAILURE() << SDL_GetError();
            return nullptr;
        }
        kes::RenderConfig cfg;
        cfg.headless = true;
        cfg.width = w, cfg.height = h;
        std::string err;
        auto rs = kes::RenderSystem::create(engine, cfg, err);
        if (!rs) ADD_FAILURE() << err;
        return rs;
    }
    GameObject& find(const std::string& name) {
        GameObject* o = engine.find(name, true);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    // The frame after the click lets the scene take in the change before the caller looks. A
    // missing button fails the test but returns only from this helper.
    void click(const std::string& name) {
        auto* b = find(name).getComponent<kes::Button>();
        ASSERT_NE(b, nullptr) << name;
        b->click();
        frames(1);
    }
    // Asks for the whole chain of parents, so a control inside a closed panel counts as not shown
    // even when it is switched on itself. Null is not shown either.
    static bool shown(const GameObject* o) { return o && o->activeInHierarchy(); }
    template <class T>
    static bool shown(const Ref<T>& r) {
        return shown(objectOf(r));
    }
    // Down and up are separate calls so that a test can look at the scene while the key is held.
    void key(const char* name, bool down) {
        input->injectKey(name, down);
        frames(2);
    }
    /// Through the menus to a run on Earth with vehicle 0, as a player taps it.
    void startRun() {
        click("PlayBtn");
        click("EnvNextBtn");
        click("VehicleNextBtn");
        click("StartRunBtn");
        // Time for the run to get going before the caller looks at the vehicle or the panels.
        frames(int(1.5f / kFrame));
    }
};

TEST_F(GameSceneTest, EveryReferenceIsFilledWithAnObjectNamedAfterItsField) {
    ASSERT_NE(GameManager::Instance(), nullptr);
    for (const Field& f : referenceFields()) {
        GameObject* o = f.get(gm());
        // Fatal, because the next line reads the object's name.
        ASSERT_NE(o, nullptr) << f.name << " is empty";
        EXPECT_EQ(o->name, f.name);
        // The dump keys objects by name: a field's object must be the first of its name.
        EXPECT_EQ(engine.find(f.name, true), o) << f.name << " shares its name with an earlier object";
    }
}

TEST_F(GameSceneTest, ListsTemplatesClipsAndWorldDataForEveryVehicleAndWorld) {
    GameManager& g = gm();
    ASSERT_EQ(g.Vehicles.size(), 14u);
    // Vehicles are listed by template name, not as objects, so what counts is that the engine
    // knows a template under that name.
    for (const auto& t : g.Vehicles) EXPECT_TRUE(engine.hasTemplate(t.name)) << t.name;
    for (const auto* t : {&g.Gem, &g.MagnetTemplate, &g.teleportalTemplate}) EXPECT_TRUE(engine.hasTemplate(t->name));
    EXPECT_EQ(g.Gem.name, "Gem");
    EXPECT_EQ(g.MagnetTemplate.name, "Magnet");
    EXPECT_EQ(g.teleportalTemplate.name, "TelePortal");

    ASSERT_EQ(g.Cars.size(), 14u);
    for (size_t i = 0; i < g.Cars.size(); ++i) {
        ASSERT_NE(g.Cars[i].get(), nullptr);
        // The garage starts with the first vehicle on show and the other thirteen switched off.
        EXPECT_EQ(g.Cars[i]->activeSelf(), i == 0);
    }
    ASSERT_GE(g.adsfeature.size(), 9u);
    for (const auto& tile : g.adsfeature) EXPECT_NE(tile.get(), nullptr);

    ASSERT_EQ(g.TracksColor.size(), 12u);
    // Worlds count from 1 and the list from 0: world 1 has its colour at index 0, world 12 at
    // index 11.
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(g.TracksColor[size_t(n - 1)], content::worldLook(n).dirt);

    for (const auto* clip : {&g.CoinCollect, &g.BtnSound, &g.CarDestroySound, &g.BostSound}) EXPECT_NE(*clip, nullptr);
    EXPECT_NE(g.getComponent<kes::AudioSource>(), nullptr);

    // A bit mask with bit 8 alone set, which is 256, not the plain number 8.
    EXPECT_EQ(g.whatIsGround, 1u << 8);
    EXPECT_EQ(g.RayCastPoint->transform().position(), (kes::Vec3{250, 1000, 0}));

    GameObject* cam = g.Cameraa.get();
    ASSERT_NE(kes::Camera::main(), nullptr);
    EXPECT_EQ(&kes::Camera::main()->gameObject(), cam);
    EXPECT_EQ(cam->tag, "MainCamera");
    EXPECT_EQ(cam->name, "Main Camera");
    // The camera may have further children, but the first twelve must be the backdrops, since they
    // are reached by index. All are off until a world is chosen.
    ASSERT_GE(cam->childCount(), 12u);
    for (size_t i = 0; i < 12; ++i) EXPECT_FALSE(cam->child(i)->activeSelf()) << "backdrop " << i;
}

TEST_F(GameSceneTest, ShopButtonsCarryTheirIconWhereTheControllerGreysIt) {
    GameManager& g = gm();
    for (const auto* b : {&g.AntiGravityAbilityBtn, &g.MagnetAbilityBtn, &g.BoostAbilityBtn,
                          &g.TeleportAbilityBtnOFMenuPanel, &g.TeleportAbilityBtnOFGamePanel,
                          &g.GameAddAntiGravityAbilityBtn, &g.GameAddMagnetAbilityBtn, &g.GameAddBoostAbilityBtn,
                          &g.GameAddFuelBtn}) {
        // The icon is reached by position: first child of the button, then first child of that
        // frame. Another child put ahead of either one breaks this path.
        GameObject* frame = (*b)->gameObject().child(0);
        ASSERT_NE(frame, nullptr) << (*b)->gameObject().name;
        GameObject* icon = frame->child(0);
        ASSERT_NE(icon, nullptr) << (*b)->gameObject().name;
        EXPECT_NE(icon->getComponent<kes::Image>(), nullptr) << (*b)->gameObject().name;
    }
}

TEST_F(GameSceneTest, OpensOnTheMainMenuBehindALoadingCoverThatLiftsAfterASecond) {
    GameManager& g = gm();
    EXPECT_TRUE(shown(g.MAinMenuPanel));
    EXPECT_TRUE(shown(g.LoadingPanel));
    // objectOf turns references of different types into plain object pointers, which a braced list
    // needs, as its elements must share one type.
    for (auto* o : {objectOf(g.EnvSelectionPanel), objectOf(g.CarSelectionPanel), objectOf(g.GamePlayPanel),
                    objectOf(g.LevelFAilPanel), objectOf(g.RevivePanel), objectOf(g.AbilityPanel),
                    objectOf(g.UpdatePanel), objectOf(g.TeleportPanel)})
        EXPECT_FALSE(shown(o)) << o->name;
    EXPECT_FALSE(shown(g.Drawmanag));
    // A little over the second the cover stays, so the check does not hang on the exact frame.
    frames(int(1.2f / kFrame));
    EXPECT_FALSE(shown(g.LoadingPanel));
    EXPECT_EQ(g.coinsscrore->text, "0");
}

TEST_F(GameSceneTest, ButtonsWalkFromTheMenuThroughWorldsAndGarageIntoARun) {
    GameManager& g = gm();
    click("PlayBtn");
    EXPECT_FALSE(shown(g.MAinMenuPanel));
    EXPECT_TRUE(shown(g.EnvSelectionPanel));
    EXPECT_EQ(g.PlanetNameText->text, "Earth");
    EXPECT_TRUE(shown(g.EnvNextBtn));

    click("World2");
    // Choosing a locked world still selects it; only the way onward is replaced by the price.
    EXPECT_EQ(GameManager::EnvirenmentNo, 2);
    EXPECT_FALSE(shown(g.EnvNextBtn)) << "a locked world cannot be driven";
    EXPECT_TRUE(shown(g.EnvUnlockBtnCoin));
    EXPECT_EQ(g.EnvPurchaseAmountCoinText->text, "100000");
    // Back to the open world, so that NEXT is offered again and the run is on Earth, as the checks
    // on gravity and the level text expect.
    click("World1");

    click("EnvNextBtn");
    EXPECT_TRUE(shown(g.CarSelectionPanel));
    EXPECT_TRUE(shown(&find("GarageCamera")));
    click("VehicleRightBtn");
    // Vehicles count from 0, unlike worlds: one step right from the first gives 1.
    EXPECT_EQ(GameManager::Car_number, 1);
    EXPECT_FALSE(shown(g.VehicleNextBtn));
    EXPECT_TRUE(shown(&find("VehicleLock")));
    click("VehicleLeftBtn");
    EXPECT_TRUE(shown(g.VehicleNextBtn));

    click("UpdateBtn");
    EXPECT_TRUE(shown(g.UpdatePanel));
    EXPECT_EQ(g.EngineUpdatePriceText->text, "4000");
    click("UpgradeCloseBtn");
    EXPECT_FALSE(shown(g.UpdatePanel));

    click("VehicleNextBtn");
    EXPECT_FALSE(shown(g.CarSelectionPanel));
    EXPECT_FALSE(shown(&find("GarageCamera")));
    EXPECT_TRUE(shown(g.AbilityPanel));
    EXPECT_FALSE(g.AntiGravityAbilityBtn->interactable) << "no anti-gravity on Earth";

    click("StartRunBtn");
    EXPECT_FALSE(shown(g.AbilityPanel));
    EXPECT_TRUE(shown(g.GamePlayPanel));
    EXPECT_TRUE(shown(g.TrackGenerator));
    EXPECT_TRUE(shown(g.Drawmanag));
    // The vehicle exists only from here on, made by starting the run.
    ASSERT_NE(g.CurrrentCar.get(), nullptr);
    EXPECT_EQ(g.InstructionText->text, "Level 2 500 Meters Ahead");
}

TEST_F(GameSceneTest, KeysHoldThePedalsAndEscapeTogglesThePauseMenuOnlyDuringARun) {
    // With no run there is no vehicle, and a pedal key must pass without making one or failing.
    key("Right", true);
    EXPECT_EQ(VehicleSimpleControl::Instance(), nullptr);
    key("Right", false);
    key("Escape", true);
    key("Escape", false);
    EXPECT_FALSE(shown(&find("PausePanel"))) << "no pause menu over the main menu";

    startRun();
    VehicleSimpleControl* car = VehicleSimpleControl::Instance();
    ASSERT_NE(car, nullptr);
    // The flag is a pointer to member, so one loop can read whichever pedal the key belongs to.
    struct Case {
        const char* key;
        bool VehicleSimpleControl::*flag;
    };
    // Two keys share each pedal. The release is checked before the next key goes down, otherwise D
    // could pass on a flag left set by Right.
    for (Case c : {Case{"Right", &VehicleSimpleControl::RacePress}, Case{"D", &VehicleSimpleControl::RacePress},
                   Case{"Left", &VehicleSimpleControl::BrakePress}, Case{"A", &VehicleSimpleControl::BrakePress}}) {
        key(c.key, true);
        EXPECT_TRUE(car->*c.flag) << c.key;
        key(c.key, false);
        EXPECT_FALSE(car->*c.flag) << c.key;
    }

    key("Escape", true);
    key("Escape", false);
    EXPECT_TRUE(shown(&find("PausePanel")));
    // The pause stops game time only: input is still handled at a scale of 0, or the second Escape
    // could not bring it back to 1.
    EXPECT_EQ(kes::gameTime().timeScale, 0);
    key("Escape", true);
    key("Escape", false);
    EXPECT_FALSE(shown(&find("PausePanel")));
    EXPECT_EQ(kes::gameTime().timeScale, 1);
}

TEST_F(GameSceneTest, DecliningTheReviveClosesTheOfferAndShowsTheTally) {
    startRun();
    GameManager& g = gm();
    // Set by hand in place of a crash; the controller finds the flag in its own tick and makes the
    // offer within the 3.5 seconds that follow.
    GameManager::Level_fail = true;
    frames(int(3.5f / kFrame));
    ASSERT_TRUE(shown(g.RevivePanel));
    click("ReviveCloseBtn");
    EXPECT_FALSE(shown(g.RevivePanel));
    EXPECT_FALSE(shown(g.GamePlayPanel));
    EXPECT_TRUE(shown(g.LevelFAilPanel));
    EXPECT_TRUE(shown(&find("MoreGames"))) << "the promotion tiles come back with the tally";
}

}  // namespace
}  // namespace kestrava

namespace kestrava {
namespace {

// Systems keep their own lists (canvases, cameras, drawables, tags): a frame
// that walks every object of the scene costs in proportion to the scene, not to its work.
TEST_F(GameSceneTest, SteadyFramesOnTheMenuAndWhileDrivingWalkNoWholeScene) {
    // A small surface will do, as only counters are read here and no pixels.
    auto rs = headlessDrawing(640, 360);
    ASSERT_TRUE(rs);
    // The engine gets a bare pointer; the test keeps ownership, so the surface has to outlive the
    // frames stepped below.
    engine.addSystem(rs.get());  // every frame drawn, as in a window

    // Lets the start of the scene pass first. The counter is then compared with its own earlier
    // value, so walks made while loading do not matter.
    frames(90);
    uint64_t before = engine.sceneWalks();
    frames(30);
    EXPECT_EQ(engine.sceneWalks(), before) << "on the main menu";

    startRun();
    input->injectKey("Right", true);
    frames(30);
    // Taken again after the run has started and settled, since setting up a run may walk the
    // scene.
    before = engine.sceneWalks();
    frames(60);
    EXPECT_EQ(engine.sceneWalks(), before) << "driving";
    // Shows that drawing really took part: this test steps 90 + 30 + 30 + 60 = 210 frames itself,
    // besides those in startRun.
    EXPECT_GT(rs->framesDrawn(), 200u);
    rs.reset();
}

// Memory is taken once, when things come (a tile, a panel, a run), never by a
// frame in which nothing new happens: on the menu, or driving on between tiles.
TEST_F(GameSceneTest, SteadyFramesOnTheMenuAndWhileDrivingAllocateNothing) {
    frames(240);  // the stand-in ad networks have loaded what they load at start
    // Copied out so that the counter's scope ends before the EXPECT, and nothing the test
    // framework allocates is counted.
    uint64_t onMenu = 0;
    {
        kes::test::CountAllocations menu;
        frames(30);
        onMenu = menu.count();
    }
    EXPECT_EQ(onMenu, 0u) << "on the main menu";
    startRun();
    input->injectKey("Right", true);
    frames(30);
    MyTerrain2DGenerator* track = MyTerrain2DGenerator::Instance();
    ASSERT_NE(track, nullptr);
    int steady = 0;
    for (int i = 0; i < 120; ++i) {
        // Read before the frame, so that a change afterwards tells that this frame laid a tile.
        const float nextTile = track->_nextTerrainPos.x;
        uint64_t n = 0;
        {
            kes::test::CountAllocations frame;
            // Stepped directly, so that the counter's scope holds one engine frame and nothing
            // else.
            engine.frame(kFrame);
            n = frame.count();
        }
        // The frame that lays a tile, and the next that steps its colliders in, build things.
        if (track->_nextTerrainPos.x != nextTile) {
            // This frame is stepped uncounted, and the extra ++i keeps the total at 120 frames.
            engine.frame(kFrame);
            ++i;
            continue;
        }
        ++steady;
        EXPECT_EQ(n, 0u) << "driving, frame " << i;
    }
    // Keeps the loop from passing with hardly a frame measured. A tile normally takes two frames
    // out of the 120, so nine tiles still leave 102.
    EXPECT_GT(steady, 100);
}

TEST_F(GameSceneTest, ASteadyMainMenuWithTheKeyboardLeadingLaysNothingOut) {
    frames(240);
    // One key press makes the keyboard the leading device and shows the focus. The 30 frames after
    // it let the layout caused by that press finish before counting.
    input->injectKey("Down", true);
    frames(1);
    input->injectKey("Down", false);
    frames(30);
    kes::UISystem& ui = *kes::UISystem::current();
    ASSERT_EQ(ui.focus().device(), "keyboard");
    ASSERT_NE(ui.focus().focused(), nullptr);
    const uint64_t before = ui.layouts();
    frames(60);
    EXPECT_EQ(ui.layouts(), before);
    // Opening a panel lays out again, and the focus goes into it.
    startRun();
    // Also proves that the counter moves at all, without which the equality above would mean
    // little.
    EXPECT_GT(ui.layouts(), before);
}

TEST_F(GameSceneTest, TheMenuAndADrivingFrameLookAsTheRowByRowRasteriserDrawsThem) {
    // Not added to the engine as a system here: the surface is handed to the comparison, which is
    // made on two chosen moments instead of on all frames.
    auto rs = headlessDrawing(2400, 1080);
    ASSERT_TRUE(rs);
    frames(90);
    test::expectRasterMatchesReference(*rs, "main menu");
    startRun();
    input->injectKey("Right", true);
    // With the pedal held, the second picture is taken well into the drive, not at the starting
    // line.
    frames(120);
    test::expectRasterMatchesReference(*rs, "driving");
    rs.reset();
}

}  // namespace
}  // namespace kestrava
