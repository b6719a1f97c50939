/*
 * Feeds hand-made SDL events to a recorder and checks the script text it leaves on disk. Calls to
 * beginFrame advance the count, and an event seen after them is written behind a `frames N` line
 * covering the frames since the last one. After finish the file is read back and searched for the
 * expected lines. It is then given to parseScript, so a change to the recorder's wording that the
 * parser does not accept fails here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/app/recorder.h"
#include "engine/app/script.h"
#include "engine/store/settings_store.h"

namespace {

// SDL_Event is a union, so just the member that matches the type is filled in. Zeroing it first
// leaves `which` at 0, which marks a real mouse rather than a touch's copy.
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

std::string readAll(const std::filesystem::path& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(RecorderTest, SessionBecomesAScriptThatReplaysFrameByFrame) {
    kes::Engine engine;
    auto store = kes::SettingsStore::openInMemory(engine.log());
    // Stored before the recorder exists, so the script must open by clearing the store and setting
    // this score again; a replay then starts from the same values.
    store->setInt("score", 1500);
    engine.setStore(store.get());
    auto path = std::filesystem::temp_directory_path() / "kes-recording.kes";
    {
        kes::Recorder rec(path.string(), 42, 1.0f / 60, engine, "Kestrava", "kestrava");
        ASSERT_TRUE(rec.ok());
        // Two frames begin before the press, one between the drag and the release, and two after
        // it. That gives the counts 2, 1 and 2 in the expected text.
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
    std::string text = readAll(path);
    EXPECT_NE(text.find("--seed 42"), std::string::npos);
    EXPECT_NE(text.find("store clear\nstore set \"score\" 1500\nframes 2\npointer down 100 600\npointer move 120 610\n"
                        "frames 1\npointer up\nframes 2\n"),
              std::string::npos)
        << text;
    kes::Script script;
    EXPECT_FALSE(kes::parseScript(path.string(), text, script).has_value());
    std::filesystem::remove(path);
}

TEST(RecorderTest, FingersTheSecondaryButtonAndThePadAreRecordedForTheirOwnVerbs) {
    kes::Engine engine;
    auto path = std::filesystem::temp_directory_path() / "kes-recording-more.kes";
    {
        kes::Recorder rec(path.string(), 7, 1.0f / 60, engine, "Kestrava", "kestrava");
        ASSERT_TRUE(rec.ok());
        rec.beginFrame();
        SDL_Event right = mouse(SDL_MOUSEBUTTONDOWN, 300, 200);
        right.button.button = SDL_BUTTON_RIGHT;
        rec.observe(right);
        rec.observe(mouse(SDL_MOUSEMOTION, 310, 220));
        right.type = SDL_MOUSEBUTTONUP;
        rec.observe(right);
        rec.beginFrame();
        // SDL's finger IDs can be any number, while a script names fingers by small ones. 11 and
        // 22 become 0 and 1 in order of landing, so lifting 11 is written as `touch up 0`.
        for (SDL_FingerID id : {11, 22}) {
            SDL_Event f{};
            f.type = SDL_FINGERDOWN;
            f.tfinger.touchId = 1;
            f.tfinger.fingerId = id;
            rec.observe(f);
        }
        SDL_Event up{};
        up.type = SDL_FINGERUP;
        up.tfinger.touchId = 1;
        up.tfinger.fingerId = 11;
        rec.observe(up);
        SDL_Event pad{};
        pad.type = SDL_CONTROLLERBUTTONDOWN;
        pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
        rec.observe(pad);
        SDL_Event stick{};
        stick.type = SDL_CONTROLLERAXISMOTION;
        stick.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
        // The largest value an SDL axis can report, which must be written as exactly 1.0000.
        stick.caxis.value = 32767;
        rec.observe(stick);
        rec.beginFrame();
        rec.finish();
    }
    std::string text = readAll(path);
    EXPECT_NE(text.find("mouse down 1 300 200\nmouse move 310 220\nmouse up 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("touch down 0 0 0\ntouch down 1 0 0\ntouch up 0\npad button A down\npad axis Horizontal 1.0000\n"),
              std::string::npos)
        << text;
    kes::Script script;
    EXPECT_FALSE(kes::parseScript(path.string(), text, script).has_value());
    std::filesystem::remove(path);
}

}  // namespace
