/*
 * Checks how key, mouse, touch and gamepad events turn into the state that game code polls. Events
 * arrive either through the inject calls or as SDL events given to handleEvent; a test feeds them,
 * runs a frame and then reads the result. Down and up edges last for one frame, so the number of
 * frames between feeding and reading matters. Fingers and the mouse become numbered pointers with
 * a phase, and the primary one also answers as mouse button 0.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"

using namespace kes;

namespace {

class InputTest : public ::testing::Test {
protected:
    Engine engine;
    // Declared after the engine it is given, so it is built second and destroyed first.
    InputSystem input{engine};

    void frame() { engine.frame(1.0f / 60); }

    // SDL gives finger positions as fractions of the window from 0 to 1, so tests that check
    // positions set a screen size first.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // The default source 0 stands for a real mouse here; SDL_TOUCH_MOUSEID marks the copies SDL
    // makes of touches.
    static SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
};

TEST_F(InputTest, InstallsItselfAsTheEnginesInput) {
    EXPECT_EQ(InputSystem::current(), &input);
    {
        Engine other;
        // The newer engine has no input system of its own, and the older engine's one is not
        // offered in its place.
        EXPECT_EQ(InputSystem::current(), nullptr);
    }
}

// The engine's input is kept once found: one that goes, or a new engine, is not answered stale.
TEST(InputCurrent, FollowsTheInputSystemsThatComeAndGo) {
    {
        Engine first;
        EXPECT_EQ(InputSystem::current(), nullptr);
        {
            InputSystem a{first};
            EXPECT_EQ(InputSystem::current(), &a);
            // Asked twice, so that the kept answer is read as well as the first lookup.
            EXPECT_EQ(InputSystem::current(), &a);
        }
        EXPECT_EQ(InputSystem::current(), nullptr);
        InputSystem b{first};
        EXPECT_EQ(InputSystem::current(), &b);
    }
    // May occupy the same memory as the engine that just went, so an answer kept by engine address
    // alone could still name the old input system.
    Engine second;
    EXPECT_EQ(InputSystem::current(), nullptr);
    InputSystem c{second};
    EXPECT_EQ(InputSystem::current(), &c);
}

TEST_F(InputTest, AxesFollowTheHeldKeys) {
    struct Case {
        std::vector<std::string> keys;
        float horizontal, vertical;
    };
    // The rows mix letter and arrow keys and upper and lower case. In the last one W and Down
    // cancel out on the vertical axis, while D alone gives 1 on the horizontal.
    const Case cases[] = {
        {{}, 0, 0},
        {{"Right"}, 1, 0},
        {{"left"}, -1, 0},
        {{"A"}, -1, 0},
        {{"d", "Right"}, 1, 0},  // two keys for one direction do not add up
        {{"Left", "Right"}, 0, 0},
        {{"Up"}, 0, 1},
        {{"S"}, 0, -1},
        {{"W", "Down", "D"}, 1, 0},
    };
    for (const auto& c : cases) {
        for (auto& k : c.keys) ASSERT_TRUE(input.injectKey(k, true)) << k;
        frame();
        EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), c.horizontal) << testing::PrintToString(c.keys);
        EXPECT_FLOAT_EQ(input.getAxis("Vertical"), c.vertical) << testing::PrintToString(c.keys);
        // Lets go and runs a frame, so the next row starts with nothing held.
        for (auto& k : c.keys) input.injectKey(k, false);
        frame();
        EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0);
    }
}

TEST_F(InputTest, KeyEdgesLastOneFrameAndNamesIgnoreCase) {
    input.injectKey("Space", true);
    frame();
    EXPECT_TRUE(input.getKeyDown("space"));
    EXPECT_TRUE(input.getKey("SPACE"));
    // Space is bound to the Jump button, so the button shows the same edge as the key.
    EXPECT_TRUE(input.getButtonDown("Jump"));
    EXPECT_TRUE(input.anyKeyDown());
    frame();
    EXPECT_FALSE(input.getKeyDown("Space"));
    EXPECT_TRUE(input.getKey("Space"));
    EXPECT_TRUE(input.getButton("Jump"));
    input.injectKey("Space", false);
    frame();
    EXPECT_TRUE(input.getKeyUp("Space"));
    EXPECT_FALSE(input.getKey("Space"));
    EXPECT_TRUE(input.getButtonUp("Jump"));
    frame();
    EXPECT_FALSE(input.getKeyUp("Space"));

    // Unknown names are refused with false rather than an error, and an unknown axis reads 0.
    EXPECT_FALSE(input.injectKey("NoSuchKey", true));
    EXPECT_FALSE(input.injectKey("", true));
    EXPECT_FALSE(input.getKey("NoSuchKey"));
    EXPECT_FLOAT_EQ(input.getAxis("Sideways"), 0);
}

// Key names are kept once resolved: a name read from a buffer that is then
// rewritten, and more names than the few kept at hand, still read their own key.
TEST_F(InputTest, EveryNameReadsItsOwnKeyHoweverOftenAndFromWhateverBuffer) {
    input.injectKey("Right", true);
    input.injectKey("W", true);
    frame();
    std::string name = "Right";
    EXPECT_TRUE(input.getKey(name));
    name = "Enter";  // same buffer and length, other letters
    EXPECT_FALSE(input.getKey(name));
    name = "W";
    EXPECT_TRUE(input.getKey(name));
    // None of these keys is held. A kept entry that answered for the wrong name would show as true
    // here, or as false for Right and W below.
    const char* others[] = {"A", "S", "D", "Up", "Down", "Escape", "Return", "Tab", "Q", "E", "Left", "Space"};
    for (int round = 0; round < 3; ++round) {
        for (const char* k : others) EXPECT_FALSE(input.getKey(k)) << k;
        EXPECT_TRUE(input.getKey("Right"));
        EXPECT_TRUE(input.getKey("right"));
        EXPECT_TRUE(input.getKey("W"));
        // Starts with the name of a held key, so matching on a prefix would wrongly read true.
        EXPECT_FALSE(input.getKey("Rightmost"));
        EXPECT_FALSE(input.getKey("A very long name that is no key at all"));
    }
}

TEST_F(InputTest, APressAndReleaseInOneFrameIsStillSeenHeldForAFrame) {
    input.injectKey("Right", true);
    // The release arrives before a frame has shown the press. It is held over: the first frame
    // reports the press, the second the release, and the third removes the pointer.
    input.injectKey("Right", false);
    input.injectPointerDown(InputSystem::kMousePointer, {10, 20});
    input.injectPointerUp(InputSystem::kMousePointer);
    frame();
    EXPECT_TRUE(input.getKeyDown("Right"));
    EXPECT_TRUE(input.getKey("Right"));
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 1);
    EXPECT_TRUE(input.getMouseButtonDown(0));
    ASSERT_NE(input.pointer(InputSystem::kMousePointer), nullptr);
    EXPECT_EQ(input.pointer(InputSystem::kMousePointer)->phase, PointerPhase::Began);
    frame();
    EXPECT_TRUE(input.getKeyUp("Right"));
    EXPECT_FALSE(input.getKey("Right"));
    EXPECT_TRUE(input.getMouseButtonUp(0));
    EXPECT_EQ(input.pointer(InputSystem::kMousePointer)->phase, PointerPhase::Ended);
    frame();
    EXPECT_EQ(input.pointer(InputSystem::kMousePointer), nullptr);
    EXPECT_FALSE(input.getMouseButtonUp(0));
}

TEST_F(InputTest, TwoFingersAreTrackedSeparately) {
    // With this size a finger at (0.1, 0.8) lands on pixel (100, 400).
    input.setScreenSize(1000, 500);
    input.handleEvent(finger(SDL_FINGERDOWN, 501, 0.1f, 0.8f));  // left pedal
    frame();
    input.handleEvent(finger(SDL_FINGERDOWN, 777, 0.9f, 0.8f));  // right pedal
    frame();
    ASSERT_EQ(input.pointers().size(), 2u);
    // Pointer numbers are handed out in order of arrival and have nothing to do with SDL's finger
    // ids 501 and 777.
    const Pointer* left = input.pointer(0);
    const Pointer* right = input.pointer(1);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->position, (Vec2{100, 400}));
    EXPECT_EQ(right->position, (Vec2{900, 400}));
    // Its Began phase was used up by the frame before the second finger came down.
    EXPECT_EQ(left->phase, PointerPhase::Stationary);
    EXPECT_EQ(right->phase, PointerPhase::Began);
    EXPECT_FALSE(left->fromMouse);

    // The second finger slides and lifts: the first one's press goes on.
    input.handleEvent(finger(SDL_FINGERMOTION, 777, 0.5f, 0.5f));
    frame();
    EXPECT_EQ(input.pointer(1)->phase, PointerPhase::Moved);
    // The start position keeps the place of the touchdown while the finger moves.
    EXPECT_EQ(input.pointer(1)->startPosition, (Vec2{900, 400}));
    input.handleEvent(finger(SDL_FINGERUP, 777, 0.5f, 0.5f));
    frame();
    EXPECT_EQ(input.pointer(1)->phase, PointerPhase::Ended);
    EXPECT_EQ(input.pointer(0)->phase, PointerPhase::Stationary);
    EXPECT_TRUE(input.getMouseButton(0));  // the first finger is the primary pointer
    EXPECT_FALSE(input.getMouseButtonUp(0));
    EXPECT_EQ(input.mousePosition(), (Vec2{100, 400}));
    // An ended pointer stays readable for one frame and is removed in the next, which frees its
    // number.
    frame();
    EXPECT_EQ(input.pointers().size(), 1u);

    // A new finger takes the lowest free number again.
    input.handleEvent(finger(SDL_FINGERDOWN, 900, 0.3f, 0.3f));
    frame();
    ASSERT_NE(input.pointer(1), nullptr);
    EXPECT_EQ(input.pointer(1)->position, (Vec2{300, 150}));

    input.handleEvent(finger(SDL_FINGERUP, 501, 0.1f, 0.8f));
    frame();
    // Lifting the first finger releases the primary button even though the other finger is still
    // down; the role does not pass on.
    EXPECT_TRUE(input.getMouseButtonUp(0));
    EXPECT_FALSE(input.getMouseButton(0));
    EXPECT_EQ(input.pointer(1)->phase, PointerPhase::Stationary);
}

TEST_F(InputTest, ATouchNeverAlsoPressesTheMouse) {
    input.setScreenSize(800, 600);
    // SDL sends a finger and a synthetic mouse copy of it.
    input.handleEvent(finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
    // The copy falls on the same spot, half of 800 by 600. Counting it would give two pointers for
    // one touch.
    input.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 400, 300, SDL_TOUCH_MOUSEID));
    frame();
    ASSERT_EQ(input.pointers().size(), 1u);
    EXPECT_FALSE(input.pointers()[0].fromMouse);
    EXPECT_TRUE(input.getMouseButtonDown(0));
    // The touch answers as mouse button 0 without creating a mouse pointer.
    EXPECT_EQ(input.pointer(InputSystem::kMousePointer), nullptr);

    input.handleEvent(finger(SDL_FINGERUP, 42, 0.5f, 0.5f));
    input.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 400, 300, SDL_TOUCH_MOUSEID));
    frame();
    EXPECT_TRUE(input.getMouseButtonUp(0));
    frame();
    EXPECT_TRUE(input.pointers().empty());
    EXPECT_FALSE(input.getMouseButtonDown(0));
    EXPECT_FALSE(input.getMouseButtonUp(0));

    // A real mouse press is a pointer of its own.
    input.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 12, 34));
    frame();
    ASSERT_NE(input.pointer(InputSystem::kMousePointer), nullptr);
    EXPECT_TRUE(input.pointer(InputSystem::kMousePointer)->fromMouse);
    EXPECT_TRUE(input.getMouseButtonDown(0));
    EXPECT_EQ(input.mousePosition(), (Vec2{12, 34}));
}

TEST_F(InputTest, InjectedSecondaryButtonPadButtonsAndStickAreReadLikeTheRealOnes) {
    input.injectMouseButton(1, true, {300, 200});
    frame();
    EXPECT_TRUE(input.getMouseButton(1));
    EXPECT_TRUE(input.getMouseButtonDown(1));
    // The buttons are separate: button 1 moves the mouse position but does not count as a press of
    // button 0.
    EXPECT_FALSE(input.getMouseButton(0));
    EXPECT_EQ(input.mousePosition(), (Vec2{300, 200}));
    input.injectMouseMove({310, 220});
    frame();
    EXPECT_EQ(input.mousePosition(), (Vec2{310, 220}));
    input.injectMouseButton(1, false, {310, 220});
    frame();
    EXPECT_TRUE(input.getMouseButtonUp(1));

    EXPECT_TRUE(input.injectPadButton("A", true));
    EXPECT_TRUE(input.injectPadAxis("Horizontal", -0.6f));
    frame();
    EXPECT_TRUE(input.getButtonDown("Jump"));
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), -0.6f);
    // The keyboard's Space and the pad's A hold the same button: letting go of one keeps it held.
    input.injectKey("Space", true);
    // Lets Space register while the pad's A is still down, so Jump has two holders when one lets
    // go.
    frame();
    input.injectPadButton("A", false);
    frame();
    EXPECT_TRUE(input.getButton("Jump"));
    EXPECT_FALSE(input.injectPadButton("Z", true));
    EXPECT_FALSE(input.injectPadAxis("Twist", 1));
    // The injected value is accepted although it is out of range, and the axis reads it limited to
    // 1.
    EXPECT_TRUE(input.injectPadAxis("Throttle", 3));
    frame();
    EXPECT_FLOAT_EQ(input.getAxis("Throttle"), 1);
}

TEST_F(InputTest, LosingFocusLetsGoOfEverything) {
    input.injectKey("Left", true);
    input.injectPointerDown(3, {5, 5});
    frame();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    input.handleEvent(e);
    frame();
    EXPECT_FALSE(input.getKey("Left"));
    // A key dropped this way still gives its up edge, so code waiting for the release is not left
    // hanging.
    EXPECT_TRUE(input.getKeyUp("Left"));
    // Cancelled, not Ended, so that a lost press can be told from a finger that was lifted.
    EXPECT_EQ(input.pointer(3)->phase, PointerPhase::Cancelled);
    EXPECT_FALSE(input.getMouseButton(0));
    frame();
    EXPECT_TRUE(input.pointers().empty());
}

// A virtual SDL gamepad: plugged in, pedals and stick, unplugged.
TEST_F(InputTest, GamepadTriggersAreThePedalsAndUnpluggingReleasesThem) {
    // A machine without controller support skips the test instead of failing it.
    if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) {
        // The skip returns from the test, so SDL has to be shut down here and not at the end.
        SDL_Quit();
        GTEST_SKIP() << SDL_GetError();
    }
    // Passes on the events SDL has queued and then runs a frame. Device changes reach the input
    // system only through this.
    auto pump = [&] {
        SDL_Event e;
        while (SDL_PollEvent(&e)) input.handleEvent(e);
        frame();
    };
    pump();
    ASSERT_TRUE(input.hasGamepad());
    // The device can already be open under player index 0; otherwise the test opens it to get a
    // handle.
    SDL_Joystick* js = SDL_JoystickFromPlayerIndex(0);
    if (!js) js = SDL_JoystickOpen(index);
    ASSERT_NE(js, nullptr);
    // The ends of SDL's 16-bit axis range: trigger fully pressed, stick fully left.
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
    // Makes SDL take in the values set above, so that their events are queued for the pump.
    SDL_JoystickUpdate();
    pump();
    EXPECT_FLOAT_EQ(input.getAxis("Throttle"), 1);
    EXPECT_FLOAT_EQ(input.getAxis("Brake"), 0);
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0);  // stick left and D-pad right cancel out
    // The D-pad reads as the matching arrow key.
    EXPECT_TRUE(input.getKey("Right"));

    // Trigger and D-pad are still held at this point, so the zero readings below come from the
    // unplugging and not from a release.
    SDL_JoystickDetachVirtual(index);
    pump();
    pump();
    EXPECT_FALSE(input.hasGamepad());
    EXPECT_FLOAT_EQ(input.getAxis("Throttle"), 0);
    EXPECT_FALSE(input.getKey("Right"));
    SDL_Quit();
}

}  // namespace
