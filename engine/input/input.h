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

/// One finger, or the mouse's left button (id kMousePointer).
struct Pointer {
    int id = 0;
    Vec2 position;       ///< pixels, origin top left
    Vec2 startPosition;  ///< where the press began
    PointerPhase phase = PointerPhase::Began;
    bool fromMouse = false;
};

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
    /// Screen size in pixels, for touch coordinates that SDL gives as 0..1.
    void setScreenSize(int w, int h) { screenW_ = w; screenH_ = h; }
    Vec2 screenSize() const { return {float(screenW_), float(screenH_)}; }

    void beginFrame() override;

    // --- keys (SDL names, case-insensitive)
    bool getKey(std::string_view name) const;
    bool getKeyDown(std::string_view name) const;
    bool getKeyUp(std::string_view name) const;
    bool anyKeyDown() const { return !keysDown_.empty(); }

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

private:
    struct Event {
        enum Kind { PointerDown, PointerMove, PointerUp, Key, Axis } kind;
        int id = 0;
        Vec2 pos;
        int key = 0;
        bool down = false;
        bool mouse = false;
        std::string axis;
        float value = 0;
    };
    void apply(const Event& ev);
    static int keyFromName(std::string_view name);

    std::vector<Event> queue_;
    std::unordered_set<int> keys_, keysDown_, keysUp_;
    std::vector<Pointer> pointers_;
    std::array<bool, 3> mouse_{}, mouseDown_{}, mouseUp_{};
    Vec2 mousePos_;
    std::unordered_map<std::string, float> axes_;
    int screenW_ = 1280, screenH_ = 720;
    SDL_GameController* pad_ = nullptr;
};

}  // namespace kes
