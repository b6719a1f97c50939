/*
 * Moves keyboard and gamepad focus between the controls on screen, presses or adjusts the focused
 * one, and draws the ring and key hints. frame() turns the input into one set of moves, repairs
 * the focus if its control is gone or another panel came to the front, then applies tab,
 * direction, press and back in that order, consuming keys it used. It ends by storing the ring's
 * rectangle, scale and validity, which draw() only reads, so frame() has to run first. Each
 * panel's last focused control is remembered and regains the focus when the panel is in front
 * again.
 */
#include "engine/ui/focus.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/render/painter.h"
#include "engine/ui/ui_system.h"

namespace kes {

namespace {

constexpr float kStickPush = 0.5f;
// Seconds a held stick waits before its second step, then between later ones: steps fall at about
// 0, 0.45, 0.63 and 0.81.
constexpr float kStickRepeatDelay = 0.45f, kStickRepeatEvery = 0.18f;

bool isKeys(int device) {
    return device == int(InputDevice::Keyboard) || device == int(InputDevice::Gamepad);
}

// A step of the left stick: the axis that leans furthest past half way.
Vec2 stickStep(float x, float y) {
    // The result is zero or a unit step along one axis, never a diagonal. A lean of (0.6, 0.7)
    // gives (0, -1), up the screen; an exact tie such as (0.5, 0.5) goes to the horizontal.
    if (std::max(std::fabs(x), std::fabs(y)) < kStickPush) return {0, 0};
    if (std::fabs(x) >= std::fabs(y)) return {x > 0 ? 1.0f : -1.0f, 0};
    return {0, y > 0 ? -1.0f : 1.0f};  // the axis is up-positive, the screen grows downwards
}

}  // namespace

Selectable* FocusNavigator::focused() const { return focus_.get(); }

// Null drops the focus but leaves the remembered controls alone, so a panel can still get its old
// one back through pickFirst().
void FocusNavigator::setFocus(Selectable* s) {
    focus_.reset(s);
    if (s)
        if (GameObject* scope = scopeOf(*s)) remembered_[scope].reset(s);
}

// A mouse or touch as the latest device hides the ring while the focus itself is kept.
bool FocusNavigator::ringShown() const { return focus_.get() && isKeys(device_) && ringValid_; }

std::string FocusNavigator::device() const { return deviceName(InputDevice(device_)); }

// Looks up the panel of a control through a table, because the walk up the parents would otherwise
// be repeated for every control. The table is emptied as soon as either change counter moves. The
// reference points into it, so it must not be held across a later call that may clear it.
const FocusNavigator::Scope& FocusNavigator::scopeEntry(Selectable& s) const {
    const uint64_t structure = s.gameObject().engine().structureVersion(), hierarchy = Transform::hierarchyChanges();
    if (structure != scopesStructure_ || hierarchy != scopesHierarchy_) {
        scopeOfControl_.clear();
        scopesStructure_ = structure, scopesHierarchy_ = hierarchy;
    }
    // A control without any panel is stored too, with a null object, so the failed search is not
    // repeated.
    auto [it, fresh] = scopeOfControl_.try_emplace(&s);
    if (fresh) {
        it->second.object = findScope(s);
        it->second.component = it->second.object ? it->second.object->getComponent<FocusScope>() : nullptr;
    }
    return it->second;
}

GameObject* FocusNavigator::scopeOf(Selectable& s) const { return scopeEntry(s).object; }

// The nearest ancestor with a FocusScope wins, even inside nested canvases. Without one the loop
// runs to the root and yields the outermost Canvas, or null if there is none.
GameObject* FocusNavigator::findScope(Selectable& s) const {
    GameObject* outer = nullptr;
    for (GameObject* o = &s.gameObject(); o; o = o->parent()) {
        if (o->getComponent<FocusScope>()) return o;
        if (o->getComponent<Canvas>()) outer = o;
    }
    return outer;
}

FocusScope* FocusNavigator::scopeComponent(Selectable& s) const {
    // Components are only added at the end and adding one clears the table, so
    // the kept one is still the panel's first unless it is being destroyed.
    const Scope& e = scopeEntry(s);
    if (e.component && e.component->destroyed_) return e.object->getComponent<FocusScope>();
    return e.component;
}

// With nothing focused the frontmost control's panel decides, so a game panel in front keeps its
// keys even before it has a focus. No controls, or a panel without a FocusScope, means Full.
KeyNavigation FocusNavigator::modeOf(Selectable* s, const std::vector<Reachable>& all) const {
    if (!s && !all.empty()) s = all.back().control;
    if (!s) return KeyNavigation::Full;
    FocusScope* f = scopeComponent(*s);
    return f ? f->mode : KeyNavigation::Full;
}

FocusNavigator::Moves FocusNavigator::readKeys(InputSystem& in) {
    Moves m;
    // Arrow keys (the D-pad feeds them too) are left for the game unless they move the focus.
    if (in.getKeyDown("Up")) m.dir = {0, -1};
    // Later checks overwrite earlier ones: Down beats Up, Right beats all the arrows, and a stick
    // step beats the keys.
    if (in.getKeyDown("Down")) m.dir = {0, 1};
    if (in.getKeyDown("Left")) m.dir = {-1, 0};
    if (in.getKeyDown("Right")) m.dir = {1, 0};

    const Vec2 stick = stickStep(in.padAxisValue("Horizontal"), in.padAxisValue("Vertical"));
    // Unscaled time keeps the repeat rate independent of the game's time scale.
    const float dt = engine().time().unscaledDeltaTime;
    // A new direction steps at once and restarts the delay. Returning to the centre also counts as
    // a change, which is why a second flick the same way is not held back.
    if (stick.x != stickDir_.x || stick.y != stickDir_.y) {
        stickDir_ = stick;
        stickHeld_ = 0;
        stickNext_ = kStickRepeatDelay;
        if (stick.x != 0 || stick.y != 0) m.dir = stick;
    } else if (stick.x != 0 || stick.y != 0) {
        stickHeld_ += dt;
        if (stickHeld_ >= stickNext_) {
            // Advancing the deadline instead of restarting it keeps the rhythm even when frames
            // overshoot it; at most one step is made per frame.
            stickNext_ += kStickRepeatEvery;
            m.dir = stick;
        }
    }

    if (in.getKeyDown("Tab")) m.tab = in.getKey("Left Shift") || in.getKey("Right Shift") ? -1 : 1;
    if (in.getPadButtonDown("RightShoulder")) m.tab = 1;
    if (in.getPadButtonDown("LeftShoulder")) m.tab = -1;
    m.press = in.getKeyDown("Return") || in.getKeyDown("Keypad Enter");
    m.pressBySpace = in.getKeyDown("Space");  // pad A feeds Space
    m.back = in.getKeyDown("Escape") || in.getKeyDown("Backspace");  // pad B feeds Escape
    return m;
}

void FocusNavigator::pickFirst(const std::vector<Reachable>& all) {
    focus_.reset();
    // Drops panels whose remembered control no longer exists, so the table does not grow as panels
    // come and go.
    std::erase_if(remembered_, [](const auto& e) { return !e.second.get(); });
    if (all.empty()) return;
    // Panels from the front: a remembered or primary control wins; a panel
    // whose keys belong to the game takes no focus of its own.
    std::vector<GameObject*>& scopes = scopes_;  // kept: while the game has the keys this runs every frame
    scopes.clear();
    auto reachable = [&](Selectable* s) {
        return s && std::any_of(all.begin(), all.end(), [&](const Reachable& r) { return r.control == s; });
    };
    // Each panel once, as met from the front; the first one that decides ends the search.
    for (auto at = all.rbegin(); at != all.rend(); ++at) {
        GameObject* scope = scopeOf(*at->control);
        if (std::find(scopes.begin(), scopes.end(), scope) != scopes.end()) continue;
        scopes.push_back(scope);
        FocusScope* f = scopeComponent(*at->control);
        // Nothing behind a panel that leaves its keys to the game may take the focus. The search
        // stops here, but an ordinary panel in front of it still gets its first control below.
        if (f && f->mode == KeyNavigation::TabOnly) break;
        if (auto it = remembered_.find(scope); it != remembered_.end() && reachable(it->second.get())) {
            focus_ = it->second;
            return;
        }
        if (f && reachable(f->firstFocus.get())) {
            setFocus(f->firstFocus.get());
            return;
        }
    }
    GameObject* front = scopeOf(*all.back().control);
    FocusScope* f = scopeComponent(*all.back().control);
    if (f && f->mode == KeyNavigation::TabOnly) return;
    std::vector<Reachable>& mine = mine_;
    mine.clear();
    for (auto& r : all)
        if (scopeOf(*r.control) == front) mine.push_back(r);
    // The focus was cleared at the top, so a step of 1 finds no current control and returns the
    // first in reading order.
    if (Selectable* s = nextInReadingOrder(mine, 1)) setFocus(s);
}

// Picks the control with the lowest score ahead of the focused one; null when none is ahead or the
// focus is not in the list. Going right, a control 100 across and 20 down scores 100 + 2 * 20 =
// 140 and beats one 60 across and 50 down at 160.
Selectable* FocusNavigator::nearest(const std::vector<Reachable>& all, Vec2 dir) const {
    Selectable* cur = focus_.get();
    auto at = std::find_if(all.begin(), all.end(), [&](const Reachable& r) { return r.control == cur; });
    if (at == all.end()) return nullptr;
    const Vec2 c = at->rect.center();
    Selectable* best = nullptr;
    float bestScore = 0;
    for (auto& r : all) {
        if (r.control == cur) continue;
        const Vec2 v = r.rect.center() - c;
        const float along = v.x * dir.x + v.y * dir.y;
        // Rejects what lies behind or level with the focus, whose centre is less than one unit
        // ahead.
        if (along < 1) continue;
        const float across = std::fabs(v.x * dir.y - v.y * dir.x);
        // Controls in line come first; far to the side counts twice.
        const float score = along + 2 * across;
        if (!best || score < bestScore) best = r.control, bestScore = score;
    }
    return best;
}

Selectable* FocusNavigator::nextInReadingOrder(const std::vector<Reachable>& all, int step) const {
    if (all.empty()) return nullptr;
    std::vector<const Reachable*> order;
    for (auto& r : all) order.push_back(&r);
    // Rows first (centres within half the smaller height share a row), left to right in a row.
    std::stable_sort(order.begin(), order.end(), [](const Reachable* a, const Reachable* b) {
        const float ay = a->rect.center().y, by = b->rect.center().y;
        if (std::fabs(ay - by) > 0.5f * std::min(a->rect.h, b->rect.h)) return ay < by;
        return a->rect.center().x < b->rect.center().x;
    });
    Selectable* cur = focus_.get();
    auto it = std::find_if(order.begin(), order.end(), [&](const Reachable* r) { return r->control == cur; });
    if (it == order.end()) return step > 0 ? order.front()->control : order.back()->control;
    const int n = int(order.size());
    const int i = int(it - order.begin());
    // Adding n before the second remainder wraps negative steps: from index 0 of 5, step -1 gives
    // (-1 + 5) % 5 = 4, the last control.
    return order[size_t(((i + step) % n + n) % n)]->control;
}

// Tries the focused control's panel, then the others from the front, and clicks the first back
// button that is active, enabled and interactable. False means nothing was clicked, so the caller
// leaves the key to the game.
bool FocusNavigator::goBack(const std::vector<Reachable>& all) {
    std::vector<GameObject*> scopes;
    if (Selectable* s = focus_.get()) scopes.push_back(scopeOf(*s));
    for (auto it = all.rbegin(); it != all.rend(); ++it) scopes.push_back(scopeOf(*it->control));
    for (GameObject* scope : scopes) {
        auto* f = scope ? scope->getComponent<FocusScope>() : nullptr;
        if (!f) continue;
        Button* b = f->backButton.get();
        if (!b) continue;
        if (!b->gameObject().activeInHierarchy() || !b->enabled() || !b->interactable) continue;
        b->click();
        return true;
    }
    return false;
}

void FocusNavigator::frame(InputSystem& in) {
    if (in.lastDevice() != InputDevice::None) device_ = int(in.lastDevice());
    // Read before the early return, so the stick's direction and repeat timer stay current on
    // frames that do nothing else.
    Moves m = readKeys(in);
    const bool moved = m.dir.x != 0 || m.dir.y != 0 || m.tab != 0;
    if (!isKeys(device_) && !moved && !m.press && !m.pressBySpace && !m.back) {
        ringValid_ = false;
        return;  // pointer players pay nothing
    }
    const std::vector<Reachable>& all = ui_.reachableControls();
    reachRects_.clear();
    for (const Reachable& r : all) reachRects_.push_back(r.rect);
    auto reachable = [&](Selectable* s) {
        return std::find_if(all.begin(), all.end(), [&](const Reachable& r) { return r.control == s; });
    };

    GameObject* top = all.empty() ? nullptr : scopeOf(*all.back().control);
    // A new front panel takes over even if the old focus is still reachable behind it.
    const bool topChanged = top != topScope_.get();
    topScope_.reset(top);
    const bool lost = !focus_.get() || reachable(focus_.get()) == all.end();
    if (lost || topChanged) pickFirst(all);
    // A move with nothing focused only shows where the focus is; Enter presses it at once.
    if (lost && focus_.get()) m.dir = {0, 0}, m.tab = 0;

    const KeyNavigation mode = modeOf(focus_.get(), all);
    if (moved) in.consumeKeyDown("Tab");
    if (m.tab != 0) {
        if (Selectable* s = nextInReadingOrder(all, m.tab)) setFocus(s);
    } else if (mode != KeyNavigation::TabOnly && (m.dir.x != 0 || m.dir.y != 0)) {
        auto* slider = dynamic_cast<Slider*>(focus_.get());
        if (slider && m.dir.y == 0) {
            // A tenth of the range a press (at least one step of a whole-number slider).
            float step = (slider->maxValue - slider->minValue) / 10;
            // A whole-number range of 0 to 3 gives 0.3, which rounds to 0 and would never move;
            // the minimum makes it 1. A range of 0 to 100 moves by 10.
            if (slider->wholeNumbers) step = std::max(1.0f, std::round(step));
            slider->setValue(slider->value() + m.dir.x * step);
            for (auto& f : slider->onValueChanged) f(slider->value());
        } else if (Selectable* s = nearest(all, m.dir)) {
            setFocus(s);
        }
        // Consumed even when no control lies that way, so the game does not act on an arrow meant
        // for the menu.
        for (const char* k : {"Up", "Down", "Left", "Right"}) in.consumeKeyDown(k);
    }

    // Enter is held back only in TextEntry, while Space presses only in Full, because the other
    // modes need it for typing or for the game.
    const bool press = (m.press && mode != KeyNavigation::TextEntry) || (m.pressBySpace && mode == KeyNavigation::Full);
    if (press) {
        if (auto* b = dynamic_cast<Button*>(focus_.get())) {
            in.consumeKeyDown("Return");
            in.consumeKeyDown("Keypad Enter");
            if (mode == KeyNavigation::Full) in.consumeKeyDown("Space");
            b->click();
        }
    }
    // In a text field Backspace has to delete a character, so only Escape leaves it.
    const bool backKey = mode == KeyNavigation::TextEntry ? in.getKeyDown("Escape") : m.back;
    if (!press && backKey && goBack(all)) {
        in.consumeKeyDown("Escape");
        if (mode != KeyNavigation::TextEntry) in.consumeKeyDown("Backspace");
    }

    ringValid_ = false;
    // The focus is read again since a move or a click may have changed it; a control absent from
    // this frame's list gets no ring.
    if (Selectable* s = focus_.get()) {
        auto it = reachable(s);
        if (it != all.end()) {
            ring_ = it->rect;
            ringScale_ = it->scale;
            ringValid_ = true;
        }
    }
}

void FocusNavigator::draw(Painter& p) {
    if (!ringShown()) return;
    // Two strokes, dark under light, so the ring shows on any colour.
    const Vec2 s = ui_.screenSize();
    // The hints scale as the game's canvases do, to fit a 1280x720 frame.
    const float k = std::max(ringScale_, 0.4f), hk = std::max(std::min(s.x / 1280, s.y / 720), 0.4f);
    const float pad = 7 * k;
    RectF r{ring_.x - pad, ring_.y - pad, ring_.w + 2 * pad, ring_.h + 2 * pad};
    const float radius = std::min(r.h, r.w) * 0.3f;
    p.strokeRoundedRect(r, radius, 7 * k, Color{0.05f, 0.07f, 0.12f, 0.75f});
    p.strokeRoundedRect(r, radius, 4 * k, Color{1.0f, 0.9f, 0.25f, 1});

    const bool pad_ = device_ == int(InputDevice::Gamepad);
    const std::string hint = pad_ ? "(A) SELECT    (B) BACK" : "ENTER SELECT    ESC BACK    TAB NEXT";
    const float h = 30 * hk;
    TextStyle st;
    st.size = 17 * hk;
    st.bold = true;
    st.color = Color{1, 1, 1, 0.95f};
    const RectF box = hintBox(p.measureText(hint, st.size, true).x + 28 * hk, h);
    p.fillRoundedRect(box, h / 2, Color{0.05f, 0.07f, 0.12f, 0.7f});
    p.text(hint, box, st);
}

// Takes the first of six places, bottom row before top, that covers no control, or else the one
// covering the least. At 1280x720 a hint 30 high starts at y 684; a control under it ending at 680
// still counts, as its ring reaches 688.
RectF FocusNavigator::hintBox(float w, float h) const {
    const Vec2 s = ui_.screenSize();
    const float k = std::max(std::min(s.x / 1280, s.y / 720), 0.4f), m = 6 * k, ring = 8 * k;
    const RectF places[] = {{(s.x - w) / 2, s.y - h - m, w, h}, {m, s.y - h - m, w, h}, {s.x - w - m, s.y - h - m, w, h},
                            {(s.x - w) / 2, m, w, h},           {m, m, w, h},           {s.x - w - m, m, w, h}};
    auto covered = [&](const RectF& b) {
        float area = 0;
        for (const RectF& r : reachRects_) {
            // With the room its focus ring takes.
            const float x = std::min(b.x + b.w, r.x + r.w + ring) - std::max(b.x, r.x - ring);
            const float y = std::min(b.y + b.h, r.y + r.h + ring) - std::max(b.y, r.y - ring);
            if (x > 0 && y > 0) area += x * y;
        }
        return area;
    };
    const RectF* best = &places[0];
    float least = covered(*best);
    for (const RectF& b : places) {
        if (least <= 0) break;
        // The strict comparison lets the earlier place win a tie, so the hint stays at the bottom
        // centre unless another spot is really better.
        if (const float c = covered(b); c < least) best = &b, least = c;
    }
    return *best;
}

}  // namespace kes
