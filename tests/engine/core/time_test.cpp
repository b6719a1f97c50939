/*
 * Checks delayed calls, routines, delayed removal and physics ticks against the engine's clock.
 * Timed counts what happens to it, and run() steps the engine in frames of 0.1 s, so the expected
 * frame numbers follow from the delay divided by 0.1. Delays and routine waits use scaled time, so
 * setting timeScale to 0 freezes them while frames continue.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"

using namespace kes;

namespace {

struct Timed : Component {
    static constexpr const char* kClassName = "Timed";
    int fired = 0, fixedTicks = 0, routineSteps = 0;
    bool routineDone = false;
    void Fire() { ++fired; }
    void fixedUpdate() { ++fixedTicks; }
    // invoke finds an operation by its registered name, so Fire must be listed here for the
    // delayed calls to work.
    static void reflect(ClassBuilder<Timed>& c) { c.op("Fire", &Timed::Fire).field("fired", &Timed::fired); }

    // Leaves a trace of its progress: routineSteps is 1 up to the timed wait and 2 after it, and
    // routineDone follows one frame later.
    Routine waitThenFinish(float s) {
        ++routineSteps;
        co_await wait(s);
        ++routineSteps;
        co_await nextFrame();
        routineDone = true;
    }
};

class TimeTest : public ::testing::Test {
protected:
    Engine engine;
    // Must stay below engine, since members are initialized in declaration order and this one
    // calls into it.
    Timed& t = engine.createObject("t").addComponent<Timed>();
    void run(int frames, float dt = 0.1f) {
        for (int i = 0; i < frames; ++i) engine.frame(dt);
    }
};

TEST_F(TimeTest, DelayedCallFiresAfterScaledDelayAndNotWhileStopped) {
    t.invoke("Fire", 0.5f);
    EXPECT_TRUE(t.isInvoking("Fire"));
    engine.time().timeScale = 0;
    // These frames add up to 2 s unscaled, four times the delay, yet no scaled time passes.
    run(20);
    EXPECT_EQ(t.fired, 0);
    engine.time().timeScale = 1;
    // Reaches 0.4 s of the 0.5 s delay; the next frame completes it.
    run(4);
    EXPECT_EQ(t.fired, 0);
    run(1);
    EXPECT_EQ(t.fired, 1);
    run(10);
    EXPECT_EQ(t.fired, 1);
}

TEST_F(TimeTest, UnknownOperationNameOnlyWarns) {
    engine.log().mark();
    t.invoke("NoSuchThing", 0.1f);
    EXPECT_FALSE(t.isInvoking("NoSuchThing"));
    EXPECT_TRUE(engine.log().containsSinceMark("NoSuchThing"));
}

TEST_F(TimeTest, DelayedCallOnDestroyedComponentNeverRuns) {
    t.invoke("Fire", 0.1f);
    Ref<Timed> ref(&t);
    engine.destroy(&t.gameObject());
    run(5);
    EXPECT_FALSE(ref);
    EXPECT_EQ(engine.pendingInvokeCount(), 0u);
}

TEST_F(TimeTest, DestroyAfterDelayUsesScaledTime) {
    auto& o = engine.createObject("temp");
    Ref<GameObject> ref(&o);
    // Three frames reach 0.3 s and the fourth 0.4 s. A delay halfway between two frame ends keeps
    // rounding from moving the removal to another frame.
    engine.destroy(&o, 0.35f);
    run(3);
    EXPECT_TRUE(ref);
    engine.time().timeScale = 0;
    run(10);
    EXPECT_TRUE(ref);
    engine.time().timeScale = 1;
    run(1);
    EXPECT_FALSE(ref);
}

TEST_F(TimeTest, RoutineWaitsScaledSecondsAndStopsWithTheTimeScale) {
    t.startRoutine(t.waitThenFinish(0.3f));
    EXPECT_EQ(t.routineSteps, 1);  // runs at once up to its first wait
    run(2);
    EXPECT_EQ(t.routineSteps, 1);
    engine.time().timeScale = 0;
    run(10);
    EXPECT_EQ(t.routineSteps, 1);
    engine.time().timeScale = 1;
    run(1);
    EXPECT_EQ(t.routineSteps, 2);
    EXPECT_FALSE(t.routineDone);
    run(1);
    EXPECT_TRUE(t.routineDone);
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(TimeTest, OnceACauseTheFirstPendingCallStandsUntilItFires) {
    for (int i = 0; i < 10; ++i) {  // asked every frame for a second
        t.invokeOnce("Fire", 1.5f);
        run(1);
    }
    EXPECT_EQ(engine.pendingInvokeCount(), 1u);
    // The loop ended at 1.0 s and these frames bring the clock to 1.4 s, so the next one reaches
    // the first request's 1.5 s. The last request was made at 0.9 s and would have fired at 2.4 s.
    run(4);
    EXPECT_EQ(t.fired, 0);
    run(1);
    EXPECT_EQ(t.fired, 1);  // the first request's time, not 1.5 s after the last
    EXPECT_EQ(engine.pendingInvokeCount(), 0u);
    t.invokeOnce("Fire", 0.3f);  // a request after it fired is a new cause
    run(3);
    EXPECT_EQ(t.fired, 2);
    t.invoke("Fire", 0.1f);
    t.invoke("Fire", 0.1f);  // the plain call still queues every request
    run(1);
    EXPECT_EQ(t.fired, 4);
}

TEST_F(TimeTest, OnceACauseARunningRoutineDropsTheNextUnstarted) {
    t.startRoutineOnce("wait", t.waitThenFinish(0.3f));
    // The argument builds a second routine, but its body does not run until it is started, so
    // dropping it leaves routineSteps at 1.
    t.startRoutineOnce("wait", t.waitThenFinish(0.3f));
    EXPECT_EQ(t.routineSteps, 1);  // the second never ran a step
    EXPECT_TRUE(t.isRoutineRunning("wait"));
    // The name is what counts as the same cause, so this one runs beside "wait".
    t.startRoutineOnce("other", t.waitThenFinish(0.3f));
    EXPECT_EQ(engine.routineCount(), 2u);
    run(5);
    EXPECT_TRUE(t.routineDone);
    EXPECT_FALSE(t.isRoutineRunning("wait"));
    t.startRoutineOnce("wait", t.waitThenFinish(0.3f));
    EXPECT_EQ(engine.routineCount(), 1u);
}

TEST_F(TimeTest, RoutineEndsWithItsComponent) {
    t.startRoutine(t.waitThenFinish(10));
    engine.destroy(&t.gameObject());
    run(1);
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(TimeTest, PhysicsTicksFollowTheAccumulator) {
    // Ticks are whole 0.02 s steps of the accumulated time. Sixty frames of 1/60 s make 1 s and 50
    // ticks; four of 0.05 s make 0.2 s and 10; three of 0.01 s make 0.03 s and 1, with 0.01 s left
    // over. The 2 s frame is cut to 1/3 s, which holds 16 whole steps.
    struct Case {
        float frame;
        int frames;
        int ticks;
    };
    // 0.02 s steps: a 60 Hz frame gives 0 or 1, a 0.05 s frame 2 or 3.
    for (Case k : {Case{1.0f / 60, 60, 50}, Case{0.05f, 4, 10}, Case{0.01f, 3, 1}, Case{2.0f, 1, 16}}) {
        // A new engine for each case, so no leftover time from the previous one adds a tick.
        Engine e;
        auto& c = e.createObject("c").addComponent<Timed>();
        for (int i = 0; i < k.frames; ++i) e.frame(k.frame);
        EXPECT_EQ(c.fixedTicks, k.ticks) << "frame " << k.frame;  // 2 s is capped at 1/3 s
    }
    engine.time().timeScale = 0;
    run(10);
    EXPECT_EQ(t.fixedTicks, 0);
}

TEST_F(TimeTest, TimeScaleScalesFrameTimeButNotUnscaled) {
    engine.time().timeScale = 0.5f;
    run(10);
    EXPECT_NEAR(engine.time().time, 0.5, 1e-5);
    EXPECT_NEAR(engine.time().unscaledTime, 1.0, 1e-5);
    EXPECT_NEAR(engine.time().deltaTime, 0.05, 1e-6);
}

}  // namespace
