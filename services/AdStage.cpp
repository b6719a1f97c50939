/*
 * Draws the ad networks' banners and full-screen ads over the game and drives both networks from
 * one update loop. Pending events, the current full-screen ad and its clock live in one
 * process-wide state, while the AdStage component holds just the widgets that display it. Networks
 * hand in work through post() and present(), either of which may create the stage by way of
 * ensure(). update() then ages the ad and ends it if due, ticks both networks, runs the queued
 * events and finally redraws. That order lets whatever the ending or the ticks queue reach the
 * game in the same frame.
 */
#include "services/AdStage.h"

#include <cmath>
#include <deque>
#include <optional>
#include <nlohmann/json.hpp>

#include "engine/render/render_system.h"
#include "engine/ui/ui_builder.h"
#include "services/AdNetworks.h"

namespace kestrava::ads {

namespace ui = kes::ui;
namespace palette = kes::ui::palette;
using kes::Color;
using kes::GameObject;
using kes::Vec2;

namespace {

// Process-wide, like the networks it serves: the stage object is only its face.
struct StageState {
    kes::Ref<AdStage> stage;
    // Filled at the back and emptied from the front, so events run in the order they were posted.
    std::deque<std::function<void()>> queue;
    std::optional<FullscreenAd> current;
    float elapsed = 0;
    // Set by requestClose() and consumed by update(), so a press made inside a UI callback never
    // ends the ad there and then.
    bool closeRequested = false;
};
// A function-local static is built on first use, so callers need not care about the order in which
// files initialise their statics.
StageState& state() {
    static StageState s;
    return s;
}

constexpr Color kSky = Color::hex(0x2a79c9);
constexpr Color kNight = Color::hex(0x10233d);
constexpr Color kHill = Color::hex(0x4cc94a);
constexpr Color kHillBack = Color::hex(0x2f9a52);
constexpr Color kBannerInk = Color::hex(0x1b1f2a);

/// An element spanning the parent's width, `height` tall, against its top or bottom edge.
GameObject& fullWidth(GameObject& parent, const std::string& name, float height, bool bottom) {
    GameObject& o = ui::element(parent, name, {});
    auto* rt = o.getComponent<kes::RectTransform>();
    // The anchors run from 0 to 1 across the parent, so the size's x of 0 adds nothing to its
    // width. In y, 0 is the top edge and 1 the bottom; the pivot sits on the same edge, which
    // makes the height grow inwards.
    rt->anchorMin = {0, bottom ? 1.0f : 0.0f};
    rt->anchorMax = {1, bottom ? 1.0f : 0.0f};
    rt->pivot = {0.5f, bottom ? 1.0f : 0.0f};
    rt->size = {0, height};
    return o;
}

/// The "AD" tag every ad carries.
void badge(GameObject& parent, Vec2 anchor, Vec2 offset, Vec2 pivot, float height) {
    ui::Place at{anchor, offset, {height * 1.7f, height}, pivot};
    kes::Image& tag = ui::image(parent, "AdBadge", at, palette::kYellow, height * 0.3f);
    tag.raycastTarget = false;
    ui::label(tag.gameObject(), "AdBadgeText", "AD", {{0.5f, 0.5f}, {0, 0}, {height * 1.7f, height}}, height * 0.62f,
              kBannerInk)
        .outlineWidth = 0;
}

/// A house banner `width` x `height`: the tag, the game's name and a play pill on a light strip.
/// A width of 0 means the banner spans the screen (wide enough for anything).
void banner(GameObject& o, float width, float height) {
    kes::Image& back = ui::image(o, "", {}, Color::hex(0xfff4d6), height * 0.18f);
    back.bottomTint = Color{0.88f, 0.86f, 0.8f, 1};
    back.outlineWidth = 3;
    back.outlineColor = Color{0.1f, 0.12f, 0.18f, 0.6f};
    const float margin = height * 0.18f, tag = height * 0.42f;
    badge(o, {0, 0.5f}, {margin, 0}, {0, 0.5f}, tag);
    const Vec2 pill{height * 1.3f, height * 0.56f};
    kes::Image& play = ui::image(o, "AdBannerPlay", {{1, 0.5f}, {-margin, 0}, pill, {1, 0.5f}}, palette::kGreen, pill.y * 0.5f);
    play.bottomTint = Color{0.75f, 0.75f, 0.75f, 1};
    play.raycastTarget = false;
    ui::label(play.gameObject(), "AdBannerPlayText", "PLAY", {{0.5f, 0.5f}, {0, 0}, pill}, pill.y * 0.58f);
    // The name fills what the tag and the pill leave.
    const float left = margin + tag * 1.7f + 12, right = margin + pill.x + 12;
    // With a 640 x 100 banner, margin is 18, the tag 42 high and the pill 130 wide, so left is
    // 101.4, right is 160 and room is 378.6. The text centre then moves (101.4 - 160) / 2 = -29.3
    // to sit midway between tag and pill.
    const float room = width > 0 ? width - left - right : 900;
    // The font size is capped by height and by room: 640 x 100 gives min(34, 378.6 / 14.5) = 26.1,
    // while the 64-high smart banner with its fixed room of 900 is limited by height, at 21.8.
    kes::Text& name = ui::label(o, "AdBannerText", "Kestrava \u2014 drive further!",
                                {{0.5f, 0.5f}, {(left - right) * 0.5f, 0}, {room, height}},
                                std::min(height * 0.34f, room / 14.5f), kBannerInk);
    name.outlineWidth = 0;
    name.shadowOffset = {0, 0};
}

}  // namespace

// Returns the living stage or builds a new one. The canvas is marked to survive scene loads,
// because the networks' clock and the event queue stop moving without a stage to update them.
AdStage& AdStage::ensure() {
    if (AdStage* s = current()) return *s;
    kes::Engine& e = kes::engine();
    GameObject& root = ui::canvas(e, "AdStage", kSortingOrder);
    e.dontDestroyOnLoad(root);
    AdStage& stage = root.addComponent<AdStage>();
    stage.build();
    state().stage = &stage;
    return stage;
}

// A reference can still lead to a component already flagged as destroyed; that counts as no stage,
// so ensure() builds a replacement.
AdStage* AdStage::current() {
    AdStage* s = state().stage.get();
    return s && !s->destroyed_ ? s : nullptr;
}

// The event is queued even when no engine exists and then waits for a stage to tick. With an
// engine running, ensure() guarantees there is one to drain the queue.
void AdStage::post(std::function<void()> event) {
    state().queue.push_back(std::move(event));
    if (kes::Engine::exists()) ensure();
}

// On false the ad is dropped and its onEnd is never called, so the caller must handle the refusal
// itself. The state is filled in before ensure(), because building a stage already reads it to
// decide what to show.
bool AdStage::present(FullscreenAd ad) {
    StageState& s = state();
    if (s.current) return false;
    s.current = std::move(ad);
    s.elapsed = 0;
    s.closeRequested = false;
    kes::debugLog().info("[" + s.current->network + " ads] " + s.current->kind + " on screen");
    ensure().refreshFullscreen();
    return true;
}

// Ignored when nothing covers the screen, so a stray press cannot be saved up for the next ad.
void AdStage::requestClose() {
    if (state().current) state().closeRequested = true;
}

bool AdStage::fullscreenShowing() { return state().current.has_value(); }
float AdStage::fullscreenElapsed() { return state().current ? state().elapsed : 0; }

bool AdStage::viewerPresent() {
    kes::RenderSystem* r = kes::RenderSystem::current();
    return r && !r->headless();
}

// Dropping the stage reference as well makes the next ensure() build a new stage. An event may
// call this while update() is draining the queue, which that loop allows for.
void AdStage::reset() {
    StageState& s = state();
    s.queue.clear();
    s.current.reset();
    s.elapsed = 0;
    s.closeRequested = false;
    s.stage.reset();
}

void AdStage::awake() {}

void AdStage::update() {
    const float dt = kes::gameTime().unscaledDeltaTime;
    StageState& s = state();
    if (s.current) {
        // Ages the ad before testing for its end, so a press is judged by the time reached in this
        // tick. At length 10, a press handled at 9.5 gives Closed, but one handled at 10.006 gives
        // PlayedOut and the viewer keeps the full-length ending. The 1e-4 absorbs rounding in the
        // summed frame times. A length of 0 can end as Closed but not as PlayedOut.
        s.elapsed += dt;
        const float length = s.current->length;
        if (s.closeRequested)
            finish(length > 0 && s.elapsed + 1e-4f >= length ? Ending::PlayedOut : Ending::Closed);
        else if (length > 0 && s.elapsed + 1e-4f >= length)
            finish(Ending::PlayedOut);
        else if (length <= 0 && !viewerPresent() && s.elapsed + 1e-4f >= kUnattendedInterstitialSeconds)
            finish(Ending::Closed);
    }
    // A press lasts one tick at most, so it does not carry over to another ad that onEnd may have
    // put up.
    s.closeRequested = false;

    primary().tick(dt);
    secondary().tick(dt);

    // Only what was queued before this tick: a handler's own requests wait for the next.
    size_t n = s.queue.size();
    // The count is taken after finish() and both ticks, so what they posted runs now, while events
    // posted from inside event() stay queued. The empty() test covers an event that clears the
    // queue through reset().
    for (size_t i = 0; i < n && !s.queue.empty(); ++i) {
        // Moved out and popped before the call, since the event may reset the queue, which would
        // otherwise destroy the function while it runs.
        auto event = std::move(s.queue.front());
        s.queue.pop_front();
        event();
    }
    // Redrawn last, so changes made by the ticks and the handlers show in this frame.
    refreshBanners();
    refreshFullscreen();
}

// Needs a current ad; update() checks that first. The ad is moved out and the slot cleared before
// onEnd runs, so the callback sees a free screen and may call present() for another ad.
void AdStage::finish(Ending how) {
    StageState& s = state();
    FullscreenAd ad = std::move(*s.current);
    s.current.reset();
    kes::debugLog().info("[" + ad.network + " ads] " + ad.kind +
                         (how == Ending::PlayedOut ? " played out" : " closed by the viewer"));
    if (ad.onEnd) ad.onEnd(how);
}

// Creates every widget once, for ensure(); from then on the refresh methods just switch them on
// and off and fill in texts.
void AdStage::build() {
    GameObject& root = gameObject();
    auto slot = [&](BannerSlot which, GameObject& o) { banners_[int(which)] = &o; };

    // A standard banner is 320 x 50 device points; 360 points tall in landscape maps to 720 here.
    const Vec2 standard{640, 100};
    GameObject& top = ui::element(root, "AdBannerTop", {{0.5f, 0}, {0, 0}, standard, {0.5f, 0}});
    banner(top, standard.x, standard.y);
    slot(BannerSlot::PrimaryTop, top);
    GameObject& bottom = ui::element(root, "AdBannerBottom", {{0.5f, 1}, {0, 0}, standard, {0.5f, 1}});
    banner(bottom, standard.x, standard.y);
    slot(BannerSlot::PrimaryBottom, bottom);
    // The smart banner spans the screen; in landscape it is 32 points tall.
    GameObject& smart = fullWidth(root, "AdSmartBanner", 64, true);
    // 32 points doubled like the standard banner's 50 gives 64. Passing 0 as the width selects the
    // fixed text room, since the strip's real width depends on the screen.
    banner(smart, 0, 64);
    slot(BannerSlot::PrimarySmartBottom, smart);
    // Same place and size as AdBannerBottom, but a separate object, because each is switched by
    // its own network.
    GameObject& second = ui::element(root, "AdSecondaryBanner", {{0.5f, 1}, {0, 0}, standard, {0.5f, 1}});
    banner(second, standard.x, standard.y);
    slot(BannerSlot::SecondaryBottom, second);

    // Full-screen house ad: sky, hills, a buggy cresting one, the title, the controls.
    GameObject& full = ui::element(root, "AdFullscreen", {});
    full.getComponent<kes::RectTransform>()->stretch();
    kes::Image& sky = ui::image(full, "", {}, kSky);
    sky.bottomTint = Color{0.55f, 0.75f, 1.0f, 1};
    sky.raycastTarget = true;  // the ad takes every press meant for the game beneath
    GameObject& far = fullWidth(full, "AdHillsFar", 300, true);
    // Outline points are fractions of the element with y running down, so {0.7, 0.1} is a crest 30
    // below the top of the 300-high strip. The last two points close the shape along the bottom
    // edge.
    ui::icon(far, "", {}, {{0, 0.5f}, {0.2f, 0.2f}, {0.45f, 0.45f}, {0.7f, 0.1f}, {1, 0.35f}, {1, 1}, {0, 1}}, kHillBack);
    GameObject& near = fullWidth(full, "AdHillsNear", 220, true);
    ui::icon(near, "", {}, {{0, 0.55f}, {0.25f, 0.35f}, {0.5f, 0.5f}, {0.78f, 0.2f}, {1, 0.4f}, {1, 1}, {0, 1}}, kHill);
    // The offset of -170 lifts the wheels onto the near hill: at x 0.74 its slope is about 0.24
    // down a 220-high strip, roughly 167 above the screen's bottom.
    GameObject& buggy = ui::element(full, "AdBuggy", {{0.74f, 1}, {0, -170}, {220, 110}, {0.5f, 1}});
    ui::icon(buggy, "AdBuggyBody", {{0.5f, 0}, {0, 0}, {220, 80}, {0.5f, 0}},
             {{0.05f, 0.55f}, {0.3f, 0.5f}, {0.42f, 0.08f}, {0.7f, 0.08f}, {0.8f, 0.5f}, {0.97f, 0.6f}, {0.95f, 0.95f},
              {0.05f, 0.95f}},
             palette::kOrange);
    for (float x : {0.2f, 0.8f}) {
        kes::Image& wheel = ui::image(buggy, "AdBuggyWheel", {{x, 1}, {0, 0}, {60, 60}, {0.5f, 1}}, kNight);
        wheel.shape = kes::ImageShape::Ellipse;
        wheel.outlineWidth = 8;
        wheel.outlineColor = Color::hex(0x5b6b82);
        wheel.raycastTarget = false;
    }
    ui::label(full, "AdTitle", "Kestrava \u2014 drive further!", {{0.5f, 0.3f}, {0, 0}, {1200, 100}}, 76);
    ui::label(full, "AdTagline", "Twelve worlds. Fourteen vehicles. One more hill.", {{0.5f, 0.42f}, {0, 0}, {1100, 50}},
              32, palette::kYellow);
    badge(full, {0, 0}, {28, 28}, {0, 0}, 44);
    // The badge starts at 28 and is 44 * 1.7 = 74.8 wide, so it ends near 103 and the text at 118
    // clears it.
    kind_ = &ui::label(full, "AdKind", "", {{0, 0}, {118, 28}, {500, 44}, {0, 0}}, 26, palette::kWhite,
                       kes::TextAlign::MiddleLeft);
    countdown_ = &ui::label(full, "AdCountdown", "", {{1, 0}, {-118, 28}, {420, 60}, {1, 0}}, 34, palette::kWhite,
                            kes::TextAlign::MiddleRight);
    close_ = &ui::button(full, "AdClose", "X", {{1, 0}, {-24, 22}, {76, 72}, {1, 0}}, palette::kRed, 40);
    // Captures nothing, so the button's handler does not depend on this stage object staying
    // alive.
    close_->addClick([] { AdStage::requestClose(); });
    progress_ = &ui::slider(full, "AdProgress", {{0.5f, 1}, {0, -26}, {900, 20}, {0.5f, 1}}, palette::kYellow);
    // Must be set before the refresh below, which returns early while this reference is empty.
    fullscreen_ = &full;

    // Applies the present state at once: unused banners are hidden, and a stage built by present()
    // comes up with its ad already showing.
    refreshBanners();
    refreshFullscreen();
}

// Visibility is polled from the networks rather than pushed by them, so show() and hide() need to
// know nothing of the stage. setActive() is called just on a change.
void AdStage::refreshBanners() {
    for (int i = 0; i < int(BannerSlot::Count); ++i) {
        GameObject* o = banners_[i].get();
        if (!o) continue;
        const auto which = BannerSlot(i);
        const bool on = which == BannerSlot::SecondaryBottom ? secondary().bannerShowing() : primary().bannerShowing(which);
        if (o->activeSelf() != on) o->setActive(on);
    }
}

void AdStage::refreshFullscreen() {
    GameObject* full = fullscreen_.get();
    if (!full) return;
    const StageState& s = state();
    const bool on = s.current.has_value();
    if (full->activeSelf() != on) full->setActive(on);
    if (!on) return;
    const FullscreenAd& ad = *s.current;
    if (kes::Text* k = kind_.get()) k->text = "House ad \u00b7 " + ad.kind;
    // The countdown rounds up: 9.5 seconds left reads 10 and the last second reads 1. Subtracting
    // 1e-4 keeps float noise such as 9.00004 from reading 10.
    const float left = std::max(0.0f, ad.length - s.elapsed);
    if (kes::Text* c = countdown_.get()) {
        if (ad.length <= 0)
            c->text = "Tap X to continue";
        else if (ad.rewarded)
            c->text = "Reward in " + std::to_string(int(std::ceil(left - 1e-4f)));
        else
            c->text = "Video ends in " + std::to_string(int(std::ceil(left - 1e-4f)));
    }
    if (kes::Slider* p = progress_.get()) {
        p->gameObject().setActive(ad.length > 0);
        // The length test also avoids dividing by zero for an interstitial; 2.5 seconds into a
        // 10-second video gives 0.25.
        p->setValue(ad.length > 0 ? std::min(1.0f, s.elapsed / ad.length) : 0);
    }
}

// Reads the process-wide state and asks each network to describe itself; "fullscreen" is null when
// no ad covers the screen.
void AdStage::dumpState(nlohmann::json& j) const {
    const StageState& s = state();
    j["fullscreen"] = s.current ? nlohmann::json(s.current->network + " " + s.current->kind) : nlohmann::json(nullptr);
    j["elapsed"] = s.current ? s.elapsed : 0.0f;
    j["primary"] = primary().describe();
    j["secondary"] = secondary().describe();
}

}  // namespace kestrava::ads
