/*
 * Builds one fixed picture from the engine's own components, entirely between beginBuild and
 * endBuild. Sky, sun and clouds are children of the camera, so they stay put in the view, while
 * hills, terrain, coins and vehicle stand in the world. What rests on or hovers over the road
 * takes its height from groundHeight, the curve that also draws it. Sorting orders run from -100
 * for the sky to 20 for the distance mark and decide what covers what.
 */
#include "content/test_scene.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_builder.h"
#include "runstate/layers.h"

namespace kes {

namespace {

// Swings around -17 by at most 7.5 either way, so it stays between -24.5 and -9.5. Changing it
// moves the road, the coins, the vehicle and the mark together.
float groundHeight(float x) { return -17 + 5 * std::sin(x * 0.045f) + 2.5f * std::sin(x * 0.13f + 1.0f); }

// Makes one band of hills: a sum of two sines as the upper edge, closed far below it. The second
// sine runs 2.3 times as fast at 0.45 of the height, so the crests do not repeat evenly.
MeshRenderer& hills(Engine& e, const char* name, float base, float amp, float freq, float phase, Color top, Color bottom,
                    int order) {
    GameObject& o = e.createObject(name);
    auto& m = o.addComponent<MeshRenderer>();
    std::vector<Vec2> pts;
    // 55 steps of 4 lead from -110 to 110, so the curve ends right above the first closing corner;
    // the .01 is slack for rounding.
    for (float x = -110; x <= 110.01f; x += 4)
        pts.push_back({x, base + amp * std::sin(x * freq + phase) + amp * 0.45f * std::sin(x * freq * 2.3f + phase * 1.7f)});
    // The outline goes on clockwise: down the right side, then back along the bottom. In the other
    // order the edges would cross.
    pts.push_back({110, -60});
    pts.push_back({-110, -60});
    m.setPolygon(pts);
    m.setVerticalGradient(top, bottom);
    m.sortingOrder = order;
    return m;
}

}  // namespace

void buildRenderTestScene(Engine& e) {
    e.beginBuild();

    GameObject& camObj = e.createObject("Main Camera");
    camObj.tag = "MainCamera";
    camObj.transform().setPosition({0, 0, -10});
    auto& cam = camObj.addComponent<Camera>();
    cam.orthographicSize = 40;
    // The same colour as the sky's last stop, so an area the quad did not cover would blend in.
    cam.backgroundColor = testscene::kSkyHorizon;

    // The backdrop rides along with the camera, as the game's backdrops do.
    GameObject& sky = e.createObject("Sky", &camObj);
    auto& grad = sky.addComponent<GradientQuad>();
    grad.fillView = true;
    grad.stops = {{0, testscene::kSkyTop}, {0.55f, Color::hex(0x8fd0ff)}, {1, testscene::kSkyHorizon}};
    grad.sortingOrder = -100;

    GameObject& sun = e.createObject("Sun", &camObj);
    sun.transform().setLocalPosition({44, 22, 20});
    auto& glow = sun.addComponent<CircleRenderer>();
    glow.radius = 10;
    glow.color = Color::hex(0xfff6c8, 0.35f);
    glow.sortingOrder = -90;
    GameObject& sunCore = e.createObject("SunCore", &sun);
    auto& core = sunCore.addComponent<CircleRenderer>();
    core.radius = 6;
    core.color = Color::hex(0xfff2a8);
    // One above the glow, so the core is drawn over its own halo.
    core.sortingOrder = -89;

    const Vec2 puffs[] = {{0, 0}, {4, 1.5f}, {8, 0}, {3.5f, -1}};
    const Vec2 clouds[] = {{-45, 24}, {-5, 30}, {20, 18}};
    for (Vec2 c : clouds) {
        GameObject& cloud = e.createObject("Cloud", &camObj);
        cloud.transform().setLocalPosition({c, 20});
        for (Vec2 p : puffs) {
            GameObject& puff = e.createObject("Puff", &cloud);
            puff.transform().setLocalPosition({p, 0});
            auto& cr = puff.addComponent<CircleRenderer>();
            // Only the puff with a positive offset, the second, gets the larger radius; it makes
            // the cloud's crown.
            cr.radius = p.y > 0 ? 4.2f : 3.2f;
            cr.color = Color{1, 1, 1, 0.92f};
            cr.sortingOrder = -80;
        }
    }

    // Lower order means further back: the far hills at -60, the near ones at -50, and the terrain
    // at 0 in front of both.
    hills(e, "FarHills", -2, 7, 0.035f, 0.4f, Color::hex(0x9fd4b0), Color::hex(0x86bfa4), -60);
    hills(e, "NearHills", -9, 6, 0.05f, 2.1f, Color::hex(0x6cbf62), Color::hex(0x4f9a55), -50);

    GameObject& ground = e.createObject("Terrain");
    ground.layer = kestrava::kTrackLayer;
    auto& terrain = ground.addComponent<MeshRenderer>();
    std::vector<Vec2> profile;
    for (float x = -100; x <= 100.01f; x += 2) profile.push_back({x, groundHeight(x)});
    // The polygon needs the two bottom corners but the green edge must not follow them, so the
    // profile is kept apart and used alone as the outline path below.
    std::vector<Vec2> outline = profile;
    outline.push_back({100, -60});
    outline.push_back({-100, -60});
    terrain.setPolygon(outline);
    terrain.setVerticalGradient(Color::hex(0xc98b4f), Color::hex(0x7a4b2a));
    terrain.outlinePath = profile;
    terrain.outlineWidth = 2.2f;
    terrain.outlineColor = Color::hex(0x58c33b);
    terrain.sortingOrder = 0;

    // Coins hovering over the road.
    for (int i = 0; i < 6; ++i) {
        // Six coins from x = 8 to x = 38, each 7 above the road under it.
        float x = 8 + i * 6.0f;
        GameObject& coin = e.createObject("Coin");
        coin.transform().setPosition({x, groundHeight(x) + 7, 0});
        auto& c = coin.addComponent<CircleRenderer>();
        c.radius = 1.8f;
        c.color = Color::hex(0xffd23f);
        c.outlineWidth = 0.45f;
        c.outlineColor = Color::hex(0xb7791f);
        c.sortingOrder = 5;
    }

    // A jeep-like vehicle resting on the slope.
    float vx = -22;
    // Slope from the heights one unit either side, hence the 2.0 for the distance between them. At
    // x = -22 they differ by about 0.06, which tilts the vehicle by roughly 1.8 degrees.
    float slope = std::atan2(groundHeight(vx + 1) - groundHeight(vx - 1), 2.0f) * kRad2Deg;
    GameObject& car = e.createObject("Vehicle");
    car.tag = "Car";
    // The wheels' centres sit 1.9 below this origin and have a radius of 2.5, so the tyres reach
    // 4.4 down and end 0.2 above the road. Change those numbers together.
    car.transform().setPosition({vx, groundHeight(vx) + 4.6f, 0});
    car.transform().setRotationZ(slope);

    GameObject& exhaust = e.createObject("Smoke", &car);
    exhaust.transform().setLocalPosition({-7.6f, 0.2f, 0});
    auto& smoke = exhaust.addComponent<ParticleEmitter>();
    smoke.direction = {-1, 0.4f};
    smoke.emissionRate = 18;
    smoke.lifetime = 1.4f;
    smoke.startSpeed = 5;
    smoke.startSize = 1.2f;
    smoke.endSize = 3.4f;
    // Points upwards, so the smoke rises while the damping slows it.
    smoke.gravity = {0, 2.5f};
    smoke.damping = 0.5f;
    smoke.startColor = Color{1, 1, 1, 0.7f};
    smoke.setSharedMaterial(Materials::define("Materials/testSmoke", Color::hex(0xdfe6ee)));
    smoke.sortingOrder = 8;

    GameObject& body = e.createObject("VehicleBody", &car);
    auto& hull = body.addComponent<MeshRenderer>();
    // Corners are in the vehicle's own space, so the hull follows the car's position and tilt.
    hull.setPolygon({{-7, -1.2f}, {7.2f, -1.2f}, {7.6f, 1.4f}, {4.2f, 2.2f}, {2.6f, 5.2f}, {-3.6f, 5.2f}, {-5.2f, 2.2f}, {-7.4f, 1.8f}});
    hull.setSharedMaterial(Materials::define("Materials/testBody", testscene::kBody));
    hull.outlineWidth = 0.45f;
    hull.sortingOrder = 10;
    GameObject& glass = e.createObject("Window", &car);
    auto& win = glass.addComponent<MeshRenderer>();
    win.setPolygon({{2.1f, 2.5f}, {1.3f, 4.5f}, {-3.0f, 4.5f}, {-4.0f, 2.5f}});
    win.color = Color::hex(0xbfe9ff);
    win.outlineWidth = 0.3f;
    // Above the hull at 10; the wheels at 12 and hubs at 13 then cover both.
    win.sortingOrder = 11;

    for (float wx : {-4.4f, 4.8f}) {
        GameObject& wheel = e.createObject("Wheel", &car);
        wheel.transform().setLocalPosition({wx, -1.9f, 0});
        auto& tyre = wheel.addComponent<CircleRenderer>();
        tyre.radius = 2.5f;
        tyre.color = Color::hex(0x2b2d36);
        tyre.outlineWidth = 0.35f;
        tyre.outlineColor = Color::hex(0x111218);
        tyre.sortingOrder = 12;
        GameObject& hub = e.createObject("Hub", &wheel);
        auto& h = hub.addComponent<CircleRenderer>();
        h.radius = 1.0f;
        h.color = Color::hex(0xc9ced8);
        h.sortingOrder = 13;
    }

    GameObject& tag = e.createObject("DistanceMark");
    tag.transform().setPosition({30, groundHeight(30) + 16, 0});
    auto& mark = tag.addComponent<TextMesh>();
    mark.text = "100 m";
    mark.characterSize = 3.2f;
    mark.color = Color::hex(0xffffff);
    mark.sortingOrder = 20;

    // Interface.
    GameObject& canvas = ui::canvas(e, "Canvas");
    auto& title = ui::label(canvas, "Title", "KESTRAVA", {{0.5f, 0}, {0, 70}, {700, 100}}, 76, testscene::kTitle);
    title.outlineWidth = 6;
    ui::label(canvas, "Subtitle", "hill driving", {{0.5f, 0}, {0, 130}, {500, 40}}, 28);

    auto& fuel = ui::slider(canvas, "FuelSlider", {{0, 0}, {40, 40}, {280, 34}, {0, 0}}, ui::palette::kGreen);
    // The range is set before the value, so that 70 is judged against 0 to 100.
    fuel.minValue = 0;
    fuel.maxValue = 100;
    fuel.setValue(70);
    ui::label(canvas, "FuelLabel", "FUEL", {{0, 0}, {40, 80}, {200, 30}, {0, 0}}, 24, ui::palette::kWhite,
              TextAlign::MiddleLeft);

    auto& coins = ui::panel(canvas, "CoinPanel", {{1, 0}, {-30, 30}, {220, 64}, {1, 0}});
    coins.cornerRadius = 32;
    // Icon and text hang on the panel's own object, so they move with it.
    auto& coinIcon = ui::image(coins.gameObject(), "CoinIcon", {{0, 0.5f}, {38, 0}, {40, 40}}, Color::hex(0xffd23f));
    coinIcon.shape = ImageShape::Ellipse;
    coinIcon.outlineWidth = 4;
    coinIcon.outlineColor = Color::hex(0xb7791f);
    ui::label(coins.gameObject(), "CoinText", "1250", {{1, 0.5f}, {-24, 0}, {140, 50}, {1, 0.5f}}, 34, ui::palette::kWhite,
              TextAlign::MiddleRight);

    auto& boost = ui::image(canvas, "BoostFill", {{0, 1}, {110, -110}, {120, 120}}, Color::hex(0x2f8cf0, 0.9f));
    boost.shape = ImageShape::Ellipse;
    boost.fillMethod = FillMethod::Radial;
    boost.fillAmount = 0.65f;
    boost.outlineWidth = 5;
    boost.outlineColor = Color{1, 1, 1, 0.9f};

    // Nothing is attached to the button; it is there to be drawn.
    auto& play = ui::button(canvas, "PlayButton", "PLAY", {{1, 1}, {-160, -100}, {240, 96}}, ui::palette::kGreen, 40);
    (void)play;

    e.endBuild();
}

}  // namespace kes
