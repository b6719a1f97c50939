/*
 * Runs the ads manager inside a live engine with two ad networks and checks what each way of
 * ending an ad does to the score and to the pending flags in GameManager. Most tests call settle
 * so that both networks have something loaded, steer a network through an ad verb, show an ad and
 * step frames until it ends. Ad events reach the manager on later ticks, so frames have to run
 * between an action and the checks on it. Flags and networks are static state shared by the
 * process, which the fixture resets around its tests.
 */
#include "ads_fixture.h"

#include "engine/ui/ui.h"

namespace kestrava::testing {
namespace {

using G = GameManager;

TEST_F(AdsTest, SetsUpOnceAndSurvivesReloads) {
    AdsManager& first = ads();
    EXPECT_FALSE(adInitialize::initializeOnce);
    EXPECT_TRUE(first.bannerView && first.bannerView1 && first.bannerView2);
    EXPECT_EQ(first.bannerView2->size(), ads::AdSize::SmartBanner);
    EXPECT_EQ(first.rewardedVideoID, "kestrava-house-rewarded");
    settle();
    // Copies of the two handles, compared after the reload to tell a kept ad object from a newly
    // made one.
    auto interstitial = first.interstitial;
    auto topBanner = first.bannerView;

    // Another scene with its own ad objects: the world is running again, nothing is set up twice.
    engine.time().timeScale = 0;
    engine.loadScene(1);
    frames(2);
    EXPECT_EQ(engine.time().timeScale, 1);
    EXPECT_EQ(AdsManager::Instance(), &first);
    // The second scene builds its own ad objects, so a count of one means the extra manager is
    // gone and the first outlived the scene it was built in.
    EXPECT_EQ(engine.findObjectsOfType<AdsManager>(true).size(), 1u);
    EXPECT_EQ(first.interstitial, interstitial);
    EXPECT_EQ(first.bannerView, topBanner);
    EXPECT_TRUE(first.interstitial->isLoaded());
}

TEST_F(AdsTest, InstanceIsRepairedFromTheSceneAndMissingManagerIsNull) {
    AdsManager* m = AdsManager::instance.get();
    ASSERT_NE(m, nullptr);
    // Clears just the cached handle. The object is still in the scene, so the accessor has to find
    // the same manager again.
    AdsManager::instance.reset();
    EXPECT_EQ(AdsManager::Instance(), m);
    engine.destroy(&m->gameObject());
    // A frame passes between the destruction and the lookup, so nothing is said here about what
    // Instance returns within the same frame.
    frames(1);
    EXPECT_EQ(AdsManager::Instance(), nullptr);
}

TEST_F(AdsTest, FinishedSecondaryVideoPaysOnceAndOnlyAtItsEnd) {
    settle();
    G::VideoReward = true;  // "watchvideoad"
    ads().ShowRewardedVideoAd();
    EXPECT_TRUE(ads::AdStage::fullscreenShowing());
    // Stops half a second before the end, where no payment may have been made yet.
    seconds(ads::secondary().videoSeconds - 0.5f);
    EXPECT_EQ(score(), 0);
    playOut();
    EXPECT_EQ(score(), 1000);
    EXPECT_FALSE(G::VideoReward);
    EXPECT_EQ(logged("Finished"), 1);
    // Gives a late or repeated ending time to arrive; the score has to stay at 1000 and not become
    // 2000.
    seconds(3);
    EXPECT_EQ(score(), 1000);
}

TEST_F(AdsTest, SkippedVideoPaysNothingAndALaterFinishedOnePaysEverythingPending) {
    settle();
    G::revivevideo = true;  // "revive"
    // The forced result is used up by one video: the second one below finishes normally without
    // another verb.
    verb({"secondary", "result", "skipped"});
    ads().ShowRewardedVideoAd();
    playOut();
    EXPECT_EQ(logged("No award given. Result was :: Skipped"), 1);
    EXPECT_TRUE(G::revivevideo);
    EXPECT_FALSE(G::ReviveGame);

    G::VideoReward = true;  // "watchvideoad" in the same scene
    // The primary network still holds the video that settle loaded. Without this wait the show
    // could go there, and the secondary's payment would go untested.
    ASSERT_TRUE(until([] { return ads::secondary().IsReady(); }));
    ads().ShowRewardedVideoAd();
    playOut();
    EXPECT_EQ(score(), 1000);
    EXPECT_FALSE(G::VideoReward);
    EXPECT_FALSE(G::revivevideo);
    EXPECT_TRUE(G::ReviveGame);
}

TEST_F(AdsTest, ClosingAVideoEarlyIsASkip) {
    settle();
    G::VideoReward = true;
    ads().ShowRewardedVideoAd();
    // Relies on videoSeconds being more than two, as the close button has to belong to a video
    // that is still running.
    seconds(2);
    kes::GameObject* close = engine.find("AdClose");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->activeInHierarchy());
    close->getComponent<kes::Button>()->click();
    frames(3);
    EXPECT_FALSE(ads::AdStage::fullscreenShowing());
    EXPECT_EQ(logged("No award given. Result was :: Skipped"), 1);
    EXPECT_TRUE(G::VideoReward);
    EXPECT_EQ(score(), 0);
}

TEST_F(AdsTest, FailedSecondaryVideoPaysNothing) {
    settle();
    G::VideoReward = true;
    verb({"secondary", "result", "failed"});
    ads().ShowRewardedVideoAd();
    playOut();
    EXPECT_EQ(logged("No award given. Result was :: Failed"), 1);
    EXPECT_TRUE(G::VideoReward);
    EXPECT_EQ(score(), 0);
}

TEST_F(AdsTest, VideoRunsOnUnscaledTimeWhileTheWorldIsStopped) {
    settle();
    G::revivevideo = true;
    engine.time().timeScale = 0;  // the revive offer is up
    // At scale 0 the scaled clock must not move at all, so the check at the end can compare the
    // two values exactly.
    const double scaledBefore = engine.time().time;
    ads().ShowRewardedVideoAd();
    const float length = ads::secondary().videoSeconds;
    // With 0.25 seconds left the countdown reads 1, so the remaining time is rounded up. The next
    // half second then runs about 0.25 past the end.
    seconds(length - 0.25f);
    EXPECT_TRUE(ads::AdStage::fullscreenShowing());
    EXPECT_EQ(engine.find("AdCountdown")->getComponent<kes::Text>()->text, "Reward in 1");
    seconds(0.5f);
    EXPECT_FALSE(ads::AdStage::fullscreenShowing());
    frames(2);
    EXPECT_TRUE(G::ReviveGame);
    EXPECT_EQ(engine.time().time, scaledBefore);
}

TEST_F(AdsTest, PrimaryVideoPaysWhenTheSecondaryHasNothing) {
    settle();
    verb({"secondary", "ready", "no"});
    G::VideoReward = true;
    ads().ShowRewardedVideoAd();
    // Raised when ShowRewardedVideoAd falls back to the primary network. It lets the coming
    // rewarded event pay, and the payment lowers it again.
    EXPECT_TRUE(ads().reward_primary);
    EXPECT_EQ(logged("HandleRewardBasedVideoOpened event received"), 0);  // events wait for the main loop
    frames(2);
    EXPECT_EQ(logged("HandleRewardBasedVideoOpened event received"), 1);
    EXPECT_EQ(logged("HandleRewardBasedVideoStarted event received"), 1);
    playOut();
    EXPECT_EQ(logged("HandleRewardBasedVideoRewarded event received for 1000 coins"), 1);
    EXPECT_EQ(logged("HandleRewardBasedVideoClosed event received"), 1);
    EXPECT_FALSE(ads().reward_primary);
    EXPECT_EQ(score(), 1000);
    EXPECT_EQ(ads().rewardBasedVideo->state(), ads::AdState::Loading);  // the next one is on its way
}

// The rewarded event arrives and is logged, yet the score and the flag stay as they were, because
// this call does not arm reward_primary. That holds while no earlier payment is outstanding; the
// next test covers the other case.
TEST_F(AdsTest, ShowRewardBasedVideoNeverPays) {
    settle();
    verb({"secondary", "ready", "no"});
    G::VideoReward = true;
    ads().ShowRewardBasedVideo();
    playOut();
    EXPECT_EQ(logged("HandleRewardBasedVideoRewarded event received for 1000 coins"), 1);
    EXPECT_EQ(score(), 0);
    EXPECT_TRUE(G::VideoReward);
}

TEST_F(AdsTest, PrimaryVideoClosedBeforeItsRewardLeavesThePaymentForTheNextRewardedEvent) {
    settle();
    verb({"secondary", "ready", "no"});
    G::VideoReward = true;
    ads().ShowRewardedVideoAd();
    // One second in, the reward has not been earned, so the close leaves both reward_primary and
    // VideoReward set. The next rewarded event then pays the 1000, even though that video is
    // opened through the call that arms nothing itself.
    seconds(1);
    ads::AdStage::requestClose();
    frames(3);
    EXPECT_TRUE(ads().reward_primary);
    EXPECT_EQ(score(), 0);
    ASSERT_TRUE(until([this] { return ads().rewardBasedVideo->isLoaded(); }));
    ads().ShowRewardBasedVideo();
    playOut();
    EXPECT_FALSE(ads().reward_primary);
    EXPECT_EQ(score(), 1000);
}

TEST_F(AdsTest, ManyClosesKeepOneHandlerOfEachKind) {
    settle();
    verb({"secondary", "ready", "no"});
    engine.log().mark();
    // Several rounds are needed to expose handlers that pile up. If each close added one more,
    // four closes would log 1 + 2 + 3 + 4 = 10 closed lines instead of 4.
    constexpr int kCloses = 4;
    for (int i = 0; i < kCloses; ++i) {
        ASSERT_TRUE(until([this] { return ads().rewardBasedVideo->isLoaded(); }));
        ads().ShowRewardBasedVideo();
        seconds(0.5f);
        ads::AdStage::requestClose();
        frames(3);
    }
    // The last close has started one more load. Its event must be in the log before the counts are
    // taken, hence the wait and two more frames.
    ASSERT_TRUE(until([this] { return ads().rewardBasedVideo->isLoaded(); }));
    frames(2);
    EXPECT_EQ(logged("HandleRewardBasedVideoClosed event received"), kCloses);
    EXPECT_EQ(logged("HandleRewardBasedVideoOpened event received"), kCloses);
    // The set-up's load plus one per close.
    EXPECT_EQ(logged("HandleRewardBasedVideoLoaded event received."), kCloses + 1);
}

TEST_F(AdsTest, NothingReadyRequestsAVideoAndKeepsThePendingFlags) {
    // settle is not called here, since it would leave videos loaded before the verbs declare that
    // there are none.
    verb({"secondary", "ready", "no"});
    verb({"primary", "ready", "no"});
    G::VideoReward = true;
    G::revivevideo = true;
    ads().ShowRewardedVideoAd();
    frames(2);
    EXPECT_FALSE(ads::AdStage::fullscreenShowing());
    EXPECT_EQ(logged("Reward based video ad is not ready yet."), 1);
    seconds(2);
    EXPECT_EQ(logged("HandleRewardBasedVideoFailedToLoad event received with message: No fill"), 1);
    // A request without a fill must not use up the flags, or the next finished video would have
    // nothing to pay.
    EXPECT_TRUE(G::VideoReward);
    EXPECT_TRUE(G::revivevideo);
    EXPECT_FALSE(G::ReviveGame);
}

class InterstitialTest : public AdsTest {
protected:
    /// Asks for the interstitial right after set-up, while it is still loading.
    void askBeforeItsLoad(bool cancel) {
        AdsManager& m = ads();
        // Holds because SetUp runs a single frame, too short for the load to finish. The show
        // request is then remembered in showInterstitialOnLoad.
        ASSERT_FALSE(m.interstitial->isLoaded());
        m.ShowInterstitail();
        EXPECT_TRUE(m.showInterstitialOnLoad);
        EXPECT_FALSE(ads::AdStage::fullscreenShowing());
        if (cancel) m.HidePrimaryInterstitial();
        // Waits for the state to leave Loading instead of for isLoaded, because an ad shown as
        // soon as it loads may pass to Showing before a frame check sees it loaded.
        ASSERT_TRUE(until([&m] { return m.interstitial->state() != ads::AdState::Loading; }));
        frames(2);
        EXPECT_EQ(ads::AdStage::fullscreenShowing(), !cancel);
        EXPECT_FALSE(m.showInterstitialOnLoad);
    }
};

TEST_F(InterstitialTest, AskedBeforeItsLoadShowsWhenItLoads) { askBeforeItsLoad(false); }
TEST_F(InterstitialTest, HidePrimaryInterstitialCancelsTheShowOnLoad) { askBeforeItsLoad(true); }

TEST_F(AdsTest, ClosedInterstitialLogsOnceAndLoadsTheNext) {
    settle();
    // The second round proves that the reloaded interstitial works like the first. Log lines add
    // up across rounds, so the expected count equals the round number.
    for (int round = 1; round <= 2; ++round) {
        ads().ShowInterstitail();
        ASSERT_TRUE(ads::AdStage::fullscreenShowing());
        // With no window the interstitial closes itself after a while.
        seconds(ads::AdStage::kUnattendedInterstitialSeconds + 0.1f);
        EXPECT_FALSE(ads::AdStage::fullscreenShowing());
        EXPECT_EQ(logged("interstitial closed."), round);
        // The next load has to be still running here, so it must last longer than the 0.1 seconds
        // of slack above.
        EXPECT_EQ(ads().interstitial->state(), ads::AdState::Loading);
        ASSERT_TRUE(until([this] { return ads().interstitial->isLoaded(); }));
    }
}

TEST_F(AdsTest, VideoOrInterstitialFallsBackToTheInterstitial) {
    settle();
    verb({"secondary", "ready", "no"});
    ads().ShowVideoOrInterstitial();
    ASSERT_TRUE(ads::AdStage::fullscreenShowing());
    // The primary network has a loaded video at this point too, but this call passes it over and
    // goes from the secondary straight to the interstitial.
    EXPECT_EQ(ads().interstitial->state(), ads::AdState::Showing);
}

TEST_F(AdsTest, BannersOnlyToggleWhatIsSeen) {
    settle();
    // Hidden banners are inactive objects, so the lookups pass true. Their active state follows
    // show and hide calls a frame later.
    kes::GameObject* top = engine.find("AdBannerTop", true);
    kes::GameObject* smart = engine.find("AdSmartBanner", true);
    ASSERT_TRUE(top && smart);
    frames(1);
    EXPECT_FALSE(top->activeSelf());  // loaded and hidden
    ads().showBannertopcentre();
    ads().showSmartBannerbottom();
    frames(1);
    EXPECT_TRUE(top->activeSelf());
    EXPECT_TRUE(smart->activeSelf());
    ads().hideBannertopcentre();
    frames(1);
    EXPECT_FALSE(top->activeSelf());
    EXPECT_TRUE(ads().bannerView->isLoaded());  // never reloaded
}

TEST_F(AdsTest, OfflinePrimaryLoadsFailWithAMessageAndAreNotRetried) {
    settle();
    verb({"secondary", "ready", "no"});
    verb({"primary", "offline", "yes"});
    // Requests a new video although one is already loaded. The failure leaves the state Idle, so
    // the loaded one is given up as well and the later show finds nothing.
    ads().RequestRewardBasedVideo(ads().rewardedVideoID);
    seconds(1);
    EXPECT_EQ(logged("HandleRewardBasedVideoFailedToLoad event received with message: Network error: the device is "
                     "offline."),
              1);
    seconds(5);
    EXPECT_EQ(logged("HandleRewardBasedVideoFailedToLoad"), 1);
    EXPECT_EQ(ads().rewardBasedVideo->state(), ads::AdState::Idle);
    G::VideoReward = true;
    ads().ShowRewardedVideoAd();
    frames(2);
    EXPECT_FALSE(ads::AdStage::fullscreenShowing());
    EXPECT_EQ(logged("Reward based video ad is not ready yet."), 1);
}

TEST_F(AdsTest, OfflineSecondaryKeepsTryingAndServesOnceOnline) {
    verb({"secondary", "offline", "yes"});
    seconds(4);
    EXPECT_TRUE(ads::secondary().isInitialized());
    EXPECT_FALSE(ads::secondary().IsReady());
    // Counts at least one failure, since the number of tries in four seconds depends on the retry
    // interval.
    EXPECT_GE(logged("placement video not ready: Network error: the device is offline."), 1);
    // The worst case is a failure just before going online: one full retry interval, then one
    // placement load, plus half a second of slack.
    verb({"secondary", "offline", "no"});
    EXPECT_TRUE(until([] { return ads::secondary().IsReady(); },
                      ads::secondary().retrySeconds + ads::secondary().placementLoadSeconds + 0.5f));
}

TEST(AdVerb, RejectsWhatItCannotDo) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // The refused rows cover an unknown network, an unknown value, an unknown result, an unknown
    // property, a missing value and an empty list. An empty return string means the verb was
    // accepted.
    const Case cases[] = {
        {{"primary", "ready", "yes"}, true},      {{"secondary", "ready", "no"}, true},
        {{"primary", "result", "skipped"}, true}, {{"secondary", "result", "failed"}, true},
        {{"primary", "offline", "no"}, true},     {{"tertiary", "ready", "yes"}, false},
        {{"primary", "ready", "maybe"}, false},   {{"primary", "result", "won"}, false},
        {{"primary", "colour", "red"}, false},    {{"primary", "ready"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        const std::string e = handleAdVerb(c.args);
        // args[0] is read only when the list has an entry, as the last row is empty.
        EXPECT_EQ(e.empty(), c.ok) << (c.args.empty() ? "(nothing)" : c.args[0]) << ": " << e;
    }
    // This test has no fixture, and the accepted rows changed the networks, so it must restore
    // them itself for whatever runs next in the process.
    ads::resetNetworks();
}

}  // namespace
}  // namespace kestrava::testing
