// What the archery scene draws: the target's painted rings, looked at face on,
// change colour exactly where the ring table's bounds say.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "archery/archery_rules.h"
#include "archery/camMovement.h"
#include "content/archery_scene.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/store/settings_store.h"

namespace kestrava {
namespace {

// paintOf has no case that gives Other, so a pixel that fits none of the known paints fails the
// comparison.
enum class Paint { Gold, Red, Blue, Black, White, Straw, Other };

// The order matters for dark colours: (0.02, 0.1, 0.24) also passes the blue test but counts as
// black. Gaps between the ranges are left on purpose unassigned: (0.8, 0.7, 0.27) lies between
// gold and straw and gives Other.
Paint classify(kes::Color c) {
    if (c.r < 0.25f && c.g < 0.25f && c.b < 0.25f) return Paint::Black;
    if (c.b > c.r + 0.2f) return Paint::Blue;
    if (c.r > 0.5f && c.g < 0.3f) return Paint::Red;
    if (c.r > 0.6f && c.g > 0.5f && c.b < 0.25f) return Paint::Gold;
    if (c.r > 0.65f && c.g > 0.65f && c.b > 0.6f) return Paint::White;
    if (c.r > 0.55f && c.g > 0.5f && c.b > 0.3f && c.b < 0.6f) return Paint::Straw;
    return Paint::Other;
}

Paint paintOf(int points) {
    switch (points) {
        case 50: return Paint::Gold;
        case 40: return Paint::Red;
        case 30: return Paint::Blue;
        case 20: return Paint::Black;
        case 10: return Paint::White;
        default: return Paint::Straw;
    }
}

TEST(ArcheryLook, PaintedRingsMatchTheRingTable) {
    // Must be set before SDL starts its video part, which reads it to choose a driver; the dummy
    // one needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        // The inner block destroys the renderer, engine and store before SDL's video part is shut
        // down. The store is declared ahead of the engine, which holds a plain pointer to it, and
        // so outlives it.
        kes::Log storeLog;
        auto store = kes::SettingsStore::openInMemory(storeLog);
        kes::Engine e;
        e.setStore(store.get());
        e.log().setConsoleLevel(kes::LogLevel::None);
        kes::RenderConfig cfg;
        cfg.headless = true;
        cfg.width = 640, cfg.height = 480;
        std::string err;
        auto rs = kes::RenderSystem::create(e, cfg, err);
        ASSERT_TRUE(rs) << err;
        content::registerArcheryTemplates(e);
        e.addScene("Archery", [](kes::Engine& eng) { content::buildArcheryScene(eng); });
        e.loadScene("Archery");
        e.frame(1.0f / 60);
        e.find("menuCanvas")->setActive(false);
        kes::GameObject* target = e.find("target");
        // Face on, six units in front of the board's face (it faces -x, turned 55 degrees).
        kes::Vec3 face = target->transform().rotation().rotate({-1, 0, 0});
        kes::Camera* cam = kes::Camera::main();
        cam->gameObject().getComponent<camMovement>()->setEnabled(false);
        cam->transform().setPosition(target->transform().position() + face * 6);
        // A board turned 55 degrees from the x axis is met squarely by a view turned 90 - 55 = 35
        // degrees from the z axis.
        cam->transform().setRotation(kes::Quat::axisAngle({0, 1, 0}, 35));
        rs->drawFrame();
        kes::Vec3 centre = target->transform().position() + face * content::kTargetPaintOffset;  // on the painted face
        // Mostly pairs a few hundredths either side of a ring bound, such as 0.3 and 0.37 around
        // 0.34. Both signs are sampled because the bounds above and below the centre differ.
        for (float d : {0.0f, 0.3f, 0.37f, -0.5f, -0.56f, 0.58f, 0.64f, -0.73f, -0.79f, 0.92f, 0.98f, -1.0f, -1.05f,
                        1.34f, 1.4f, -1.43f, -1.47f, 1.46f, 1.52f, -1.52f}) {
            kes::Vec3 s = cam->worldToScreenPoint(centre + kes::Vec3{0, d, 0});
            kes::Color c = rs->pixel(int(s.x), int(s.y));
            // The expected paint comes from ringPoints, so a changed ring table moves the
            // expectation and the painted target has to follow.
            EXPECT_EQ(classify(c), paintOf(ringPoints(d)))
                << "d = " << d << " (" << ringPoints(d) << " points): " << c.r << ", " << c.g << ", " << c.b;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace kestrava
