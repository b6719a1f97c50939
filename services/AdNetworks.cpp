/*
 * Simulates two ad networks, with countdowns for loading and preset switches (offline, fill, next
 * result) deciding the outcome. Game code asks for a load, tick() counts it down, and a show call
 * hands AdStage a full-screen ad with a callback for its ending. AdStage can refuse an ad while
 * another covers the screen. Events for the game go through AdStage::post. The primary network
 * follows separate ad objects through weak pointers, while the secondary one owns named placements
 * that reload themselves once it is initialised.
 */
#include "services/AdNetworks.h"

#include <algorithm>

namespace kestrava::ads {

namespace {

const char* kOfflineMessage = "Network error: the device is offline.";
const char* kNoFillMessage = "No fill: the ad server has no ad for this unit.";

void note(const std::string& network, const std::string& text) {
    kes::debugLog().info("[" + network + " ads] " + text);
}

// The ad must already be owned by a shared_ptr, otherwise shared_from_this() throws; loading from
// a constructor or on a stack object is therefore not possible.
template <class T>
std::shared_ptr<T> self(T& ad) {
    return std::static_pointer_cast<T>(ad.shared_from_this());
}

}  // namespace

const char* resultName(VideoResult r) {
    switch (r) {
        case VideoResult::Failed: return "Failed";
        case VideoResult::Skipped: return "Skipped";
        case VideoResult::Finished: return "Finished";
    }
    return "?";
}

const char* stateName(AdState s) {
    switch (s) {
        case AdState::Idle: return "idle";
        case AdState::Loading: return "loading";
        case AdState::Loaded: return "loaded";
        case AdState::Showing: return "showing";
    }
    return "?";
}

// --- primary ads

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position) : size_(size), position_(position) {
    unitId_ = std::move(unitId);
}

void BannerView::loadAd(const AdRequest&) {
    primary().track(self(*this));
    primary().startLoad(self(*this), primary().bannerLoadSeconds);
}
// Changes only the flag: a banner can be shown before its load is done, and finishing or failing a
// load leaves the flag alone.
void BannerView::show() { visible_ = true; }
void BannerView::hide() { visible_ = false; }

InterstitialAd::InterstitialAd(std::string unitId) { unitId_ = std::move(unitId); }

void InterstitialAd::loadAd(const AdRequest&) {
    // A load started now would be lost, since the ending callback sets the state to Idle and
    // tick() counts down only ads that are Loading.
    if (state_ == AdState::Showing) return note("primary", "interstitial is on screen; load ignored");
    primary().track(self(*this));
    primary().startLoad(self(*this), primary().interstitialLoadSeconds);
}

void InterstitialAd::show() {
    if (state_ != AdState::Loaded) return note("primary", "interstitial not loaded; nothing shown");
    // The callback holds a weak pointer, so an ad on screen is not kept alive by it and the game
    // may drop the ad meanwhile.
    std::weak_ptr<InterstitialAd> weak = self(*this);
    FullscreenAd ad{"primary", "Interstitial", 0, false, [weak](Ending) {
                        auto me = weak.lock();
                        if (!me) return;
                        me->state_ = AdState::Idle;  // an interstitial is seen once
                        // The state is Idle before this event goes out, so an OnAdClosed handler
                        // can ask for the next load at once.
                        AdStage::post([weak] {
                            if (auto a = weak.lock()) a->OnAdClosed(a.get(), {});
                        });
                    }};
    // The state moves to Showing only after the stage accepts the ad; a refused interstitial stays
    // Loaded and can be shown later.
    if (!AdStage::present(std::move(ad))) return note("primary", "another ad covers the screen; interstitial not shown");
    state_ = AdState::Showing;
    AdStage::post([weak] {
        if (auto a = weak.lock()) a->OnAdOpening(a.get(), {});
    });
}

// Creates the shared rewarded video on first use. The network owns this ad strongly, so it lives
// on without a reference in game code. After reset() the next call makes a new object, so an older
// pointer no longer names the shared one.
std::shared_ptr<RewardBasedVideoAd> RewardBasedVideoAd::Instance() {
    auto& net = primary();
    if (!net.rewardedVideo_) {
        net.rewardedVideo_ = std::make_shared<RewardBasedVideoAd>();
        net.track(net.rewardedVideo_);
    }
    return net.rewardedVideo_;
}

void RewardBasedVideoAd::loadAd(const AdRequest&, const std::string& unitId) {
    if (state_ == AdState::Showing) return note("primary", "rewarded video is on screen; load ignored");
    unitId_ = unitId;
    primary().startLoad(self(*this), primary().videoLoadSeconds);
}

void RewardBasedVideoAd::show() {
    if (state_ != AdState::Loaded) return note("primary", "rewarded video not loaded; nothing shown");
    const VideoResult result = primary().takeResult();
    std::weak_ptr<RewardBasedVideoAd> weak = self(*this);
    FullscreenAd ad{"primary", "Rewarded video", primary().videoSeconds, true, [weak, result](Ending how) {
                        auto me = weak.lock();
                        if (!me) return;
                        me->state_ = AdState::Idle;
                        // A reward needs both a video that played out and a preset result of
                        // Finished. With any other ending, or a preset of Skipped or Failed, the
                        // game gets only OnAdClosed.
                        const bool rewarded = how == Ending::PlayedOut && result == VideoResult::Finished;
                        if (how == Ending::PlayedOut && result == VideoResult::Failed)
                            note("primary", "rewarded video failed to play to its end");
                        // Copied here so the event carries the reward in force when the ad ended,
                        // even if the setting changes before the handler runs.
                        const Reward reward = primary().reward;
                        AdStage::post([weak, rewarded, reward] {
                            auto a = weak.lock();
                            if (!a) return;
                            // The reward goes out before the close, so an OnAdClosed handler can
                            // already count on it.
                            if (rewarded) a->OnAdRewarded(a.get(), reward);
                            a->OnAdClosed(a.get(), {});
                        });
                    }};
    if (!AdStage::present(std::move(ad))) return note("primary", "another ad covers the screen; video not shown");
    state_ = AdState::Showing;
    AdStage::post([weak] {
        if (auto a = weak.lock()) a->OnAdOpening(a.get(), {});
        // Locked afresh, because the OnAdOpening handler may have released the ad.
        if (auto a = weak.lock()) a->OnAdStarted(a.get(), {});
    });
}

PrimaryAdNetwork& PrimaryAdNetwork::get() {
    static PrimaryAdNetwork net;
    return net;
}

void PrimaryAdNetwork::initialize(const std::string& appId) {
    appId_ = appId.empty() ? "(none)" : appId;
    note("primary", "initialised for application " + appId_);
}

// Lists an ad at most once, so tick() does not take the frame time off its load twice. Entries
// whose ad is gone are dropped first, which keeps the list from growing with discarded ads.
void PrimaryAdNetwork::track(const std::shared_ptr<AdObject>& ad) {
    std::erase_if(ads_, [](const std::weak_ptr<AdObject>& w) { return w.expired(); });
    for (auto& w : ads_)
        if (w.lock() == ad) return;
    ads_.push_back(ad);
}

// Starts only the countdown. Whether the load succeeds is decided in tick() when the time runs
// out, from the offline and fill switches as they stand then.
void PrimaryAdNetwork::startLoad(const std::shared_ptr<AdObject>& ad, float seconds) {
    track(ad);
    ad->state_ = AdState::Loading;
    // Without fill or connection the answer comes back sooner than an ad would.
    const bool banner = dynamic_cast<BannerView*>(ad.get()) != nullptr;
    // Lack of fill does not touch banners, so they keep their full time unless offline. The min()
    // keeps a failure from taking longer than the load itself would.
    ad->loadLeft_ = offline_ || (!fill_ && !banner) ? std::min(failSeconds, seconds) : seconds;
    if (kes::Engine::exists()) AdStage::ensure();
}

void PrimaryAdNetwork::tick(float dt) {
    // A copy, as a load's callbacks may add ads; kept so a frame does not allocate one.
    ticking_.assign(ads_.begin(), ads_.end());
    for (auto& w : ticking_) {
        auto ad = w.lock();
        if (!ad || ad->state_ != AdState::Loading) continue;
        ad->loadLeft_ -= dt;
        // The small tolerance ends a load on the expected frame even when repeated float
        // subtraction leaves a sliver above 0; 0.00005 s left counts as done.
        if (ad->loadLeft_ > 1e-4f) continue;
        const bool banner = dynamic_cast<BannerView*>(ad.get()) != nullptr;
        // The order sets which reason is reported: offline hides a missing unit id, and a missing
        // id hides the lack of fill.
        if (offline_)
            failLoad(*ad, kOfflineMessage);
        else if (ad->unitId_.empty())
            failLoad(*ad, "Invalid request: no ad unit id.");
        else if (!fill_ && !banner)
            failLoad(*ad, kNoFillMessage);
        else
            completeLoad(*ad);
    }
}

// Posts OnAdLoaded for an interstitial or a rewarded video; a banner changes state without an
// event. setReady() also calls this, so an ad can become loaded before its countdown ends.
void PrimaryAdNetwork::completeLoad(AdObject& ad) {
    ad.state_ = AdState::Loaded;
    std::weak_ptr<AdObject> weak = ad.shared_from_this();
    if (auto* i = dynamic_cast<InterstitialAd*>(&ad)) {
        (void)i;
        AdStage::post([weak] {
            if (auto a = std::static_pointer_cast<InterstitialAd>(weak.lock())) a->OnAdLoaded(a.get(), {});
        });
    } else if (dynamic_cast<RewardBasedVideoAd*>(&ad)) {
        AdStage::post([weak] {
            if (auto a = std::static_pointer_cast<RewardBasedVideoAd>(weak.lock())) a->OnAdLoaded(a.get(), {});
        });
    }
}

// The ad returns to Idle and stays there until a new loadAd() or setReady(true), as this network
// does not retry by itself. A banner's failure is only logged, with no event.
void PrimaryAdNetwork::failLoad(AdObject& ad, const std::string& message) {
    ad.state_ = AdState::Idle;
    const bool video = dynamic_cast<RewardBasedVideoAd*>(&ad) != nullptr;
    const bool inter = dynamic_cast<InterstitialAd*>(&ad) != nullptr;
    note("primary", std::string(video ? "rewarded video" : inter ? "interstitial" : "banner") + " " + ad.unitId_ +
                        " failed to load: " + message);
    std::weak_ptr<AdObject> weak = ad.shared_from_this();
    AdEventArgs args{message};
    if (video)
        AdStage::post([weak, args] {
            if (auto a = std::static_pointer_cast<RewardBasedVideoAd>(weak.lock())) a->OnAdFailedToLoad(a.get(), args);
        });
    else if (inter)
        AdStage::post([weak, args] {
            if (auto a = std::static_pointer_cast<InterstitialAd>(weak.lock())) a->OnAdFailedToLoad(a.get(), args);
        });
}

// Applies the fill switch to the tracked ads at once. Turning it on loads idle interstitials and
// videos too, even those never asked to load. Turning it off leaves a running load to its
// countdown, where tick() fails it if there is still no fill. Banners and ads on screen are not
// touched.
void PrimaryAdNetwork::setReady(bool ready) {
    fill_ = ready;
    auto list = ads_;
    for (auto& w : list) {
        auto ad = w.lock();
        if (!ad || dynamic_cast<BannerView*>(ad.get())) continue;
        if (ready && (ad->state_ == AdState::Idle || ad->state_ == AdState::Loading))
            completeLoad(*ad);
        else if (!ready && ad->state_ == AdState::Loaded)
            ad->state_ = AdState::Idle;  // withdrawn, as an expired ad is: no event
    }
}

// Reading the preset puts Finished back, so a preset Failed is used up by one video.
VideoResult PrimaryAdNetwork::takeResult() { return std::exchange(nextResult_, VideoResult::Finished); }

bool PrimaryAdNetwork::bannerShowing(BannerSlot slot) const {
    for (auto& w : ads_) {
        auto ad = w.lock();
        auto* b = dynamic_cast<BannerView*>(ad.get());
        // An expired entry gives a null ad, whose cast is null as well, so this test also covers
        // ads that are gone.
        if (!b || !b->showing()) continue;
        const bool smart = b->size() == AdSize::SmartBanner;
        const bool top = b->position() == AdPosition::Top;
        switch (slot) {
            case BannerSlot::PrimaryTop:
                if (top) return true;  // a smart banner at the top shares the top strip
                break;
            case BannerSlot::PrimaryBottom:
                // Any position other than Top counts as the bottom, where the size then tells the
                // two slots apart.
                if (!top && !smart) return true;
                break;
            case BannerSlot::PrimarySmartBottom:
                if (!top && smart) return true;
                break;
            default: break;
        }
    }
    return false;
}

nlohmann::json PrimaryAdNetwork::describe() const {
    nlohmann::json j;
    j["ready"] = fill_;
    j["offline"] = offline_;
    j["nextResult"] = resultName(nextResult_);
    j["rewardedVideo"] = rewardedVideo_ ? stateName(rewardedVideo_->state()) : "none";
    return j;
}

// Only forgets the ads: one still held by the game keeps its state, but tick() does not reach it
// until it is tracked again. Load times and the reward setting are left as they are.
void PrimaryAdNetwork::reset() {
    ads_.clear();
    rewardedVideo_.reset();
    appId_.clear();
    fill_ = true;
    offline_ = false;
    nextResult_ = VideoResult::Finished;
}

// --- secondary network

SecondaryAdNetwork& SecondaryAdNetwork::get() {
    static SecondaryAdNetwork net;
    return net;
}

// Starts a countdown; the placements exist only once tick() finishes it or setReady(true) cuts it
// short. Later calls are ignored, even with another id, until reset().
void SecondaryAdNetwork::Initialize(const std::string& gameId) {
    if (initialized_ || initializing_) return note("secondary", "already initialised");
    if (gameId.empty()) return note("secondary", "no game id; not initialised");
    gameId_ = gameId;
    initializing_ = true;
    initLeft_ = initSeconds;
    note("secondary", "initialising for game " + gameId);
    if (kes::Engine::exists()) AdStage::ensure();
}

// The result points into placements_, so it must not be kept across initialisation or reset(),
// which replace the contents.
SecondaryAdNetwork::Placement* SecondaryAdNetwork::find(const std::string& name) {
    for (auto& p : placements_)
        if (p.name == name) return &p;
    return nullptr;
}
const SecondaryAdNetwork::Placement* SecondaryAdNetwork::find(const std::string& name) const {
    // The other overload only reads, and the result becomes const again on return.
    return const_cast<SecondaryAdNetwork*>(this)->find(name);
}

bool SecondaryAdNetwork::IsReady(const std::string& placement) const {
    const Placement* p = find(placement);
    return initialized_ && p && p->state == AdState::Loaded;
}

void SecondaryAdNetwork::load(Placement& p) {
    p.state = AdState::Loading;
    p.left = placementLoadSeconds;
}

// Lack of fill holds back only the default placement; the banner placement needs just a
// connection. `why` is written only when the answer is false.
bool SecondaryAdNetwork::reachable(const Placement& p, std::string& why) const {
    if (offline_) {
        why = kOfflineMessage;
        return false;
    }
    if (!fill_ && p.name == kDefaultPlacement) {
        why = kNoFillMessage;
        return false;
    }
    return true;
}

void SecondaryAdNetwork::tick(float dt) {
    if (initializing_) {
        initLeft_ -= dt;
        if (initLeft_ <= 1e-4f) {
            initializing_ = false;
            initialized_ = true;
            note("secondary", "initialised");
            placements_ = {{kDefaultPlacement}, {kBannerPlacement}};
            // The loop below runs in the same tick, so this frame's dt already comes off the new
            // load times.
            for (auto& p : placements_) load(p);
        }
    }
    // A placement goes from Loading to Loaded, or to Idle with a retry countdown that leads back
    // to Loading. Loaded and Showing have no timer here: Show(), its ending callback and
    // setReady() move those on.
    for (auto& p : placements_) {
        if (p.state == AdState::Loading) {
            p.left -= dt;
            if (p.left > 1e-4f) continue;
            std::string why;
            if (reachable(p, why)) {
                p.state = AdState::Loaded;
                note("secondary", "placement " + p.name + " ready");
            } else {
                p.state = AdState::Idle;
                p.left = retrySeconds;  // it keeps trying in the background, as the real one does
                note("secondary", "placement " + p.name + " not ready: " + why);
            }
        } else if (p.state == AdState::Idle) {
            p.left -= dt;
            if (p.left <= 1e-4f) load(p);
        }
    }
    if (bannerLoading_) {
        bannerLeft_ -= dt;
        if (bannerLeft_ <= 1e-4f) {
            bannerLoading_ = false;
            if (offline_) {
                note("secondary", std::string("banner failed to load: ") + kOfflineMessage);
                // A failed load also withdraws the request to show, so the game has to call
                // BannerShow() again.
                bannerVisible_ = false;
            } else {
                bannerLoaded_ = true;
            }
        }
    }
}

void SecondaryAdNetwork::Show() { Show(kDefaultPlacement, {}); }

// A result callback makes the video a rewarded one. It is answered with Failed if nothing could be
// shown, Skipped if the video did not play out, and the preset result otherwise.
void SecondaryAdNetwork::Show(const std::string& placement, ShowOptions options) {
    Placement* p = find(placement);
    // The banner placement can be ready but holds no video, so it is refused in the same way.
    if (!IsReady(placement) || placement == kBannerPlacement) {
        note("secondary", "placement " + placement + " not ready; nothing shown");
        if (options.resultCallback) AdStage::post([cb = options.resultCallback] { cb(VideoResult::Failed); });
        return;
    }
    const bool rewarded = bool(options.resultCallback);
    // A video without a callback leaves the preset result for the next rewarded one.
    const VideoResult result = rewarded ? std::exchange(nextResult_, VideoResult::Finished) : VideoResult::Finished;
    // The callback keeps the name and looks the placement up again at the end, since `p` may be
    // outdated by then.
    const std::string name = placement;
    FullscreenAd ad{"secondary", rewarded ? "Rewarded video" : "Video", videoSeconds, rewarded,
                    [this, name, result, cb = options.resultCallback](Ending how) {
                        if (Placement* q = find(name)) load(*q);  // caches the next one at once
                        if (!cb) return;
                        const VideoResult r = how == Ending::PlayedOut ? result : VideoResult::Skipped;
                        AdStage::post([cb, r] { cb(r); });
                    }};
    if (!AdStage::present(std::move(ad))) {
        note("secondary", "another ad covers the screen; video not shown");
        if (options.resultCallback) AdStage::post([cb = options.resultCallback] { cb(VideoResult::Failed); });
        return;
    }
    // Set only after the stage took the ad, so a refused video stays Loaded.
    p->state = AdState::Showing;
}

void SecondaryAdNetwork::BannerShow(const std::string& placement) {
    if (!IsReady(placement)) return note("secondary", "placement " + placement + " not ready; no banner");
    bannerVisible_ = true;
    // While the banner is loading or loaded, further calls only turn the visible flag on; the
    // countdown is not restarted.
    if (!bannerLoaded_ && !bannerLoading_) {
        bannerLoading_ = true;
        bannerLeft_ = bannerLoadSeconds;
    }
}

void SecondaryAdNetwork::BannerHide(bool destroy) {
    bannerVisible_ = false;
    // A plain hide keeps the banner loaded, so the next BannerShow() needs no new load.
    if (destroy) bannerLoaded_ = false;
}

// Before Initialize() this only stores the switch, as there are no placements yet. During
// initialisation, turning fill on ends the wait at once.
void SecondaryAdNetwork::setReady(bool ready) {
    fill_ = ready;
    if (ready && initializing_) {
        initializing_ = false;
        initialized_ = true;
        placements_ = {{kDefaultPlacement}, {kBannerPlacement}};
        // Only the banner placement needs a countdown, because the default one is set to Loaded
        // further down.
        load(placements_[1]);
    }
    Placement* p = find(kDefaultPlacement);
    // A video on screen is left alone; its ending callback starts a new load, and tick() then
    // applies the new fill.
    if (!p || p->state == AdState::Showing) return;
    if (ready) {
        p->state = AdState::Loaded;
    } else if (p->state != AdState::Idle) {
        p->state = AdState::Idle;
        p->left = retrySeconds;
    }
}

nlohmann::json SecondaryAdNetwork::describe() const {
    nlohmann::json j;
    j["initialized"] = initialized_;
    j["ready"] = fill_;
    j["offline"] = offline_;
    j["nextResult"] = resultName(nextResult_);
    j["videoReady"] = IsReady();
    j["bannerShowing"] = bannerShowing();
    return j;
}

// Assigning a fresh object restores the timings as well, and a new field needs no line here. The
// object keeps its address, so a pending ad callback's `this` still points at the network.
void SecondaryAdNetwork::reset() { *this = SecondaryAdNetwork(); }

void resetNetworks() {
    primary().reset();
    secondary().reset();
    AdStage::reset();
}

namespace {
// No ad gives JSON null, which keeps it apart from an idle one. Both branches are wrapped because
// the conditional operator needs a common type.
nlohmann::json handleText(const AdObject* ad) { return ad ? nlohmann::json(stateName(ad->state())) : nlohmann::json(nullptr); }
}  // namespace

nlohmann::json toJson(const std::shared_ptr<BannerView>& ad) {
    if (!ad) return nullptr;
    // Visibility is added because it changes independently of the load state: a banner can be
    // "loading, shown".
    return std::string(stateName(ad->state())) + (ad->visible() ? ", shown" : ", hidden");
}
nlohmann::json toJson(const std::shared_ptr<InterstitialAd>& ad) { return handleText(ad.get()); }
nlohmann::json toJson(const std::shared_ptr<RewardBasedVideoAd>& ad) { return handleText(ad.get()); }

}  // namespace kestrava::ads
