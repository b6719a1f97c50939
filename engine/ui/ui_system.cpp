/*
 * Flattens the object trees under the live canvases into entries_, a list in draw order that is
 * painted forwards and searched backwards for the topmost hit. Before using the list, layout()
 * compares the values it was made from with the present ones, and then keeps it, redoes the moved
 * subtrees or rebuilds everything. watched_ and places_ share one index per visited object, while
 * entries_ holds only the active ones, so code that appends to them must keep these runs in step.
 * beginFrame turns pointer states into presses, drags and releases on controls; drawOverlay paints
 * the entries, then the immediate items, the focus and the notice.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"

namespace kes {

namespace {

// Owns the engine's UI system for as long as the engine lives.
class UiHost : public SceneModule {
public:
    explicit UiHost(Scene& scene) : engine_(scene.engine()), ui_(std::make_unique<UISystem>(engine_)) {
        engine_.addSystem(ui_.get());
    }
    // The destructor body runs before the members go, so the system is unregistered while it still
    // exists.
    ~UiHost() override { engine_.removeSystem(ui_.get()); }
    UISystem& ui() { return *ui_; }

private:
    // Declared before ui_, because members are initialised in this order and ui_ is built from it.
    Engine& engine_;
    std::unique_ptr<UISystem> ui_;
};

bool isEnding(PointerPhase ph) { return ph == PointerPhase::Ended || ph == PointerPhase::Cancelled; }

}  // namespace

// A registered system is returned as it is; otherwise the host in the persistent scene supplies
// one, having registered it in its constructor.
UISystem& UISystem::ensure(Engine& engine) {
    if (auto* ui = engine.system<UISystem>()) return *ui;
    return engine.persistentScene().module<UiHost>().ui();
}

UISystem* UISystem::current() { return Engine::exists() ? Engine::current().system<UISystem>() : nullptr; }

Vec2 UISystem::screen() const { return Camera::screenSize(); }

// Lays out only if layout() has not yet run in this frame, so a change made after that is not
// picked up here; layout() itself compares the inputs on every call.
void UISystem::layoutIfStale() {
    if (laidOutInFrame_ != engine_.time().frameCount) layout();
}

bool UISystem::canvasMoved(Canvas* c, const CanvasInputs& was) {
    // Field by field, for the same reason as inputsMoved.
    auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
    // Comparing bit patterns means that an unchanged NaN does not count as a change every time; 0
    // against -0 does, which costs no more than a needless layout.
    return c != was.canvas || c->sortingOrder != was.sortingOrder || !same(c->referenceResolution.x, was.v[0]) ||
           !same(c->referenceResolution.y, was.v[1]) || !same(c->matchWidthOrHeight, was.v[2]) ||
           !same(c->fitInside ? 1.0f : 0.0f, was.v[3]) || liveNow(c, was) != was.live;
}

// Once offBy is active again, every call takes the full test until the next whole layout, even if
// another parent still hides the canvas.
bool UISystem::liveNow(Canvas* c, const CanvasInputs& was) {
    // Most canvases sit in hidden panels: while the parents are as they were
    // (the caller has checked) and the object that hid it is still inactive,
    // it is still not live, without a walk up the parents.
    if (!was.live && was.offBy && !was.offBy->activeSelf()) return false;
    return Engine::isLive(c) && c->enabled();
}

// Must give the same answer as the overload for Parts, which serves objects with more components
// than the fixed slots hold. An enabled control counts even when it is not interactable, so a
// greyed button still stops pointers.
bool UISystem::hits(const Watched& w) {
    for (Graphic* g : w.graphics)
        if (g && !g->destroyed_ && g->enabled() && g->raycastTarget) return true;
    return w.selectable && !w.selectable->destroyed_ && w.selectable->enabled();
}

// Hands each value the layout of `w` reads to `put(index, value)`, and returns the flags.
template <class Put>
uint32_t UISystem::readInputs(const Watched& w, Put&& put) const {
    // Bit 1 is always set, 2 means enabled, 4 interactable, 8 pressed and 16 hit by pointers.
    // Pressed is included because a held button is laid out smaller; layoutNode reads bit 16 back
    // from the kept flags.
    uint32_t flags = 1 | ((w.few ? hits(w) : hits(*w.parts)) ? 16u : 0u);
    if (const RectTransform* rt = w.rect) {
        // Slots 0 to 9 hold these fields, 10 to 13 the local position and scale. A further value
        // that layoutNode comes to depend on has to be read here too, or changing it would not
        // cause a new layout.
        const Vec2 fields[] = {rt->anchorMin, rt->anchorMax, rt->pivot, rt->size, rt->offset};
        for (int i = 0; i < 5; ++i) put(2 * i, fields[i].x), put(2 * i + 1, fields[i].y);
        const Transform& t = w.object->transform();
        const Vec3 lp = t.localPosition(), ls = t.localScale();
        put(10, lp.x), put(11, lp.y), put(12, ls.x), put(13, ls.y);
    } else {
        for (int i = 0; i < 14; ++i) put(i, 0.0f);  // without a rect the pose places nothing
    }
    if (const Selectable* sel = w.few ? w.selectable : w.parts->selectable)
        flags |= (sel->enabled() ? 2u : 0u) | (sel->interactable ? 4u : 0u) | (sel->pressed() ? 8u : 0u);
    return flags;
}

UISystem::Inputs UISystem::inputsOf(const Watched& w) const {
    Inputs in;
    in.flags = readInputs(w, [&](int i, float f) { in.v[i] = f; });
    return in;
}

bool UISystem::inputsMoved(const Watched& w) const {
    // Each value against the kept one as it is read: building a fresh copy and
    // comparing it in wider words stalls on every store it reads back.
    uint32_t d = 0;
    // The lambda adds differences to d while the right side is evaluated. An assignment evaluates
    // its right side first, so those bits are kept when the flag differences are merged in.
    d |= readInputs(w, [&](int i, float f) { d |= std::bit_cast<uint32_t>(f) ^ std::bit_cast<uint32_t>(w.inputs.v[i]); }) ^
         w.inputs.flags;
    return d != 0;
}

// With at most two graphics and one selectable, the pointers are copied into the item itself,
// which spares the frequent comparison a trip through the vectors in Parts. Otherwise the slots
// stay null and readers go through w.parts.
UISystem::Watched UISystem::watch(GameObject& o, const Parts& p) const {
    Watched w{&o, &p, p.rect, nullptr, {nullptr, nullptr}, p.graphics.size() <= 2 && p.selectables.size() <= 1, {}};
    if (w.few) {
        w.selectable = p.selectables.empty() ? nullptr : p.selectables[0];
        for (size_t i = 0; i < p.graphics.size(); ++i) w.graphics[i] = p.graphics[i];
    }
    w.inputs = inputsOf(w);
    return w;
}

UISystem::CanvasInputs UISystem::canvasInputsOf(Canvas* c) {
    const bool live = Engine::isLive(c) && c->enabled();
    GameObject* offBy = nullptr;
    // Finds the nearest inactive object from the canvas upwards. It stays null when the canvas is
    // live or is off for another reason, such as a disabled component, and liveNow then makes the
    // full test.
    for (GameObject* o = &c->gameObject(); o && !live && !offBy; o = o->parent())
        if (!o->activeSelf()) offBy = o;
    return {c, live, c->sortingOrder, {c->referenceResolution.x, c->referenceResolution.y, c->matchWidthOrHeight, c->fitInside ? 1.0f : 0.0f}, offBy};
}

// The address of the engine's list is looked up once and kept; the contents are read afresh on
// each use.
const std::vector<Component*>& UISystem::canvasList() const {
    if (!canvasList_) canvasList_ = &engine_.tracked<Canvas>();
    return *canvasList_;
}

// Tells whether the lists still hold (No), only values moved (Some, with the indices in moved_) or
// the set of objects may differ (All). The counters are compared first, before the kept pointers
// to canvases and objects are followed.
UISystem::Stale UISystem::layoutStale() {
    if (laidOutStructure_ != engine_.structureVersion() || laidOutHierarchy_ != Transform::hierarchyChanges() ||
        !(laidOutScreen_ == screen()))
        return Stale::All;
    const auto& all = canvasList();
    if (all.size() != canvasInputs_.size()) return Stale::All;
    for (size_t i = 0; i < all.size(); ++i)
        if (canvasMoved(static_cast<Canvas*>(all[i]), canvasInputs_[i])) return Stale::All;
    moved_.clear();
    for (size_t i = 0; i < watched_.size(); ++i) {
        const Watched& w = watched_[i];
        GameObject& o = *w.object;
        // No parts means the object was inactive or destroyed when last visited, so nothing below
        // it is in the lists. Once active it needs room there, which only a whole layout makes.
        if (!w.parts) {
            if (o.activeSelf() && !o.isDestroyed()) return Stale::All;
            continue;
        }
        if (!o.activeSelf() || o.isDestroyed()) return Stale::All;
        // Indices are collected in rising order, so a parent comes before its descendants;
        // relayoutMoved depends on that to skip what it has covered.
        if (inputsMoved(w)) moved_.push_back(uint32_t(i));
    }
    return moved_.empty() ? Stale::No : Stale::Some;
}

// Lays out each moved subtree into scratch lists and copies the result over its old slots, which
// works because a subtree fills one unbroken run in each list. Returns false when a run changed
// length, and layout() then rebuilds everything.
bool UISystem::relayoutMoved() {
    // An object's rectangle follows only from what it was laid out from and its
    // own values, so a subtree laid out again alone comes out as in a whole layout.
    uint32_t covered = 0;
    for (uint32_t i : moved_) {
        // If 3 and 5 moved and the subtree of 3 ends before 8, then covered is 8 and 5 is skipped.
        if (i < covered) continue;  // under one laid out again already
        const Place at = places_[i];
        redoWatched_.clear(), redoPlaces_.clear(), redoEntries_.clear();
        std::swap(watched_, redoWatched_), std::swap(places_, redoPlaces_), std::swap(entries_, redoEntries_);
        canvasRank_ = at.canvas;
        // After the swap the kept lists go by the redo names, so the object is found there while
        // layoutNode appends to the empty lists.
        layoutNode(*redoWatched_[i].object, at.parent, at.scale, at.greyed, at.isRoot, at.controlAbove);
        std::swap(watched_, redoWatched_), std::swap(places_, redoPlaces_), std::swap(entries_, redoEntries_);
        if (redoWatched_.size() != at.watchedEnd - i || redoEntries_.size() != at.entryEnd - at.entryBegin) return false;
        for (size_t k = 0; k < redoWatched_.size(); ++k) {
            Place p = redoPlaces_[k];
            // Scratch positions count from 0 and are shifted to the real ones: for a subtree at i
            // = 5, a child at scratch index 1 with watchedEnd 2 gets watchedEnd 7.
            p.watchedEnd += i, p.entryBegin += at.entryBegin, p.entryEnd += at.entryBegin;
            watched_[i + k] = redoWatched_[k];
            places_[i + k] = p;
        }
        std::copy(redoEntries_.begin(), redoEntries_.end(), entries_.begin() + at.entryBegin);
        covered = at.watchedEnd;
    }
    return true;
}

void UISystem::layout() {
    laidOutInFrame_ = engine_.time().frameCount;
    const Stale stale = layoutStale();
    if (stale == Stale::No) return;
    // Counts the layouts that changed something; reachableControls keeps its list for as long as
    // this number stands.
    ++layouts_;
    if (stale == Stale::Some && relayoutMoved()) return;
    entries_.clear();
    // Its items point into parts_, so it has to be emptied before parts_ may be cleared below.
    watched_.clear();
    places_.clear();
    // Objects that are gone leave their parts behind; a new object at the same
    // address has newer components, so they are never taken for its own.
    if (parts_.size() > 4096) parts_.clear();
    Vec2 s = screen();
    laidOutScreen_ = s;
    laidOutStructure_ = engine_.structureVersion();
    laidOutHierarchy_ = Transform::hierarchyChanges();
    std::vector<Canvas*>& canvases = canvases_;
    canvases.clear();
    canvasInputs_.clear();
    const auto& all = canvasList();
    for (size_t i = 0; i < all.size(); ++i) {
        auto* c = static_cast<Canvas*>(all[i]);
        // Hidden canvases are recorded as well, since layoutStale compares this list with the
        // engine's index by index and has to notice one being shown.
        canvasInputs_.push_back(canvasInputsOf(c));
        if (!Engine::isLive(c) || !c->enabled()) continue;
        GameObject* up = c->gameObject().parent();
        // A nested canvas is visited as an ordinary child and takes the rank and scale of its
        // outer canvas; its own sortingOrder plays no part.
        if (up && up->getComponentInParent<Canvas>()) continue;  // drawn with its outer canvas
        canvases.push_back(c);
    }
    // Stable, as the scene order breaks ties; in place, as std::stable_sort takes a buffer each time.
    for (size_t i = 1; i < canvases.size(); ++i)
        for (size_t j = i; j > 0 && canvases[j]->sortingOrder < canvases[j - 1]->sortingOrder; --j)
            std::swap(canvases[j], canvases[j - 1]);
    canvasRank_ = 0;
    for (Canvas* c : canvases) {
        // The root covers the whole screen in pixels, and isRoot keeps a RectTransform on it from
        // moving it.
        layoutNode(c->gameObject(), RectF{0, 0, s.x, s.y}, c->scaleFactor(s), false, true, nullptr);
        ++canvasRank_;
    }
}

const UISystem::Parts& UISystem::partsOf(GameObject& o) {
    auto [it, fresh] = parts_.try_emplace(&o);
    Parts& p = it->second;
    const auto& all = o.components();
    const size_t count = all.size();
    const uint64_t newest = count ? all.back()->serial_ : 0;
    // Removing a component changes the count. Removing one and adding another keeps the count but
    // leaves a newer serial at the end, so both have to match before the kept lookups are used.
    if (!fresh && p.count == count && p.newest == newest) return p;
    p.count = count, p.newest = newest;
    p.rect = o.getComponent<RectTransform>();
    p.selectable = o.getComponent<Selectable>();
    p.graphic = o.getComponent<Graphic>();
    p.button = dynamic_cast<Button*>(p.selectable);
    p.slider = dynamic_cast<Slider*>(p.selectable);
    p.canvas = o.getComponent<Canvas>() != nullptr;
    p.graphics = o.getComponents<Graphic>();
    p.selectables = o.getComponents<Selectable>();
    return p;
}

// Whether pointers hit the element (and stop at it).
bool UISystem::hits(const Parts& p) const {
    for (Graphic* g : p.graphics)
        if (!g->destroyed_ && g->enabled() && g->raycastTarget) return true;
    for (Selectable* s : p.selectables)
        if (!s->destroyed_ && s->enabled()) return true;
    return false;
}

// Visits an object before its children, so children draw over their parent and are hit first, and
// all descendants follow directly after it in the lists. Rectangles are in pixels; scale, greyed
// and controlAbove are handed down from the parent.
void UISystem::layoutNode(GameObject& o, const RectF& parent, float scale, bool greyed, bool isRoot,
                          Selectable* controlAbove) {
    const auto here = uint32_t(watched_.size()), firstEntry = uint32_t(entries_.size());
    // The ends describe an object without children or entries, which is already right for an
    // inactive one; for others they are set again after the children.
    places_.push_back({parent, scale, greyed, isRoot, controlAbove, canvasRank_, here + 1, firstEntry, firstEntry});
    if (!o.activeSelf() || o.isDestroyed()) {
        watched_.push_back({&o, nullptr, nullptr, nullptr, {nullptr, nullptr}, true, {}});
        return;
    }
    RectF r = parent;
    const Parts& parts = partsOf(o);
    watched_.push_back(watch(o, parts));
    const bool hit = watched_.back().inputs.flags & 16u;
    auto* rt = parts.rect;
    if (rt && !isRoot) {
        // On a 1920x1080 screen at scale 1.5, an element with anchor and pivot (1, 1), size
        // 200x100 and offset (-20, -20) measures 300x150. Its pivot lands at (1890, 1050), so its
        // top left is (1590, 900).
        float ax0 = parent.x + rt->anchorMin.x * parent.w, ax1 = parent.x + rt->anchorMax.x * parent.w;
        float ay0 = parent.y + rt->anchorMin.y * parent.h, ay1 = parent.y + rt->anchorMax.y * parent.h;
        // A stretched element has a negative size, which is taken off the anchor span; the limit
        // at 0 covers a parent narrower than the two insets.
        r.w = std::max(0.0f, (ax1 - ax0) + rt->size.x * scale);
        r.h = std::max(0.0f, (ay1 - ay0) + rt->size.y * scale);
        Vec3 lp = o.transform().localPosition();
        float px = ax0 + (ax1 - ax0) * rt->pivot.x + (rt->offset.x + lp.x) * scale;
        // The local y is subtracted because it grows upwards, while offsets and screen coordinates
        // grow downwards.
        float py = ay0 + (ay1 - ay0) * rt->pivot.y + (rt->offset.y - lp.y) * scale;
        Vec3 ls = o.transform().localScale();
        r.w *= std::abs(ls.x), r.h *= std::abs(ls.y);
        r.x = px - rt->pivot.x * r.w;
        r.y = py - rt->pivot.y * r.h;
        // Only the vertical scale is passed on to fonts, outlines and children, even when the two
        // axes differ.
        scale *= std::abs(ls.y);
    }
    Selectable* sel = parts.selectable;
    if (sel && sel->enabled()) {
        // Only buttons grey themselves and what is below them; a slider that is not interactable
        // is an ordinary gauge and keeps its colours.
        if (parts.button && !sel->interactable) greyed = true;
        bool down = sel->pressed() && sel->interactable;
        if (down && parts.button) {
            // Pressed buttons sink a little: shrink about the centre.
            Vec2 c = r.center();
            // A 200x100 button becomes 188x94 about its centre, then moves down by 2 reference
            // pixels. The scale shrinks alike, so its label follows.
            r = {c.x - r.w * 0.47f, c.y - r.h * 0.47f + 2 * scale, r.w * 0.94f, r.h * 0.94f};
            scale *= 0.94f;
        }
    }
    if (rt) rt->rect_ = r;
    if (Slider* s = parts.slider) s->lastRect_ = r;
    // Found once here, not again for every point asked about: the control a
    // press lands on is this object's enabled one, else none at a canvas, else the parent's.
    Selectable* control = sel && sel->enabled() ? (sel->interactable ? sel : nullptr)
                          : parts.canvas ? nullptr
                                         : controlAbove;
    entries_.push_back({&o, r, scale, greyed, canvasRank_, sel, control, sel && sel->enabled() ? parts.graphic : nullptr, hit});
    for (GameObject* ch : o.children()) layoutNode(*ch, r, scale, greyed, false, control);
    // Written by index, since the children's pushes may have moved the list in memory.
    places_[here].watchedEnd = uint32_t(watched_.size());
    places_[here].entryEnd = uint32_t(entries_.size());
}

RectF UISystem::rectOf(GameObject& o) {
    layout();
    // An object that is inactive or under no live canvas has no entry and gets an empty rectangle.
    for (auto& e : entries_)
        if (e.object == &o) return e.rect;
    return {};
}


std::vector<UIHit> UISystem::raycastAll(Vec2 px) {
    layout();
    std::vector<UIHit> hits;
    // Backwards through the draw order, so the first hit is the topmost one.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (!it->rect.contains(px)) continue;
        if (it->hits) hits.push_back({it->object, it->rect});
    }
    return hits;
}

// Searches the list as it stands, so the caller lays out first. The topmost hit decides even when
// its control is null, and nothing behind it is reached.
Selectable* UISystem::controlInLayout(Vec2 px) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->hits && it->rect.contains(px)) return it->control;
    return nullptr;
}

const std::vector<Reachable>& UISystem::reachableControls() {
    layout();
    std::vector<Reachable>& out = reachable_;
    // The list stays good until a layout changes something; moving, enabling or greying a control
    // is among the watched inputs and causes one.
    if (reachableFor_ == layouts_) return out;
    reachableFor_ = layouts_;
    out.clear();
    const Vec2 s = screen();
    for (auto& e : entries_) {
        Selectable* sel = e.selectable;
        if (!sel || !sel->enabled() || !sel->interactable || e.rect.w < 1 || e.rect.h < 1) continue;
        const Vec2 c = e.rect.center();
        if (c.x < 0 || c.y < 0 || c.x >= s.x || c.y >= s.y) continue;
        // A control counts as reachable only if a press at its centre would land on it, so one
        // covered there by a panel is left out.
        if (controlInLayout(c) != sel) continue;
        out.push_back({sel, e.rect, e.scale, e.canvas});
    }
    return out;
}

GameObject* UISystem::raycast(Vec2 px) {
    auto hits = raycastAll(px);
    return hits.empty() ? nullptr : hits.front().object;
}

// Climbs from the topmost hit to the nearest enabled control. If that one is not interactable the
// result is null, so the press does not pass to a control further up; the search ends at a canvas.
Selectable* UISystem::controlAt(Vec2 px) {
    GameObject* o = raycast(px);
    for (; o; o = o->parent()) {
        if (auto* s = o->getComponent<Selectable>(); s && s->enabled())
            return s->interactable ? s : nullptr;
        if (o->getComponent<Canvas>()) break;
    }
    return nullptr;
}

bool UISystem::overInterface(Vec2 px) {
    if (raycast(px)) return true;
    // Immediate buttons have no entries, so the rectangles kept from the last drawing stand in for
    // them.
    for (auto& r : lastImmediateButtons_)
        if (r.contains(px)) return true;
    return false;
}

void UISystem::pointerBegan(int id, Vec2 pos) {
    Track& t = tracks_[id];
    t.last = pos;
    t.alive = true;
    Selectable* s = controlAt(pos);
    // Kept even when null: a pointer that went down beside the controls stays tracked and presses
    // nothing when it slides onto one.
    t.target.reset(s);
    if (s) s->pointerDown(id, pos);
}

void UISystem::pointerEnded(int id, Vec2 pos, bool cancelled) {
    auto it = tracks_.find(id);
    if (it == tracks_.end()) return;
    Selectable* s = it->second.target.get();
    // Removed before pointerUp runs the control's handlers, so the pointer is no longer tracked by
    // then.
    tracks_.erase(it);
    if (!s) return;
    bool over = !cancelled && controlAt(pos) == s;
    s->pointerUp(id, over);
}

void UISystem::beginFrame() {
    // Uses unscaled time, so a notice also runs out while the game's time is slowed or stopped.
    if (!notice_.empty() && (noticeLeft_ -= engine_.time().unscaledDeltaTime) <= 0) notice_.clear();
    if (!immediate_.empty()) {
        // Nothing drew last frame's immediate items (no render system).
        lastImmediateButtons_.clear();
        for (auto& i : immediate_)
            if (i.kind == ImmediateItem::Button) lastImmediateButtons_.push_back(i.rect);
        immediate_.clear();
    }
    InputSystem* in = InputSystem::current();
    if (!in) {
        // Without input nothing could report a release, so held controls are let go without a
        // click.
        for (auto& [id, t] : tracks_)
            if (auto* s = t.target.get()) s->pointerUp(id, false);
        tracks_.clear();
        return;
    }
    // Presses and releases lay out when they ask what is under them; a held
    // slider follows its rectangle as it stands now.
    for (auto& [id, t] : tracks_)
        if (dynamic_cast<Slider*>(t.target.get())) {
            layoutIfStale();
            break;
        }
    std::set<int> seen;
    for (const Pointer& p : in->pointers()) {
        seen.insert(p.id);
        bool ending = isEnding(p.phase);
        if (!tracks_.count(p.id)) {
            // A tap that began and ended between two frames is first seen as ending. It is pressed
            // at its start position here and released further down in the same pass, so it can
            // still click.
            if (p.phase == PointerPhase::Began || ending)
                pointerBegan(p.id, ending ? p.startPosition : p.position);
            else
                tracks_[p.id].last = p.position;  // already down when the interface appeared: presses nothing
        }
        Track& t = tracks_[p.id];
        t.last = p.position;
        // Also sent in the frame of the press and before a release, so the control has the last
        // position by the time of pointerUp.
        if (auto* s = t.target.get()) s->pointerDrag(p.id, p.position);
        if (ending) pointerEnded(p.id, p.position, p.phase == PointerPhase::Cancelled);
    }
    // Collected first, because pointerEnded erases from tracks_ and would upset a loop over it. A
    // pointer that vanished without an ending phase is released at its last known position and may
    // click.
    std::vector<int> gone;
    for (auto& [id, t] : tracks_)
        if (!seen.count(id)) gone.push_back(id);
    for (int id : gone) pointerEnded(id, tracks_[id].last, false);
    focus_.frame(*in);
}

void UISystem::drawOverlay(Painter& p) {
    layout();
    for (auto& e : entries_) {
        // Tinted as drawn, so a changed tint shows without a new layout.
        if (e.tinted) {
            const bool down = e.selectable->pressed() && e.selectable->interactable;
            e.tinted->stateTint = down ? e.selectable->pressedTint : e.selectable->normalTint;
        }
        for (auto& c : e.object->components()) {
            if (c->destroyed_ || !c->enabled()) continue;
            if (auto* g = dynamic_cast<Graphic*>(c.get()))
                g->drawGraphic(p, e.rect, e.scale, e.greyed);
            else if (auto* s = dynamic_cast<Slider*>(c.get()))
                s->draw(p, e.rect, e.scale, e.greyed);
        }
    }
    lastImmediateButtons_.clear();
    for (auto& i : immediate_) {
        float radius = std::min(6.0f, i.rect.h * 0.3f);
        TextStyle st;
        // A rectangle 50 high gets text of size 21; one 100 high would get 42 and is held to 40.
        st.size = std::clamp(i.rect.h * 0.42f, 9.0f, 40.0f);
        st.color = Color{1, 1, 1, 1};
        st.align = TextAlign::MiddleCenter;
        switch (i.kind) {
            case ImmediateItem::Box:
                p.fillRoundedRect(i.rect, radius, Color{0.08f, 0.09f, 0.12f, 0.6f});
                st.align = TextAlign::UpperCenter;
                break;
            case ImmediateItem::Label: st.align = TextAlign::UpperLeft; break;
            // A caption 120 wide at size 21 on a button 100 wide has 92 to fill and is set at
            // about 16.1.
            case ImmediateItem::Button:
                lastImmediateButtons_.push_back(i.rect);
                p.fillRoundedRect(i.rect, radius,
                                  i.pressed ? Color{0.35f, 0.45f, 0.6f, 0.9f} : Color{0.2f, 0.24f, 0.32f, 0.85f},
                                  i.pressed ? Color{0.25f, 0.33f, 0.45f, 0.9f} : Color{0.12f, 0.14f, 0.2f, 0.85f});
                p.strokeRoundedRect(i.rect, radius, 1.5f, Color{1, 1, 1, 0.45f});
                // A caption wider than its button is set smaller rather than spilling over the edge.
                if (float w = p.measureText(i.text, st.size, st.bold).x; w > i.rect.w - 8 && w > 0)
                    st.size = std::max(8.0f, st.size * (i.rect.w - 8) / w);
                break;
        }
        p.text(i.text, i.rect, st);
    }
    // Immediate items last for one drawing, so callers ask for them again each frame.
    immediate_.clear();
    focus_.draw(p);
    if (!notice_.empty()) {
        const Vec2 s = screen();
        // A screen 1080 high gives 1.5 and so a text size of 33; below 288 the factor stays at
        // 0.4. The box is at most the screen width less 8 scaled pixels on each side.
        const float k = std::max(s.y / 720, 0.4f);
        TextStyle st;
        st.size = 22 * k;
        st.bold = true;
        st.color = Color{1, 1, 1, 1};
        const float w = std::min(p.measureText(notice_, st.size, true).x + 40 * k, s.x - 16 * k), h = 46 * k;
        RectF box{(s.x - w) / 2, 12 * k, w, h};
        p.fillRoundedRect(box, h / 2, Color{0.05f, 0.07f, 0.12f, 0.85f});
        p.strokeRoundedRect(box, h / 2, 2 * k, Color{1.0f, 0.82f, 0.25f, 0.9f});
        p.text(notice_, box, st);
    }
}

// Replaces a notice still on show along with its remaining time; an empty text hides it.
void UISystem::showNotice(std::string text, float seconds) {
    notice_ = std::move(text);
    noticeLeft_ = seconds;
}

// The answer comes at once from this frame's pointers, while the drawing waits in the list for
// drawOverlay. A click needs both the start and the end of the press inside the rectangle, and a
// cancelled pointer gives none.
bool ImmediateGui::button(const RectF& rect, const std::string& label) {
    if (!Engine::exists()) return false;
    UISystem& ui = UISystem::ensure(engine());
    bool clicked = false, held = false;
    if (InputSystem* in = InputSystem::current()) {
        for (const Pointer& p : in->pointers()) {
            if (!rect.contains(p.startPosition)) continue;
            if (isEnding(p.phase)) {
                if (p.phase == PointerPhase::Ended && rect.contains(p.position)) clicked = true;
            } else if (rect.contains(p.position)) {
                held = true;
            }
        }
    }
    ui.immediateItems().push_back({UISystem::ImmediateItem::Button, rect, label, held});
    return clicked;
}

void ImmediateGui::label(const RectF& rect, const std::string& text) {
    if (!Engine::exists()) return;
    UISystem::ensure(engine()).immediateItems().push_back({UISystem::ImmediateItem::Label, rect, text, false});
}

// Like labels, boxes are only drawn: overInterface looks at immediate buttons alone.
void ImmediateGui::box(const RectF& rect, const std::string& text) {
    if (!Engine::exists()) return;
    UISystem::ensure(engine()).immediateItems().push_back({UISystem::ImmediateItem::Box, rect, text, false});
}

}  // namespace kes
