// Where the local ad networks appear: one surviving canvas over the game that
// shows their banners and covers the screen for interstitials and videos,
// the clock their loads and videos run on, and the queue that hands their
// events to the game on the main loop.
//
// Everything here runs on unscaled time: the revive offer stops the world
// (time scale 0) while the video that pays for it plays.
#pragma once

#include <functional>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace kestrava::ads {

/// The banner places the networks can fill.
enum class BannerSlot { PrimaryTop, PrimaryBottom, PrimarySmartBottom, SecondaryBottom, Count };

/// How a full-screen ad ended.
enum class Ending {
    PlayedOut,  ///< the video ran its whole length
    Closed,     ///< the viewer pressed close first (or closed an interstitial)
};

/// A full-screen ad to put up.
struct FullscreenAd {
    std::string network;  ///< "primary" or "secondary", for the log
    std::string kind;     ///< shown on the overlay: "Rewarded video", "Video", "Interstitial"
    /// Seconds of video; 0 for an interstitial, which stays until closed.
    float length = 0;
    bool rewarded = false;
    /// Called once, from the stage's tick, when the ad goes away.
    std::function<void(Ending)> onEnd;
};

/// The surviving object that carries the overlay canvas and ticks the networks.
class AdStage : public kes::Component {
public:
    static constexpr const char* kClassName = "AdStage";
    /// Canvas order of the overlay: above every game canvas.
    static constexpr int kSortingOrder = 5000;
    /// With no window there is nobody to press close: an interstitial closes
    /// itself after this many seconds, as a viewer in a hurry would.
    static constexpr float kUnattendedInterstitialSeconds = 3.0f;

    /// The current engine's stage, made (and marked to survive loads) on first use.
    static AdStage& ensure();
    /// The stage if one lives, else nullptr.
    static AdStage* current();

    /// Runs `event` on the main loop at the stage's next tick, never inside the caller.
    static void post(std::function<void()> event);
    /// Puts a full-screen ad up; false (and nothing shown) while another covers the screen.
    static bool present(FullscreenAd ad);
    /// What a press on the overlay's close control does; acted on at the next tick.
    static void requestClose();
    static bool fullscreenShowing();
    /// Seconds the current full-screen ad has been up (unscaled).
    static float fullscreenElapsed();
    /// Whether a person can see and press the overlay (a window, not a script run without one).
    static bool viewerPresent();
    /// Forgets the queue and any full-screen ad (a fresh process, for tests).
    static void reset();

    void awake();
    void update();
    void dumpState(nlohmann::json& j) const;

private:
    void build();
    void refreshBanners();
    void refreshFullscreen();
    void finish(Ending how);

    kes::Ref<kes::GameObject> banners_[int(BannerSlot::Count)];
    kes::Ref<kes::GameObject> fullscreen_;
    kes::Ref<kes::Text> kind_, countdown_;
    kes::Ref<kes::Slider> progress_;
    kes::Ref<kes::Button> close_;
};

}  // namespace kestrava::ads
