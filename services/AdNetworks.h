// Local stand-ins for the two ad networks the game talks to. Neither has a
// server here, so both serve the game's own house ad, but they behave as the
// real ones do where the game can tell: loads take time and can fail (no
// fill, or no connection), an ad is loaded or not, a shown ad is used up,
// banners sit over the game at the top or bottom, full-screen ads cover it,
// and every event reaches the game on the main loop, never from inside the
// call that caused it.
//
// Scripts steer them through setReady/setNextResult/setOffline (the `ad`
// automation verbs); a player in a window watches or closes the overlay.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/AdStage.h"

namespace kestrava::ads {

/// An ad request: no keywords, targeting or test devices.
struct AdRequest {};

/// What a network event carries; `message` is set on a failed load.
struct AdEventArgs {
    std::string message;
};

/// The reward a primary rewarded video grants.
struct Reward {
    std::string type;
    double amount = 0;
};

/// How a video the viewer was shown ended.
enum class VideoResult { Failed, Skipped, Finished };
const char* resultName(VideoResult r);

/// Load state of one ad.
enum class AdState { Idle, Loading, Loaded, Showing };
const char* stateName(AdState s);

class AdObject;
/// A list of handlers one event calls, in the order they were attached.
template <class... A>
class AdEvent {
public:
    using Handler = std::function<void(A...)>;
    AdEvent& operator+=(Handler h) {
        handlers_.push_back(std::move(h));
        return *this;
    }
    size_t size() const { return handlers_.size(); }
    void operator()(A... a) const {
        auto copy = handlers_;  // a handler may attach another
        for (auto& h : copy) h(a...);
    }

private:
    std::vector<Handler> handlers_;
};
using AdHandler = AdEvent<AdObject*, const AdEventArgs&>;

/// What the ads of one network share: a unit id and a load state.
class AdObject : public std::enable_shared_from_this<AdObject> {
public:
    virtual ~AdObject() = default;
    const std::string& unitId() const { return unitId_; }
    AdState state() const { return state_; }
    bool isLoaded() const { return state_ == AdState::Loaded; }

    // Network bookkeeping.
    std::string unitId_;
    AdState state_ = AdState::Idle;
    float loadLeft_ = 0;  ///< seconds until the load in flight completes
};

enum class AdSize { Banner, SmartBanner };
enum class AdPosition { Top, Bottom };

/// A primary banner: loads once, then show and hide only change whether it is seen.
class BannerView : public AdObject {
public:
    BannerView(std::string unitId, AdSize size, AdPosition position);
    void loadAd(const AdRequest& request);
    void show();
    void hide();
    bool visible() const { return visible_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    /// Seen on screen: asked to show and loaded.
    bool showing() const { return visible_ && isLoaded(); }

private:
    AdSize size_;
    AdPosition position_;
    bool visible_ = true;  // a new banner shows as soon as it loads, as the real one does
};

/// A primary interstitial: load, show once, closed by the viewer, load again.
class InterstitialAd : public AdObject {
public:
    explicit InterstitialAd(std::string unitId);
    void loadAd(const AdRequest& request);
    void show();
    AdHandler OnAdLoaded, OnAdFailedToLoad, OnAdOpening, OnAdClosed;
};

/// The primary network's one rewarded-video object of the process.
class RewardBasedVideoAd : public AdObject {
public:
    static std::shared_ptr<RewardBasedVideoAd> Instance();
    void loadAd(const AdRequest& request, const std::string& unitId);
    void show();
    AdHandler OnAdLoaded, OnAdFailedToLoad, OnAdOpening, OnAdStarted, OnAdClosed;
    AdEvent<AdObject*, const Reward&> OnAdRewarded;
};

/// The primary network: the ads it made, how they load and how its videos end.
class PrimaryAdNetwork {
public:
    static PrimaryAdNetwork& get();

    /// Seconds a load takes (unscaled).
    float bannerLoadSeconds = 1.0f, interstitialLoadSeconds = 1.5f, videoLoadSeconds = 2.0f;
    /// Seconds before a load without fill or connection reports its failure.
    float failSeconds = 0.5f;
    /// Length of a rewarded video.
    float videoSeconds = 10.0f;
    /// What a finished rewarded video grants.
    Reward reward{"coins", 1000};

    void initialize(const std::string& appId);
    bool initialized() const { return !appId_.empty(); }

    /// With "no", nothing is ready: loaded videos and interstitials are
    /// withdrawn and loads fail for lack of fill. With "yes", every video and
    /// interstitial that is not on screen is loaded at once.
    void setReady(bool ready);
    bool ready() const { return fill_; }
    /// How the next rewarded video ends when it plays out (then back to finished).
    void setNextResult(VideoResult r) { nextResult_ = r; }
    VideoResult nextResult() const { return nextResult_; }
    /// No connection: every load fails with a network error.
    void setOffline(bool offline) { offline_ = offline; }
    bool offline() const { return offline_; }

    bool bannerShowing(BannerSlot slot) const;
    nlohmann::json describe() const;
    /// Everything forgotten, as at process start (tests).
    void reset();

    // From the ads and the stage.
    void startLoad(const std::shared_ptr<AdObject>& ad, float seconds);
    void track(const std::shared_ptr<AdObject>& ad);
    void tick(float dt);
    std::shared_ptr<RewardBasedVideoAd> rewardedVideo_;
    VideoResult takeResult();

private:
    void completeLoad(AdObject& ad);
    void failLoad(AdObject& ad, const std::string& message);
    std::vector<std::weak_ptr<AdObject>> ads_, ticking_;
    std::string appId_;
    bool fill_ = true, offline_ = false;
    VideoResult nextResult_ = VideoResult::Finished;
};

/// Options of a secondary show: the callback that receives the result.
struct ShowOptions {
    std::function<void(VideoResult)> resultCallback;
};

/// The secondary network: initialised once with a game id; serves the
/// default video placement and the "banner" placement.
class SecondaryAdNetwork {
public:
    static SecondaryAdNetwork& get();
    static constexpr const char* kDefaultPlacement = "video";
    static constexpr const char* kBannerPlacement = "banner";

    float initSeconds = 1.0f, placementLoadSeconds = 1.5f, bannerLoadSeconds = 1.0f;
    /// Seconds between tries while a placement has nothing to show.
    float retrySeconds = 5.0f;
    float videoSeconds = 10.0f;

    bool isInitialized() const { return initialized_; }
    void Initialize(const std::string& gameId);
    bool IsReady() const { return IsReady(kDefaultPlacement); }
    bool IsReady(const std::string& placement) const;
    /// Shows the default placement; its result goes nowhere.
    void Show();
    void Show(const std::string& placement, ShowOptions options);

    /// The secondary banner: bottom centre.
    void BannerShow(const std::string& placement);
    bool BannerIsLoaded() const { return bannerLoaded_; }
    void BannerHide(bool destroy = false);
    bool bannerShowing() const { return bannerLoaded_ && bannerVisible_; }

    /// The same switches as the primary network's, for its default placement.
    void setReady(bool ready);
    bool ready() const { return fill_; }
    void setNextResult(VideoResult r) { nextResult_ = r; }
    VideoResult nextResult() const { return nextResult_; }
    void setOffline(bool offline) { offline_ = offline; }
    bool offline() const { return offline_; }

    nlohmann::json describe() const;
    void reset();
    void tick(float dt);

private:
    struct Placement {
        std::string name;
        AdState state = AdState::Idle;
        float left = 0;  ///< load or retry countdown
    };
    Placement* find(const std::string& name);
    const Placement* find(const std::string& name) const;
    void load(Placement& p);
    bool reachable(const Placement& p, std::string& why) const;

    std::string gameId_;
    bool initializing_ = false, initialized_ = false;
    float initLeft_ = 0;
    std::vector<Placement> placements_;
    bool bannerLoaded_ = false, bannerVisible_ = false, bannerLoading_ = false;
    float bannerLeft_ = 0;
    bool fill_ = true, offline_ = false;
    VideoResult nextResult_ = VideoResult::Finished;
};

inline PrimaryAdNetwork& primary() { return PrimaryAdNetwork::get(); }
inline SecondaryAdNetwork& secondary() { return SecondaryAdNetwork::get(); }

/// Both networks and the stage back to a fresh process (tests).
void resetNetworks();

/// Handle texts for the state dump.
nlohmann::json toJson(const std::shared_ptr<BannerView>& ad);
nlohmann::json toJson(const std::shared_ptr<InterstitialAd>& ad);
nlohmann::json toJson(const std::shared_ptr<RewardBasedVideoAd>& ad);

}  // namespace kestrava::ads
