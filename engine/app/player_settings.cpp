/*
 * Carries the player's settings between the settings store, the audio system and the window. Once
 * per frame beginFrame() looks at the store's change stamp, rereads the settings if it moved and
 * applies them; windowChanged() goes the other way and writes the window's state back. Both share
 * last_, the settings last applied, which also feeds the frame length from minFrameSeconds().
 */
#include "engine/app/player_settings.h"

#include <SDL.h>

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/render/render_system.h"
#include "engine/store/settings_store.h"

namespace kes {

namespace {
// A value out of range is replaced by the fallback, not clamped: a frame cap of 300 reads as 60,
// not 240. The fallback itself is not checked, so callers can pass one outside the range, such as
// 0 or INT_MIN, to mean "not remembered".
int inRange(const SettingsStore& s, std::string_view key, int lo, int hi, int fallback) {
    const int v = s.getInt(key, fallback);
    return v < lo || v > hi ? fallback : v;
}
}  // namespace

PlayerSettings PlayerSettings::read(const SettingsStore& s) {
    using namespace settings_keys;
    PlayerSettings p;
    p.effects = inRange(s, kEffects, 0, 100, 100);
    p.music = inRange(s, kMusic, 0, 100, 100);
    p.vsync = inRange(s, kVsync, 0, 1, 1) == 1;
    p.frameCap = inRange(s, kFrameCap, 0, 240, 60);
    // Caps from 1 to 29 pass the range test but become 60 here; 0 stays, as it means no cap.
    if (p.frameCap != 0 && p.frameCap < 30) p.frameCap = 60;
    p.fullscreen = inRange(s, kFullscreen, 0, 1, 0) == 1;
    p.gpu = inRange(s, kRenderer, 0, 1, 1) == 1;
    p.windowW = inRange(s, kWindowW, 64, 8192, 0);
    p.windowH = inRange(s, kWindowH, 64, 8192, 0);
    // One side alone is no usable size, so both are dropped together.
    if (!p.windowW || !p.windowH) p.windowW = p.windowH = 0;
    // A position may be zero or negative, for instance on a display left of the main one, so
    // absence is marked by INT_MIN.
    if (s.hasKey(kWindowX) && s.hasKey(kWindowY)) {
        p.windowX = inRange(s, kWindowX, -32768, 32767, INT_MIN);
        p.windowY = inRange(s, kWindowY, -32768, 32767, INT_MIN);
    }
    return p;
}

void PlayerSettings::write(SettingsStore& s) const {
    using namespace settings_keys;
    s.setInt(kEffects, effects);
    s.setInt(kMusic, music);
    s.setInt(kVsync, vsync ? 1 : 0);
    s.setInt(kFrameCap, frameCap);
    s.setInt(kFullscreen, fullscreen ? 1 : 0);
    s.setInt(kRenderer, gpu ? 1 : 0);
    // A size or position that is not remembered is skipped, leaving what the store already holds.
    if (windowW && windowH) {
        s.setInt(kWindowW, windowW);
        s.setInt(kWindowH, windowH);
    }
    if (windowX != INT_MIN && windowY != INT_MIN) {
        s.setInt(kWindowX, windowX);
        s.setInt(kWindowY, windowY);
    }
}

// Runs 30, 60, 120, none and back to 30; a cap outside the cycle, such as 144, also goes to 30.
int PlayerSettings::nextFrameCap(int cap) {
    switch (cap) {
        case 30: return 60;
        case 60: return 120;
        case 120: return 0;
        default: return 30;
    }
}

// The engine is handed a pointer to this object, which the destructor takes back, so the engine
// must outlive it. The audio and render pointers may be null.
SettingsApplier::SettingsApplier(Engine& engine, AudioSystem* audio, RenderSystem* render)
    : engine_(engine), audio_(audio), render_(render) {
    engine_.addSystem(this);
}

SettingsApplier::~SettingsApplier() { engine_.removeSystem(this); }

void SettingsApplier::beginFrame() {
    if (!engine_.hasStore()) return;
    // The settings move only when the store does: most frames read nothing.
    const uint64_t stamp = engine_.store().changeStamp();
    // first_ forces the first pass through even if the store's stamp equals the initial 0.
    if (!first_ && stamp == readStamp_) return;
    readStamp_ = stamp;
    const PlayerSettings now = PlayerSettings::read(engine_.store());
    if (audio_) audio_->setVolumes(float(now.effects) / 100, float(now.music) / 100);
    SDL_Window* w = render_ ? render_->window() : nullptr;
    if (w && (first_ || now.vsync != last_.vsync)) {
        // A renderer that cannot wait for the display leaves the pacing to the frame cap.
        SDL_Renderer* r = SDL_GetRenderer(w);
        vsyncPaces_ = now.vsync && r && SDL_RenderSetVSync(r, 1) == 0;
        if (r && !now.vsync) SDL_RenderSetVSync(r, 0);
        engine_.log().info(now.vsync ? (vsyncPaces_ ? "vsync on" : "vsync asked for but not available: the frame cap paces")
                                     : "vsync off");
    }
    // The first pass leaves the window's mode alone; only a later change of the setting switches
    // it.
    if (w && !first_ && now.fullscreen != last_.fullscreen)
        SDL_SetWindowFullscreen(w, now.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    last_ = now;
    first_ = false;
}

void SettingsApplier::windowChanged() {
    SDL_Window* w = render_ ? render_->window() : nullptr;
    if (!w || !engine_.hasStore()) return;
    SettingsStore& s = engine_.store();
    const bool full = (SDL_GetWindowFlags(w) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
    s.setInt(settings_keys::kFullscreen, full ? 1 : 0);
    // Keeping last_ in step stops the next beginFrame() from taking the player's own toggle for a
    // changed setting and switching the window again.
    last_.fullscreen = full;
    // A fullscreen or minimised window's size is not the one to come back to.
    if (full || (SDL_GetWindowFlags(w) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))) return;
    int ww = 0, wh = 0, x = 0, y = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GetWindowPosition(w, &x, &y);
    // The window comes back with its frame where the frame was: its inside is where the inside was, never one
    // title bar lower each session.
    int top = 0, left = 0;
    // With a left border of 2 and a title bar of 30, an inside at (102, 130) is stored as (100,
    // 100).
    if (SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) == 0) x -= left, y -= top;
    // Sides under 64 would be refused by read(), so the earlier size is kept instead.
    if (ww >= 64 && wh >= 64) {
        s.setInt(settings_keys::kWindowW, ww);
        s.setInt(settings_keys::kWindowH, wh);
    }
    s.setInt(settings_keys::kWindowX, x);
    s.setInt(settings_keys::kWindowY, y);
}

// When the renderer took vsync on, the display sets the pace and the cap is ignored. Otherwise a
// cap of 60 gives 1/60 of a second, and 0 stays 0 without a division.
float SettingsApplier::minFrameSeconds() const {
    if (vsyncPaces_ && render_ && render_->window()) return 0;
    return last_.frameCap > 0 ? 1.0f / float(last_.frameCap) : 0;
}

}  // namespace kes
