// The interface service: lays out canvases, routes pointers to controls,
// answers interface ray casts and draws canvases and immediate-mode buttons
// over the cameras.
//
// Each pointer (finger or mouse) is tracked on its own: a control pressed by
// one finger is released only by that finger; a click needs the press and
// the release on the same control.
#pragma once

#include <bit>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render_system.h"
#include "engine/ui/focus.h"
#include "engine/ui/ui.h"

namespace kes {

/// One element under a point.
struct UIHit {
    GameObject* object = nullptr;
    RectF rect;
};

class UISystem : public EngineSystem, public OverlayPass {
public:
    explicit UISystem(Engine& engine) : engine_(engine) {}

    /// The engine's UI system, made and registered on first use. Make it
    /// after the input system, so it sees each frame's fresh pointers.
    static UISystem& ensure(Engine& engine);
    /// The current engine's UI system, or nullptr.
    static UISystem* current();

    /// Every raycast target under `pixel`, topmost first.
    std::vector<UIHit> raycastAll(Vec2 pixel);
    /// The object of the topmost raycast target under `pixel` (a press there
    /// lands on the interface), or nullptr.
    GameObject* raycast(Vec2 pixel);
    /// The interactable control a press at `pixel` would press, or nullptr.
    Selectable* controlAt(Vec2 pixel);
    /// Over a canvas element or an immediate-mode button of the last frame.
    bool overInterface(Vec2 pixel);

    /// Screen rectangle of an element at the current screen size.
    RectF rectOf(GameObject& o);
    /// Lays the canvases out unless that was done in this frame already.
    void layoutIfStale();
    /// How many times the canvases were laid out anew: a layout asked for when
    /// nothing it reads has changed keeps the last one.
    uint64_t layouts() const { return layouts_; }
    /// Every control a pointer could press at its centre inside the screen,
    /// in drawing order, from this frame's layout.
    /// Valid until the next call (the list is kept, so a frame asking for it allocates nothing).
    const std::vector<Reachable>& reachableControls();
    /// A short line at the top of the screen over everything (a screenshot
    /// taken, progress that will not be saved), for `seconds` of unscaled time.
    void showNotice(std::string text, float seconds = 3);
    /// The notice on screen, or "".
    const std::string& notice() const { return notice_; }
    /// Keyboard and gamepad focus.
    FocusNavigator& focus() { return focus_; }
    Vec2 screenSize() const { return screen(); }

    void beginFrame() override;
    void drawOverlay(Painter& p) override;

    // Immediate mode, used through ImmediateGui.
    struct ImmediateItem {
        enum Kind { Box, Label, Button } kind;
        RectF rect;
        std::string text;
        bool pressed = false;
    };
    std::vector<ImmediateItem>& immediateItems() { return immediate_; }
    std::vector<RectF> lastImmediateButtons_;

private:
    // The interface components of one object, found again only when its own
    // components change (as components are only added at the end, the count and
    // the newest one's serial tell).
    struct Parts {
        RectTransform* rect = nullptr;
        Selectable* selectable = nullptr;
        Graphic* graphic = nullptr;
        Button* button = nullptr;  // `selectable` when it is one
        Slider* slider = nullptr;  // likewise
        bool canvas = false;
        std::vector<Graphic*> graphics;
        std::vector<Selectable*> selectables;
        size_t count = 0;
        uint64_t newest = 0;
    };
    const Parts& partsOf(GameObject& o);
    bool hits(const Parts& p) const;
    std::unordered_map<const GameObject*, Parts> parts_;
    struct Entry {
        GameObject* object;
        RectF rect;
        float scale;
        bool greyed;
        int canvas;
        Selectable* selectable;  // the object's own, enabled or not
        Selectable* control;     // what a press here presses (the nearest enabled one up to the canvas)
        Graphic* tinted;         // the graphic the object's enabled control tints, or nullptr
        bool hits;               // pointers hit the element and stop at it
    };
    struct Track {
        Ref<Selectable> target;
        Vec2 last;
        bool alive = false;
    };
    // What laying out one object read, to tell whether its last layout still holds.
    struct Inputs {
        float v[14] = {};  // the rect fields, then the local position and scale in x and y
        uint32_t flags = 0;
    };
    // The parts are copied in, as the check runs every frame and each pointer followed costs.
    struct Watched {
        GameObject* object;
        const Parts* parts;  // nullptr for an object that was inactive or going
        RectTransform* rect;
        Selectable* selectable;  // the only one, or nullptr
        Graphic* graphics[2];    // up to two; more, or more than one control: `parts` is asked
        bool few;
        Inputs inputs;
    };
    Watched watch(GameObject& o, const Parts& p) const;
    static bool hits(const Watched& w);
    struct CanvasInputs {
        Canvas* canvas;
        bool live;
        int sortingOrder;
        float v[4];
        GameObject* offBy;  // the inactive object above a canvas that is not live, if that is why
    };
    template <class Put>
    uint32_t readInputs(const Watched& w, Put&& put) const;
    Inputs inputsOf(const Watched& w) const;
    bool inputsMoved(const Watched& w) const;
    static CanvasInputs canvasInputsOf(Canvas* c);
    static bool canvasMoved(Canvas* c, const CanvasInputs& was);
    static bool liveNow(Canvas* c, const CanvasInputs& was);
    enum class Stale { No, Some, All };
    /// Whether anything the last layout read has changed since: `Some` when only
    /// objects' own values moved (listed in `moved_`), so their subtrees alone
    /// can be laid out again.
    Stale layoutStale();
    void layout();
    /// Lays out again the subtrees of `moved_` in place; false when one now holds
    /// a different number of objects, and the whole layout must be done.
    bool relayoutMoved();
    void layoutNode(GameObject& o, const RectF& parent, float scale, bool greyed, bool isRoot, Selectable* controlAbove);
    /// The control a press at `px` lands on, from the last layout.
    Selectable* controlInLayout(Vec2 px) const;
    Vec2 screen() const;
    void pointerBegan(int id, Vec2 pos);
    void pointerEnded(int id, Vec2 pos, bool cancelled);

    Engine& engine_;
    std::vector<Entry> entries_;
    std::vector<Reachable> reachable_;
    uint64_t reachableFor_ = ~uint64_t(0);  // the layout `reachable_` was found in
    std::vector<Watched> watched_;
    // Where each watched object was laid out from, and what its subtree took up.
    struct Place {
        RectF parent;
        float scale;
        bool greyed, isRoot;
        Selectable* controlAbove;
        int canvas;
        uint32_t watchedEnd, entryBegin, entryEnd;
    };
    std::vector<Place> places_;  // one per watched object
    std::vector<uint32_t> moved_;
    std::vector<Watched> redoWatched_;
    std::vector<Place> redoPlaces_;
    std::vector<Entry> redoEntries_;
    std::vector<CanvasInputs> canvasInputs_;
    const std::vector<Component*>& canvasList() const;
    mutable const std::vector<Component*>* canvasList_ = nullptr;  // the engine's, which lives as long as it
    Vec2 laidOutScreen_{-1, -1};
    uint64_t laidOutStructure_ = ~uint64_t(0), laidOutHierarchy_ = ~uint64_t(0), layouts_ = 0;
    std::vector<Canvas*> canvases_;
    uint64_t laidOutInFrame_ = ~uint64_t(0);
    std::map<int, Track> tracks_;
    std::vector<ImmediateItem> immediate_;
    uint64_t immediateFrame_ = 0;
    int canvasRank_ = 0;
    FocusNavigator focus_{*this};
    std::string notice_;
    float noticeLeft_ = 0;
};

/// Buttons and labels drawn and tested in one call, at pixel rectangles
/// from the top left; call from a component's update, drawn at the frame's end.
class ImmediateGui {
public:
    /// True in the frame a press that began in `rect` is released in it.
    static bool button(const RectF& rect, const std::string& label);
    static void label(const RectF& rect, const std::string& text);
    static void box(const RectF& rect, const std::string& text = {});
};

}  // namespace kes
