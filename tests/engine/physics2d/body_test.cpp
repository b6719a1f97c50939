// Rigid bodies: gravity, mass, body types, speed, continuous collision,
// transforms, constraints and non-finite input.
#include "physics_fixture.h"

#include <cstring>

#include <nlohmann/json.hpp>

namespace kes::test {
namespace {

using BodyTest = PhysicsTest;

// One row of the fall test. Mass and radius vary from row to row while the expected velocity uses
// gravityScale alone, so a fall that depended on weight or size would fail.
struct FallCase {
    // A scale of 0 must leave the ball at rest, and -1 must make it rise at the same rate as it
    // would fall.
    float gravityScale;
    float radius;  // the shape's area must not matter
    float mass;
};

class FallTest : public PhysicsTest, public ::testing::WithParamInterface<FallCase> {};

// Steps once per check and compares with the closed form at a fixed step of 0.02 s. With scale 1,
// the 50 steps last 1 s and end at velocity -9.81 and y = -9.81 * 0.0004 * 1275, about -5.003.
TEST_P(FallTest, FallingBodyFollowsGTimesT) {
    const FallCase& c = GetParam();
    auto& b = ball({0, 0}, c.radius);
    auto& rb = rbOf(b);
    rb.setGravityScale(c.gravityScale);
    rb.setMass(c.mass);
    for (int i = 1; i <= 50; ++i) {
        steps(1);
        float t = i * 0.02f;
        // The tolerance grows with time because rounding adds up over the steps. ASSERT stops at
        // the first wrong step instead of reporting every later one.
        ASSERT_NEAR(rb.velocity().y, -9.81f * c.gravityScale * t, 1e-3f + 1e-4f * t) << "after " << i << " steps";
    }
    EXPECT_FLOAT_EQ(rb.mass(), c.mass);
    // Symplectic Euler: y after n steps is -g*h²*n(n+1)/2.
    EXPECT_NEAR(b.transform().position().y, -9.81f * c.gravityScale * 0.02f * 0.02f * 50 * 51 / 2, 2e-3f);
    EXPECT_NEAR(rb.velocity().x, 0, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Bodies, FallTest,
                         ::testing::Values(FallCase{1, 1, 1}, FallCase{2, 1, 1}, FallCase{0.5f, 5, 30},
                                           FallCase{0, 0.5f, 2}, FallCase{-1, 1, 1}));

// Ten steps of normal gravity give -1.962 and ten of the new one add 4, so the result is 2.038.
// Applying the change one step early or late would shift that by about 0.6, far outside the
// tolerance.
TEST_F(BodyTest, GravityChangeAppliesFromTheNextStep) {
    auto& rb = rbOf(ball({0, 0}));
    steps(10);
    Physics2D::setGravity({0, 20});  // anti-gravity
    steps(10);
    EXPECT_NEAR(rb.velocity().y, -9.81f * 0.2f + 20 * 0.2f, 1e-3f);
    EXPECT_EQ(Physics2D::gravity(), Vec2(0, 20));
}

// The first two cases share mass 4 and impulse 8 but differ in radius, and both must reach 8 / 4 =
// 2. The third has a large shape and a small mass: 100 * 0.02 / 0.5 = 4.
TEST_F(BodyTest, MassIsWhatWasSetWhateverTheShapeArea) {
    struct Case {
        float radius, mass;
        Vec2 impulse, force;
    };
    for (Case c : {Case{0.5f, 4, {8, 0}, {0, 0}}, Case{5, 4, {8, 0}, {0, 0}}, Case{5, 0.5f, {0, 0}, {100, 0}}}) {
        Physics2D::setGravity({0, 0});
        auto& b = ball({0, 0}, c.radius);
        auto& rb = rbOf(b);
        rb.setMass(c.mass);
        steps(1);  // shapes are built: the mass must survive them
        EXPECT_FLOAT_EQ(rb.mass(), c.mass);
        rb.addForce(c.impulse, ForceMode2D::Impulse);
        // Each case leaves either the impulse or the force at zero, so one formula covers both
        // kinds of push.
        rb.addForce(c.force, ForceMode2D::Force);
        steps(1);
        // An impulse changes velocity by impulse / mass at once, while a force is first multiplied
        // by the 0.02 s it acts.
        Vec2 expected = c.impulse / c.mass + c.force * (0.02f / c.mass);
        EXPECT_NEAR(rb.velocity().x, expected.x, 1e-3f) << "radius " << c.radius << " mass " << c.mass;
        steps(1);  // a force acts for one step only
        EXPECT_NEAR(rb.velocity().x, expected.x, 1e-3f);
        // The next case puts its ball at the same origin, so this one has to be gone first or the
        // two would overlap and push each other.
        engine.destroy(&b);
        engine.flush();
    }
}

// Pushes the plank twice with the same impulse, first through the shifted centre of mass and then
// 3 units to its left. Only the second may turn it.
TEST_F(BodyTest, CentreOfMassIsWhereForcesDoNotTurnTheBody) {
    Physics2D::setGravity({0, 0});
    auto& b = engine.createObject("plank");
    b.addComponent<Rigidbody2D>();
    b.addComponent<BoxCollider2D>().setSize({10, 1});
    auto& rb = rbOf(b);
    rb.setCenterOfMass({3, 0});
    steps(1);
    EXPECT_NEAR(rb.centerOfMass().x, 3, 1e-4f);
    // The plank sits unrotated at the origin, so the local and the world centre have the same x.
    EXPECT_NEAR(rb.worldCenterOfMass().x, 3, 1e-4f);
    rb.addForceAtPosition({0, 50}, {3, 0}, ForceMode2D::Impulse);
    steps(1);
    EXPECT_NEAR(rb.angularVelocity(), 0, 1e-3f);
    // The plank has risen since the first push, but for a vertical impulse only the horizontal
    // distance counts: (0 - 3) * 50 = -150, a negative and so clockwise turn.
    rb.addForceAtPosition({0, 50}, {0, 0}, ForceMode2D::Impulse);  // behind the centre: turns clockwise
    steps(1);
    EXPECT_LT(rb.angularVelocity(), -1);
}

// Checks that the stop is immediate and lasting, and that the old speed does not return when the
// body becomes dynamic again.
TEST_F(BodyTest, SwitchingAMovingBodyToStaticStopsItWhereItIs) {
    auto& b = ball({0, 50});
    auto& rb = rbOf(b);
    rb.setVelocity({30, 0});
    steps(20);
    Vec2 where = rb.position();
    rb.setBodyType(BodyType2D::Static);
    EXPECT_EQ(rb.bodyType(), BodyType2D::Static);
    // Read before any further step: the type change itself must clear the velocity.
    EXPECT_EQ(rb.velocity(), Vec2(0, 0));
    steps(20);
    // Compared exactly, since a static body may not drift at all, not even by rounding.
    EXPECT_EQ(rb.position(), where);
    EXPECT_NEAR(b.transform().position().x, where.x, 1e-4f);
    EXPECT_NEAR(b.transform().position().y, where.y, 1e-4f);

    rb.setBodyType(BodyType2D::Dynamic);
    steps(10);
    // Ten steps of gravity from rest give -1.962. The 30 units per second along x from before the
    // switch must stay forgotten.
    EXPECT_NEAR(rb.velocity().y, -9.81f * 0.2f, 1e-3f);
    EXPECT_NEAR(rb.velocity().x, 0, 1e-4f);
    EXPECT_LT(rb.position().y, where.y);
    nlohmann::json j;
    // The state dump gives the body type by name and the velocity as an array, with y at index 1.
    b.getComponent<Rigidbody2D>()->hooks().dumpState(&rb, j);
    EXPECT_EQ(j["bodyType"], "Dynamic");
    EXPECT_NEAR(j["velocity"][1].get<double>(), rb.velocity().y, 1e-4);
}

// At 5 units per second for 1 s the body must reach x = 5, while y stays at 0 in spite of gravity
// and the upward force.
TEST_F(BodyTest, KinematicBodyMovesByItsVelocityOnly) {
    auto& rb = rbOf(ball({0, 0}));
    rb.setBodyType(BodyType2D::Kinematic);
    rb.setVelocity({5, 0});
    rb.addForce({0, 1000});
    steps(50);
    EXPECT_NEAR(rb.position().x, 5, 1e-3f);
    EXPECT_NEAR(rb.position().y, 0, 1e-5f);
}

// The ball covers 4 units in each step. A limit on travel per step would show both in the speed
// and in the distance after 1 s.
TEST_F(BodyTest, TwoHundredUnitsPerSecondIsNotClamped) {
    Physics2D::setGravity({0, 0});
    auto& rb = rbOf(ball({0, 0}, 2));
    rb.setVelocity({200, 0});
    steps(50);
    EXPECT_NEAR(rb.velocity().x, 200, 1e-3f);
    EXPECT_NEAR(rb.position().x, 200, 1e-2f);
}

// Unhindered, the ball would be at x = 100 after 25 steps. It moves 4 units a step against a wall
// 0.2 thick, so the contact has to be found along the path and not just at the end of a step.
TEST_F(BodyTest, ContinuousBodyDoesNotPassThroughAThinWall) {
    Physics2D::setGravity({0, 0});
    for (BodyType2D wallType : {BodyType2D::Static, BodyType2D::Kinematic, BodyType2D::Dynamic}) {
        auto& w = wall({20, 0}, {0.2f, 10});
        // The static wall is a bare collider without a Rigidbody2D; the other two types need a
        // body to carry the type.
        if (wallType != BodyType2D::Static) {
            auto& wrb = w.addComponent<Rigidbody2D>();
            wrb.setBodyType(wallType);
            // Heavy enough to stay put: a ball of mass 1 at 200 units per second can give the
            // dynamic wall at most about 0.4, so it hardly leaves x = 20 in the 0.5 s run.
            wrb.setMass(1000);
            wrb.setGravityScale(0);
        }
        auto& b = ball({0, 0}, 0.25f);
        auto& rb = rbOf(b);
        rb.setCollisionDetection(CollisionDetectionMode2D::Continuous);
        rb.setVelocity({200, 0});
        steps(25);
        EXPECT_LT(rb.position().x, 20) << "wall type " << int(wallType);
        engine.destroy(&w);
        engine.destroy(&b);
        engine.flush();
    }
}

// Covers both directions: a step writes the body's pose to the transform, and a transform written
// between steps moves the body at the next one.
TEST_F(BodyTest, TransformWriteTeleportsAndStepsWriteTheTransform) {
    auto& b = ball({0, 0});
    auto& rb = rbOf(b);
    steps(5);
    EXPECT_NEAR(b.transform().position().y, rb.position().y, 1e-5f);
    EXPECT_LT(b.transform().position().y, 0);
    b.transform().setPosition({100, 40, 3});
    b.transform().setRotationZ(30);
    steps(1);
    EXPECT_NEAR(rb.position().x, 100, 1e-3f);
    // The tolerance is wide because the ball also falls during this step, by about 0.024 if it
    // keeps the speed of six steps.
    EXPECT_NEAR(rb.position().y, 40, 0.1f);
    EXPECT_NEAR(rb.rotation(), 30, 1e-3f);
    EXPECT_FLOAT_EQ(b.transform().position().z, 3);  // depth is drawing's business
}

// At 50 units per second a step is 1 unit. After two steps the body is at 2, and half a step later
// the drawn pose is 1 + 0.5 * (2 - 1) = 1.5, so drawing trails the simulation.
TEST_F(BodyTest, InterpolationDrawsBetweenTheLastTwoSteps) {
    Physics2D::setGravity({0, 0});
    auto& b = ball({0, 0});
    auto& rb = rbOf(b);
    rb.setInterpolation(true);
    rb.setVelocity({50, 0});
    steps(2);
    engine.frame(0.01f);  // half a step: no physics tick, alpha 0.5
    EXPECT_NEAR(engine.time().fixedAlpha, 0.5f, 1e-3f);
    EXPECT_NEAR(rb.position().x, 2, 1e-3f);
    EXPECT_NEAR(b.transform().position().x, 1.5f, 1e-3f);
    steps(1);  // the drawn pose never counts as a teleport
    // Had the drawn 1.5 been taken for a teleport, the body would have gone on from there and be
    // at 2.5.
    EXPECT_NEAR(rb.position().x, 3, 1e-3f);
    EXPECT_NEAR(rb.velocity().x, 50, 1e-3f);
}

// Moving the parent's transform would carry the child along by 10 units. The child has a body of
// its own, at rest, and that pose must win over the inherited movement.
TEST_F(BodyTest, ChildBodyFollowsItsOwnPhysicsInsideAMovingParent) {
    Physics2D::setGravity({0, 0});
    auto& parent = ball({0, 0}, 1, "parent");
    auto& child = ball({0, 10}, 1, "child");
    child.setParent(&parent);
    rbOf(parent).setVelocity({10, 0});
    steps(50);
    EXPECT_NEAR(parent.transform().position().x, 10, 1e-2f);
    EXPECT_NEAR(child.transform().position().x, 0, 1e-2f);  // its own body did not move
    EXPECT_NEAR(child.transform().position().y, 10, 1e-2f);
    EXPECT_NEAR(rbOf(child).position().x, 0, 1e-2f);
}

// Gravity pulls on the frozen y axis and a torque on the frozen rotation, while x stays free and
// must still cover 5 units in 1 s.
TEST_F(BodyTest, ConstraintsFreezeTheirAxes) {
    auto& b = ball({0, 10});
    auto& rb = rbOf(b);
    rb.setConstraints(constraints2d::kFreezePositionY | constraints2d::kFreezeRotation);
    rb.setVelocity({5, 0});
    rb.addTorque(500, ForceMode2D::Impulse);
    steps(50);
    EXPECT_NEAR(rb.position().y, 10, 1e-4f);
    EXPECT_NEAR(rb.position().x, 5, 1e-2f);
    EXPECT_NEAR(rb.rotation(), 0, 1e-4f);
    // Freezing the rotation must leave the linear mass as it was.
    EXPECT_FLOAT_EQ(rb.mass(), 1);
}

// Deactivating must take the body out at once, before any step; its return is checked after the
// next step. Disabling just the Rigidbody2D must also hold the object still and take its collider
// out.
TEST_F(BodyTest, InactiveAndDisabledBodiesLeaveTheSimulation) {
    auto& b = ball({0, 0});
    auto& rb = rbOf(b);
    steps(1);
    EXPECT_EQ(world().bodyCount(), 1);
    b.setActive(false);
    EXPECT_EQ(world().bodyCount(), 0);
    steps(10);
    b.setActive(true);
    steps(1);
    EXPECT_EQ(world().bodyCount(), 1);
    rb.setEnabled(false);
    float y = b.transform().position().y;
    steps(10);
    EXPECT_EQ(b.transform().position().y, y);
    EXPECT_FALSE(b.getComponent<CircleCollider2D>()->inSimulation());
}

TEST_F(BodyTest, SleepingBodyWakesWhenPushed) {
    auto& rb = rbOf(ball({0, 0}));
    rb.sleep();
    EXPECT_FALSE(rb.isAwake());
    steps(5);
    // Five steps of gravity would have given -0.98, so zero shows that the sleeping body was
    // skipped.
    EXPECT_NEAR(rb.velocity().y, 0, 1e-6f);
    rb.addForce({0, 1}, ForceMode2D::Impulse);
    // The impulse itself wakes the body; no step has run in between.
    EXPECT_TRUE(rb.isAwake());
}

TEST_F(BodyTest, NonFiniteInputIsRefusedAndTheWorldStaysFinite) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::nanf("");
    ground(-5);
    auto& b = ball({0, 0});
    auto& rb = rbOf(b);
    // A velocity other than zero, so that a refused write can be told apart from one that resets
    // the body.
    rb.setVelocity({3, 0});
    // Limits the log checks below to messages from the refused calls.
    engine.log().mark();
    rb.setVelocity({nan, 0});
    rb.setVelocity({0, inf});
    rb.setAngularVelocity(nan);
    rb.addForce({inf, 0});
    rb.addTorque(nan);
    rb.setMass(nan);
    rb.setGravityScale(inf);
    rb.setPosition({nan, 0});
    b.getComponent<CircleCollider2D>()->setRadius(inf);
    Physics2D::setGravity({0, nan});
    EXPECT_TRUE(engine.log().containsSinceMark("non-finite velocity refused"));
    EXPECT_TRUE(engine.log().containsSinceMark("'ball'"));
    EXPECT_EQ(rb.velocity(), Vec2(3, 0));
    // This value comes in through the transform and not through a body setter, so it has to be
    // caught when the pose is handed to the physics.
    b.transform().setPosition({nan, 1, 0});  // a game-code teleport to nowhere
    steps(50);
    EXPECT_TRUE(rb.position().finite());
    EXPECT_TRUE(rb.velocity().finite());
    EXPECT_TRUE(b.transform().position().finite());
    EXPECT_FALSE(rb.faulted());
    // The refused gravity must leave the default in force.
    EXPECT_EQ(Physics2D::gravity(), Vec2(0, -9.81f));
}

// Each input passes as finite, so the overflow can be noticed only once the forces have been added
// up. The faulty body must be frozen without disturbing its neighbour.
TEST_F(BodyTest, BodyWhoseStateOverflowsIsFrozenAndReported) {
    Physics2D::setGravity({0, 0});
    auto& b = ball({0, 0});
    auto& rb = rbOf(b);
    auto& other = rbOf(ball({10, 0}, 1, "bystander"));
    other.setVelocity({1, 0});
    rb.setMass(1e-4f);
    steps(1);
    engine.log().mark();
    // The largest float is about 3.4e38, so the two forces together, 6e38, become infinity.
    rb.addForce({3e38f, 0});
    rb.addForce({3e38f, 0});  // finite each, their sum is not
    steps(1);
    EXPECT_TRUE(rb.faulted());
    EXPECT_TRUE(engine.log().containsSinceMark("'ball'"));
    EXPECT_EQ(rb.bodyType(), BodyType2D::Static);
    EXPECT_TRUE(rb.position().finite());
    steps(10);
    EXPECT_NEAR(other.velocity().x, 1, 1e-4f);
    EXPECT_TRUE(other.position().finite());
    rb.setBodyType(BodyType2D::Dynamic);  // the game may let it go again
    rb.setVelocity({1, 0});
    steps(5);
    EXPECT_FALSE(rb.faulted());
    EXPECT_TRUE(rb.position().finite());
}

// The vehicle sets its mass every frame at the same value: whatever the layer skips then, the
// body must move to the bit as one whose mass is worked out in full every time.
TEST_F(BodyTest, SettingAnUnchangedMassEveryFrameStepsAsAFullMassSetUp) {
    Physics2D::setLayerCollision(0, 0, false);  // twins in one place, never touching
    // The box and the off-centre circle put the centre of mass away from the origin, and the spin
    // makes any difference in centre or inertia show up in the path.
    auto twin = [&](const char* name) -> Rigidbody2D& {
        auto& o = engine.createObject(name);
        o.transform().setPosition({3, 40, 0});
        o.addComponent<BoxCollider2D>().setSize({6, 2});
        auto& c = o.addComponent<CircleCollider2D>();
        c.setOffset({2, 1});
        c.setRadius(1.5f);
        auto& rb = o.addComponent<Rigidbody2D>();
        rb.setAngularVelocity(200);
        rb.setVelocity({30, 50});
        return rb;
    };
    Rigidbody2D& quick = twin("quick");
    Rigidbody2D& full = twin("full");
    float mass = 2;
    // The changes are spread over separate frames so that a divergence can be traced to the one
    // that caused it.
    for (int frame = 0; frame < 200; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        for (Rigidbody2D* rb : {&quick, &full}) {
            if (frame == 40) rb->getComponent<CircleCollider2D>()->setRadius(2.5f);  // resized in place
            if (frame == 70) rb->setCenterOfMass({1, 0.5f});
            if (frame == 100) rb->setFreezeRotation(true);
            if (frame == 120) rb->setFreezeRotation(false);
            if (frame == 140) rb->resetCenterOfMass();
            if (frame == 160) rb->getComponent<BoxCollider2D>()->setSize({4, 4});  // rebuilt
            // Forces the full calculation for one twin, while the other may take the short way
            // when the mass is unchanged.
            if (rb == &full) rb->native_.massDirty = true;
            rb->setMass(frame == 180 ? 3 : mass);
        }
        // Raised after both twins have been served; from the next frame on, 3 is again an
        // unchanged value.
        if (frame == 180) mass = 3;
        steps(1);
        Vec2 p[2] = {quick.position(), full.position()}, v[2] = {quick.velocity(), full.velocity()};
        float a[2] = {quick.rotation(), full.rotation()}, w[2] = {quick.angularVelocity(), full.angularVelocity()};
        // Compares the bits, because == on floats would accept 0 and -0 as equal.
        ASSERT_EQ(std::memcmp(&p[0], &p[1], sizeof p[0]), 0);
        ASSERT_EQ(std::memcmp(&v[0], &v[1], sizeof v[0]), 0);
        ASSERT_EQ(std::memcmp(&a[0], &a[1], sizeof a[0]), 0);
        ASSERT_EQ(std::memcmp(&w[0], &w[1], sizeof w[0]), 0);
        Vec2 c[2] = {quick.worldCenterOfMass(), full.worldCenterOfMass()};
        ASSERT_EQ(std::memcmp(&c[0], &c[1], sizeof c[0]), 0);
    }
}

}  // namespace
}  // namespace kes::test
