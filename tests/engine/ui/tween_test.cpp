/*
 * Steps a real engine in fixed slices of time and reads the results of tweens back from
 * transforms, setters and completion counters. The fixture owns the engine and one object; a test
 * adds a Tween, starts it and advances a known number of frames, so expected values follow from
 * the frame count. Completion is observed both through an operation looked up by name and through
 * a callback. The easing and track tests at the end sample curves directly and need no engine.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/ui/tween.h"

using namespace kes;

namespace {

// A power of two is exact in binary floating point, so adding it up frame after frame brings no
// rounding error and a tween ends on a predictable frame. With 1/60 the frame counts below could
// be off by one.
constexpr float kFrame = 1.0f / 64;

// Stands in for a game component that a tween notifies. The tween holds only the text
// "OnComplete", so the name registered in reflect must match the one the test assigns.
struct Pickup : Component {
    static constexpr const char* kClassName = "TweenTestPickup";
    static void reflect(ClassBuilder<Pickup>& c) { c.op("OnComplete", &Pickup::OnComplete); }
    int completed = 0;
    void OnComplete() { ++completed; }
};

class TweenTest : public ::testing::Test {
protected:
    Engine engine;
    GameObject& obj = engine.createObject("coin");

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
};

TEST_F(TweenTest, CompletionFiresOnceAndRestartReplaysIt) {
    auto& pickup = obj.addComponent<Pickup>();
    auto& tw = obj.addComponent<Tween>(TweenData::collect({0, 6, 0}, 0.5f));
    tw.completeOperation = "OnComplete";
    int called = 0;
    tw.onComplete = [&] { ++called; };

    tw.play();
    // 31 frames make 31/64 = 0.484 s, one frame short of the 0.5 s duration.
    frames(31);
    EXPECT_TRUE(tw.isPlaying());
    EXPECT_EQ(pickup.completed, 0);
    frames(1);  // 32 frames: exactly 0.5 s
    EXPECT_FALSE(tw.isPlaying());
    EXPECT_EQ(pickup.completed, 1);
    EXPECT_EQ(called, 1);
    frames(100);
    EXPECT_EQ(pickup.completed, 1);

    tw.restart();
    EXPECT_TRUE(tw.isPlaying());
    frames(16);
    tw.restart();  // midway: the first run never completes
    frames(100);
    // The restart at 0.25 s dropped that run, and the 100 frames after it (1.56 s) finish one
    // more, so the count goes from 1 to 2.
    EXPECT_EQ(pickup.completed, 2);
    EXPECT_EQ(called, 2);

    tw.play();
    frames(8);
    tw.play();  // already playing: carries on
    // 8 + 24 = 32 frames complete the run only if the second play() kept the elapsed time. Had it
    // started over, just 0.375 s would have passed and the count would still be 2.
    frames(24);
    EXPECT_EQ(pickup.completed, 3);
}

TEST_F(TweenTest, TracksMoveTheObjectRelativeToItsRestPose) {
    obj.transform().setLocalPosition({10, 20, 0});
    obj.transform().setLocalScale({2, 2, 1});
    float alpha = -1;
    auto& tw = obj.addComponent<Tween>(TweenData::collect({0, 6, 0}, 1.0f, 0.5f));
    tw.alphaSetter = [&](float a) { alpha = a; };
    tw.play();
    // No frame has run yet, so play() itself must apply the first sample. The starting value of -1
    // lies outside the fade and shows that the setter was called.
    EXPECT_FLOAT_EQ(alpha, 1);
    EXPECT_EQ(obj.transform().localPosition(), (Vec3{10, 20, 0}));
    frames(64);
    EXPECT_FLOAT_EQ(alpha, 0);
    EXPECT_NEAR(obj.transform().localPosition().y, 26, 1e-4);
    EXPECT_NEAR(obj.transform().localScale().x, 1, 1e-5);  // half the rest scale of 2

    auto& spin = engine.createObject("needle").addComponent<Tween>();
    spin.data.track(TweenProperty::RotationZ).key(0, 0.0f).key(1, 90.0f);
    // The angle is set after the component is added but before play(), and it still counts as the
    // rest pose: half of 90 is 45, plus 30 gives 75.
    spin.transform().setLocalEulerAngles({0, 0, 30});
    spin.play();
    frames(32);
    EXPECT_NEAR(spin.transform().rotationZ(), 75, 1e-3);

    Color tint;
    auto& flash = engine.createObject("label").addComponent<Tween>();
    flash.data.track(TweenProperty::Color).key(0, Color{1, 0, 0, 1}).key(1, Color{0, 0, 1, 0});
    flash.colorSetter = [&](Color c) { tint = c; };
    flash.play();
    // 16 frames are 0.25 s of a 1 s track, so red has fallen a quarter of the way from 1 and blue
    // has risen a quarter from 0.
    frames(16);
    EXPECT_NEAR(tint.r, 0.75f, 1e-4);
    EXPECT_NEAR(tint.b, 0.25f, 1e-4);
}

TEST_F(TweenTest, RepeatedRestartsOfAPulseDoNotGrowTheElement) {
    obj.transform().setLocalScale({1.5f, 1.5f, 1});
    auto& tw = obj.addComponent<Tween>(TweenData::pulse(1.3f, 0.35f));
    // Each restart interrupts the pulse after 3 frames, while the element is enlarged. If
    // restart() took that enlarged scale for the rest pose, the growth would compound over the 20
    // rounds.
    for (int i = 0; i < 20; ++i) {
        tw.restart();
        frames(3);
    }
    EXPECT_GT(obj.transform().localScale().x, 1.5f);
    frames(64);
    EXPECT_FALSE(tw.isPlaying());
    EXPECT_FLOAT_EQ(obj.transform().localScale().x, 1.5f);
    EXPECT_FLOAT_EQ(obj.transform().localScale().y, 1.5f);
}

TEST_F(TweenTest, AWobbleLoopsUntilDisabledAndNeverCompletes) {
    int called = 0;
    auto& tw = obj.addComponent<Tween>(TweenData::wobble(0.12f, 0.5f));
    tw.onComplete = [&] { ++called; };
    // Switched off first so that the later setEnabled(true) is a real change of state, which is
    // what playOnEnable responds to.
    tw.setEnabled(false);
    tw.playOnEnable = true;
    tw.setEnabled(true);  // the gauge's alarm switches it on
    EXPECT_TRUE(tw.isPlaying());
    frames(64 * 3 + 8);  // 3.125 s: a quarter into a cycle
    EXPECT_TRUE(tw.isPlaying());
    EXPECT_EQ(called, 0);
    // The time wraps at the 0.5 s cycle: 3.125 s is six whole cycles and 0.125 s. A quarter cycle
    // is the peak of the wobble, hence the scale of 1 + 0.12.
    EXPECT_NEAR(tw.time(), 0.125f, 1e-4);
    EXPECT_NEAR(obj.transform().localScale().x, 1.12f, 1e-4);
    tw.setEnabled(false);
    // Disabling freezes the pose where it stands; only resetPose() brings the rest scale back.
    Vec3 held = obj.transform().localScale();
    frames(10);
    EXPECT_EQ(obj.transform().localScale(), held);
    tw.resetPose();
    EXPECT_EQ(obj.transform().localScale(), (Vec3{1, 1, 1}));
}

TEST_F(TweenTest, ScaledTweensWaitWhileTheGameIsPausedAndUnscaledOnesDoNot) {
    auto& scaled = obj.addComponent<Tween>(TweenData::pulse());
    auto& unscaled = engine.createObject("menu").addComponent<Tween>(TweenData::pulse());
    unscaled.unscaledTime = true;
    // Frames still run with a time scale of 0, but scaled time stands still, so the first tween
    // stays at 0 while the second plays to its end.
    engine.time().timeScale = 0;
    scaled.play();
    unscaled.play();
    frames(64);
    EXPECT_TRUE(scaled.isPlaying());
    EXPECT_FLOAT_EQ(scaled.time(), 0);
    EXPECT_FALSE(unscaled.isPlaying());
}

TEST_F(TweenTest, AMissingCompletionOperationIsLoggedNotFatal) {
    auto& tw = obj.addComponent<Tween>(TweenData::pulse(1.2f, 0.1f));
    tw.completeOperation = "NoSuchOperation";
    tw.play();
    // Marked just before the frames in which the 0.1 s pulse ends, so the message found must come
    // from the completion and not from an earlier step.
    engine.log().mark();
    frames(10);
    EXPECT_FALSE(tw.isPlaying());
    EXPECT_TRUE(engine.log().containsSinceMark("NoSuchOperation"));

    auto& empty = engine.createObject("empty").addComponent<Tween>();
    int called = 0;
    empty.onComplete = [&] { ++called; };
    empty.play();  // no keys: done on the next frame
    frames(1);
    EXPECT_EQ(called, 1);
}

TEST(Ease, EveryCurveRunsFromZeroToOne) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                   Ease::InOutCubic, Ease::InOutSine, Ease::InBack, Ease::OutBack, Ease::OutElastic, Ease::OutBounce,
                   Ease::Step}) {
        EXPECT_NEAR(applyEase(e, 0), 0, 1e-5) << int(e);
        EXPECT_NEAR(applyEase(e, 1), 1, 1e-5) << int(e);
        EXPECT_NEAR(applyEase(e, 2), 1, 1e-5) << int(e);  // clamped
    }
    // InQuad squares its input, 0.5 * 0.5 = 0.25, and OutQuad mirrors it, 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(applyEase(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(applyEase(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_GT(applyEase(Ease::OutBack, 0.7f), 1.0f);  // overshoots
}

TEST(TweenTrack, KeysStaySortedAndHoldBeyondTheEnds) {
    TweenTrack t{TweenProperty::Alpha, {}};
    // The keys arrive out of order and must be sorted on insertion. The NaN time cannot be
    // ordered, so that key is dropped, leaving three.
    t.key(1, 0.0f).key(0, 1.0f).key(0.5f, 0.5f, Ease::Step).key(NAN, 7.0f);
    ASSERT_EQ(t.keys.size(), 3u);
    EXPECT_FLOAT_EQ(t.sample(-1)[0], 1);
    EXPECT_FLOAT_EQ(t.sample(0.25f)[0], 1);  // Step holds until its key
    // Halfway between 0.5 at time 0.5 and 0 at time 1. An easing belongs to the segment that leads
    // up to its key, so the Step on the middle key does not affect this one.
    EXPECT_FLOAT_EQ(t.sample(0.75f)[0], 0.25f);
    EXPECT_FLOAT_EQ(t.sample(5)[0], 0);
}

}  // namespace
