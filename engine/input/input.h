// Input: keys, pointers (mouse and touches), gamepad and named axes.
//
// The window build feeds SDL events through handleEvent(); the headless
// runner injects the same happenings with the inject* calls. Both land in a
// queue that beginFrame() applies, so a frame always sees one consistent state
// and "went down this frame" edges last exactly one frame.
#pragma once

#include <SDL.h>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace kes {

enum class PointerPhase { Began, Moved, Stationary, Ended, Cancelled };

/// What the player touched last: the interface shows that device's hints.
enum class InputDevice { None, Pointer, Keyboard, Gamepad };
const char* deviceName(InputDevice d);

/// One finger, or the mouse's left button (id kMousePointer).
struct Pointer {
    int id = 0;
    Vec2 position;       ///< pixels, origin top left
    Vec2 startPosition;  ///< where the press began
    PointerPhase phase = PointerPhase::Began;
    bool fromMouse = false;
};

/// Registers itself with the engine it is made for (engine.addSystem) and
/// removes itself when destroyed: the app makes one and must not add it again.
/// SDL needs SDL_INIT_GAMECONTROLLER for gamepads; everything else works
/// without SDL being initialised (headless tests inject events).
class InputSystem : public EngineSystem {
public:
    static constexpr int kMousePointer = -1;

    explicit InputSystem(Engine& engine);
    ~InputSystem() override;

    /// The input of the current engine, or nullptr when none was installed.
    static InputSystem* current();

    // --- feeding
    /// Translates one SDL event (keys, mouse, touch, controller, window size).
    void handleEvent(const SDL_Event& e);
    void injectPointerDown(int id, Vec2 px);
    void injectPointerMove(int id, Vec2 px);
    void injectPointerUp(int id);
    /// A key by its SDL name ("Right", "Left", "Escape", "C", "Space" ...); false for an unknown name.
    bool injectKey(std::string_view sdlName, bool down);
    /// Mouse button 0 (primary, the same as the mouse pointer), 1 (secondary) or 2 (middle) at a pixel.
    void injectMouseButton(int button, bool down, Vec2 px);
    /// The mouse moved to a pixel (dragging the primary button if it is held).
    void injectMouseMove(Vec2 px) { injectPointerMove(kMousePointer, px); }
    /// A gamepad button by name (A, B, X, Start, DpadLeft, DpadRight, DpadUp, DpadDown),
    /// held as the pad holds it; false for an unknown name.
    bool injectPadButton(std::string_view name, bool down);
    /// A gamepad axis (Horizontal, Vertical: -1..1; Throttle, Brake: 0..1); false for an unknown name.
    bool injectPadAxis(std::string_view name, float value);
    /// The window gained or lost the keyboard focus, or was minimised or restored.
    void injectWindowFocus(bool focused);
    void injectWindowMinimised(bool minimised);
    /// The script name of a gamepad button ("A", "DpadLeft" ...), or nullptr for one the game does not use.
    static const char* padButtonName(Uint8 sdlButton);
    /// The named axis and value a gamepad axis event sets (dead zone applied); false for an unused axis.
    static bool padAxisReading(Uint8 sdlAxis, Sint16 raw, const char*& name, float& value);
    /// Screen size in pixels, for touch coordinates that SDL gives as 0..1.
    void setScreenSize(int w, int h) { screenW_ = w; screenH_ = h; }
    /// Drawing pixels per window point (high-DPI); mouse and window-size events are scaled by it.
    void setPointScale(float s) { pointScale_ = s > 0 ? s : 1; }
    Vec2 screenSize() const { return {float(screenW_), float(screenH_)}; }

    void beginFrame() override;

    // --- keys (SDL names, case-insensitive)
    bool getKey(std::string_view name) const;
    bool getKeyDown(std::string_view name) const;
    bool getKeyUp(std::string_view name) const;
    bool anyKeyDown() const { return !keysDown_.empty(); }
    /// Takes this frame's press of a key away from later readers (the interface
    /// used it); the key stays held.
    void consumeKeyDown(std::string_view name);

    // --- gamepad buttons by script name (also fed to their keys)
    bool getPadButton(std::string_view name) const;
    bool getPadButtonDown(std::string_view name) const;
    /// The pad's own part of a named axis ("Horizontal", "Vertical"), keys left out.
    float padAxisValue(std::string_view name) const;
    InputDevice lastDevice() const { return lastDevice_; }

    // --- the window
    /// Focused and not minimised: a run goes on only while this holds.
    bool appActive() const { return focused_ && !minimised_; }
    /// appActive() turned false this frame.
    bool appDeactivated() const { return deactivated_; }

    // --- mouse-style access to the primary pointer
    bool getMouseButton(int button) const;
    bool getMouseButtonDown(int button) const;
    bool getMouseButtonUp(int button) const;
    Vec2 mousePosition() const { return mousePos_; }

    // --- touches: every live pointer this frame, mouse included
    const std::vector<Pointer>& pointers() const { return pointers_; }
    const Pointer* pointer(int id) const;

    /// "Horizontal" (Left/A -1, Right/D +1, gamepad left stick) and
    /// "Vertical" (Down/S, Up/W); "Throttle" and "Brake" (gamepad triggers, 0..1).
    float getAxis(std::string_view name) const;
    /// The same value: axes are not smoothed.
    float getAxisRaw(std::string_view name) const { return getAxis(name); }

    /// Named buttons: "Jump" (Space, gamepad A), "Fire1" (left Ctrl, gamepad X),
    /// "Submit" (Return, gamepad A), "Cancel" (Escape, gamepad B).
    bool getButton(std::string_view name) const;
    bool getButtonDown(std::string_view name) const;
    bool getButtonUp(std::string_view name) const;

    /// Lets go of every key, button and pointer (focus lost, scene tests).
    void releaseAll();
    bool hasGamepad() const { return pad_ != nullptr; }

private:
    struct Event {
        enum Kind { PointerDown, PointerMove, PointerUp, Key, Axis, MouseButton, MouseMove, ReleaseAll, PadButton, Window } kind;
        int id = 0;
        Vec2 pos;
        int key = 0;
        bool down = false;
        bool mouse = false;
        std::string axis;
        float value = 0;
        int source = 0;  ///< for keys: 0 keyboard, 1 gamepad
    };
    /// False when the event must wait for the next frame (a release of
    /// something pressed this frame, so the press is seen for one frame).
    bool apply(const Event& ev);
    static int keyFromName(std::string_view name);
    static int resolveKeyName(std::string_view name);
    void keyEvent(int key, bool down, int source);
    void openPad(int deviceIndex);
    void closePad();
    void padAxis(const std::string& name, float v);
    void padButtonEvent(int button, bool down);
    int fingerId(int64_t sdlFinger, bool create);
    Vec2 fingerPos(float nx, float ny) const;

    std::unordered_map<int, int> keySources_;  ///< key -> bit mask of sources holding it
    std::unordered_map<int64_t, int> fingers_;  ///< SDL finger id -> pointer id
    int primary_ = kNoPointer;                  ///< pointer that drives mouse button 0
    static constexpr int kNoPointer = -1000;
    float pointScale_ = 1;
    uint64_t lastFrame_ = ~uint64_t(0);
    Engine& engine_;

    std::vector<Event> queue_;
    std::unordered_set<int> keys_, keysDown_, keysUp_;
    std::vector<Pointer> pointers_;
    std::array<bool, 3> mouse_{}, mouseDown_{}, mouseUp_{};
    Vec2 mousePos_;
    std::unordered_map<std::string, float> axes_;
    int screenW_ = 1280, screenH_ = 720;
    SDL_GameController* pad_ = nullptr;
    std::unordered_set<int> padHeld_, padDown_;
    InputDevice lastDevice_ = InputDevice::None;
    bool focused_ = true, minimised_ = false, deactivated_ = false;
};

}  // namespace kes
