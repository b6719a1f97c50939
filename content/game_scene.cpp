/*
 * Assembles the game scene in one pass between beginBuild and endBuild, after making sure its
 * templates exist. The controller comes early because the screen builders receive it through the
 * shared Build record, along with the panel follower. That record then carries panels and buttons
 * to the keyboard wiring, so the wiring has to come after the builders. Lookups by name, such as
 * the tutorial card and the focus wiring, come last because they only find what has already been
 * built.
 */
#include "content/game_scene.h"

#include "content/ads_content.h"
#include "content/focus_content.h"
#include "content/game_scene_build.h"
#include "content/settings_content.h"
#include "content/records_content.h"
#include "content/pickups_content.h"
#include "content/track_content.h"
#include "content/vehicles.h"
#include "content/worlds.h"
#include "engine/audio/audio.h"
#include "content/sounds.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "presentation/InterfacePressGuard.h"
#include "presentation/PathDrawing.h"
#include "runstate/layers.h"

namespace kestrava::content {

using kes::GameObject;

namespace {

// Vehicle 0 stands for the whole vehicle set and "Gem" for the whole pickup set: if the one name
// is known, that set is not registered again. The track call has no such test here, so it runs on
// each build.
void registerTemplatesOnce(kes::Engine& e) {
    if (!e.hasTemplate(vehicleTemplateName(0))) registerVehicleTemplates(e);
    if (!e.hasTemplate("Gem")) registerPickupTemplates(e);
    registerTrackTemplates(e);
}

GameObject& mainCamera(kes::Engine& e) {
    GameObject& cam = e.createObject("Main Camera");
    cam.tag = "MainCamera";
    // Where the vehicle's pull would hold it over the spawn point.
    cam.transform().setPosition({290, 410, -3});
    auto& c = cam.addComponent<kes::Camera>();
    c.orthographicSize = 40;
    // The camera leads the vehicle by 40 units: narrower than 4:3 (portrait) the vehicle would leave the view.
    c.minAspect = 4.0f / 3.0f;
    c.backgroundColor = kes::Color::hex(0x4aa3f0);
    cam.addComponent<kes::AudioListener>();
    buildBackdrops(e, cam);
    return cam;
}

GameObject& soundObject(kes::Engine& e, const std::string& name, kes::ClipPtr clip, bool loop, bool playNow) {
    GameObject& o = e.createObject(name);
    o.addComponent<kes::AudioSource>(std::move(clip), loop, playNow);
    return o;
}

}  // namespace

void buildGameScene(kes::Engine& e) {
    registerTemplatesOnce(e);
    e.beginBuild();

    GameObject& camera = mainCamera(e);

    GameObject& controller = e.createObject("GameManager");
    auto& gm = controller.addComponent<GameManager>();
    controller.addComponent<kes::AudioSource>().playOnAwake = false;
    GameObject& wiring = e.createObject("SceneWiring");
    auto& follow = wiring.addComponent<PanelFollow>();

    // The remaining fields of b start out unset here and are read further down, so keep the
    // builders ahead of the PedalKeys block.
    scene::Build b{e, gm, follow};
    scene::buildMenus(b);
    scene::buildTimedRewards(b);
    scene::buildRunScreens(b);
    scene::buildPromotions(b);
    scene::buildRecords(b);
    scene::buildExtras(b);

    gm.Cameraa = &camera;
    gm.Vehicles = vehicleTemplates();
    gm.Gem = {"Gem"};
    gm.MagnetTemplate = {"Magnet"};
    gm.teleportalTemplate = {"TelePortal"};
    // Worlds count from 1 but the list from 0, so world 1's dirt colour lands at index 0 and world
    // 12's at index 11.
    for (int n = 1; n <= 12; ++n) gm.TracksColor.push_back(worldLook(n).dirt);

    gm.TrackGenerator = &buildTrackGenerator(e);

    GameObject& probe = e.createObject("RayCastPoint");
    probe.transform().setPosition({250, 1000, 0});
    gm.RayCastPoint = &probe;
    // A mask with one bit per layer, not the layer number itself.
    gm.whatIsGround = 1u << kTrackLayer;

    GameObject& paths = e.createObject("Drawmanag");
    paths.addComponent<PathDrawer>();
    gm.Drawmanag = &paths;
    e.createObject("InterfacePressGuard").addComponent<InterfacePressGuard>();

    gm.CoinCollect = gameSound("coin");
    gm.BtnSound = gameSound("click");
    gm.CarDestroySound = gameSound("crash");
    gm.BostSound = gameSound("boost");
    GameObject& coinSource = soundObject(e, "CoinCollectAudioSource", nullptr, false, false);
    gm.CoinCollectAudioSource = coinSource.getComponent<kes::AudioSource>();
    GameObject& water = soundObject(e, "CarInWaterSound", gameSound("waterLoop"), true, true);
    // The controller is handed the object rather than its source, and the object starts switched
    // off.
    water.setActive(false);
    gm.CarInWaterSound = &water;
    gm.BackGroundMusic = &soundObject(e, "BackGroundMusic", gameSound("menuMusic"), true, true);
    gm.BackGroundMusic->getComponent<kes::AudioSource>()->music = true;

    buildAdObjects(e);
    buildGameServicesObject(e);

    auto& keysObject = e.createObject("PedalKeys");
    auto& keys = keysObject.addComponent<PedalKeys>();
    keys.controller = &controller;
    keys.drivingPanel = b.hud;
    keys.pausePanel = b.pause;
    keys.pauseButton = b.pauseButton;
    keys.resumeButton = b.resumeButton;
    for (GameObject* o : {b.runShop, b.revive, b.fail, b.teleport, b.loading}) keys.blockers.emplace_back(o);
    scene::buildSettings(b);
    if (GameObject* card = e.find("TutorialTips", true)) {
        std::vector<GameObject*> texts;
        // Labels that were never set are left out, and without a card nothing yields.
        for (const Ref<kes::Text>* t : {&gm.LevelFailText, &gm.FrontFlipText, &gm.BackFlipText, &gm.InAirText,
                                        &gm.InAirScoreText, &gm.NextLevelAchieveText})
            if (kes::Text* text = t->get()) texts.push_back(&text->gameObject());
        follow.yieldTo(*card, std::move(texts));
    }
    // Finds panels and buttons by name, so it must follow buildSettings too; a panel missing at
    // this point gets a log warning and no focus scope.
    wireFocus(e);

    e.endBuild();
}

}  // namespace kestrava::content
