// Keys and the gamepad through the game scene's panels: where the focus lands
// first, where each key moves it and what pressing and going back do.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_fixture.h"
#include "engine/ui/ui_system.h"
#include "gameflow/GameManager.h"
#include "vehicle/VehicleSimpleControl.h"

namespace kestrava {
namespace {

using kes::GameObject;

// Plays the scene through injected input alone and reads back two things: the name of the focused
// control and which panels are visible. The helpers are public because the effects in the walk
// call them through a plain FocusTest&, and C++ refuses protected members reached that way.
class FocusTest : public GameSceneFixture {
public:
    void SetUp() override {
        GameSceneFixture::SetUp();
        // 1.5 seconds' worth of frames, so that the tests' input meets the bare main menu.
        frames(int(1.5f / kFrame));  // the loading cover lifts
    }
    // Finds panels that are switched off too. An object under a hidden parent counts as hidden,
    // and so does a name the scene does not have.
    bool shown(const char* name) {
        GameObject* o = engine.find(name, true);
        return o && o->activeInHierarchy();
    }
    // The focus as text, with "(none)" for no focus, so that a step can expect an empty focus by
    // plain comparison.
    std::string focused() {
        kes::Selectable* s = kes::UISystem::current()->focus().focused();
        return s ? s->gameObject().name : "(none)";
    }
    /// Keys by SDL name, pad buttons as "pad:NAME", each pressed and let go.
    void press(const std::string& keys) {
        // Words are split at white space: "Left Left" is two full presses and "pad:A" goes to the
        // pad as "A", the four characters of the prefix cut off.
        std::istringstream words(keys);
        for (std::string k; words >> k;) {
            const bool pad = k.rfind("pad:", 0) == 0;
            if (pad) {
                // A fatal assertion leaves only press(), not the test that called it, which is why
                // the walk checks HasFailure() itself.
                ASSERT_TRUE(input->injectPadButton(k.substr(4), true)) << k;
            } else {
                ASSERT_TRUE(input->injectKey(k, true)) << k;
            }
            // Held for one frame so that the scene sees it go down. The two frames after the
            // release let the scene react before the focus is read.
            frames(1);
            if (pad)
                input->injectPadButton(k.substr(4), false);
            else
                input->injectKey(k, false);
            frames(2);
        }
    }
};

// One leg of the walk: all of the keys are pressed first, then the focus and the effect are
// checked once. The last field only labels a failure.
struct Step {
    const char* keys;
    const char* focus;  ///< focused control afterwards
    std::function<bool(FocusTest&)> effect;
    const char* what;
};

// For steps whose whole check is where the focus lands.
bool always(FocusTest&) { return true; }

// One walk through every menu panel and the run's panels, with the keyboard.
TEST_F(FocusTest, KeysWalkEveryPanelInOrder) {
    // The steps are one chain: where a step leaves the focus, the panels and the stored settings
    // is where the next begins. Adding, removing or reordering one changes what the later ones
    // must expect.
    const std::vector<Step> walk = {
        {"Down", "PlayBtn", always, "the first key only shows the main menu's primary action"},
        {"Down", "RateBtn", always, "down to the nearest of the round buttons"},
        {"Right", "LeaderboardBtn", always, "along the row"},
        {"Up", "PlayBtn", always, "up: back to PLAY"},
        {"Up", "SettingsBtn", always, "up again: the nearest corner button"},
        {"Return", "EffectsVolume", [](FocusTest& t) { return t.shown("SettingsPanel"); }, "the settings"},
        {"Left Left", "EffectsVolume", [](FocusTest& t) { return t.store().getInt("volume_effects") == 80; },
         "Left on a slider turns it down a tenth at a time, kept in the store"},
        {"Down Down", "FrameCapBtn", always, "down past the music volume to the buttons' row"},
        {"Return", "FrameCapBtn", [](FocusTest& t) { return t.store().getInt("frame_cap") == 120; }, "60 -> 120"},
        {"Down Return", "ControlsBackBtn", [](FocusTest& t) { return t.shown("ControlsPanel"); }, "the controls page"},
        {"Escape", "ControlsBtn", [](FocusTest& t) { return !t.shown("ControlsPanel") && t.shown("SettingsPanel"); },
         "back to the settings"},
        {"Escape", "SettingsBtn", [](FocusTest& t) { return !t.shown("SettingsPanel"); }, "closed"},
        {"Right", "PlayBtn", always, "and right to PLAY again"},
        {"Escape", "ExitNoBtn", [](FocusTest& t) { return t.shown("ExitPanel"); }, "Escape asks; NO is safe"},
        {"Left", "ExitYesBtn", always, "YES beside it"},
        {"Backspace", "PlayBtn", [](FocusTest& t) { return !t.shown("ExitPanel"); }, "Backspace answers NO"},
        {"Return", "EnvNextBtn", [](FocusTest& t) { return t.shown("EnvSelectionPanel"); }, "PLAY opens the worlds"},
        {"Escape", "PlayBtn", [](FocusTest& t) { return t.shown("MAinMenuPanel"); }, "back to the menu, focus where it was"},
        {"Return", "EnvNextBtn", always, "worlds again"},
        {"Return", "VehicleNextBtn", [](FocusTest& t) { return t.shown("CarSelectionPanel"); }, "NEXT: the garage"},
        {"Left", "UpdateBtn", always, "UPGRADE beside NEXT"},
        {"Return", "UpdateEngineBtn", [](FocusTest& t) { return t.shown("UpdatePanel"); }, "the upgrade panel"},
        {"Tab", "UpdateSuspentionBtn", always, "Tab in reading order"},
        {"Escape", "UpdateBtn", [](FocusTest& t) { return !t.shown("UpdatePanel"); }, "closed, focus back on UPGRADE"},
        {"Right Return", "StartRunBtn", [](FocusTest& t) { return t.shown("AbilityPanel"); }, "the power-up shop"},
        {"Escape", "VehicleNextBtn", [](FocusTest& t) { return t.shown("CarSelectionPanel"); }, "back to the garage"},
        {"Return Return", "(none)", [](FocusTest& t) { return t.shown("GamePlayPanel"); },
         "DRIVE! starts the run; the arrows are the pedals now"},
        {"Tab", "GameShopBtn", always, "Tab reaches the driving panel's buttons"},
        {"Return", "RunShopContinueBtn", [](FocusTest& t) { return t.shown("AbilityPanelGamePlay"); }, "the run's shop"},
        {"Escape", "(none)", [](FocusTest& t) { return !t.shown("AbilityPanelGamePlay"); }, "closed"},
        {"Escape", "ResumeBtn", [](FocusTest&) { return kes::gameTime().timeScale == 0; }, "Escape pauses"},
        {"Down Return", "(none)", [](FocusTest&) { return kes::gameTime().timeScale == 1 && GameManager::Instance(); },
         "RESTART starts the run again"},
    };
    for (const Step& s : walk) {
        press(s.keys);
        // Return can start a run or open a panel, so a step containing it, alone or as in "Right
        // Return", gets another 1.5 seconds. Steps with only arrows, Tab or Escape are checked at
        // once.
        if (std::string(s.keys).find("Return") != std::string::npos) frames(int(1.5f / kFrame));
        EXPECT_EQ(focused(), s.focus) << s.what << " (" << s.keys << ")";
        EXPECT_TRUE(s.effect(*this)) << s.what << " (" << s.keys << ")";
        // After a miss the later steps would start from the wrong place and only add misleading
        // failures.
        if (HasFailure()) break;
    }
}

TEST_F(FocusTest, ThePadAloneStartsPausesAndResumesARun) {
    // One press for each screen on the way: PLAY, the worlds' NEXT, the garage's NEXT and DRIVE!.
    // The first press already acts; it is not spent on showing the focus.
    press("pad:A pad:A pad:A pad:A");
    frames(int(1.5f / kFrame));
    ASSERT_TRUE(shown("GamePlayPanel"));
    VehicleSimpleControl* car = VehicleSimpleControl::Instance();
    ASSERT_NE(car, nullptr);
    // The trigger is an axis, not a button, yet must end in the same flag the Right key sets. It
    // goes back to 0 before the pause is tested.
    input->injectPadAxis("Throttle", 1);
    frames(10);
    EXPECT_TRUE(car->RacePress);
    input->injectPadAxis("Throttle", 0);
    frames(2);
    press("pad:Start");
    EXPECT_TRUE(shown("PausePanel"));
    EXPECT_EQ(kes::gameTime().timeScale, 0);
    EXPECT_EQ(focused(), "ResumeBtn");
    EXPECT_EQ(kes::UISystem::current()->focus().device(), "gamepad");
    press("pad:Start");
    EXPECT_FALSE(shown("PausePanel"));
    EXPECT_EQ(kes::gameTime().timeScale, 1);
    press("pad:B");
    EXPECT_TRUE(shown("PausePanel")) << "B on the driving panel pauses too";
    press("pad:B");
    EXPECT_FALSE(shown("PausePanel"));
}

TEST_F(FocusTest, TheRingFollowsTheLastDeviceAndAPointerStillPresses) {
    press("Tab");
    EXPECT_TRUE(kes::UISystem::current()->focus().ringShown());
    // A tap anywhere (here on the empty sky) hides the ring; the focus stays for the keys.
    input->injectPointerDown(kes::InputSystem::kMousePointer, {640, 120});
    frames(1);
    input->injectPointerUp(kes::InputSystem::kMousePointer);
    frames(2);
    EXPECT_FALSE(kes::UISystem::current()->focus().ringShown());
    EXPECT_EQ(kes::UISystem::current()->focus().device(), "pointer");
    // This opens the worlds only if the focus stayed on PLAY while the ring was hidden.
    press("Return");
    EXPECT_TRUE(shown("EnvSelectionPanel")) << "Enter after a tap presses what was focused";
}

TEST_F(FocusTest, LosingTheWindowPausesTheRunAndHoldsTheSound) {
    press("Return Return Return Return");
    frames(int(1.5f / kFrame));
    ASSERT_TRUE(shown("GamePlayPanel"));
    // Checked beforehand so that the hold found later can only come from losing the window.
    ASSERT_FALSE(audio->held());
    input->injectWindowFocus(false);
    frames(2);
    EXPECT_TRUE(shown("PausePanel"));
    EXPECT_EQ(kes::gameTime().timeScale, 0);
    EXPECT_TRUE(audio->held());
    input->injectWindowFocus(true);
    frames(2);
    EXPECT_TRUE(shown("PausePanel")) << "the pause menu waits for the player";
    // Coming back ends the away state but not the pause; time runs again only after the Escape
    // below.
    EXPECT_FALSE(audio->away());
    // The run must be going again before the window is minimised, or the panel would still be up
    // from the first loss and the next check would prove nothing.
    press("Escape");
    EXPECT_EQ(kes::gameTime().timeScale, 1);
    input->injectWindowMinimised(true);
    frames(2);
    EXPECT_TRUE(shown("PausePanel"));
    input->injectWindowMinimised(false);
    frames(2);
    EXPECT_TRUE(shown("PausePanel"));
}

}  // namespace
}  // namespace kestrava
