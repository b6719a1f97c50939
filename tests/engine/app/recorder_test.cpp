#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/app/recorder.h"
#include "engine/app/script.h"
#include "engine/store/settings_store.h"

namespace {

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

TEST(RecorderTest, SessionBecomesAScriptThatReplaysFrameByFrame) {
    kes::Engine engine;
    auto store = kes::SettingsStore::openInMemory(engine.log());
    store->setInt("score", 1500);
    engine.setStore(store.get());
    auto path = std::filesystem::temp_directory_path() / "kes-recording.kes";
    {
        kes::Recorder rec(path.string(), 42, 1.0f / 60, engine);
        ASSERT_TRUE(rec.ok());
        rec.beginFrame();
        rec.beginFrame();
        rec.observe(mouse(SDL_MOUSEBUTTONDOWN, 100, 600));
        rec.observe(mouse(SDL_MOUSEMOTION, 120, 610));
        rec.beginFrame();
        SDL_Event touchCopy = mouse(SDL_MOUSEBUTTONUP, 5, 5);
        touchCopy.button.which = SDL_TOUCH_MOUSEID;  // a touch's mouse copy is not the player's second press
        rec.observe(touchCopy);
        rec.observe(mouse(SDL_MOUSEBUTTONUP, 120, 610));
        rec.beginFrame();
        rec.beginFrame();
        rec.finish();
    }
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string text = ss.str();
    EXPECT_NE(text.find("--seed 42"), std::string::npos);
    EXPECT_NE(text.find("store clear\nstore set \"score\" 1500\nframes 2\npointer down 100 600\npointer move 120 610\n"
                        "frames 1\npointer up\nframes 2\n"),
              std::string::npos)
        << text;
    kes::Script script;
    EXPECT_FALSE(kes::parseScript(path.string(), text, script).has_value());
    std::filesystem::remove(path);
}

}  // namespace
