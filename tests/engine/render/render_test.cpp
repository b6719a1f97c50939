// Headless frames probed pixel by pixel, cameras, materials and drawables.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/painter.h"
#include "engine/render/particles.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/text_cache.h"
#include "engine/ui/ui_builder.h"

// The engine tests do not link the content library; the scene is compiled in.
#include "content/test_scene.cpp"

namespace kes {
namespace {

::testing::AssertionResult near(Color got, Color want, float tol = 3.0f / 255) {
    // Alpha is left out of the comparison, so a probe says nothing about it. The default tolerance
    // is three 8-bit levels per channel, which absorbs rounding in blending and gradients.
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r * 255 << ", " << got.g * 255 << ", " << got.b * 255
                                         << ") want (" << want.r * 255 << ", " << want.g * 255 << ", " << want.b * 255
                                         << ")";
}

// Gives each test its own engine and a windowless render system of 320x180. The system is
// registered with the engine, so a test builds objects, calls frame() and probes the result with
// at(). The engine is declared before rs and therefore outlives it.
class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads this variable when video starts, so it has to be set before the init call. The
        // dummy driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        open(320, 180);
    }
    void TearDown() override {
        rs.reset();
        // Font paths are static and shared by the whole process. Putting them back here keeps a
        // test that points them at files that do not exist from taking the text away from the
        // tests after it.
        TextCache::setFontPaths("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    }
    void open(int w, int h) {
        // Tests call open() again to change size or to get a fresh text cache, so the old system
        // goes before its successor is made. Objects and cameras belong to the engine and stay.
        rs.reset();
        RenderConfig cfg;
        cfg.headless = true;
        cfg.width = w, cfg.height = h;
        std::string err;
        rs = RenderSystem::create(engine, cfg, err);
        ASSERT_TRUE(rs) << err;
        engine.addSystem(rs.get());  // draw every frame, as a window does
    }
    Camera& camera(float size, Vec3 pos = {0, 0, -10}) {
        GameObject& o = engine.createObject("Main Camera");
        // Camera::main() finds cameras by this tag. With size 10 on 180 rows the view is 20 units
        // high, so one unit is 9 pixels and world (-4, 4) lands on pixel (124, 54).
        o.tag = "MainCamera";
        o.transform().setPosition(pos);
        auto& c = o.addComponent<Camera>();
        c.orthographicSize = size;
        c.backgroundColor = Color{0, 0, 0, 1};
        return c;
    }
    Vec2 screenOf(Camera& c, Vec2 world) {
        Vec3 s = c.worldToScreenPoint({world, 0});
        return {s.x, s.y};
    }
    // Truncation picks the pixel that contains the point.
    Color at(Vec2 px) { return rs->pixel(int(px.x), int(px.y)); }
    void frame() { engine.frame(1.0f / 60); }

    Engine engine;
    std::unique_ptr<RenderSystem> rs;
};

TEST_F(Headless, FrameShowsSkyGradientEndsConcavePolygonAndLabel) {
    const Color top = Color::hex(0xe03030), bottom = Color::hex(0x2040e0), green = Color::hex(0x30c040);
    Camera& cam = camera(10);
    GameObject& sky = engine.createObject("Sky", &cam.gameObject());
    auto& g = sky.addComponent<GradientQuad>();
    g.fillView = true;
    g.setColors(top, bottom);
    g.sortingOrder = -10;

    // An L: the notch at the top right must stay sky.
    GameObject& l = engine.createObject("L");
    auto& mesh = l.addComponent<MeshRenderer>();
    // The notch spans x and y from -2 to 6, so (3, 3) lies well inside it, while (-4, 4) and (4,
    // -4) lie in the two arms.
    mesh.setPolygon({{-6, -6}, {6, -6}, {6, -2}, {-2, -2}, {-2, 6}, {-6, 6}});
    mesh.color = green;

    GameObject& canvas = ui::canvas(engine, "Canvas");
    auto& plate = ui::image(canvas, "Plate", {{0, 1}, {0, 0}, {300, 120}, {0, 1}}, Color::hex(0x202020));
    (void)plate;
    auto& label = ui::label(canvas, "Label", "Hello", {{0, 1}, {20, -20}, {260, 80}, {0, 1}}, 60);
    // With outline and shadow off, the glyphs are the only bright thing over the dark plate, whose
    // red is 32 of 255 and far below the 0.8 threshold.
    label.outlineWidth = 0, label.shadowOffset = {}, label.color = Color{1, 1, 1, 1};
    frame();

    // Rows are sampled at their centres: row 0 of 180 sits at 0.5 / 180 and the last at 179.5 /
    // 180. The probed columns lie right of the plate, which ends at x 75.
    EXPECT_TRUE(near(rs->pixel(160, 0), g.sample(0.5f / 180)));
    EXPECT_TRUE(near(rs->pixel(300, 179), g.sample(179.5f / 180)));
    EXPECT_TRUE(near(rs->pixel(300, 0), top, 6.0f / 255));
    EXPECT_TRUE(near(rs->pixel(300, 179), bottom, 6.0f / 255));
    EXPECT_TRUE(near(at(screenOf(cam, {-4, 4})), green));
    EXPECT_TRUE(near(at(screenOf(cam, {4, -4})), green));
    // The wide tolerance makes this check stricter, since even a rough green would count as
    // filled.
    EXPECT_FALSE(near(at(screenOf(cam, {3, 3})), green, 0.2f)) << "the notch of a concave polygon was filled";

    // The label box (scaled 320/1280 from reference pixels) holds white glyph pixels.
    auto countBright = [&] {
        int n = 0;
        // The box at a quarter scale: offset 20 and size 260x80 become x from 5 to 70 and y from 5
        // to 25.
        for (int y = 180 - 25; y < 180 - 5; ++y)
            for (int x = 5; x < 70; ++x)
                if (rs->pixel(x, y).r > 0.8f) ++n;
        return n;
    };
    EXPECT_GT(countBright(), 20);
    // Emptying the text must bring the count to zero, which shows that the bright pixels came from
    // the glyphs and not from the plate or the sky.
    label.text = "";
    frame();
    EXPECT_EQ(countBright(), 0);
}

// A ring is one outline that runs out to the rim, round it, in along a
// zero-width cut and round the hole: the stroke goes round rim and hole only.
TEST_F(Headless, ARingIconsOutlineLeavesItsCutAlone) {
    Camera& cam = camera(10);
    cam.backgroundColor = Color{0, 0, 0, 1};
    GameObject& canvas = ui::canvas(engine, "Canvas");
    std::vector<Vec2> ring;
    // The rim in a unit square with y downwards, from the top (90 degrees) in steps of 10. The
    // 37th point repeats the first, so the circle is closed before the outline turns inwards.
    for (int i = 0; i <= 36; ++i) {
        float a = (90 + 10.0f * i) * kDeg2Rad;
        ring.push_back({0.5f + 0.5f * std::cos(a), 0.5f - 0.5f * std::sin(a)});
    }
    // The hole is walked backwards, from 450 degrees to 90. Both joining edges then run between
    // (0.5, 0) and (0.5, 0.2), one in and one out, and lie on top of each other.
    for (int i = 36; i >= 0; --i) {
        float a = (90 + 10.0f * i) * kDeg2Rad;
        ring.push_back({0.5f + 0.3f * std::cos(a), 0.5f - 0.3f * std::sin(a)});
    }
    Image& icon = ui::icon(canvas, "Ring", {{0.5f, 0.5f}, {0, 0}, {600, 600}}, ring, Color{1, 1, 1, 1});
    icon.outlineWidth = 8;
    icon.outlineColor = Color{1, 0, 0, 1};
    icon.shadowOffset = {0, 0};
    frame();
    // Down the cut at the top, between rim and hole (150 px across: rim at y 15, hole at 45).
    for (int y = 22; y <= 38; ++y) EXPECT_TRUE(near(rs->pixel(160, y), Color{1, 1, 1, 1}, 0.1f)) << "y " << y;
    // The rim itself is stroked.
    EXPECT_GT(rs->pixel(160, 15).r, 0.8f);
    // White fill and red stroke both have full red, so the low green is what tells the stroke from
    // the fill.
    EXPECT_LT(rs->pixel(160, 15).g, 0.5f);
}

TEST_F(Headless, ScreenshotIsAnOpaquePngOfTheLastFrame) {
    Camera& cam = camera(10);
    cam.backgroundColor = Color::hex(0x336699);
    frame();
    auto path = std::filesystem::temp_directory_path() / "kes_render_test" / "shot.png";
    // A picture left by an earlier run must not pass for this one. The folder is not created here,
    // so on a first run screenshot() has to make it.
    std::filesystem::remove(path);
    std::string err;
    ASSERT_TRUE(rs->screenshot(path.string(), err)) << err;
    SDL_Surface* s = IMG_Load(path.string().c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    EXPECT_EQ(s->w, 320);
    EXPECT_EQ(s->h, 180);
    // RGBA32 fixes the byte order in memory as red, green, blue, alpha on any machine, so the
    // bytes can be compared one by one whatever format the loader chose.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    // The pixel at (160, 90). Rows are stepped by pitch because a row may be padded beyond its
    // four bytes per pixel.
    const auto* px = static_cast<const uint8_t*>(rgba->pixels) + 90 * rgba->pitch + 160 * 4;
    EXPECT_EQ(px[0], 0x33);
    EXPECT_EQ(px[1], 0x66);
    EXPECT_EQ(px[2], 0x99);
    EXPECT_EQ(px[3], 255);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(s);

    // No folder can be made under /proc, so this write has to fail and leave a reason in err.
    EXPECT_FALSE(rs->screenshot("/proc/no/such/dir/shot.png", err));
    EXPECT_FALSE(err.empty());
}

TEST_F(Headless, TestSceneDrawsSkyVehicleAndTitle) {
    open(640, 360);
    engine.addScene("test", [](Engine& e) { buildRenderTestScene(e); });
    engine.loadScene(0);
    for (int i = 0; i < 10; ++i) frame();
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(near(rs->pixel(320, 0), testscene::kSkyTop, 4.0f / 255));
    GameObject* body = engine.find("VehicleBody");
    ASSERT_NE(body, nullptr);
    // The probe starts from a point in the body's own space, so it follows the vehicle to wherever
    // the ten frames have taken it.
    Vec3 inside = body->transform().transformPoint({0, 1, 0});
    EXPECT_TRUE(near(at(screenOf(*cam, inside.xy())), testscene::kBody));
    // Glyph shapes depend on the font, so pixels of the title's colour are counted over a band
    // instead of probing one spot.
    int title = 0;
    for (int y = 20; y < 100; ++y)
        for (int x = 160; x < 480; ++x)
            if (near(rs->pixel(x, y), testscene::kTitle, 0.05f)) ++title;
    EXPECT_GT(title, 200) << "the title label is missing";
}

TEST_F(Headless, SortingOrderThenCreationOrderDecideWhatIsOnTop) {
    Camera& cam = camera(10);
    auto disc = [&](const char* name, Color c, int order) {
        auto& r = engine.createObject(name).addComponent<CircleRenderer>();
        r.radius = 3;
        r.color = c;
        r.sortingOrder = order;
        return &r;
    };
    // All three discs cover the origin. Red loses with order 0 against 5; green and blue tie at 5,
    // and blue is on top because it was created later.
    disc("late-low", Color::hex(0xff0000), 0);
    disc("early-high", Color::hex(0x00ff00), 5);
    disc("later-high", Color::hex(0x0000ff), 5);
    frame();
    EXPECT_TRUE(near(at(screenOf(cam, {0, 0})), Color::hex(0x0000ff)));
}

TEST_F(Headless, OneMaterialWriteRecoloursEveryRendererSharingIt) {
    Camera& cam = camera(10);
    MaterialPtr shared = Materials::load("Materials/testShared");
    // Loading one path twice must give the same object, or a write through one handle would not
    // reach the renderers holding the other. The default colour checked next relies on this path
    // being used by no other test here.
    EXPECT_EQ(shared, Materials::load("Materials/testShared"));
    EXPECT_EQ(shared->color(), Color{});
    CircleRenderer* discs[3];
    for (int i = 0; i < 3; ++i) {
        GameObject& o = engine.createObject("disc");
        o.transform().setPosition({-6.0f + 6 * i, 0, 0});
        discs[i] = &o.addComponent<CircleRenderer>();
        discs[i]->radius = 2;
        discs[i]->setSharedMaterial(shared);
    }
    // Asking for material() detaches this disc from the shared one, so the orange written to the
    // shared material afterwards must not reach it.
    discs[2]->material()->setColor(Color::hex(0x00ff00));  // its own copy from now on
    shared->setColor(Color::hex(0xff8000));
    shared->setColor("_TintColor", Color::hex(0x0000ff));
    // The same shared material shows two colours: disc 0 uses the main colour, while this one
    // reads the named property.
    discs[1]->colorProperty = "_TintColor";
    frame();
    EXPECT_TRUE(near(at(screenOf(cam, {-6, 0})), Color::hex(0xff8000)));
    EXPECT_TRUE(near(at(screenOf(cam, {0, 0})), Color::hex(0x0000ff)));
    EXPECT_TRUE(near(at(screenOf(cam, {6, 0})), Color::hex(0x00ff00)));
}

TEST_F(Headless, ShapesFarOutsideTheScreenStillFillIt) {
    // A quad whose corners lie a million pixels away overflows SDL's own rasteriser.
    Camera& cam = camera(10);
    auto& m = engine.createObject("huge").addComponent<MeshRenderer>();
    // At 9 pixels per unit the corners lie 900,000 pixels from the centre.
    m.setPolygon({{-1e5f, -1e5f}, {1e5f, -1e5f}, {1e5f, 1e5f}, {-1e5f, 1e5f}});
    m.color = Color::hex(0x808000);
    frame();
    // Two opposite corners and the centre: filled only if the quad is cut to the screen without
    // losing a part of it.
    for (Vec2 p : {Vec2{0, 0}, Vec2{319, 179}, Vec2{160, 90}}) EXPECT_TRUE(near(at(p), Color::hex(0x808000)));
    (void)cam;
}

TEST_F(Headless, MissingFontLogsOnceAndSkipsText) {
    // The paths are set before open(), so the cache made with the new render system is the one
    // that meets them. TearDown restores the real ones.
    TextCache::setFontPaths("/nonexistent/font.ttf", "/nonexistent/bold.ttf");
    open(320, 180);  // a fresh text cache
    camera(10);
    GameObject& canvas = ui::canvas(engine, "Canvas");
    ui::label(canvas, "Label", "no font", {{0.5f, 0.5f}, {0, 0}, {400, 100}});
    auto& world = engine.createObject("w").addComponent<TextMesh>();
    world.text = "also none";
    // Two texts over two frames give four occasions to complain, yet the count below must be one.
    frame();
    frame();
    EXPECT_TRUE(engine.log().containsSinceMark("text disabled"));
    int lines = 0;
    for (auto& l : engine.log().recent(50))
        if (l.find("text disabled") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

TEST_F(Headless, WindowlessResizeKeepsDrawing) {
    Camera& cam = camera(10);
    cam.backgroundColor = Color::hex(0x446688);
    rs->resize(200, 100);
    frame();
    EXPECT_EQ(rs->width(), 200);
    // The last pixel of the new size, so the background has to reach the resized edges.
    EXPECT_TRUE(near(rs->pixel(199, 99), Color::hex(0x446688)));
}

// Random triangles, big and tiny, opaque and translucent, flat and shaded
// (soft rims too), some off the edges; the pixels as drawn.
std::vector<uint32_t> drawRandomTriangles(int threads, bool reference) {
    // Both switches hold for the whole process and are put back before returning; otherwise later
    // tests would draw with the settings of this one.
    setRasterThreads(threads);
    setReferenceRaster(reference);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 301, 203, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    std::vector<uint32_t> pixels;
    {
        // The inner block ends the painter's life before the pixels are read, and before the
        // renderer and surface it points to are destroyed.
        Painter p(r, nullptr, s->w, s->h, s);
        p.clear(Color{0.1f, 0.2f, 0.3f, 1});
        // The fixed seed makes every call draw the same picture, which all comparisons between
        // calls rest on. The product wraps at 32 bits by design of unsigned arithmetic.
        uint32_t seed = 12345;
        auto rnd = [&seed](float lo, float hi) {
            seed = seed * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves 24, which a float holds exactly, so the fraction runs
            // from 0 up to just under 1.
            return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
        };
        for (int i = 0; i < 600; ++i) {
            // One triangle in ten, 60 of the 600, reaches up to 220 pixels from its first corner;
            // the others stay within 14. Large ones span many rows and small ones few.
            float size = i % 10 == 0 ? 220 : 14;
            Vec2 c{rnd(-20, 320), rnd(-20, 220)};
            // Braced lists are evaluated from left to right, so the random numbers are drawn in a
            // defined order. As plain function arguments their order would be up to the compiler.
            Vec2 pts[3] = {c, c + Vec2{rnd(-size, size), rnd(-size, size)}, c + Vec2{rnd(-size, size), rnd(-size, size)}};
            Color cols[3];
            // Every third triangle is opaque and the others have an alpha from 0.1 to 1. Blending
            // depends on what was drawn before, so a change in drawing order shows in the pixels.
            for (auto& col : cols) col = Color{rnd(0, 1), rnd(0, 1), rnd(0, 1), i % 3 == 0 ? 1.0f : rnd(0.1f, 1)};
            if (i % 4 == 1)
                for (auto& col : cols) col = Color{cols[0].r, cols[0].g, cols[0].b, col.a};  // one colour, alpha varies
            int idx[3] = {0, 1, 2};
            p.mesh(pts, cols, 3, idx, 3);
        }
        p.fillCircle({150, 100}, 60, Color{1, 0.8f, 0.2f, 0.6f});
        std::vector<Vec2> wave;
        for (int i = 0; i <= 60; ++i) wave.push_back({float(i * 5), 150 + 20 * std::sin(i * 0.3f)});
        p.polyline(wave, 1.5f, Color{1, 1, 1, 0.9f}, false);
    }
    for (int y = 0; y < s->h; ++y) {
        // Rows are copied one at a time by pitch, so padding at the end of a row does not get into
        // the result.
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch);
        pixels.insert(pixels.end(), row, row + s->w);
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);
    setRasterThreads(1 << 30);
    setReferenceRaster(false);
    return pixels;
}

// Batches are rasterised by several threads in stripes of rows; the picture
// must be exactly the one the drawing thread alone makes.
TEST(PainterThreads, ManyThreadsDrawTheSamePixelsAsOne) {
    for (bool reference : {false, true}) {
        // Eight and three threads split the 203 rows differently, and neither divides them evenly,
        // so a seam between stripes would show as differing pixels.
        std::vector<uint32_t> one = drawRandomTriangles(1, reference), many = drawRandomTriangles(8, reference),
                              three = drawRandomTriangles(3, reference);
        ASSERT_EQ(one.size(), many.size());
        size_t differ = 0;
        for (size_t i = 0; i < one.size(); ++i) differ += one[i] != many[i] || one[i] != three[i];
        EXPECT_EQ(differ, 0u) << (reference ? "reference" : "stepping") << " rasteriser";
        // The centre of the circle against the top left corner. Without this, empty pictures would
        // match one another and pass.
        EXPECT_NE(one[150 + 100 * 301], one[0]);  // something was drawn
    }
}

// The stepping rasteriser draws what the row-by-row one draws: at most one
// pixel in a thousand off by more than two levels in a channel.
TEST(PainterRaster, SteppingEdgesDrawThePixelsOfTheRowByRowRasteriser) {
    // One thread on both sides, so a difference can come only from the rasteriser.
    std::vector<uint32_t> fast = drawRandomTriangles(1, false), plain = drawRandomTriangles(1, true);
    ASSERT_EQ(fast.size(), plain.size());
    size_t off = 0, differ = 0;
    for (size_t i = 0; i < fast.size(); ++i) {
        int worst = 0;
        // The largest difference over the three 8-bit channels; the unused top byte of the pixel
        // is left out.
        for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((fast[i] >> shift) & 255) - int((plain[i] >> shift) & 255)));
        off += worst > 2;
        differ += worst > 0;
    }
    // Written as a product to stay in whole numbers: of the 61,103 pixels at most 61 may be off by
    // more than two levels, and at most 611 may differ at all.
    EXPECT_LE(off * 1000, fast.size()) << off << " pixels off by more than two levels";
    EXPECT_LE(differ * 100, fast.size()) << differ << " pixels differ at all";
}

// A translucent rounded bar (the level progress bar) is one even layer: no
// pixel inside it is blended twice where fan triangles meet.
TEST(PainterFill, TranslucentConvexShapesCoverEachPixelOnce) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    const RectF bars[] = {{470, 30, 340, 28}, {100, 300, 221.5f, 47.25f}, {640, 500, 500, 120}};
    int uneven = 0;
    for (const RectF& bar : bars) {
        {
            // A new painter clears the surface for each bar, so one bar cannot show through in the
            // check of the next.
            Painter p(r, nullptr, s->w, s->h, s);
            p.clear(Color{0, 0, 0, 1});
            // A radius of half the height turns both ends into semicircles.
            auto pts = Painter::roundedRectPoints(bar, bar.h * 0.5f);
            p.fillConvex(pts.data(), int(pts.size()), Color{1, 1, 1, 0.5f}, nullptr, true);
        }
        // Only the straight middle is checked, two pixels in from the edges, because softened rims
        // are partly covered. For the first bar that is x from 486 to 793 and y from 32 to 55.
        for (int y = int(bar.y) + 2; y < int(bar.y + bar.h) - 2; ++y)
            for (int x = int(bar.x + bar.h * 0.5f) + 2; x < int(bar.x + bar.w - bar.h * 0.5f) - 2; ++x) {
                Uint8 cr, cg, cb;
                SDL_GetRGB(reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch)[x],
                           s->format, &cr, &cg, &cb);
                // White at half alpha over black gives 127.5, stored as 128. A pixel blended twice
                // would reach about 191. Red alone is enough, as the colour is grey.
                uneven += cr != 128;
            }
    }
    EXPECT_EQ(uneven, 0);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);
}

// Text drawn straight into the surface: tinted, where its box says, and never
// outside the clip rectangle.
TEST(PainterText, LandsTintedInItsBoxAndStaysInsideTheClip) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 80, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    {
        // The cache is declared before the painter that points to it, so it is destroyed after it;
        // both go before the renderer.
        TextCache cache(r);
        ASSERT_TRUE(cache.available());
        Painter p(r, &cache, s->w, s->h, s);
        p.clear(Color{0, 0, 0, 1});
        // The clip covers the left half of the surface while the text box spans all 200 columns,
        // so glyphs have to be cut at x 100.
        RectF clip{0, 0, 100, 80};
        p.setClip(&clip);
        TextStyle st;
        st.size = 40;
        st.bold = true;
        st.color = Color{1, 0, 0, 1};
        p.text("WWWWWW", RectF{0, 10, 200, 60}, st);  // wider than the clip
        p.setClip(nullptr);
    }
    int red = 0, outside = 0, other = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Uint32 v = reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch)[x];
            Uint8 cr, cg, cb;
            SDL_GetRGB(v, s->format, &cr, &cg, &cb);
            if (cr == 0 && cg == 0 && cb == 0) continue;
            // Columns from 100 on are beyond the clip, and rows outside 10 to 69 are beyond the
            // text box.
            if (x >= 100 || y < 10 || y >= 70) ++outside;
            // Soft glyph edges give darker reds that are neither counted here nor as another
            // colour, so the minimum concerns solid strokes.
            if (cr > 200 && cg < 10 && cb < 10) ++red;
            if (cg > 10 || cb > 10) ++other;
        }
    EXPECT_GT(red, 200);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(other, 0);  // only shades of the tint over black
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(Triangulate, CoversThePolygonAreaExactlyOnce) {
    auto area = [](const std::vector<Vec2>& p) {
        float a = 0;
        // The shoelace sum, with j trailing i by one and starting at the last point to close the
        // polygon. The absolute value makes both windings give the same area.
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) a += p[j].x * p[i].y - p[i].x * p[j].y;
        return std::abs(a) * 0.5f;
    };
    auto disc = [](int n, bool clockwise) {
        std::vector<Vec2> p;
        for (int i = 0; i < n; ++i) {
            float a = 2 * kPi * float(clockwise ? -i : i) / float(n);
            p.push_back({3 * std::cos(a), 3 * std::sin(a)});
        }
        return p;
    };
    const std::vector<std::vector<Vec2>> cases = {
        disc(24, false), disc(17, true),                                   // convex: fanned
        {{0, 0}, {4, 0}, {4, 4}, {0, 4}},                                  // square
        {{0, 0}, {0, 4}, {4, 4}, {4, 0}},                                  // clockwise
        {{-6, -6}, {6, -6}, {6, -2}, {-2, -2}, {-2, 6}, {-6, 6}},          // L
        {{0, 0}, {10, 0}, {10, 3}, {6, 1}, {5, 6}, {4, 1}, {0, 3}},        // spiky top
        {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}},                          // collinear points
    };
    for (auto& poly : cases) {
        auto tris = triangulate(poly);
        // A polygon of n points gives n - 2 triangles: 4 for the L with its 6 points, so 12
        // indices. The case with collinear points must also keep this count.
        ASSERT_EQ(tris.size(), (poly.size() - 2) * 3);
        float sum = 0;
        // Each area is taken as positive, so triangles that overlap or spill into a notch make the
        // sum too large, and a gap makes it too small. For the L it must be 48 + 32 = 80.
        for (size_t i = 0; i < tris.size(); i += 3) sum += area({poly[tris[i]], poly[tris[i + 1]], poly[tris[i + 2]]});
        EXPECT_NEAR(sum, area(poly), 1e-3f);
    }
}

// Adds nothing to the fixture; it groups the camera tests under a name of their own.
class CameraMath : public Headless {};

TEST_F(CameraMath, ConversionsRoundTrip) {
    struct Case {
        Vec3 pos;
        float size, rotZ;
        RectF viewport;
        bool ortho;
    };
    const Case cases[] = {
        {{0, 0, -10}, 5, 0, {0, 0, 1, 1}, true},
        {{250, 400, -3}, 40, 0, {0, 0, 1, 1}, true},
        {{-12, 7, -5}, 60, 30, {0, 0, 1, 1}, true},
        {{3, 1, -2}, 10, 0, {0.5f, 0, 0.5f, 0.5f}, true},
        {{0, 0, -9.32f}, 5, 0, {0, 0, 1, 1}, false},
    };
    for (const Case& c : cases) {
        Camera& cam = camera(c.size, c.pos);
        cam.transform().setRotationZ(c.rotZ);
        cam.viewportRect = c.viewport;
        cam.orthographic = c.ortho;
        for (Vec3 w : {Vec3{c.pos.x, c.pos.y, 0}, Vec3{c.pos.x + 3, c.pos.y - 2, 1}, Vec3{c.pos.x - 7, c.pos.y + 4, 4}}) {
            // The z of a screen point carries the depth, which the way back needs to place the
            // point. The three points have different z, so a conversion that ignores depth would
            // fail.
            Vec3 s = cam.worldToScreenPoint(w);
            Vec3 back = cam.screenToWorldPoint(s);
            EXPECT_NEAR(back.x, w.x, 1e-2f);
            EXPECT_NEAR(back.y, w.y, 1e-2f);
            EXPECT_NEAR(back.z, w.z, 1e-2f);
            Vec3 v = cam.worldToViewportPoint(w);
            Vec3 back2 = cam.viewportToWorldPoint(v);
            EXPECT_NEAR(back2.x, w.x, 1e-2f);
            EXPECT_NEAR(back2.y, w.y, 1e-2f);
            // Closes the triangle: going from world to screen to viewport must agree with going
            // from world to viewport directly.
            Vec3 sv = cam.screenToViewportPoint(s);
            EXPECT_NEAR(sv.x, v.x, 1e-4f);
            EXPECT_NEAR(sv.y, v.y, 1e-4f);
        }
        // Destroyed and flushed at once, so the camera of one case is gone before the next case
        // creates its own.
        engine.destroy(&cam.gameObject());
        engine.flush();
    }
}

TEST_F(CameraMath, OrthographicSizeIsHalfTheWorldHeightInView) {
    Camera& cam = camera(40, {100, 50, -3});
    for (float size : {5.0f, 40.0f, 60.0f}) {
        cam.orthographicSize = size;
        // The z of 3 is the distance from the camera at z -3, so the points lie in the plane z 0.
        // Size 40 gives 80 units of height and 80 * 320 / 180 = 142.2 of width.
        Vec3 lo = cam.viewportToWorldPoint({0.5f, 0, 3}), hi = cam.viewportToWorldPoint({0.5f, 1, 3});
        EXPECT_NEAR(hi.y - lo.y, 2 * size, 1e-3f);
        Vec3 left = cam.viewportToWorldPoint({0, 0.5f, 3}), right = cam.viewportToWorldPoint({1, 0.5f, 3});
        EXPECT_NEAR(right.x - left.x, 2 * size * 320.0f / 180.0f, 1e-2f);
        Vec3 centre = cam.viewportToWorldPoint({0.5f, 0.5f, 3});
        EXPECT_NEAR(centre.x, 100, 1e-3f);
        EXPECT_NEAR(centre.y, 50, 1e-3f);
    }
    // Screen y grows downwards, viewport y upwards.
    Vec3 topLeft = cam.screenToViewportPoint({0, 0, 0});
    EXPECT_NEAR(topLeft.y, 1, 1e-6f);
}

TEST_F(CameraMath, ANarrowScreenLetterboxesOrWidensTheView) {
    open(90, 160);  // portrait
    Camera& cam = camera(10, {0, 0, -10});
    cam.backgroundColor = Color::hex(0x4aa3f0);
    auto width = [&] { return cam.viewportToWorldPoint({1, 0.5f, 10}).x - cam.viewportToWorldPoint({0, 0.5f, 10}).x; };
    auto height = [&] { return cam.viewportToWorldPoint({0.5f, 1, 10}).y - cam.viewportToWorldPoint({0.5f, 0, 10}).y; };

    // Letterbox: a 4:3 band across the middle, seeing what a 4:3 screen sees; black above and below.
    cam.minAspect = 4.0f / 3.0f;
    // 90 columns at 4:3 leave 67.5 rows, centred with 46.25 above and below. The world height
    // stays 20, and the width becomes 26.67.
    const RectF band = cam.pixelRect();
    EXPECT_NEAR(band.w, 90, 1e-3f);
    EXPECT_NEAR(band.h, 67.5f, 1e-3f);
    EXPECT_NEAR(band.y, (160 - 67.5f) / 2, 1e-3f);
    EXPECT_NEAR(height(), 20, 1e-2f);
    EXPECT_NEAR(width(), 20 * 4.0f / 3.0f, 1e-2f);
    rs->drawFrame();
    SDL_Surface* s = rs->surface();
    // Reads the surface itself to see the area outside the camera's band; the mask drops the
    // unused top byte.
    auto at = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch)[x] & 0xffffff; };
    EXPECT_EQ(at(45, 5), 0u) << "above the band";
    EXPECT_EQ(at(45, 155), 0u) << "below the band";
    EXPECT_NE(at(45, 80), 0u) << "in the band";
    // A tap in the band lands where the band shows it.
    EXPECT_NEAR(cam.screenToWorldPoint({45, band.y, 10}).y, 10, 1e-2f);

    // Widen: the whole screen, as wide as 16:9 and as tall as that makes it.
    cam.minAspect = 16.0f / 9.0f;
    // The width is held at 35.56 units, and the 90x160 screen then shows 35.56 * 160 / 90 = 63.2
    // units of height.
    cam.narrowView = Camera::NarrowView::Widen;
    EXPECT_NEAR(cam.pixelRect().h, 160, 1e-3f);
    EXPECT_NEAR(width(), 20 * 16.0f / 9.0f, 1e-2f);
    EXPECT_NEAR(height(), 20 * 16.0f / 9.0f * 160 / 90, 1e-2f);
    cam.orthographic = false;
    cam.fieldOfView = 60;
    // At distance 10 a vertical field of 60 degrees is 11.55 units high, which at 16:9 makes 20.53
    // wide.
    EXPECT_NEAR(width(), 2 * 10 * std::tan(30 * kDeg2Rad) * 16.0f / 9.0f, 1e-2f) << "the horizontal field of 16:9";

    // A screen wide enough is drawn as before.
    open(320, 180);
    // 320x180 is exactly the minimum aspect, so both modes must leave the view alone. The camera
    // is still in perspective, hence a height of 11.55 instead of 20.
    for (auto mode : {Camera::NarrowView::Letterbox, Camera::NarrowView::Widen}) {
        cam.narrowView = mode;
        EXPECT_NEAR(cam.pixelRect().h, 180, 1e-3f);
        EXPECT_NEAR(height(), 2 * 10 * std::tan(30 * kDeg2Rad), 1e-2f);
    }
}

TEST_F(CameraMath, MainIsTheFirstEnabledTaggedCamera) {
    GameObject& other = engine.createObject("Other");
    // A camera without the tag does not count, so there is no main camera yet.
    other.addComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& a = camera(5);
    Camera& b = camera(6);
    EXPECT_EQ(Camera::main(), &a);
    // Disabling the first camera is enough to hand the role to the second; it need not be
    // destroyed.
    a.setEnabled(false);
    EXPECT_EQ(Camera::main(), &b);
}

TEST_F(CameraMath, ChildrenOfTheCameraMoveWithIt) {
    Camera& cam = camera(10);
    GameObject& backdrop = engine.createObject("Backdrop", &cam.gameObject());
    backdrop.transform().setLocalPosition({2, 1, 20});
    Vec3 before = cam.worldToScreenPoint(backdrop.transform().position());
    // Only x and y change. The child moves along, so its place on the screen must stay the same.
    cam.transform().setPosition({500, -40, -10});
    Vec3 after = cam.worldToScreenPoint(backdrop.transform().position());
    EXPECT_NEAR(before.x, after.x, 1e-3f);
    EXPECT_NEAR(before.y, after.y, 1e-3f);
}

TEST_F(Headless, ParticlesFollowTheRateInScaledTime) {
    camera(10);
    auto& p = engine.createObject("smoke").addComponent<ParticleEmitter>();
    p.emissionRate = 30;
    p.lifetime = 10;
    // 60 frames of 1/60 s make one second, so 30 particles. Their lifetime of 10 s outlasts the
    // frames up to the clear below, so until then the count changes by emission alone.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_NEAR(p.particleCount(), 30, 1);
    // Frames go on while scaled time stands still, so nothing may be emitted or expire.
    engine.time().timeScale = 0;
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_NEAR(p.particleCount(), 30, 1);
    engine.time().timeScale = 1;
    p.setEmissionRate(0);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_NEAR(p.particleCount(), 30, 1);
    p.lifetime = 0.5f;
    p.clear();
    // At 60 a second and half a second of life about 30 are alive at once. The limit of 38 leaves
    // room for rounding, while without expiry two seconds would pile up 120.
    p.setEmissionRate(60);
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_LE(p.particleCount(), 60 * 0.6 + 2) << "particles outlive their lifetime";
}

TEST_F(Headless, TrailKeepsOnlyItsTimeLength) {
    camera(10);
    GameObject& o = engine.createObject("blade");
    auto& t = o.addComponent<TrailRenderer>();
    t.time = 0.5f;
    for (int i = 0; i < 60; ++i) {
        // The object moves in each frame, so each can add a new point. Half a second at 60 frames
        // keeps about 30 of the 60.
        o.transform().setPosition({i * 0.2f, 0, 0});
        frame();
    }
    EXPECT_GE(t.pointCount(), 25u);
    EXPECT_LE(t.pointCount(), 32u);
    // A time of zero must empty the trail at the next frame, including the points already stored.
    t.time = 0;
    frame();
    EXPECT_EQ(t.pointCount(), 0u);
}

TEST_F(Headless, LineInLocalSpaceFollowsItsObject) {
    Camera& cam = camera(10);
    GameObject& o = engine.createObject("string");
    o.transform().setPosition({-5, 0, 0});
    auto& line = o.addComponent<LineRenderer>();
    // The points have x 0 in the object's space and so appear at x -5. Taken as world positions
    // they would pass through (0, 1), which the last check expects to be black.
    line.useWorldSpace = false;
    line.setPositionCount(3);
    line.setPosition(0, {0, 3, 0});
    line.setPosition(1, {0, 0, 0});
    line.setPosition(2, {0, -3, 0});
    line.setPosition(7, {9, 9, 9});  // out of range: ignored
    line.setWidth(0.5f, 0.5f);
    line.color = Color::hex(0xffffff);
    frame();
    EXPECT_TRUE(near(at(screenOf(cam, {-5, 1})), Color::hex(0xffffff)));
    EXPECT_TRUE(near(at(screenOf(cam, {0, 1})), Color{0, 0, 0, 1}));
}


// An X server of our own (Xvfb) with SDL's video on it, for window tests;
// `why` says what is missing when there is none.
struct OwnDisplay {
    // Stays -1 when no server was started; the destructor then has no process to stop.
    pid_t server = -1;
    std::string why;
    OwnDisplay() {
        const char* xvfb = "/usr/bin/Xvfb";
        if (!std::filesystem::exists(xvfb)) {
            why = "no Xvfb here";
            return;
        }
        // The process id spreads the display numbers over 200 to 699, so test runs side by side
        // seldom collide. Id 1234 gives :434 and the socket X434.
        const std::string display = ":" + std::to_string(200 + getpid() % 500);
        const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
        server = fork();
        if (server == 0) {
            // execl returns only on failure. _exit then ends the child without running the exit
            // handlers or flushing the output buffers it copied from the test process.
            execl(xvfb, "Xvfb", display.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", (char*)nullptr);
            _exit(127);
        }
        if (server < 0) {
            why = "cannot start Xvfb";
            return;
        }
        // Waits up to 100 * 50 ms = 5 seconds for the server's socket. If it does not appear, the
        // SDL start below fails and fills why.
        for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) SDL_Delay(50);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // Earlier tests in this process may hold video on the dummy driver.
        while (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // SDL counts its users of video, so starting it again while it is up would keep the old
        // driver. The loop above brings the count to zero, and only then does the x11 setting take
        // effect.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) why = std::string("no display in Xvfb: ") + SDL_GetError();
    }
    ~OwnDisplay() {
        // SDL closes its connection while the server still runs, since Xlib by default ends the
        // process when a connection breaks. waitpid then collects the child so that no zombie
        // remains.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
};

// A 640x360 window without vsync, drawn on the GPU or in software.
std::unique_ptr<RenderSystem> smallWindow(Engine& engine, bool gpu, std::string& err) {
    RenderConfig cfg;
    cfg.width = 640, cfg.height = 360;
    cfg.vsync = false;
    cfg.gpu = gpu;
    return RenderSystem::create(engine, cfg, err);
}

// Lists the files mapped into this process, which on Linux includes every shared library loaded so
// far. A library loaded at run time is found too, which a look at link dependencies would miss.
bool glMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libGLX") != std::string::npos || line.find("_dri.so") != std::string::npos) return true;
    return false;
}

// A window drawn in software presents its surface without GL: Mesa's libraries
// alone would more than double the game's memory.
TEST(SoftwareWindow, PresentsWithoutLoadingGL) {
    if (glMapped()) GTEST_SKIP() << "GL was loaded by an earlier test in this process";
    // Declared before the engine and the render system, so it is destroyed after them and the
    // window closes while its server is still there.
    OwnDisplay x;
    if (!x.why.empty()) GTEST_SKIP() << x.why;
    Engine engine;
    std::string err;
    auto rs = smallWindow(engine, false, err);
    ASSERT_TRUE(rs) << err;
    buildRenderTestScene(engine);
    engine.frame(1.0f / 60);
    engine.frame(1.0f / 60);
    EXPECT_FALSE(rs->gpu());
    EXPECT_FALSE(glMapped());
}

// Under Xvfb, Mesa's GL is a real accelerated renderer: a GPU window's frame,
// read back as F12 does, is close to the software picture of the same frame.
// Without Xvfb (or without GL in it) this is a manual check and skips.
TEST(GpuWindow, DrawsTheRenderTestSceneCloseToTheSoftwarePicture) {
    OwnDisplay x;
    if (!x.why.empty()) GTEST_SKIP() << x.why;
    {
        Engine engine;
        std::string err;
        auto rs = smallWindow(engine, true, err);
        ASSERT_TRUE(rs) << err;
        // Creation succeeds even when the system falls back to software, so the renderer in use
        // has to be asked for.
        if (!rs->gpu()) GTEST_SKIP() << "no accelerated renderer in Xvfb";
        buildRenderTestScene(engine);
        // The process id gives this run a folder of its own, so the count of PNG files below is
        // not disturbed by other runs.
        const auto folder = std::filesystem::temp_directory_path() / ("kes-gpu-" + std::to_string(getpid()));
        rs->setScreenshotFolder(folder.string());
        engine.frame(1.0f / 60);
        SDL_Event f12{};
        f12.type = SDL_KEYDOWN;
        f12.key.keysym.sym = SDLK_F12;
        rs->handleEvent(f12);
        engine.frame(1.0f / 60);  // drawn on the GPU and read back before it is presented
        // Returns a copy because the next drawing writes over the same surface.
        auto pixels = [&] {
            std::vector<uint32_t> out;
            SDL_Surface* s = rs->surface();
            for (int y = 0; y < s->h; ++y) {
                auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch);
                out.insert(out.end(), row, row + s->w);
            }
            return out;
        };
        const std::vector<uint32_t> gpu = pixels();
        // Draws again without engine.frame(), so no time passes and both pictures show the same
        // state of the scene.
        rs->drawFrame();
        const std::vector<uint32_t> soft = pixels();
        ASSERT_EQ(gpu.size(), soft.size());
        size_t far = 0;
        double total = 0;
        for (size_t i = 0; i < gpu.size(); ++i) {
            int worst = 0;
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(int((gpu[i] >> shift) & 255) - int((soft[i] >> shift) & 255)));
            // Two limits work together: the mean catches a slight shift over the whole picture,
            // and this count catches shapes that are missing or misplaced. Of 230,400 pixels at
            // most 6,912 may be off by more than 24 levels.
            far += worst > 24;
            total += worst;
        }
        EXPECT_LT(total / double(gpu.size()), 3.0) << "mean difference in levels";
        EXPECT_LE(far * 100, gpu.size() * 3) << far << " pixels far from the software picture";
        size_t files = 0;
        for (auto& f : std::filesystem::directory_iterator(folder)) files += f.path().extension() == ".png";
        EXPECT_EQ(files, 1u) << "F12 wrote the frame read back";
        std::filesystem::remove_all(folder);
        rs.reset();
    }
}

}  // namespace
}  // namespace kes
