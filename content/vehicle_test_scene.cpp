// The vehicle test track: three complete vehicles on a flat road, the
// immediate-mode chooser on the spring camera, a lead camera that first
// pans the track, pedals for the stand-alone engine note, a reload sign
// and an overlay that outlives scene loads.
#include <string>
#include <nlohmann/json.hpp>

#include "content/extras_scenes.h"
#include "content/vehicles.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/focus.h"
#include "engine/ui/ui_builder.h"
#include "gameflow/GameManager.h"
#include "gameflow/catalogue.h"
#include "menus/SceneLoaders.h"
#include "pickups/StarCounter.h"
#include "presentation/CameraFollow.h"
#include "content/sounds.h"
#include "vehicle/DetectCollision.h"
#include "vehicle/EngineSound.h"
#include "vehicle/GUIManager.h"
#include "vehicle/VehicleSimpleControl.h"
#include "runstate/layers.h"

namespace kestrava::content {

using namespace kes;
namespace pal = kes::ui::palette;

/// The test track's pedals: GUIManager's flags drive whichever vehicle still has
/// its control on, and each engine note is tied to its vehicle's first wheel.
class TestPedals : public Component {
public:
    static constexpr const char* kClassName = "TestPedals";

    std::vector<Ref<GameObject>> vehicles;

    void update() {
        auto* gui = GUIManager::instance.get();
        for (auto& v : vehicles) {
            GameObject* car = v.get();
            if (!car) continue;
            if (auto* note = car->getComponent<EngineSound>(); note && !note->wj.get())
                note->wj = car->getComponent<WheelJoint2D>();
            auto* drive = car->getComponent<VehicleSimpleControl>();
            if (!drive || !drive->enabled()) continue;
            drive->RacePress = gui && gui->raceboo;
            drive->BrakePress = gui && gui->reverseboo;
        }
    }

    static void reflect(ClassBuilder<TestPedals>& c) { c.field("vehicles", &TestPedals::vehicles); }
};

namespace {

constexpr float kRoadTop = 0;
constexpr float kFinishX = 20;

GameObject& vehicleAt(Engine& e, int model, const std::string& name, float x) {
    GameObject* v = e.instantiate({vehicleTemplateName(model)}, {x, kRoadTop + 7, 1});
    v->name = name;
    v->addComponent<EngineSound>();
    return *v;
}

}  // namespace

void buildVehicleTestScene(Engine& e) {
    if (const auto* earth = environment(1)) {
        GameManager::GravityScale = earth->gravity;
        Physics2D::setGravity({0, -earth->gravity});
    }
    e.beginBuild();

    // No camera is tagged as the main one: the vehicles then pull none, and the
    // two cameras below are moved by their own followers only.
    GameObject& camObj = e.createObject("TestCamera");
    camObj.transform().setPosition({0, 8, -10});
    auto& cam = camObj.addComponent<Camera>();
    cam.orthographicSize = 30;
    cam.minAspect = 16.0f / 9.0f;  // a portrait window sees the road as wide, and taller
    cam.narrowView = Camera::NarrowView::Widen;
    cam.backgroundColor = Color::hex(0x8fd0ff);
    camObj.addComponent<AudioListener>();
    auto& spring = camObj.addComponent<CameraControl>();
    spring.dampTime = 0.3f;
    spring.offset = {-16, -12, 0};
    auto& selector = camObj.addComponent<GUIVehicleSelector>();

    GameObject& road = e.createObject("Road");
    road.layer = kTrackLayer;
    road.tag = "Ground";
    road.transform().setPosition({400, kRoadTop - 20, 0});
    road.addComponent<BoxCollider2D>().setSize({1000, 40});
    auto& roadLook = road.addComponent<RoundedBoxRenderer>();
    roadLook.size = {1000, 40};
    roadLook.cornerRadius = 0;
    roadLook.color = Color::hex(0x8a5a32);
    roadLook.bottomTint = Color{0.6f, 0.55f, 0.5f, 1};
    GameObject& grass = e.createObject("RoadGrass", &road);
    grass.transform().setLocalPosition({0, 20, 0});
    auto& grassLook = grass.addComponent<RoundedBoxRenderer>();
    grassLook.size = {1000, 0.8f};
    grassLook.cornerRadius = 0;
    grassLook.color = Color::hex(0x5cb839);
    for (int i = 0; i < 40; ++i) {
        GameObject& post = e.createObject("MilePost", &road);
        post.transform().setLocalPosition({float(i) * 25 - 400, 22, 0});
        auto& p = post.addComponent<RoundedBoxRenderer>();
        p.size = {0.6f, 4};
        p.color = Color::hex(0xf4f4f4);
        p.sortingOrder = -1;
    }

    GameObject& police = vehicleAt(e, 2, "policeCar", 0);
    GameObject& red = vehicleAt(e, 7, "redCar", -40);
    GameObject& gray = vehicleAt(e, 9, "grayCar", -80);
    // The police car carries the roof probe (landing on its roof on "Ground" removes the first "Car",
    // which is this one) and a ground overlap flag under its belly.
    GameObject& roof = e.createObject("RoofCheck", &police);
    roof.transform().setLocalPosition({0, 5.5f, 0});
    roof.addComponent<CircleCollider2D>().setRadius(1.2f);
    roof.getComponent<CircleCollider2D>()->setTrigger(true);
    roof.addComponent<AudioSource>().playOnAwake = false;
    roof.addComponent<FlipCheck>().impact1 = gameSound("crash");
    GameObject& belly = e.createObject("GroundCheck1", &police);
    belly.transform().setLocalPosition({0, -10.2f, 0});
    GameObject& groundFlag = e.createObject("CheckGrounded", &police);
    groundFlag.addComponent<CircleCollider2D>().setRadius(1.5f);
    groundFlag.getComponent<CircleCollider2D>()->setTrigger(true);
    auto& grounded = groundFlag.addComponent<CheckGrounded>();
    grounded.GroundCheck1 = &belly;
    grounded.ground_layers = layerMask({kTrackLayer});
    selector.policeCar = &police;
    selector.redCar = &red;
    selector.grayCar = &gray;

    GameObject& pedalsObj = e.createObject("GUIManager");
    pedalsObj.addComponent<GUIManager>();
    auto& bridge = pedalsObj.addComponent<TestPedals>();
    bridge.vehicles = {&police, &red, &gray};
    GameObject& fakeObj = e.createObject("FakeGui");
    auto& fake = fakeObj.addComponent<FakeGui>();

    // The lead camera in a corner: it first pans from the far end of the road
    // to the finish flag, then leads the first "Car" like the driving game's camera.
    GameObject& start = e.createObject("TrackStart");
    start.tag = "start";
    start.transform().setPosition({60, kRoadTop, 0});
    GameObject& finish = e.createObject("Finish");
    finish.tag = "Finish";
    finish.transform().setPosition({kFinishX, kRoadTop + 3, 0});
    auto& flag = finish.addComponent<MeshRenderer>();
    flag.setPolygon({{0, 0}, {0.5f, 0}, {0.5f, 9}, {5, 7.5f}, {0.5f, 6}, {0.5f, 0.2f}});
    flag.color = pal::kRed;
    flag.sortingOrder = 2;

    GameObject& leadObj = e.createObject("LeadCamera");
    // At the finish marker's height: the pan ends between 1 and 5 units from it.
    leadObj.transform().setPosition({60, kRoadTop + 3, -3});
    auto& lead = leadObj.addComponent<Camera>();
    lead.orthographicSize = 14;
    lead.depth = 1;
    lead.viewportRect = {0.68f, 0.66f, 0.3f, 0.3f};
    lead.backgroundColor = Color::hex(0xcdeeff);
    auto& pan = leadObj.addComponent<movecamera>();
    leadObj.addComponent<SmoothFollow2D>().setEnabled(false);

    GameObject& canvas = ui::canvas(e, "TestCanvas");
    // The arrows, Space and the pad drive here; Tab and Enter still reach the buttons.
    canvas.addComponent<kes::FocusScope>().mode = kes::KeyNavigation::TabOnly;
    // Below the test kit's pill.
    ui::label(canvas, "TestTitle", "VEHICLE TEST", {{0.5f, 0}, {0, 58}, {500, 50}}, 40, pal::kWhite).outlineWidth = 4;
    // Around the lead camera's rectangle at any window shape: the same fractions of the screen.
    Image& leadFrame = ui::image(canvas, "LeadFrame", {}, Color{0, 0, 0, 0}, 8);
    if (auto* rt = leadFrame.getComponent<RectTransform>()) {
        rt->anchorMin = {lead.viewportRect.x, 1 - lead.viewportRect.y - lead.viewportRect.h};
        rt->anchorMax = {lead.viewportRect.x + lead.viewportRect.w, 1 - lead.viewportRect.y};
        rt->size = {0, 0};
    }
    leadFrame.outlineWidth = 4;
    leadFrame.outlineColor = pal::kWhite;
    leadFrame.raycastTarget = false;
    Text& leadCaption = ui::label(canvas, "LeadCaption", "LEAD VIEW", {{0.83f, 0.37f}, {0, 0}, {300, 30}}, 22);
    leadCaption.gameObject().setActive(false);
    pan.Panel = &leadCaption.gameObject();
    Button& skip = ui::button(canvas, "SkipPan", "SKIP", {{0.83f, 0.37f}, {0, 8}, {140, 44}}, pal::kOrange, 24);
    skip.addClickCall(pan, "skip");
    pan.button = &skip.gameObject();

    Button& gas = ui::button(canvas, "RaceBtn", "GAS", {{1, 1}, {-110, -90}, {170, 120}}, pal::kGreen, 36);
    gas.addPressCall(*pedalsObj.getComponent<GUIManager>(), "raceon");
    gas.addReleaseCall(*pedalsObj.getComponent<GUIManager>(), "raceoff");
    Button& back = ui::button(canvas, "ReverseBtn", "BACK", {{0, 1}, {110, -90}, {170, 120}}, pal::kRed, 36);
    back.addPressCall(*pedalsObj.getComponent<GUIManager>(), "reverseon");
    back.addReleaseCall(*pedalsObj.getComponent<GUIManager>(), "reverseoff");
    Button& home = ui::button(canvas, "HomeBtn", "HOME", {{0.5f, 1}, {0, -60}, {200, 70}}, pal::kBlue, 30);
    home.addClickCall(fake, "Restart");

    // A sign by the road: press it, or put three fingers down anywhere, to reload the track.
    GameObject& sign = e.createObject("ResetSign");
    sign.transform().setPosition({-20, kRoadTop + 6, 2});
    sign.addComponent<BoxCollider2D>().setSize({8, 5});
    sign.getComponent<BoxCollider2D>()->setTrigger(true);  // pressed, never driven into
    auto& board = sign.addComponent<RoundedBoxRenderer>();
    board.size = {8, 5};
    board.cornerRadius = 0.8f;
    board.color = Color::hex(0xffd23f);
    board.outlineWidth = 0.3f;
    GameObject& signText = e.createObject("ResetSignText", &sign);
    auto& st = signText.addComponent<TextMesh>();
    st.text = "RESET";
    st.characterSize = 1.6f;
    st.color = pal::kInk;
    st.outline = 0;
    st.sortingOrder = 3;
    sign.addComponent<Restart>();

    // The distance holder keeps where the police car started; its labels stay as placed.
    auto& distance = police.addComponent<DistanceCovered>();
    distance.Dist = &ui::label(canvas, "Dist", "DIST 0 m", {{0.5f, 0}, {-110, 100}, {200, 30}}, 22);
    distance.Speed = &ui::label(canvas, "Speed", "SPEED 0", {{0.5f, 0}, {110, 100}, {200, 30}}, 22);

    e.createObject("OverlayLoader").addComponent<instatiatatecanvas>().canvas = {"TestOverlay"};
    e.endBuild();
}

void registerVehicleTestTemplates(Engine& e) {
    if (e.hasTemplate("TestOverlay")) return;
    e.registerTemplate("TestOverlay", [](Engine& eng) -> GameObject& {
        GameObject& c = ui::canvas(eng, "TestOverlay", 90);
        c.addComponent<SurviveSceneLoads>();
        Image& pill = ui::panel(c, "TestOverlayPill", {{0.5f, 0}, {0, 14}, {300, 24}}, Color::hex(0x101828, 0.55f), 12);
        pill.raycastTarget = false;
        ui::label(pill.gameObject(), "TestOverlayText", "KESTRAVA TEST KIT", {{0.5f, 0.5f}, {0, 0}, {300, 22}}, 15,
                  Color{1, 1, 1, 0.85f});
        return c;
    });
}

}  // namespace kestrava::content
