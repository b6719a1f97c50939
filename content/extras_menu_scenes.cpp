// The splash scene and the legacy "MainMenu" scene: sound and music
// switches, the star totals, the level list and its missions, the scene
// chooser and a gradient-tinted effect with its slider and toggle.
#include <string>
#include <nlohmann/json.hpp>

#include "content/extras_scenes.h"
#include "content/sounds.h"
#include "content/vehicles.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_builder.h"
#include "gameflow/GameManager.h"
#include "menus/SceneLoaders.h"
#include "pickups/StarCounter.h"
#include "presentation/Scenery.h"
#include "presentation/SoundManager.h"
#include "runstate/keys.h"

namespace kestrava::content {

using namespace kes;
namespace pal = kes::ui::palette;

// The name comes from the argument list stored with the button's click, such as "Game", and goes
// to the engine unchecked.
void SceneDoor::OpenScene(std::string name) { engine().loadScene(name); }

// Starts a drive in environment 1 with car 0. The two GameManager fields are static and the
// restart flag is in the settings store, so all three outlast this scene; they are set before the
// load so that the new scene finds them in place.
void SceneDoor::DriveEarth() {
    GameManager::EnvirenmentNo = 1;
    GameManager::Car_number = 0;
    engine().store().setInt(keys::kRestart, 1);
    engine().loadScene("Game");
}

// Buttons call these operations by the strings given here, so renaming one means changing the
// matching addClickCall as well.
void SceneDoor::reflect(ClassBuilder<SceneDoor>& c) {
    c.op("OpenScene", &SceneDoor::OpenScene);
    c.op("DriveEarth", &SceneDoor::DriveEarth);
}

namespace {

// The scene name is bound to the click as the single argument of OpenScene, so one SceneDoor
// component can serve buttons that lead to different scenes.
Button& door(GameObject& parent, const std::string& name, const std::string& text, const ui::Place& at, Color color,
             SceneDoor& doorComp, const std::string& scene, float font = 30) {
    Button& b = ui::button(parent, name, text, at, color, font);
    b.addClickCall(doorComp, "OpenScene", {scene});
    return b;
}

}  // namespace

// Shared by the scenes that need a flat view with a gradient sky. Returns the camera object, which
// also carries the audio listener, so a scene using this should not add a second one.
GameObject& sceneCamera(Engine& e, Color top, Color bottom, float size) {
    GameObject& cam = e.createObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().setPosition({0, 0, -10});
    auto& c = cam.addComponent<Camera>();
    c.orthographicSize = size;
    // Narrower than 16:9 (portrait) the scene is seen as wide as there, and taller.
    c.minAspect = 16.0f / 9.0f;
    // With Widen the visible width stays that of 16:9 and the height grows by the ratio of the two
    // aspects: at 4:3 the view is a third taller, at 9:16 about 3.2 times as tall.
    c.narrowView = Camera::NarrowView::Widen;
    c.backgroundColor = bottom;
    cam.addComponent<AudioListener>();
    // As a child of the camera the sky follows it, and order -100 keeps it behind everything drawn
    // at a higher order.
    GameObject& sky = e.createObject("Sky", &cam);
    auto& g = sky.addComponent<GradientQuad>();
    g.fillView = true;
    g.setColors(top, bottom);
    g.sortingOrder = -100;
    return cam;
}

void registerExtrasContent(Engine& e) {
    registerLayerNames();
    // Vehicle 0 stands for the whole set: if its template is already there, the vehicle templates
    // are not registered a second time. The two calls after it have no such check.
    if (!e.hasTemplate(vehicleTemplateName(0))) registerVehicleTemplates(e);
    registerVehicleTestTemplates(e);
    registerPlaygroundTemplates(e);
}

void buildSplashScene(Engine& e) {
    e.beginBuild();
    sceneCamera(e, Color::hex(0x0f1a33), Color::hex(0x3a4f8a), 5);
    GameObject& canvas = ui::canvas(e, "SplashCanvas");
    Text& title = ui::label(canvas, "SplashTitle", "KESTRAVA", {{0.5f, 0.5f}, {0, -60}, {900, 140}}, 120, pal::kYellow);
    title.outlineWidth = 9;
    title.shadowOffset = {0, 8};
    ui::label(canvas, "SplashSubtitle", "EXTRAS", {{0.5f, 0.5f}, {0, 40}, {600, 50}}, 40);
    ui::label(canvas, "SplashHint", "loading the legacy menu...", {{0.5f, 1}, {0, -60}, {600, 40}}, 24,
              Color{1, 1, 1, 0.7f});
    // The splash has no buttons, so moving on is left entirely to this component.
    e.createObject("NextScene").addComponent<NextScene>();
    e.endBuild();
}

// The order of the parts matters: the click source, the SceneDoor component and the effect object
// are created first, because the buttons and components further down hold references to them.
void buildLegacyMenuScene(Engine& e) {
    e.beginBuild();
    sceneCamera(e, Color::hex(0x2a3f7a), Color::hex(0x8a6cc0), 5);

    // The coloured effect: sparkles over the centre of the screen.
    GameObject& effect = e.createObject("ColorEffect");
    effect.transform().setPosition({2.2f, -3.4f, 0});
    auto& sparks = effect.addComponent<ParticleEmitter>();
    // With 40 particles a second living 1.6 s each, about 64 are alive at once; raising either
    // value raises that number in proportion.
    sparks.emissionRate = 40;
    sparks.lifetime = 1.6f;
    sparks.startSpeed = 2.2f;
    sparks.spreadAngle = 70;
    sparks.startSize = 0.35f;
    sparks.endSize = 0.05f;
    sparks.gravity = {0, -0.8f};
    sparks.setSharedMaterial(Materials::define("Materials/legacySparks", Color{0.6f, 0.6f, 0.6f, 0.6f}));
    sparks.sortingOrder = 5;

    // Sound: one effect source (the click) and the menu music.
    GameObject& click = e.createObject("ButtonClick");
    auto& clickSrc = click.addComponent<AudioSource>(gameSound("click"), false, false);
    GameObject& music = e.createObject("MenuMusic");
    // The music source starts without a clip. The clip is given to SoundManager in c1 and the
    // source itself in m1, so the two meet only there.
    auto& musicSrc = music.addComponent<AudioSource>(nullptr, true, false);

    GameObject& canvas = ui::canvas(e, "LegacyCanvas");
    auto& doorComp = canvas.addComponent<SceneDoor>();
    Text& title = ui::label(canvas, "LegacyTitle", "LEGACY MENU", {{0.5f, 0}, {0, 60}, {700, 80}}, 64, pal::kYellow);
    title.outlineWidth = 6;

    // Switches: each pair sits in one place, one of the two shown.
    GameObject& sm = e.createObject("SoundManager");
    auto& sound = sm.addComponent<SoundManager>();
    sound.s1 = {&clickSrc};
    sound.m1 = {&musicSrc};
    musicSrc.music = true;
    sound.c1 = {gameSound("menuMusic")};
    // Makes both buttons of a switch at the same position and returns their objects, on first and
    // off second. Neither is hidden here; SoundManager receives all four objects below.
    auto pair = [&](const std::string& onName, const std::string& offName, const std::string& onText,
                    const std::string& offText, float y, const char* onOp, const char* offOp) {
        Button& on = ui::button(canvas, onName, onText, {{0, 0}, {150, y}, {240, 70}}, pal::kGreen, 28);
        on.addClickCall(sound, onOp);
        // clickSrc is a reference to a component owned by its scene object, not a local value, so
        // the handler stays usable after this function has returned, for as long as that object
        // lives.
        on.addClick([&clickSrc] { clickSrc.play(); });
        Button& off = ui::button(canvas, offName, offText, {{0, 0}, {150, y}, {240, 70}}, Color::hex(0x7a8598), 28);
        off.addClickCall(sound, offOp);
        off.addClick([&clickSrc] { clickSrc.play(); });
        return std::pair<GameObject*, GameObject*>{&on.gameObject(), &off.gameObject()};
    };
    auto [soundOn, soundOff] = pair("soundon", "soundOffButton", "EFFECTS ON", "EFFECTS OFF", 170, "SoundON", "SoundOFF");
    auto [musicOn, musicOff] = pair("musicon", "musicOffButton", "MUSIC ON", "MUSIC OFF", 255, "MusicON", "MusicOFF");
    sound.soundon = soundOn;
    sound.soundOffButton = soundOff;
    sound.musicon = musicOn;
    sound.musicOffButton = musicOff;
    // Continues the column of switches: rows lie 85 apart (170, 255, 340) and are 70 high, which
    // leaves gaps of 15.
    Button& play = ui::button(canvas, "PlayMenuBtn", "PLAY MUSIC", {{0, 0}, {150, 340}, {240, 70}}, pal::kBlue, 28);
    play.addClickCall(sound, "PlayMenu");

    // Stars: this scene's counter and the stored total in six places.
    GameObject& counterObj = e.createObject("ScoreManager");
    auto& counter = counterObj.addComponent<ScoreManager>();
    Image& starPanel = ui::panel(canvas, "StarTotals", {{1, 0}, {-190, 295}, {330, 300}});
    ui::label(starPanel.gameObject(), "StarTotalsCaption", "STARS SAVED", {{0.5f, 0}, {0, 28}, {300, 40}}, 28,
              pal::kYellow);
    // Pointers to the counter's six fields, in world order, let the loop below fill each one with
    // the text it creates. Entry 0 belongs to the chip marked W1.
    Ref<Text>* totals[] = {&counter.TotalStar1, &counter.TotalStar2, &counter.TotalStar3,
                           &counter.TotalStar4, &counter.TotalStar5, &counter.TotalStar6};
    for (int i = 0; i < 6; ++i) {
        // Two columns and three rows: i = 3 gives x = 75 and y = 160, the right chip of the second
        // row.
        const float x = float(i % 2) * 150 - 75, y = 90 + float(i / 2) * 70;
        Image& chip = ui::image(starPanel.gameObject(), "StarChip" + std::to_string(i + 1), {{0.5f, 0}, {x, y}, {130, 56}},
                                Color::hex(0x2f4778), 18);
        ui::label(chip.gameObject(), "World" + std::to_string(i + 1), "W" + std::to_string(i + 1),
                  {{0, 0.5f}, {28, 0}, {50, 40}}, 20, Color{1, 1, 1, 0.7f});
        Text& t = ui::label(chip.gameObject(), "TotalStar" + std::to_string(i + 1), "0", {{1, 0.5f}, {-40, 0}, {70, 44}},
                            30, pal::kYellow);
        *totals[i] = &t;
    }
    // The counter gets a real text object for Star, but with size 1 and a fully transparent
    // colour, so nothing of it shows on the panel.
    counter.Star = &ui::label(starPanel.gameObject(), "Star", "0", {{0.5f, 1}, {0, -16}, {200, 10}}, 1, Color{0, 0, 0, 0});

    // The level list: 24 entries, each with a done mark as its first child, and two missions.
    GameObject& levelsObj = e.createObject("LevelsToUnlock");
    auto& levels = levelsObj.addComponent<LevelsToUnlock>();
    Image& list = ui::panel(canvas, "LevelList", {{0.5f, 0}, {0, 330}, {560, 330}});
    ui::label(list.gameObject(), "LevelListCaption", "STAR LEVELS", {{0.5f, 0}, {0, 26}, {400, 40}}, 28);
    for (int i = 0; i < 24; ++i) {
        // Eight columns and three rows, 64 apart for buttons of 56, centred on the panel as x runs
        // from -224 to 224. Level 10 (i = 9) lands at x = -160, y = 144.
        const float x = float(i % 8) * 64 - 224, y = 80 + float(i / 8) * 64;
        Button& lvl = ui::button(list.gameObject(), "Level" + std::to_string(i + 1), std::to_string(i + 1),
                                 {{0.5f, 0}, {x, y}, {56, 56}}, pal::kOrange, 24);
        // Levels start locked, like the two missions below; the buttons are handed to
        // LevelsToUnlock in this state.
        lvl.interactable = false;
        GameObject* label = lvl.gameObject().findChild("Text");
        Image& done = ui::image(lvl.gameObject(), "Done", {{1, 0}, {-8, 8}, {20, 20}}, pal::kGreen);
        done.shape = ImageShape::Ellipse;
        done.gameObject().setActive(false);
        // The button already has its label as a child when the done mark is added, so the mark
        // would come second. Taking the label off and attaching it again moves it behind the mark,
        // which makes the mark the first child. Any child added before this point would upset that
        // order.
        if (label) {
            label->setParent(nullptr, false);
            label->setParent(&lvl.gameObject(), false);
        }
        // Every star level is played in the playground.
        lvl.addClickCall(doorComp, "OpenScene", {std::string(kPlaygroundScene)});
        // The position in this list is the level number less one, so the buttons must be added in
        // ascending order.
        levels.Levels.emplace_back(&lvl.gameObject());
    }
    Button& m1 = ui::button(list.gameObject(), "Mission1", "MISSION 1", {{0.5f, 1}, {-135, -44}, {250, 60}}, pal::kBlue, 26);
    m1.interactable = false;
    m1.addClickCall(doorComp, "OpenScene", {std::string(kVehicleTestScene)});
    Button& m2 = ui::button(list.gameObject(), "Mission2", "MISSION 2", {{0.5f, 1}, {135, -44}, {250, 60}}, pal::kRed, 26);
    m2.interactable = false;
    // Unlike the other doors this one passes no scene name, as DriveEarth chooses the scene and
    // the car itself.
    m2.addClickCall(doorComp, "DriveEarth");
    levels.Mission1 = &m1.gameObject();
    levels.Mission2 = &m2.gameObject();

    // The tint: a swatch that always shows the gradient's colour, a slider along it, a toggle for the effect.
    GameObject& tintObj = e.createObject("ChangeColor");
    auto& tint = tintObj.addComponent<ChangeColor>();
    tint.color = Gradient::of({Color::hex(0xff4d4d), Color::hex(0xffd23f), Color::hex(0x4cc94a), Color::hex(0x2f8cf0),
                               Color::hex(0xb04de0)});
    // The tint component is given the whole effect object, not its emitter, so the particle
    // emitter has to stay on that object.
    tint.m_obj = &effect;
    Image& tintPanel = ui::panel(canvas, "TintPanel", {{0, 1}, {190, -110}, {340, 150}});
    Image& swatch = ui::image(tintPanel.gameObject(), "ColorHandler", {{0, 0.5f}, {50, -24}, {60, 60}}, pal::kWhite, 30);
    swatch.outlineWidth = 3;
    tint.m_ColorHandler = &swatch;
    Slider& slider = ui::slider(tintPanel.gameObject(), "ColorSlider", {{0, 0.5f}, {210, -24}, {200, 30}}, pal::kWhite);
    slider.interactable = true;
    slider.showHandle = true;
    // The handler is added to the slider's list and runs on a change of value, not when it is
    // attached. It refers to the tint component on its own object, which must live as long as the
    // slider does.
    slider.onValueChanged.push_back([&tint](float v) { tint.ChangeEffectColor(v); });
    Button& toggle = ui::button(tintPanel.gameObject(), "ColorToggle", "TINT EFFECT", {{0.5f, 1}, {0, -34}, {260, 50}},
                                pal::kOrange, 24);
    toggle.addClickCall(tint, "CheckColorState");

    // Loads the game without touching the environment, the car or the restart flag, which is where
    // it differs from the second mission.
    door(canvas, "BackToGame", "BACK TO GAME", {{1, 1}, {-170, -60}, {280, 70}}, pal::kGreen, doorComp, "Game", 28);
    e.createObject("Menu").addComponent<Menu>();
    e.endBuild();
}

}  // namespace kestrava::content
