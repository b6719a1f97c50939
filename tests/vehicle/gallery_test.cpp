// Pictures of the fleet, drawn headless: the PNGs (in the test's working
// folder) are for looking at; the checks make sure each vehicle shows up.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "content/vehicles.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "tests/raster_check.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "gameflow/GameManager.h"
#include "vehicle/VehicleSimpleControl.h"
#include "runstate/RunState.h"
#include "runstate/layers.h"

using namespace kes;
using namespace kestrava;

namespace {

constexpr float kFrame = 1.0f / 60;

// Each picture starts from a fresh engine with one empty scene, a headless render system, a main
// camera and a gradient sky that hangs on that camera. The sky has sorting order -100, so it lies
// behind pieces with a higher order.
class VehicleGallery : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its video driver while the video subsystem starts, so the variable has to be
        // set first; the dummy driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        store = SettingsStore::openInMemory(engine.log());
        engine.setStore(store.get());
        engine.addScene("Gallery", [](Engine&) {});
        engine.loadScene(0);
        RenderConfig cfg;
        cfg.headless = true;
        std::string err;
        rs = RenderSystem::create(engine, cfg, err);
        ASSERT_TRUE(rs) << err;
        Physics2D::resetSettings();
        run::reset();
        GameManager::EnvirenmentNo = 1;
        GameManager::GravityScale = 9.81f;
        content::registerVehicleTemplates(engine);
        camera = &engine.createObject("Main Camera");
        camera->tag = "MainCamera";
        auto& cam = camera->addComponent<Camera>();
        cam.backgroundColor = Color::hex(0x8fd3ff);
        auto& sky = engine.createObject("Sky", camera);
        auto& g = sky.addComponent<GradientQuad>();
        g.fillView = true;
        g.setColors(Color::hex(0x4a9fe8), Color::hex(0xd4f1ff));
        g.sortingOrder = -100;
    }
    // The render system was created from the engine, so it is released while the engine still
    // stands.
    void TearDown() override { rs.reset(); }

    // Puts a slab 12 thick on the track layer with its top at y: strip(35, -115, 115) is centred
    // at (0, 29), is 230 wide and reaches up to 29 + 6 = 35. Collider and painted polygon share
    // one size, so vehicles stand where the outline is drawn.
    void strip(float y, float x0, float x1) {
        auto& ground = engine.createObject("Ground");
        ground.layer = kestrava::kTrackLayer;
        ground.transform().setPosition({(x0 + x1) / 2, y - 6, 0});
        ground.addComponent<BoxCollider2D>().setSize({x1 - x0, 12});
        auto& m = ground.addComponent<MeshRenderer>();
        const float w = (x1 - x0) / 2;
        m.setPolygon({{-w, 6}, {w, 6}, {w, -6}, {-w, -6}});
        m.setVerticalGradient(Color::hex(0x7bbf4a), Color::hex(0x5b3a1f));
        m.outlinePath = {{-w, 6}, {w, 6}};
        m.outlineWidth = 1.2f;
        m.outlineColor = Color::hex(0x3f8f2a);
    }
    // The frame count is cut to a whole number, so rounding in the division can cost one frame;
    // the pictures need no exact count.
    void run(float seconds) {
        for (int i = 0; i < int(seconds / kFrame); ++i) engine.frame(kFrame);
    }
    void shoot(const std::string& file) {
        kestrava::test::expectRasterMatchesReference(*rs, file);
        std::string err;
        EXPECT_TRUE(rs->screenshot(file, err)) << err;
    }
    Color pixelAt(Vec2 world) {
        Vec3 s = camera->getComponent<Camera>()->worldToScreenPoint({world, 0});
        return rs->pixel(int(s.x), int(s.y));
    }

    Engine engine;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<RenderSystem> rs;
    GameObject* camera = nullptr;
};

TEST_F(VehicleGallery, TheWholeFleetStandsInItsOwnColours) {
    auto* cam = camera->getComponent<Camera>();
    cam->orthographicSize = 62;
    // The vehicles pull the camera towards themselves; a parked camera is wanted here.
    camera->transform().setPosition({0, 0, -3});
    // One height per row of five, so the three rows have room for 15 vehicles.
    const float rows[3] = {35, -12, -58};
    std::vector<GameObject*> cars;
    for (int n = 0; n < content::kVehicleCount; ++n) {
        const int row = n / 5, col = n % 5;
        strip(rows[row], -115, 115);
        // Vehicle 7 falls in row 1, column 2: x = -88 + 2 * 44 = 0 and y = -12 + 8 = -4, from
        // where it drops onto its strip.
        auto* o = engine.instantiate({content::vehicleTemplateName(n)}, {-88.0f + col * 44, rows[row] + 8, 0});
        cars.push_back(o);
    }
    run(2);
    // The two seconds let the vehicles settle but also moved the camera. The link is cut first and
    // the camera put back afterwards; with the link still there, the next frame would pull it away
    // again.
    for (auto* o : cars) o->getComponent<VehicleSimpleControl>()->CameraMain.reset();
    camera->transform().setPosition({0, 0, -3});
    engine.frame(kFrame);
    shoot("fleet.png");
    const auto& table = content::vehicleTable();
    for (int n = 0; n < content::kVehicleCount; ++n) {
        // Somewhere inside the hull the paint shows (lit or shaded).
        Vec2 at = cars[size_t(n)]->transform().position().xy();
        Color c = pixelAt(at + Vec2{0, -0.8f});
        Color sky = pixelAt(at + Vec2{0, 30});
        // A difference of 0.05 in one channel is enough; the vehicle counts as not drawn when red,
        // green and blue all match the point 30 above it.
        EXPECT_FALSE(std::abs(c.r - sky.r) < 0.05f && std::abs(c.g - sky.g) < 0.05f && std::abs(c.b - sky.b) < 0.05f)
            << table[size_t(n)].title << " is not drawn";
    }
}

TEST_F(VehicleGallery, ADrivingVehicleThrowsDirtAndSmokeAndBoosts) {
    camera->getComponent<Camera>()->orthographicSize = 40;
    strip(0, -200, 3000);
    auto* o = engine.instantiate({"car10"}, {0, 10, 0});
    auto* v = o->getComponent<VehicleSimpleControl>();
    // Mud under the wheels, so both dirt emitters run.
    for (auto* g : engine.allObjects())
        if (g->name == "Ground") g->tag = "Ground";
    run(1);
    v->RacePress = true;
    run(2.5f);
    shoot("driving.png");
    EXPECT_GT(o->getComponent<VehicleSimpleControl>()->ps1->particleCount(), 5);
    EXPECT_GT(v->Smoke->particleCount(), 3);
    // The boost takes two switches: BostStart gives the wanted state, and OneTime asks the vehicle
    // to take it over once.
    GameManager::BostStart = true;
    VehicleSimpleControl::OneTime = true;
    run(1.5f);
    shoot("boost.png");
    EXPECT_TRUE(o->child(0)->child(1)->activeSelf());
    // A static outlives the test, so it is put back here.
    GameManager::BostStart = false;
}

}  // namespace
