// 3D drawing through a perspective camera: depth order whatever the drawing
// order, an arrow through a board, directional shading, wide lines, the near plane.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/mesh3d.h"
#include "engine/render/render_system.h"

namespace kes {
namespace {

class Draw3D : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        RenderConfig cfg;
        cfg.headless = true;
        cfg.width = 320, cfg.height = 240;
        std::string err;
        rs = RenderSystem::create(engine, cfg, err);
        ASSERT_TRUE(rs) << err;
        GameObject& o = engine.createObject("Main Camera");
        o.tag = "MainCamera";
        o.transform().setPosition({0, 0, -10});
        cam = &o.addComponent<Camera>();
        cam->orthographic = false;
        cam->fieldOfView = 60;
        cam->backgroundColor = Color{0, 0, 0, 1};
    }
    MeshRenderer3D& mesh(const char* name, Mesh3D m, Vec3 at, bool lit = false) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(at);
        auto& r = o.addComponent<MeshRenderer3D>();
        r.mesh = std::move(m);
        r.lit = lit;
        return r;
    }
    Color at(Vec3 world) {
        Vec3 s = cam->worldToScreenPoint(world);
        return rs->pixel(int(s.x), int(s.y));
    }
    void draw() { rs->drawFrame(); }

    Engine engine;
    std::unique_ptr<RenderSystem> rs;
    Camera* cam = nullptr;
};

bool is(Color c, Color want, float tol = 4.0f / 255) {
    return std::abs(c.r - want.r) <= tol && std::abs(c.g - want.g) <= tol && std::abs(c.b - want.b) <= tol;
}

constexpr Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1}, kYellow{1, 1, 0, 1};

TEST_F(Draw3D, NearerSurfacesWinWhateverTheDrawingOrder) {
    auto& nearBox = mesh("near", meshes::box({2, 2, 2}, kRed), {0, 0, 0});
    auto& farBox = mesh("far", meshes::box({8, 8, 1}, kBlue), {0, 0, 5});
    for (int order : {0, 1}) {
        nearBox.sortingOrder = order;
        farBox.sortingOrder = 1 - order;
        draw();
        EXPECT_TRUE(is(at({0, 0, -1}), kRed)) << order;
        EXPECT_TRUE(is(at({3, 3, 4.5f}), kBlue)) << order;
    }
    // Perspective: the same box looks smaller further away.
    Vec3 a = cam->worldToScreenPoint({1, 0, -1}), b = cam->worldToScreenPoint({1, 0, 4.5f});
    EXPECT_GT(a.x, b.x);
}

TEST_F(Draw3D, AnArrowThroughABoardShowsOnlyInFrontOfIt) {
    // A rod along z through a board in the plane z = 0; the rod is drawn first.
    Mesh3D rod = meshes::rod(4, 0.1f, 0.1f, 8, kYellow);
    auto& arrow = mesh("arrow", rod, {0.8f, 0, -2});
    arrow.transform().setRotation(Quat::axisAngle({0, 1, 0}, -90));  // +x of the rod along +z
    mesh("board", meshes::box({4, 4, 0.05f}, kGreen), {0, 0, 0});
    draw();
    EXPECT_TRUE(is(at({0.8f, 0, -1.5f}), kYellow));
    EXPECT_TRUE(is(at({0.8f, 0, 1.5f}), kGreen));
    // Moved wholly in front, it shows along its length.
    arrow.transform().setPosition({0.8f, 0, -4.5f});
    draw();
    EXPECT_TRUE(is(at({0.8f, 0, -1.0f}), kYellow));
}

TEST_F(Draw3D, LitSidesFollowTheLightDirection) {
    Shading3D::direction = {0, 0, 1};  // shining along the view
    Shading3D::ambient = 0.4f;
    // One triangle facing the camera (and the light), one seen edge-on to the light.
    mesh("facing", meshes::triangle({-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, Color{1, 1, 1, 1}), {-2, 0, 0}, true);
    mesh("sideways", meshes::triangle({0, -1, -1}, {0, -1, 1}, {0, 1, 0}, Color{1, 1, 1, 1}), {2.5f, 0, 0}, true);
    draw();
    EXPECT_TRUE(is(at({-2, -0.3f, 0}), Color{1, 1, 1, 1}));
    Vec3 s = cam->worldToScreenPoint({2.5f, -0.3f, -0.4f});
    EXPECT_TRUE(is(rs->pixel(int(s.x) - 1, int(s.y)), Color{0.4f, 0.4f, 0.4f, 1}, 8.0f / 255));
    Shading3D::direction = {0.35f, -0.75f, 0.55f};
    Shading3D::ambient = 0.45f;
}

TEST_F(Draw3D, LinesHaveTheirWorldWidthAndDepth) {
    GameObject& o = engine.createObject("string");
    auto& line = o.addComponent<LineRenderer>();
    line.positions = {{-3, 0, 0}, {0, 1, 0}, {3, 0, 0}};
    line.setWidth(0.5f, 0.5f);
    line.color = kRed;
    draw();
    EXPECT_TRUE(is(at({-1.5f, 0.5f, 0}), kRed));
    // Width: about 0.5 units at depth 10 (120 px per unit at depth 1 for 240 rows and 60 degrees).
    Vec3 c = cam->worldToScreenPoint({3, 0, 0});
    int x = int(c.x) - 12, lit = 0;
    for (int y = int(c.y) - 30; y < int(c.y) + 30; ++y) lit += rs->pixel(x, y).r > 0.5f;
    float px = 0.5f * cam->pixelsPerUnit(10);
    EXPECT_NEAR(lit, px, 2.5f);
    // Behind a board the line is hidden.
    mesh("board", meshes::box({10, 10, 0.1f}, kGreen), {0, 0, -1});
    draw();
    EXPECT_TRUE(is(at({-1.5f, 0.5f, 0}), kGreen));
}

TEST_F(Draw3D, GeometryBehindTheCameraIsCutNotDrawnWrapped) {
    // A floor from behind the camera to far ahead.
    Mesh3D floor;
    floor.vertices = {{-5, -1, -30}, {5, -1, -30}, {5, -1, 30}, {-5, -1, 30}};
    floor.triangles = {0, 1, 2, 0, 2, 3};
    floor.paint(kGreen);
    mesh("floor", floor, {0, 0, 0});
    draw();
    EXPECT_TRUE(is(rs->pixel(160, 235), kGreen));  // the floor under the camera's feet
    EXPECT_TRUE(is(rs->pixel(160, 20), Color{0, 0, 0, 1}));  // and no sky painted green
}

TEST_F(Draw3D, ManyThreadsDrawTheSameDepthTestedPixelsAsOne) {
    // Crossing translucent and opaque shapes, so order and depth both matter.
    mesh("a", meshes::box({4, 3, 3}, Color{1, 0.5f, 0.2f, 1}), {-1, 0, 2}, true).transform().setEulerAngles({20, 35, 10});
    mesh("b", meshes::box({5, 1, 1}, Color{0.2f, 0.6f, 1, 0.6f}), {0.5f, 0.3f, 1}, true).transform().setEulerAngles({0, -30, 25});
    mesh("c", meshes::tube({{-4, -2, 0}, {0, 2, 3}, {4, -1, 6}}, 0.6f, 0.2f, 12, kGreen), {0, 0, 0}, true);
    std::vector<std::vector<Color>> pictures;
    for (int threads : {1, 8}) {
        setRasterThreads(threads);
        draw();
        std::vector<Color> px;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) px.push_back(rs->pixel(x, y));
        pictures.push_back(std::move(px));
    }
    setRasterThreads(1 << 30);
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    int differ = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i) differ += !(pictures[0][i] == pictures[1][i]);
    EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace kes
