// Draws tiles of several worlds off-screen and checks that each world's sky,
// ground and cap reach the picture. With KES_TRACK_SHOTS=<folder> set, the
// pictures are also written there as PNG files.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "content/tiles.h"
#include "content/track_content.h"
#include "content/worlds.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "tests/track/track_fixture.h"

namespace kestrava::testing {
namespace {

class TrackLookTest : public TrackFixture {
protected:
    void SetUp() override {
        TrackFixture::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        kes::RenderConfig cfg;
        cfg.headless = true;
        cfg.width = 960, cfg.height = 540;
        std::string err;
        rs = kes::RenderSystem::create(engine, cfg, err);
        ASSERT_TRUE(rs) << err;
        camObj = &engine.createObject("Main Camera");
        camObj->tag = "MainCamera";
        cam = &camObj->addComponent<kes::Camera>();
        cam->orthographicSize = 40;
        content::buildBackdrops(engine, *camObj);
    }
    void TearDown() override {
        rs.reset();
        TrackFixture::TearDown();
    }

    /// Lays the given templates in a row dressed for world n and looks at x.
    void stage(int world, std::vector<int> templates, float x, int level = 1) {
        GameManager::EnvirenmentNo = world;
        setLevel(level);
        for (size_t i = 0; i < 12; ++i) camObj->child(i)->setActive(int(i) == world - 1);
        auto& gen = content::buildTrackGenerator(engine);
        auto& g = *gen.getComponent<MyTerrain2DGenerator>();
        std::vector<kes::TemplateRef> chosen;
        for (int t : templates) chosen.push_back({content::tileTemplateName(t)});
        g.TerrainTemplate.assign(51, chosen[0]);  // whatever index is drawn, this tile comes
        gen.setActive(true);
        car->transform().setPosition({-1, 400, 0});  // only the opening tile in the first frame
        frame();
        for (size_t i = 1; i < templates.size(); ++i) {
            g.TerrainTemplate.assign(51, chosen[i]);
            car->transform().setPosition({g._nextTerrainPos.x + 1, 400, 0});
            frame();
        }
        desc = &content::tileDescs()[size_t(templates[0])];
        float y = content::tileDescs()[size_t(templates[size_t(x / 1000)])].height(std::fmod(x, 1000.f));
        camObj->transform().setPosition({x, y + 15, -10});
        car->transform().setPosition({x - 1, 400, 0});
        frame();
        rs->drawFrame();
        surfaceY = y;
    }
    void shoot(const std::string& name) {
        if (const char* dir = std::getenv("KES_TRACK_SHOTS")) {
            std::string err;
            EXPECT_TRUE(rs->screenshot(std::string(dir) + "/" + name + ".png", err)) << err;
        }
    }
    kes::Color pixelAtWorld(kes::Vec2 w) {
        kes::Vec3 s = cam->worldToScreenPoint({w, 0});
        return rs->pixel(int(s.x), int(s.y));
    }
    static float distance(kes::Color a, kes::Color b) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
    }

    std::unique_ptr<kes::RenderSystem> rs;
    kes::GameObject* camObj = nullptr;
    kes::Camera* cam = nullptr;
    const content::TileDesc* desc = nullptr;
    float surfaceY = 0;
};

TEST_F(TrackLookTest, EachWorldDrawsItsSkyGroundAndCap) {
    const struct {
        int world;
        std::vector<int> tiles;
        float x;
    } shots[] = {{1, {0, 5}, 600},  {2, {7, 12}, 1400}, {3, {4, 9}, 1250}, {4, {13, 13}, 1330},
                 {5, {10, 20}, 1600}, {6, {3, 24}, 1700}, {7, {16, 25}, 1310}, {8, {22}, 500},
                 {9, {31}, 520},      {10, {28}, 450},    {11, {35}, 650},     {12, {40, 40}, 1420}};  // clear of the rock ledge at the start
    for (const auto& s : shots) {
        const content::WorldLook& w = content::worldLook(s.world);
        SCOPED_TRACE(w.name);
        stage(s.world, s.tiles, s.x);
        shoot("world" + std::to_string(s.world) + "_" + w.name);
        // Well below the surface only the ground fill shows, blending towards the deep colour.
        kes::Color below = pixelAtWorld({s.x, surfaceY - 20});
        EXPECT_LT(distance(below, kes::Color::lerp(w.ground, w.groundDeep, 0.4f)), 0.35f);
        // Just under the surface lies the cap.
        kes::Color capPx = pixelAtWorld({s.x, surfaceY - 1.5f});
        EXPECT_LT(distance(capPx, w.cap), 0.35f);
        // The top of the view is the world's sky.
        kes::Color top = rs->pixel(6, 1);
        EXPECT_LT(distance(top, w.skyTop), 0.3f);
        for (auto* o : engine.findObjectsOfType<MyTerrain2DGenerator>(true)) {
            for (auto& t : o->_createdTerrains) engine.destroy(t.get());
            engine.destroy(&o->gameObject());
        }
        engine.flush();
    }
}

}  // namespace
}  // namespace kestrava::testing
