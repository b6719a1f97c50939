/*
 * Keeps the game scene's interface in step with the game on every frame. One component turns key
 * and trigger states into press and release hooks on the game controller and works the pause menu
 * by clicking its buttons. The others poll instead of being notified: they copy panel visibility,
 * the controller's static selection, stored numbers or a sibling part's value into badges, labels,
 * pips and colours. References are tested before use, so an unfilled slot is skipped.
 */
#include "content/game_scene_widgets.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "content/vehicles.h"
#include "engine/input/input.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui.h"
#include "gameflow/GameManager.h"
#include "runstate/keys.h"
#include "runstate/stored.h"

namespace kestrava::content {

using namespace kes;

namespace {
bool shown(const Ref<GameObject>& r) {
    GameObject* o = r.get();
    return o && o->activeInHierarchy();
}
// Compares with the object's own flag, not its visibility in the hierarchy, so a call with an
// unchanged value does nothing even under a hidden parent.
void setShown(const Ref<GameObject>& r, bool on) {
    if (GameObject* o = r.get(); o && o->activeSelf() != on) o->setActive(on);
}
// Reads as 0 when the engine has no store, which the lock badges below show as locked.
int stored(const std::string& key) { return engine().hasStore() ? kestrava::stored::read(engine().store(), key) : 0; }
}  // namespace

// --- pedals from keys and triggers

void PedalKeys::send(const char* hook) {
    GameObject* o = controller.get();
    if (auto* gm = o ? o->getComponent<GameManager>() : nullptr) engine().callOperation(*gm, hook);
}

void PedalKeys::update() {
    auto* in = InputSystem::current();
    if (!in) return;
    const bool driving = shown(drivingPanel);

    const bool throttle = driving && (in->getKey("Right") || in->getKey("D") ||
                                      in->getAxis("Throttle") > triggerThreshold);
    const bool brake = driving && (in->getKey("Left") || in->getKey("A") || in->getAxis("Brake") > triggerThreshold);
    // Hooks go out only when a state changes. Hiding the driving panel makes both states false, so
    // a pedal held at that moment still gets its release.
    if (throttle != throttleHeld) send(throttle ? "RaceDown" : "RaceUp");
    if (brake != brakeHeld) send(brake ? "BrakeDown" : "BrakeUp");
    throttleHeld = throttle;
    brakeHeld = brake;

    // Must stay below the pedal code, or the releases would be lost once the panel hides.
    if (!driving) return;
    // A run left alone (another window took the focus, the window was
    // minimised) waits in the pause menu; pad Start pauses and resumes.
    const bool away = in->appDeactivated() || (!in->appActive() && !shown(pausePanel));
    const bool toggle = in->getKeyDown("Escape") || in->getPadButtonDown("Start");
    if (!away && !toggle) return;
    // One open overlay stops both the toggle and the automatic pause.
    for (const auto& b : blockers)
        if (shown(b)) return;
    // Losing the window only opens the menu. If the menu is already open, an Escape or Start
    // pressed in the same frame is dropped.
    if (away) {
        if (!shown(pausePanel))
            if (Button* b = pauseButton.get()) b->click();
        return;
    }
    // The on-screen buttons carry the whole change (command word and panels), so press them.
    if (shown(pausePanel)) {
        if (Button* b = resumeButton.get()) b->click();
    } else if (Button* b = pauseButton.get()) {
        b->click();
    }
}

void PedalKeys::onDisable() {
    // Held pedals are released here because update no longer runs once disabled. With the flags
    // cleared, a key still down counts as a fresh press after enabling.
    if (throttleHeld) send("RaceUp");
    if (brakeHeld) send("BrakeUp");
    throttleHeld = brakeHeld = false;
}

void PedalKeys::reflect(ClassBuilder<PedalKeys>& c) {
    c.field("throttleHeld", &PedalKeys::throttleHeld);
    c.field("brakeHeld", &PedalKeys::brakeHeld);
    c.field("triggerThreshold", &PedalKeys::triggerThreshold);
}

// --- decorations that follow the panels

void PanelFollow::follow(GameObject& target, std::vector<GameObject*> watch) {
    Rule r;
    r.target = &target;
    for (GameObject* w : watch) r.watch.emplace_back(w);
    rules.push_back(std::move(r));
}

void PanelFollow::yieldTo(GameObject& target, std::vector<GameObject*> watch) {
    follow(target, std::move(watch));
    // follow has just appended this rule, so back() is the one to invert.
    rules.back().yields = true;
}

void PanelFollow::update() {
    for (const Rule& r : rules) {
        bool any = false;
        for (const auto& w : r.watch) any = any || shown(w);
        // With yields false the target copies any, with yields true it takes the opposite. An
        // empty watch list therefore hides a follower and shows a yielder.
        setShown(r.target, any != r.yields);
    }
}

void PanelFollow::reflect(ClassBuilder<PanelFollow>&) {}

// --- world tiles

void WorldTile::update() {
    // World 1 has no badge; the others keep theirs until the stored value is 2.
    setShown(lockBadge, number != 1 && stored(keys::env(number)) != 2);
    if (Image* f = frame.get()) {
        const bool selected = GameManager::EnvirenmentNo == number;
        f->outlineColor = selected ? selectedOutline : normalOutline;
        f->outlineWidth = selected ? 6.0f : 3.0f;
    }
}

void WorldTile::reflect(ClassBuilder<WorldTile>& c) { c.field("number", &WorldTile::number); }

// --- vehicle caption

void VehicleCaption::update() {
    const int n = GameManager::Car_number;
    const auto& table = vehicleTable();
    // An index outside the table clears the title instead of reading past the end.
    if (Text* t = title.get()) t->text = n >= 0 && n < int(table.size()) ? table[size_t(n)].title : std::string();
    if (Text* t = counter.get()) t->text = std::to_string(n + 1) + " / " + std::to_string(table.size());
    setShown(lockBadge, n != 0 && stored(keys::car(n)) != 2);
}

void VehicleCaption::reflect(ClassBuilder<VehicleCaption>&) {}

// --- stored numbers

void StoredNumberLabel::update() {
    if (auto* t = getComponent<Text>()) t->text = std::to_string(stored(key));
}

void StoredNumberLabel::reflect(ClassBuilder<StoredNumberLabel>& c) { c.field("key", &StoredNumberLabel::key); }

// --- upgrade pips

void UpgradePips::update() {
    const int level = stored(keys::upgrade(GameManager::Car_number, part));
    // A level of 3 lights pips 0, 1 and 2; a level above the pip count lights them all.
    for (size_t i = 0; i < pips.size(); ++i)
        if (Image* p = pips[i].get()) p->color = int(i) < level ? lit : unlit;
}

void UpgradePips::reflect(ClassBuilder<UpgradePips>& c) { c.field("part", &UpgradePips::part); }

// --- needle

void DialNeedle::lateUpdate() {
    auto* img = image_.of(gameObject());
    if (!img) return;
    const float a = transform().rotationZ() * kDeg2Rad;
    const float c = std::cos(a), s = std::sin(a);
    // Rebuilt from the untouched shape each time, so turns do not add up.
    img->polygon.resize(shape.size());
    for (size_t i = 0; i < shape.size(); ++i) {
        // Box coordinates grow downwards; the angle turns anticlockwise on screen.
        const Vec2 d{shape[i].x - 0.5f, 0.5f - shape[i].y};
        // Turning (1, 0.5) by 90 degrees: d is (0.5, 0), c is 0 and s is 1, which gives (0.5, 0),
        // the top centre of the box.
        img->polygon[i] = {0.5f + d.x * c - d.y * s, 0.5f - (d.x * s + d.y * c)};
    }
}

void DialNeedle::reflect(ClassBuilder<DialNeedle>&) {}

// --- gauge colour

void GaugeTint::update() {
    auto* s = slider_.of(gameObject());
    if (!s) return;
    const float f = s->normalizedValue();
    // Red is tested first, as a low value is also below the amber limit. With the default limits
    // 0.2 gives low, 0.4 gives mid and 0.55 gives high.
    s->fillColor = f < redBelow ? low : f < amberBelow ? mid : high;
}

void GaugeTint::reflect(ClassBuilder<GaugeTint>& c) {
    c.field("amberBelow", &GaugeTint::amberBelow);
    c.field("redBelow", &GaugeTint::redBelow);
}

}  // namespace kestrava::content
