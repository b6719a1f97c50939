// The player's own settings, kept in the settings store beside the game's
// keys: volumes, vsync, the frame cap, fullscreen, the renderer and where the
// window was.
// The game's "sound" and "music" switches keep their meaning; the volumes
// scale what they leave on.
#pragma once

#include <climits>
#include <string_view>

#include "engine/core/engine.h"

namespace kes {

class AudioSystem;
class RenderSystem;
class SettingsStore;

namespace settings_keys {
inline constexpr std::string_view kEffects = "volume_effects", kMusic = "volume_music", kVsync = "vsync",
                                  kFrameCap = "frame_cap", kFullscreen = "fullscreen", kWindowW = "window_w",
                                  kWindowH = "window_h", kWindowX = "window_x", kWindowY = "window_y",
                                  kRenderer = "renderer";
}

struct PlayerSettings {
    int effects = 100, music = 100;  ///< percent
    bool vsync = true;
    int frameCap = 60;  ///< frames per second without vsync: 30, 60, 120 or 0 for none
    bool fullscreen = false;
    bool gpu = true;  ///< a window draws on the GPU when it can; false: in software (from the next start)
    int windowW = 0, windowH = 0;            ///< points; 0: not remembered
    int windowX = INT_MIN, windowY = INT_MIN;  ///< INT_MIN: not remembered

    /// From the store, each value kept inside its range (a bad one reads as its default).
    static PlayerSettings read(const SettingsStore& store);
    void write(SettingsStore& store) const;
    /// The next frame cap in the settings panel's cycle.
    static int nextFrameCap(int cap);
};

/// Applies the stored settings to the sound and the window each frame and
/// remembers the window's size, place and fullscreen as the player leaves them.
class SettingsApplier : public EngineSystem {
public:
    SettingsApplier(Engine& engine, AudioSystem* audio, RenderSystem* render);
    ~SettingsApplier() override;
    void beginFrame() override;
    /// A window event: moved, resized, fullscreen toggled.
    void windowChanged();
    /// Seconds one interactive frame should last at least (0: no cap).
    float minFrameSeconds() const;

private:
    Engine& engine_;
    AudioSystem* audio_;
    RenderSystem* render_;
    PlayerSettings last_;
    uint64_t readStamp_ = 0;  // the store's change stamp when `last_` was read
    bool first_ = true;
    bool vsyncPaces_ = false;  // the renderer took vsync on
};

}  // namespace kes
