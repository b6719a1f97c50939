// Keyboard and gamepad focus over the interface.
//
// The controls the keys reach are exactly those a pointer could press (the
// topmost interactable control at their centre), so a modal panel's shade
// keeps the focus on the panel as it keeps the fingers. Arrows, the D-pad and
// the left stick move the focus to the nearest control that way; Tab and the
// shoulder buttons go through the controls in reading order; Enter, Space and
// pad A press; Escape, Backspace and pad B press the panel's back button.
// The ring is drawn while the keyboard or a pad was used last.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/painter.h"

namespace kes {

class Button;
class InputSystem;
class Painter;
class Selectable;
class UISystem;
/// A control that keys and the gamepad can reach: one a pointer could press at its centre.
struct Reachable {
    Selectable* control = nullptr;
    RectF rect;
    float scale = 1;
    /// Drawing rank of its outer canvas (higher is in front).
    int canvas = 0;
};

/// How keys act on a panel.
enum class KeyNavigation {
    /// Arrows and Tab move, Enter and Space press, Escape and Backspace go back.
    Full,
    /// Arrows and Space belong to the game (driving, aiming): only Tab picks a
    /// control and Enter presses it; no control is focused until Tab is pressed.
    TabOnly,
    /// A typing panel: letters, Space, Backspace and Enter belong to it.
    TextEntry,
};

/// Put on a panel (a canvas or any element above its controls) to say which
/// control is focused first and which button going back presses.
class FocusScope : public Component {
public:
    static constexpr const char* kClassName = "FocusScope";
    KeyNavigation mode = KeyNavigation::Full;
    /// The panel's primary action, focused when the panel comes up.
    Ref<Selectable> firstFocus;
    /// Pressed by Escape, Backspace and pad B; none: those keys do nothing here.
    Ref<Button> backButton;
};

class FocusNavigator {
public:
    explicit FocusNavigator(UISystem& ui) : ui_(ui) {}

    /// Reads this frame's keys and pad after the pointers were routed.
    void frame(InputSystem& in);
    /// The focus ring and the key hints.
    void draw(Painter& p);

    Selectable* focused() const;
    void setFocus(Selectable* s);
    /// Whether the ring is drawn: something is focused and keys or a pad were used last.
    bool ringShown() const;
    /// "keyboard", "gamepad", "pointer" or "none": whose hints are shown.
    std::string device() const;
    /// Where a hint strip `width` x `height` pixels goes: along the bottom or the top edge, the first
    /// place that covers none of the controls the keys reach (the least of them when every place does).
    RectF hintBox(float width, float height) const;

private:
    struct Moves {
        Vec2 dir{0, 0};
        int tab = 0;
        bool press = false, pressBySpace = false, back = false;
    };
    Moves readKeys(InputSystem& in);
    void pickFirst(const std::vector<Reachable>& all);
    GameObject* scopeOf(Selectable& s) const;
    GameObject* findScope(Selectable& s) const;
    FocusScope* scopeComponent(Selectable& s) const;
    KeyNavigation modeOf(Selectable* s, const std::vector<Reachable>& all) const;
    Selectable* nearest(const std::vector<Reachable>& all, Vec2 dir) const;
    Selectable* nextInReadingOrder(const std::vector<Reachable>& all, int step) const;
    bool goBack(const std::vector<Reachable>& all);

    UISystem& ui_;
    Ref<Selectable> focus_;
    std::map<const GameObject*, Ref<Selectable>> remembered_;
    std::vector<GameObject*> scopes_;
    // Each control's panel, found once until objects, components or parents change:
    // while the keyboard leads it is asked for every reachable control every frame.
    struct Scope {
        GameObject* object = nullptr;
        FocusScope* component = nullptr;  // the panel's own, or nullptr
    };
    mutable std::unordered_map<const Selectable*, Scope> scopeOfControl_;
    const Scope& scopeEntry(Selectable& s) const;
    mutable uint64_t scopesStructure_ = ~0ull, scopesHierarchy_ = ~0ull;
    std::vector<Reachable> mine_;
    Ref<GameObject> topScope_;
    int device_ = 0;  // InputDevice
    RectF ring_;
    std::vector<RectF> reachRects_;  // the controls the keys reach, as last laid out
    float ringScale_ = 1;
    bool ringValid_ = false;
    // Left stick: a push past half way is one step, held it repeats.
    Vec2 stickDir_{0, 0};
    float stickHeld_ = 0, stickNext_ = 0;
};

}  // namespace kes
