// The one component through which the game shows ads. It wraps the primary
// network (three banners, an interstitial, a rewarded video) and the
// secondary one (a video, a rewarded video, a banner), keeps one live
// instance across scene loads, and pays finished rewarded videos into the
// game controller's pending-reward flags and the stored coin balance.
#pragma once

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "services/AdNetworks.h"

namespace kestrava {

class AdsManager : public kes::Component {
public:
    static constexpr const char* kClassName = "AdsManager";

    // --- fields in declaration order
    std::shared_ptr<ads::RewardBasedVideoAd> rewardBasedVideo;
    static inline kes::Ref<AdsManager> instance;
    std::shared_ptr<ads::InterstitialAd> interstitial;
    std::shared_ptr<ads::BannerView> bannerView, bannerView1, bannerView2;
    bool showInterstitialOnLoad = false;
    std::string bannerPlacement = "banner";
    bool reward_primary = false;
    std::string rewardedVideoID;

    /// The live ad manager, repaired from the loaded scenes when empty or
    /// destroyed (and then marked to survive loads); nullptr, with a log
    /// line, when no scene holds one.
    static AdsManager* Instance();
    /// The live ad manager without making one (the state dump, scripts).
    static AdsManager* live();

    void awake();
    void start();

    // --- operations
    void initPrimarySdk(std::string appid);
    void initPrimaryBanners(std::string bannerID);
    void showBannertopcentre();
    void hideBannertopcentre();
    void showBannerbottomcentre();
    void hideBannerbottomcentre();
    void showSmartBannerbottom();
    void hidesmartBannerbottom();
    void initPrimaryInterstitial(std::string interstitialID);
    void requestInterstitial();
    void ShowInterstitail();
    void HidePrimaryInterstitial();
    void RequestRewardBasedVideo(std::string rewardedID);
    ads::AdRequest createAdRequest();
    void ShowRewardBasedVideo();
    void ShowRewardedVideoAd();
    void InitSecondaryAds(std::string gameId);
    void ShowSecondaryVideo();
    void ShowVideoOrInterstitial();
    void showRewardedSecondary();
    void ShowSecondaryRewardedVideo();
    void ShowSecondaryBanner();
    void HideSecondaryBanner();

    // --- handlers the networks call
    void interstitialClosed(ads::AdObject* sender, const ads::AdEventArgs& args);
    void interstitialLoaded(ads::AdObject* sender, const ads::AdEventArgs& args);
    void HandleRewardBasedVideoLoaded(ads::AdObject* sender, const ads::AdEventArgs& args);
    void HandleRewardBasedVideoFailedToLoad(ads::AdObject* sender, const ads::AdEventArgs& args);
    void HandleRewardBasedVideoOpened(ads::AdObject* sender, const ads::AdEventArgs& args);
    void HandleRewardBasedVideoStarted(ads::AdObject* sender, const ads::AdEventArgs& args);
    void HandleRewardBasedVideoClosed(ads::AdObject* sender, const ads::AdEventArgs& args);
    void HandleRewardBasedVideoRewarded(ads::AdObject* sender, const ads::Reward& reward);
    void secondaryRewardedResult(ads::VideoResult result);

    static void reflect(kes::ClassBuilder<AdsManager>& c);

private:
    /// Pays every reward pending at this moment.
    void payReward();
    /// A handler bound to this ad manager; does nothing once it is gone.
    template <class... A>
    std::function<void(A...)> bind(void (AdsManager::*fn)(A...));
    bool duplicate_ = false;
};

/// Carries the ad unit ids as scene data and sets both networks up once per process.
class adInitialize : public kes::Component {
public:
    static constexpr const char* kClassName = "adInitialize";

    std::string BannerId, InterstitialId, RewardedId, secondaryGameId;
    /// True until the first creation hook of the process has run the set-up.
    static inline bool initializeOnce = true;

    void awake();

    void LoadScene();
    void Share();
    void hideInterstitial();
    void requestRewarded();
    void showRewarded();
    void showTopBanner();
    void hideTopBanner();
    void showBannerbottom();
    void hideBannerbottom();
    void showsmartAd();
    void hidesmartAd();
    void showInterstitial();

    static void reflect(kes::ClassBuilder<adInitialize>& c);
};

}  // namespace kestrava
