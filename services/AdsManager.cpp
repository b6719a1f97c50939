/*
 * Runs the game's side of both ad networks: it sets the ads up, shows them on request and turns a
 * finished rewarded video into coins or a revival. adInitialize, placed in a scene, starts the
 * set-up once and forwards its own operations to the single AdsManager, which survives scene
 * loads. Network events come back through handlers made by bind(). A rewarded video from either
 * network ends in payReward(), where flags in run::Game, set before the video, decide what is
 * paid.
 */
#include "services/AdsManager.h"

#include <charconv>

#include "engine/core/object.h"
#include "engine/store/settings_store.h"
#include "runstate/RunState.h"
#include "runstate/Wallet.h"

namespace kestrava {

namespace {

void log(const std::string& text) { kes::debugLog().info(text); }

/// A double as its shortest exact text: 1000 reads "1000", 0.5 reads "0.5".
std::string doubleText(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the text is cut at r.ptr. Called without a precision
    // it gives the shortest form that reads back as the same value, which fits easily in 64
    // characters.
    return std::string(buf, r.ptr);
}

constexpr const char* kNotReady = "Reward based video ad is not ready yet.";

}  // namespace

// --- the live instance

AdsManager* AdsManager::live() {
    // Looks without side effects: unlike Instance() it does not adopt the manager it finds, mark
    // it to survive loads or log a miss.
    if (AdsManager* m = instance.get(); m && !m->destroyed_) return m;
    if (!kes::Engine::exists()) return nullptr;
    return kes::engine().findObjectOfType<AdsManager>();
}

// Returns the adopted manager, or searches the loaded scenes and adopts the first one found. The
// result is null without an engine or a manager, so callers must test it.
AdsManager* AdsManager::Instance() {
    if (AdsManager* m = instance.get(); m && !m->destroyed_) return m;
    if (!kes::Engine::exists()) return nullptr;
    kes::Engine& e = kes::engine();
    AdsManager* m = e.findObjectOfType<AdsManager>();
    if (!m) {
        log("AdsManager: no ad manager in the loaded scenes.");
        return nullptr;
    }
    instance = m;
    e.dontDestroyOnLoad(m->gameObject());
    return m;
}

// The first manager to wake claims `instance` and survives scene loads. A destroyed holder does
// not count, so a new manager can take its place.
void AdsManager::awake() {
    AdsManager* current = instance.get();
    if (!current || current->destroyed_) {
        instance = this;
        kes::engine().dontDestroyOnLoad(gameObject());
    } else if (current != this) {
        // A later scene's copy: the first ad manager stays the only one.
        duplicate_ = true;
        kes::engine().destroy(&gameObject());
    }
}

// duplicate_ keeps a copy that awake() has already rejected from taking over `instance` if its
// start() still runs.
void AdsManager::start() {
    if (!duplicate_) instance = this;
}

template <class... A>
std::function<void(A...)> AdsManager::bind(void (AdsManager::*fn)(A...)) {
    // The handler keeps a reference rather than `this`, because the network's objects can outlive
    // the manager: the rewarded video is one per process. Once the manager is gone, me.get() gives
    // null and the event is ignored.
    kes::Ref<AdsManager> me(this);
    return [me, fn](A... a) {
        if (AdsManager* m = me.get()) (m->*fn)(a...);
    };
}

// --- primary network: set-up and banners

void AdsManager::initPrimarySdk(std::string appid) { ads::primary().initialize(appid); }

// Builds three banners from the same unit id, one for each place, and starts loading them at once
// so a later show can be immediate. Calling it again replaces them with new ones.
void AdsManager::initPrimaryBanners(std::string bannerID) {
    auto make = [&](ads::AdSize size, ads::AdPosition at) {
        auto b = std::make_shared<ads::BannerView>(bannerID, size, at);
        b->loadAd(createAdRequest());
        // A new banner is visible by default and would appear as soon as its load completed, so it
        // is hidden until a show method asks for it.
        b->hide();
        return b;
    };
    bannerView = make(ads::AdSize::Banner, ads::AdPosition::Top);
    bannerView1 = make(ads::AdSize::Banner, ads::AdPosition::Bottom);
    bannerView2 = make(ads::AdSize::SmartBanner, ads::AdPosition::Bottom);
}

// This and the five methods after it do nothing until initPrimaryBanners() has run. They change
// visibility alone, so a banner shown while still loading appears once the load completes.
void AdsManager::showBannertopcentre() {
    if (bannerView) bannerView->show();
}
void AdsManager::hideBannertopcentre() {
    if (bannerView) bannerView->hide();
}
void AdsManager::showBannerbottomcentre() {
    if (bannerView1) bannerView1->show();
}
void AdsManager::hideBannerbottomcentre() {
    if (bannerView1) bannerView1->hide();
}
void AdsManager::showSmartBannerbottom() {
    if (bannerView2) bannerView2->show();
}
void AdsManager::hidesmartBannerbottom() {
    if (bannerView2) bannerView2->hide();
}

// --- interstitial

void AdsManager::initPrimaryInterstitial(std::string interstitialID) {
    interstitial = std::make_shared<ads::InterstitialAd>(interstitialID);
    interstitial->loadAd(createAdRequest());
    // Attaching the handlers after loadAd() misses nothing, since events arrive from the main loop
    // and never inside the call. They go onto the newly made object, so repeated set-up does not
    // double them.
    interstitial->OnAdClosed += bind(&AdsManager::interstitialClosed);
    interstitial->OnAdLoaded += bind(&AdsManager::interstitialLoaded);
}

void AdsManager::requestInterstitial() {
    if (interstitial)
        interstitial->loadAd(createAdRequest());
    else
        log("AdsManager: no interstitial set up to load.");
}

// Shows a loaded ad now; otherwise it notes the wish, starts a load and lets interstitialLoaded()
// show the ad when it arrives.
void AdsManager::ShowInterstitail() {
    if (interstitial && interstitial->isLoaded()) {
        interstitial->show();
        return;
    }
    showInterstitialOnLoad = true;
    requestInterstitial();
}

// Cancels a show still waiting for its load; an interstitial already on screen stays there.
void AdsManager::HidePrimaryInterstitial() { showInterstitialOnLoad = false; }

void AdsManager::interstitialClosed(ads::AdObject*, const ads::AdEventArgs&) {
    log("interstitial closed.");
    // A shown ad is used up, so the next one is loaded straight away.
    requestInterstitial();
}

void AdsManager::interstitialLoaded(ads::AdObject*, const ads::AdEventArgs&) {
    // Without a waiting request the loaded ad is simply kept ready. The flag is cleared before
    // show(), so one request leads to one showing.
    if (!showInterstitialOnLoad) return;
    showInterstitialOnLoad = false;
    if (interstitial) interstitial->show();
}

// --- primary rewarded video

void AdsManager::RequestRewardBasedVideo(std::string rewardedID) {
    // Remembered because the reload after closing and the retries in the show methods have no id
    // of their own to pass.
    rewardedVideoID = rewardedID;
    // The video object is shared by the whole process, so the handlers are attached on this
    // manager's first request only; attaching them again would deliver each event twice. The load
    // below runs on every call.
    if (!rewardBasedVideo) {
        rewardBasedVideo = ads::RewardBasedVideoAd::Instance();
        rewardBasedVideo->OnAdLoaded += bind(&AdsManager::HandleRewardBasedVideoLoaded);
        rewardBasedVideo->OnAdFailedToLoad += bind(&AdsManager::HandleRewardBasedVideoFailedToLoad);
        rewardBasedVideo->OnAdOpening += bind(&AdsManager::HandleRewardBasedVideoOpened);
        rewardBasedVideo->OnAdStarted += bind(&AdsManager::HandleRewardBasedVideoStarted);
        rewardBasedVideo->OnAdRewarded += bind(&AdsManager::HandleRewardBasedVideoRewarded);
        rewardBasedVideo->OnAdClosed += bind(&AdsManager::HandleRewardBasedVideoClosed);
    }
    rewardBasedVideo->loadAd(createAdRequest(), rewardedVideoID);
}

ads::AdRequest AdsManager::createAdRequest() { return {}; }

// Uses the primary network alone and does not set reward_primary, the flag
// HandleRewardBasedVideoRewarded() needs before it pays.
void AdsManager::ShowRewardBasedVideo() {
    if (rewardBasedVideo && rewardBasedVideo->isLoaded()) {
        rewardBasedVideo->show();
        return;
    }
    RequestRewardBasedVideo(rewardedVideoID);
    log(kNotReady);
}

// Tries the secondary network first, then the primary. If neither has a video, it starts a primary
// load and shows nothing, so the player has to ask again.
void AdsManager::ShowRewardedVideoAd() {
    if (ads::secondary().IsReady()) {
        ShowSecondaryRewardedVideo();
        return;
    }
    if (rewardBasedVideo && rewardBasedVideo->isLoaded()) {
        rewardBasedVideo->show();
        // Marks this showing as one to pay for. Setting it after show() is early enough, because
        // the reward event comes later from the main loop.
        reward_primary = true;
        return;
    }
    RequestRewardBasedVideo(rewardedVideoID);
    log(kNotReady);
}

void AdsManager::HandleRewardBasedVideoLoaded(ads::AdObject*, const ads::AdEventArgs&) {
    log("HandleRewardBasedVideoLoaded event received.");
}
void AdsManager::HandleRewardBasedVideoFailedToLoad(ads::AdObject*, const ads::AdEventArgs& args) {
    log("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
}
void AdsManager::HandleRewardBasedVideoOpened(ads::AdObject*, const ads::AdEventArgs&) {
    log("HandleRewardBasedVideoOpened event received");
}
void AdsManager::HandleRewardBasedVideoStarted(ads::AdObject*, const ads::AdEventArgs&) {
    log("HandleRewardBasedVideoStarted event received");
}
void AdsManager::HandleRewardBasedVideoClosed(ads::AdObject*, const ads::AdEventArgs&) {
    log("HandleRewardBasedVideoClosed event received");
    // Loads the next video with the remembered id, so another can be offered after this one.
    RequestRewardBasedVideo(rewardedVideoID);
}

// The amount and type from the network are just logged; what the player gets is decided by
// payReward(). reward_primary is cleared first, so one showing pays once.
void AdsManager::HandleRewardBasedVideoRewarded(ads::AdObject*, const ads::Reward& reward) {
    log("HandleRewardBasedVideoRewarded event received for " + doubleText(reward.amount) + " " + reward.type);
    if (!reward_primary) return;
    reward_primary = false;
    payReward();
}

// --- secondary network

void AdsManager::InitSecondaryAds(std::string gameId) {
    // The network outlives scenes, so it is initialised once and a later id is ignored.
    if (!ads::secondary().isInitialized()) ads::secondary().Initialize(gameId);
}

// Passes no callback, so watching this video pays nothing.
void AdsManager::ShowSecondaryVideo() {
    if (ads::secondary().IsReady()) ads::secondary().Show();
}

// The fallback may appear later rather than now, since ShowInterstitail() waits for a load when no
// ad is ready.
void AdsManager::ShowVideoOrInterstitial() {
    if (ads::secondary().IsReady())
        ads::secondary().Show();
    else
        ShowInterstitail();
}

void AdsManager::showRewardedSecondary() {
    if (ads::secondary().IsReady()) ShowSecondaryRewardedVideo();
}

// Checks readiness itself because it is also registered as an operation and can be called
// directly. The result returns through secondaryRewardedResult().
void AdsManager::ShowSecondaryRewardedVideo() {
    if (!ads::secondary().IsReady()) return;
    ads::secondary().Show(ads::SecondaryAdNetwork::kDefaultPlacement, {bind(&AdsManager::secondaryRewardedResult)});
}

void AdsManager::ShowSecondaryBanner() {
    if (ads::secondary().IsReady(bannerPlacement)) ads::secondary().BannerShow(bannerPlacement);
}

void AdsManager::HideSecondaryBanner() {
    if (ads::secondary().IsReady(ads::SecondaryAdNetwork::kBannerPlacement) && ads::secondary().BannerIsLoaded())
        ads::secondary().BannerHide(false);
}

void AdsManager::secondaryRewardedResult(ads::VideoResult result) {
    const std::string name = ads::resultName(result);
    log(name);
    // A skipped or failed video stops here and leaves the run::Game flags as they were.
    if (result != ads::VideoResult::Finished) {
        log("No award given. Result was :: " + name);
        return;
    }
    payReward();
}

// The two flags are independent: with both set, one video pays the coins and grants the revival,
// and with neither it pays nothing. Each is cleared as it is honoured, so a second video does not
// pay for the same request.
void AdsManager::payReward() {
    if (run::Game::VideoReward) {
        run::Game::VideoReward = false;
        // The flag is already cleared at this point, so without a store the coins are not owed
        // later; the warning is the one trace left.
        if (kes::engine().hasStore()) {
            Wallet(kes::engine().store()).add(Wallet::Currency::Coins, 1000);
        } else {
            kes::debugLog().warning("AdsManager: no settings store; 1000 coins not paid.");
        }
    }
    if (run::Game::revivevideo) {
        run::Game::revivevideo = false;
        // Nothing is revived here: the flag only records that the video was earned, for the code
        // that runs the game to act on.
        run::Game::ReviveGame = true;
    }
}

void AdsManager::reflect(kes::ClassBuilder<AdsManager>& c) {
    c.global("instance", &AdsManager::instance);
    c.field("rewardBasedVideo", &AdsManager::rewardBasedVideo);
    c.field("interstitial", &AdsManager::interstitial);
    c.field("bannerView", &AdsManager::bannerView);
    c.field("bannerView1", &AdsManager::bannerView1);
    c.field("bannerView2", &AdsManager::bannerView2);
    c.field("showInterstitialOnLoad", &AdsManager::showInterstitialOnLoad);
    c.field("bannerPlacement", &AdsManager::bannerPlacement);
    c.field("reward_primary", &AdsManager::reward_primary);
    c.field("rewardedVideoID", &AdsManager::rewardedVideoID);
    c.op("initPrimarySdk", &AdsManager::initPrimarySdk);
    c.op("initPrimaryBanners", &AdsManager::initPrimaryBanners);
    c.op("showBannertopcentre", &AdsManager::showBannertopcentre);
    c.op("hideBannertopcentre", &AdsManager::hideBannertopcentre);
    c.op("showBannerbottomcentre", &AdsManager::showBannerbottomcentre);
    c.op("hideBannerbottomcentre", &AdsManager::hideBannerbottomcentre);
    c.op("showSmartBannerbottom", &AdsManager::showSmartBannerbottom);
    c.op("hidesmartBannerbottom", &AdsManager::hidesmartBannerbottom);
    c.op("initPrimaryInterstitial", &AdsManager::initPrimaryInterstitial);
    c.op("requestInterstitial", &AdsManager::requestInterstitial);
    c.op("ShowInterstitail", &AdsManager::ShowInterstitail);
    c.op("HidePrimaryInterstitial", &AdsManager::HidePrimaryInterstitial);
    c.op("RequestRewardBasedVideo", &AdsManager::RequestRewardBasedVideo);
    c.op("ShowRewardBasedVideo", &AdsManager::ShowRewardBasedVideo);
    c.op("ShowRewardedVideoAd", &AdsManager::ShowRewardedVideoAd);
    c.op("InitSecondaryAds", &AdsManager::InitSecondaryAds);
    c.op("ShowSecondaryVideo", &AdsManager::ShowSecondaryVideo);
    c.op("ShowVideoOrInterstitial", &AdsManager::ShowVideoOrInterstitial);
    c.op("showRewardedSecondary", &AdsManager::showRewardedSecondary);
    c.op("ShowSecondaryRewardedVideo", &AdsManager::ShowSecondaryRewardedVideo);
    c.op("ShowSecondaryBanner", &AdsManager::ShowSecondaryBanner);
    c.op("HideSecondaryBanner", &AdsManager::HideSecondaryBanner);
    // Uses live() so that merely looking the manager up never adopts one or changes what survives
    // a scene load.
    c.instance([] { return AdsManager::live(); });
}

// --- adInitialize

void adInitialize::awake() {
    // Placed before the check below so that every scene holding this component starts at normal
    // speed, even if the previous one was left with time stopped.
    kes::gameTime().timeScale = 1;
    if (!initializeOnce) return;
    // Cleared before any set-up, so later scenes with this component skip the rest and the ads
    // already loaded are kept.
    initializeOnce = false;
    if (AdsManager* m = AdsManager::Instance()) m->initPrimaryBanners(BannerId);
    if (AdsManager* m = AdsManager::Instance()) m->initPrimaryInterstitial(InterstitialId);
    if (AdsManager* m = AdsManager::Instance()) m->InitSecondaryAds(secondaryGameId);
    if (AdsManager* m = AdsManager::Instance()) m->RequestRewardBasedVideo(RewardedId);
}

namespace {
// Looks the manager up on each call and does nothing when there is none, which lets the operations
// below work without their own null checks.
template <class F>
void forward(F f) {
    if (AdsManager* m = AdsManager::Instance()) f(*m);
}
}  // namespace

void adInitialize::LoadScene() {
    kes::Engine& e = kes::engine();
    e.loadScene(e.activeScene().number() + 1);
}
void adInitialize::Share() { kes::engine().share("TestShare", "This Is A Test Share"); }
void adInitialize::hideInterstitial() {
    forward([](AdsManager& m) { m.HidePrimaryInterstitial(); });
}
void adInitialize::requestRewarded() {
    // Capturing `this` is fine because forward() calls the function before it returns and does not
    // store it.
    forward([this](AdsManager& m) { m.RequestRewardBasedVideo(RewardedId); });
}
// Goes to the primary network's video only, without the secondary-first choice that
// ShowRewardedVideoAd() makes.
void adInitialize::showRewarded() {
    forward([](AdsManager& m) { m.ShowRewardBasedVideo(); });
}
void adInitialize::showTopBanner() {
    forward([](AdsManager& m) { m.showBannertopcentre(); });
}
void adInitialize::hideTopBanner() {
    forward([](AdsManager& m) { m.hideBannertopcentre(); });
}
void adInitialize::showBannerbottom() {
    forward([](AdsManager& m) { m.showBannerbottomcentre(); });
}
void adInitialize::hideBannerbottom() {
    forward([](AdsManager& m) { m.hideBannerbottomcentre(); });
}
void adInitialize::showsmartAd() {
    forward([](AdsManager& m) { m.showSmartBannerbottom(); });
}
void adInitialize::hidesmartAd() {
    forward([](AdsManager& m) { m.hidesmartBannerbottom(); });
    log("hide large native ad");
}
void adInitialize::showInterstitial() {
    forward([](AdsManager& m) { m.ShowInterstitail(); });
}

void adInitialize::reflect(kes::ClassBuilder<adInitialize>& c) {
    // Registered as a global, apart from the ids: setting it back to true makes the next awake()
    // repeat the whole ad set-up.
    c.global("initializeOnce", &adInitialize::initializeOnce);
    c.field("BannerId", &adInitialize::BannerId);
    c.field("InterstitialId", &adInitialize::InterstitialId);
    c.field("RewardedId", &adInitialize::RewardedId);
    c.field("secondaryGameId", &adInitialize::secondaryGameId);
    c.op("LoadScene", &adInitialize::LoadScene);
    c.op("Share", &adInitialize::Share);
    c.op("hideInterstitial", &adInitialize::hideInterstitial);
    c.op("requestRewarded", &adInitialize::requestRewarded);
    c.op("showRewarded", &adInitialize::showRewarded);
    c.op("showTopBanner", &adInitialize::showTopBanner);
    c.op("hideTopBanner", &adInitialize::hideTopBanner);
    c.op("showBannerbottom", &adInitialize::showBannerbottom);
    c.op("hideBannerbottom", &adInitialize::hideBannerbottom);
    c.op("showsmartAd", &adInitialize::showsmartAd);
    c.op("hidesmartAd", &adInitialize::hidesmartAd);
    c.op("showInterstitial", &adInitialize::showInterstitial);
}

}  // namespace kestrava
