// Pictures of the pickups and hazards, drawn headless: each piece shows up in
// its own colours, and the PNGs (in the test's working folder) are for looking at.
#include <SDL.h>

#include <cstdlib>

#include "content/pickups_content.h"
#include "content/worlds.h"
#include "engine/render/render_system.h"
#include "tests/raster_check.h"
#include "engine/render/renderer.h"
#include "pickup_fixture.h"

namespace kestrava::test {
namespace {

// Adds a headless renderer to the pickup fixture. A test builds its scene, calls shoot to draw and
// save it, and only then reads pixels, since pixelAt looks at the picture last drawn.
class GalleryTest : public PickupTest {
protected:
    void SetUp() override {
        // SDL picks its video driver during initialisation, so the variable must be set before it.
        // The dummy driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        kes::RenderConfig cfg;
        cfg.headless = true;
        cfg.width = 1280, cfg.height = 720;
        std::string err;
        rs = kes::RenderSystem::create(engine, cfg, err);
        ASSERT_TRUE(rs) << err;
        content::registerPickupTemplates(engine);
    }
    // The renderer was created on the engine, so it is released while the engine still exists.
    // This also runs after a failed SetUp, where resetting an empty pointer does nothing.
    void TearDown() override { rs.reset(); }

    /// Sky and a flat ground with one dip for a pool; the ground line also goes on `tile`.
    void backdrop(int env, float size, GameObject& tile, float dipLeft, float dipWidth, float dipDepth) {
        // The size is half the height of the view. At 16:9 the view reaches about 1.78 sizes to
        // each side, so ground drawn out to twice the size leaves no gap at the edges.
        auto* cam = camera->getComponent<kes::Camera>();
        cam->orthographicSize = size;
        const auto& look = content::worldLook(env);
        GameObject& sky = engine.createObject("Sky", camera);
        auto& g = sky.addComponent<kes::GradientQuad>();
        g.fillView = true;
        g.setColors(look.skyTop, look.skyBottom);
        g.sortingOrder = -100;
        GameObject& ground = engine.createObject("Ground");
        auto& m = ground.addComponent<kes::MeshRenderer>();
        float w = size * 2, r = dipLeft + dipWidth;
        // The dip has sloped sides and a flat floor. The dip at 24, 22 wide and 5 deep, runs
        // through (24, 0), (27, -4), (31, -5), (39, -5), (43, -4) and (46, 0). A width under 14
        // would make the two floor points cross over.
        std::vector<Vec2> line{{-w, 0}, {dipLeft, 0}, {dipLeft + 3, -dipDepth * 0.8f}, {dipLeft + 7, -dipDepth},
                               {r - 7, -dipDepth}, {r - 3, -dipDepth * 0.8f}, {r, 0}, {w, 0}};
        // The collider has to be on the tile before a water pool is made there, because the pool
        // takes its shape from this line while it is built.
        tile.addComponent<kes::EdgeCollider2D>().setPoints(line);
        std::vector<Vec2> poly = line;
        // The two lower corners go right first and then left, so they continue the surface line
        // into a closed ring that doesn't cross itself.
        poly.push_back({w, -size});
        poly.push_back({-w, -size});
        m.setPolygon(poly);
        m.setVerticalGradient(look.ground, look.groundDeep);
        m.outlinePath = line;
        m.outlineWidth = size * 0.03f;
        m.outlineColor = look.cap;
    }
    /// A run-time template held where it was placed (no fall for the picture).
    GameObject& placed(const char* name, Vec2 at) {
        // The name must belong to a registered template whose object has a Rigidbody2D, since both
        // results are used without a check.
        GameObject& o = *engine.instantiate({name}, {at, 0});
        o.getComponent<kes::Rigidbody2D>()->setBodyType(kes::BodyType2D::Static);
        return o;
    }
    void shoot(const std::string& file) {
        // Three short frames, 0.03 seconds in all, run the start hooks and draw the scene while
        // moving parts barely move: a blade at 50 degrees a second turns only 1.5 degrees.
        frames(3, 0.01f);
        expectRasterMatchesReference(*rs, file);
        std::string err;
        EXPECT_TRUE(rs->screenshot(file, err)) << err;
    }
    kes::Color pixelAt(Vec2 world) {
        // The camera turns the world point into screen coordinates, which are cut to whole pixels.
        // The point has to lie inside the view.
        Vec3 s = camera->getComponent<kes::Camera>()->worldToScreenPoint({world, 0});
        return rs->pixel(int(s.x), int(s.y));
    }
    // Compares red, green and blue one by one and ignores alpha.
    static bool near(kes::Color a, kes::Color b, float tol = 0.12f) {
        return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
    }

    std::unique_ptr<kes::RenderSystem> rs;
};

TEST_F(GalleryTest, PickupsAndHazardsOnEarth) {
    camera->transform().setPosition({0, 14, -10});
    GameObject& tile = engine.createObject("Tile");
    // The spot after the four coins, which stand 7.5 apart from -42: this gives -12. It is worked
    // out early because the ground's dip at x + 36 must exist before the pool that fills it.
    const float x = -42 + 4 * 7.5f;
    backdrop(1, 28, tile, x + 36, 22, 5);
    engine.beginBuild();
    float cx = -42;
    for (int v : {1, 2, 5, 10}) {
        content::makeCoin(engine, tile, {cx, 6}, v);
        cx += 7.5f;
    }
    content::makeDiamond(engine, tile, {x, 6});
    GameObject& can = content::makeFuelCan(engine, tile, {x + 8, 4});
    content::makeStone(engine, tile, {x + 16.5f, 0}, 1.5f);  // a small one: stones are wide
    content::makeBladeSet(engine, tile, {x + 27, 0});
    GameObject& slot = content::makeSpaceship(engine, tile, {x + 2, 30});
    content::makeWaterPool(engine, tile, {x + 36, 0}, 22, 5);
    engine.endBuild();
    can.setActive(true);
    placed("Gem", {-40, 24});
    placed("Magnet", {-28, 24});
    placed("TelePortal", {40, 8});
    (void)slot;
    shoot("pickups_earth.png");

    // The coin's face is gold and the blade's disc is steel.
    EXPECT_TRUE(near(pixelAt({-42, 6 + 1.8f}), kes::Color::hex(0xffd23f)));
    // A point up and to the left of the blade's centre at y 7, on the disc and away from its
    // middle. Steel is checked as a bright grey: red and blue nearly equal, and red above one
    // half.
    kes::Color steel = pixelAt({x + 27 - 4.0f * 0.6f, 7 + 4.0f * 0.6f});
    EXPECT_NEAR(steel.r, steel.b, 0.08f);
    EXPECT_GT(steel.r, 0.5f);
    // The water shows the world's water colour through its gradient.
    kes::Color water = content::worldLook(1).water;
    // The pool runs from x + 36 over 22 units, so this is its middle, a little under the surface.
    // The gradient shades the water there, hence the wide tolerance below.
    kes::Color seen = pixelAt({x + 47, -1.5f});
    EXPECT_GT(seen.b, seen.r);
    EXPECT_TRUE(near(seen, water, 0.35f));
}

TEST_F(GalleryTest, WaterInEveryWorld) {
    camera->transform().setPosition({0, 0, -10});
    camera->getComponent<kes::Camera>()->orthographicSize = 40;
    camera->getComponent<kes::Camera>()->backgroundColor = kes::Color::hex(0x303640);
    std::vector<GameObject*> pools;
    GameObject& tile = engine.createObject("Tile");
    for (int n = 1; n <= 12; ++n) {
        // Six pools to a row and two rows: world 8 is in the second column of the lower row, at x
        // -43.5, y -14.
        float px = -66 + float((n - 1) % 6) * 22.5f, py = n <= 6 ? 18 : -14;
        const auto& look = content::worldLook(n);
        GameObject& bank = engine.createObject("Bank");
        auto& m = bank.addComponent<kes::MeshRenderer>();
        m.setPolygon({{px - 1, py + 2}, {px + 21, py + 2}, {px + 21, py - 12}, {px - 1, py - 12}});
        m.setVerticalGradient(look.ground, look.groundDeep);
        // The world number is shared by the pools, and a pool reads it in its first frame. Set the
        // number, build, then run a frame: without the frame in each round, the pools would all
        // dress for the last world.
        GameManager::EnvirenmentNo = n;
        engine.beginBuild();
        pools.push_back(&content::makeWaterPool(engine, tile, {px, py}, 20, 8));
        engine.endBuild();
        frames(1);  // each pool dresses itself for its own world
    }
    shoot("pickups_water.png");
    // Checked only after the last pool is built, so this also shows that the earlier ones keep
    // their colour when the number changes.
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(pools[size_t(n - 1)]->getComponent<kes::Renderer>()->sharedMaterial()->color(),
                  content::worldLook(n).water)
            << "world " << n;
}

}  // namespace
}  // namespace kestrava::test
