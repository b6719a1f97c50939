// Software drawing of one full 1280x720 frame of a busy driving scene, and of
// the archery scene's 3D picture.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "archery/bowAndArrow.h"
#include "content/archery_scene.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_builder.h"

namespace {

using namespace kes;

// Heights stay between 338 and 422. Ground, coins and car all take their y from here, so they line
// up.
float height(float x) { return 380 + 30 * std::sin(x * 0.01f) + 12 * std::sin(x * 0.043f + 1); }

// Fills the engine with the scene both frame benchmarks draw. The sorting orders set here run sky
// -100, hills -60 and -59, coins 5, smoke 8, car body 10, dirt 11 and wheels 12, so the wheels
// cover the dirt they throw up.
void buildBusyScene(Engine& e) {
    GameObject& camObj = e.createObject("Main Camera");
    camObj.tag = "MainCamera";
    camObj.transform().setPosition({2700, 400, -3});
    auto& cam = camObj.addComponent<Camera>();
    cam.orthographicSize = 40;
    auto& sky = e.createObject("Sky", &camObj).addComponent<GradientQuad>();
    sky.fillView = true;
    sky.stops = {{0, Color::hex(0x2f7fd6)}, {0.6f, Color::hex(0x8fd0ff)}, {1, Color::hex(0xffe2b0)}};
    sky.sortingOrder = -100;
    for (int layer = 0; layer < 2; ++layer) {
        auto& hills = e.createObject("Hills", &camObj).addComponent<MeshRenderer>();
        std::vector<Vec2> pts;
        // The points are relative to the camera, the hills' parent, so they run 90 units to either
        // side of it. The second layer lies 8 units lower with its wave shifted, so the two ridges
        // differ.
        for (float x = -90; x <= 90; x += 3) pts.push_back({x, -5.0f - layer * 8 + 7 * std::sin(x * 0.05f + layer)});
        // Two corners far below close the ridge line into a filled shape.
        pts.push_back({90, -45});
        pts.push_back({-90, -45});
        hills.setPolygon(pts);
        hills.setVerticalGradient(Color::hex(0x9fd4b0), Color::hex(0x4f9a55));
        hills.sortingOrder = -60 + layer;
        hills.gameObject().transform().setLocalPosition({0, 0, 50});
    }
    // Six streamed tiles of 1000 units; the camera sits on one seam.
    for (int t = 0; t < 6; ++t) {
        auto& tile = e.createObject("Tile").addComponent<MeshRenderer>();
        std::vector<Vec2> profile;
        // The end point is included, giving 101 points, and the next tile starts on the same x and
        // height, so no gap shows between them.
        for (float x = t * 1000.0f; x <= (t + 1) * 1000.0f; x += 10) profile.push_back({x, height(x)});
        auto outline = profile;
        // The ground is closed at y 200, well below the lowest surface of 338, so the shape never
        // crosses itself.
        outline.push_back({(t + 1) * 1000.0f, 200});
        outline.push_back({t * 1000.0f, 200});
        tile.setPolygon(outline);
        tile.setVerticalGradient(Color::hex(0xc98b4f), Color::hex(0x7a4b2a));
        // The outline follows the surface alone; the closed polygon would also draw a line down
        // the tile's sides and along its bottom.
        tile.outlinePath = profile;
        tile.outlineWidth = 2.2f;
        tile.outlineColor = Color::hex(0x58c33b);
    }
    for (int i = 0; i < 100; ++i) {
        // A hundred coins from 2620 to 2778.4, on both sides of the camera at 2700. They are 1.6
        // apart and 3 wide, so neighbours overlap in x and many pixels are drawn more than once.
        float x = 2620 + i * 1.6f;
        GameObject& coin = e.createObject("Coin");
        coin.transform().setPosition({x, height(x) + 6 + (i % 5), 0});
        auto& c = coin.addComponent<CircleRenderer>();
        c.radius = 1.5f;
        c.color = Color::hex(0xffd23f);
        c.outlineWidth = 0.4f;
        c.sortingOrder = 5;
    }
    GameObject& car = e.createObject("Vehicle");
    car.transform().setPosition({2690, height(2690) + 5, 0});
    auto& body = e.createObject("Body", &car).addComponent<MeshRenderer>();
    body.setPolygon({{-7, -1.2f}, {7.2f, -1.2f}, {7.6f, 1.4f}, {4.2f, 2.2f}, {2.6f, 5.2f}, {-3.6f, 5.2f}, {-5.2f, 2.2f}, {-7.4f, 1.8f}});
    body.color = Color::hex(0xf0513c);
    body.outlineWidth = 0.45f;
    body.sortingOrder = 10;
    for (float wx : {-4.4f, 4.8f}) {
        GameObject& w = e.createObject("Wheel", &car);
        // Relative to the car. The wheels reach 4.4 below its centre, which sits 5 above the
        // ground, so they clear the surface by 0.6 at that point.
        w.transform().setLocalPosition({wx, -1.9f, 0});
        auto& tyre = w.addComponent<CircleRenderer>();
        tyre.radius = 2.5f;
        tyre.color = Color::hex(0x2b2d36);
        tyre.outlineWidth = 0.35f;
        tyre.sortingOrder = 12;
        auto& dirt = e.createObject("Dirt", &w).addComponent<ParticleEmitter>();
        dirt.emissionRate = 40;
        dirt.direction = {-1, 1};
        dirt.startSpeed = 12;
        dirt.gravity = {0, -30};
        dirt.color = Color::hex(0x8a5a32);
        dirt.sortingOrder = 11;
    }
    auto& smoke = e.createObject("Smoke", &car).addComponent<ParticleEmitter>();
    smoke.gameObject().transform().setLocalPosition({-7.6f, 0.2f, 0});
    smoke.emissionRate = 20;
    smoke.lifetime = 1.4f;
    smoke.startSize = 1.2f;
    smoke.endSize = 3.4f;
    smoke.gravity = {0, 2.5f};
    smoke.sortingOrder = 8;

    GameObject& canvas = ui::canvas(e, "GamePlayPanel");
    // The first name is looked up by BM_SoftwareFrame1280x720 to change its text, so the two must
    // stay the same.
    const char* names[10] = {"GamePlayScoreText", "SpeedText", "CurrentLevelText", "planetText", "DistanceMultyplyeText",
                             "InstructionText", "coinsscrore", "gemsscrore", "InAirText", "NextLevelAchieveText"};
    // The first five labels are anchored to the left edge, the rest to the right, in rows 48
    // apart. Label 7, for example, is in the right column at 40 + 2 * 48 = 136.
    for (int i = 0; i < 10; ++i)
        ui::label(canvas, names[i], std::string(names[i]) + " 1234", {{i < 5 ? 0.0f : 1.0f, 0}, {i < 5 ? 180.0f : -180.0f, 40.0f + (i % 5) * 48}, {340, 44}}, 30);
    ui::slider(canvas, "FuelSlider", {{0.5f, 0}, {0, 40}, {300, 30}}).setValue(0.6f);
    ui::slider(canvas, "DistanceSlider", {{0.5f, 0}, {0, 84}, {400, 20}}).setValue(0.3f);
    ui::button(canvas, "Race", "", {{1, 1}, {-120, -110}, {180, 160}});
    ui::button(canvas, "Brake", "", {{0, 1}, {120, -110}, {180, 160}}, ui::palette::kRed);
}

/// A headless 1280x720 drawing target for `e`, or null (the benchmark skipped with the reason).
std::unique_ptr<RenderSystem> headlessTarget(Engine& e, benchmark::State& state) {
    RenderConfig cfg;
    cfg.headless = true;
    std::string err;
    auto rs = RenderSystem::create(e, cfg, err);
    // The benchmark is already marked as skipped when null comes back, so the caller just has to
    // leave before its timing loop.
    if (!rs) state.SkipWithError(err.c_str());
    return rs;
}

void BM_SoftwareFrame1280x720(benchmark::State& state) {
    // SDL picks its video driver when the subsystem starts, so this must come before the init
    // call.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    {
        // The inner block ends the render target and then the engine before SDL's video is shut
        // down below.
        Engine e;
        auto rs = headlessTarget(e, state);
        if (!rs) return;
        buildBusyScene(e);
        for (int i = 0; i < 60; ++i) e.frame(1.0f / 60);  // particles reach their steady count
        // Looked up once here, so the search by name is not part of the frame time.
        auto* score = e.find("GamePlayScoreText")->getComponent<Text>();
        // 0: as many threads as the machine gives (up to 8); else that many.
        setRasterThreads(state.range(0) > 0 ? int(state.range(0)) : 1 << 30);
        // Reports the count actually in use, which may be lower than the one asked for.
        state.counters["threads"] = rasterThreads();
        int n = 0;
        for (auto _ : state) {
            // The number cycles through 1000 to 1049, so two frames in a row never show the same
            // text while its length stays at four digits.
            score->text = std::to_string(1000 + (n++ % 50));  // one readout changes every frame
            // Draws without advancing the engine, so particles and objects stay put and the figure
            // is drawing cost alone.
            rs->drawFrame();
        }
        // The thread count outlives this benchmark's objects; without the reset, a run with one
        // thread would slow the drawing benchmarks after it.
        setRasterThreads(1 << 30);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
// Repetitions give the median frame time among the aggregates.
BENCHMARK(BM_SoftwareFrame1280x720)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same busy scene in a 2400x1080 window, drawn and presented: in software
// (presented without GL) and on the GPU. Needs a display (run under xvfb-run
// for Mesa's GL); skipped without one.
void BM_WindowFrame2400x1080(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    // Replaces the dummy driver that an earlier benchmark may have left in the environment.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        Engine e;
        RenderConfig cfg;
        cfg.width = 2400, cfg.height = 1080;
        // With vsync on, the loop would measure the wait for the display instead of the work.
        cfg.vsync = false, cfg.pace = false;
        cfg.gpu = state.range(0) == 1;
        std::string err;
        auto rs = RenderSystem::create(e, cfg, err);
        if (!rs) {
            state.SkipWithError(err.c_str());
        } else if (cfg.gpu && !rs->gpu()) {
            // Creation can succeed without a GPU renderer. Skipping then keeps software timings
            // from being reported under the gpu argument.
            state.SkipWithError("no accelerated renderer");
        } else {
            buildBusyScene(e);
            for (int i = 0; i < 60; ++i) e.frame(1.0f / 60);
            // Unlike the headless benchmark, this times whole engine frames, so the scene's update
            // is included with drawing and presenting.
            for (auto _ : state) e.frame(1.0f / 60);  // the window draws and presents at the frame's end
            state.counters["gpu"] = rs->gpu() ? 1 : 0;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Puts the headless driver back for whichever benchmark runs next.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}
BENCHMARK(BM_WindowFrame2400x1080)->ArgName("gpu")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

namespace {

// One frame of the archery scene in game: sky, ground, hills and trees, the
// drawn bow with its string, an arrow, the target, all depth-tested.
void BM_SoftwareFrameArchery(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    {
        Log storeLog;
        // The store comes before the engine that is given its pointer, so it is destroyed after
        // it.
        auto store = SettingsStore::openInMemory(storeLog);
        Engine e;
        e.setStore(store.get());
        e.log().setConsoleLevel(LogLevel::None);
        auto rs = headlessTarget(e, state);
        if (!rs) return;
        kestrava::content::registerArcheryTemplates(e);
        e.addScene("Archery", [](Engine& eng) { kestrava::content::buildArcheryScene(eng); });
        e.loadScene("Archery");
        // A frame runs before the bow is asked to start the game, and another after it, so the
        // picture shows the game under way.
        e.frame(1.0f / 60);
        e.findObjectOfType<kestrava::bowAndArrow>()->startGame();
        e.frame(1.0f / 60);
        // The engine does not advance between iterations, so the same moment of the scene is drawn
        // each time.
        for (auto _ : state) rs->drawFrame();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_SoftwareFrameArchery)->Unit(benchmark::kMillisecond);

}  // namespace
