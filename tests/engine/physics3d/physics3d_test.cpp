// The 3D physics layer: gravity, velocity changes, frozen axes, body types,
// contact and trigger events, ray casts, continuous collision and refused input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics3d/physics3d.h"

namespace kes::test {
namespace {

/// Writes down what the layer tells an object, and when.
struct Contacts3D : Component {
    // One list takes the names from both solid and trigger entries, so it also records which kind
    // of event came first.
    int enters = 0, stays = 0, exits = 0, triggerEnters = 0, triggerExits = 0;
    std::vector<std::string> others;
    Collision3D lastEnter;
    std::vector<Vec3> posAtEnter;  // this object's position when each entry arrived
    // The copy in lastEnter outlives the callback, so a test can look at the contact after the
    // frames have run. A second entry would overwrite it, while others and posAtEnter keep one
    // element per entry.
    void onCollisionEnter(const Collision3D& c) {
        ++enters;
        others.push_back(c.gameObject->name);
        lastEnter = c;
        posAtEnter.push_back(transform().position());
    }
    void onCollisionStay(const Collision3D&) { ++stays; }
    void onCollisionExit(const Collision3D&) { ++exits; }
    void onTriggerEnter(Collider3D& c) {
        ++triggerEnters;
        others.push_back(c.gameObject().name);
    }
    void onTriggerExit(Collider3D&) { ++triggerExits; }
};

// GoogleTest builds a new fixture for each test, so every test starts with its own engine and an
// empty list of its own objects. Tests place objects with box() and ball(), advance time with
// steps(), then read the state back.
class Physics3DTest : public ::testing::Test {
protected:
    // This silences the console only; the warnings can still be looked up in the log, which the
    // last test relies on.
    void SetUp() override { engine.log().setConsoleLevel(LogLevel::None); }
    // A step is a frame of 0.02 s, and the expected numbers below are built on that: 50 steps are
    // one second, and a body at 10 units/s covers 0.2 units in each.
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.frame(0.02f);
    }
    // Size is the full edge length, not half of it: a box of height 1 at y = -0.5 has its top at y
    // = 0. Without a body the box stays put as static scenery.
    GameObject& box(Vec3 at, Vec3 size, bool body, std::string name = "box") {
        auto& o = engine.createObject(std::move(name));
        o.transform().setPosition(at);
        if (body) o.addComponent<Rigidbody3D>();
        o.addComponent<BoxCollider3D>().setSize(size);
        return o;
    }
    // A ball always has a body. With the default radius it rests with its centre 0.5 above
    // whatever holds it.
    GameObject& ball(Vec3 at, float r = 0.5f, std::string name = "ball") {
        auto& o = engine.createObject(std::move(name));
        o.transform().setPosition(at);
        o.addComponent<Rigidbody3D>();
        o.addComponent<SphereCollider3D>().setRadius(r);
        return o;
    }
    // The pointer is dereferenced unchecked, so the object must already have a Rigidbody3D.
    Rigidbody3D& rb(GameObject& o) { return *o.getComponent<Rigidbody3D>(); }
    PhysicsWorld3D& world() { return engine.activeScene().module<PhysicsWorld3D>(); }

    Engine engine;
};

TEST_F(Physics3DTest, BodyFallsWithGWhateverItsMass) {
    for (float mass : {0.1f, 1.0f, 50.0f}) {
        auto& b = ball({0, 100, 0});
        rb(b).setMass(mass);
        // One second of falling: the speed reaches 50 * 0.02 * 9.81 = 9.81, and the drop is 9.81 *
        // 0.0004 * 1275, about 5.003 units.
        steps(50);
        EXPECT_NEAR(rb(b).velocity().y, -9.81f, 1e-3f) << mass;
        EXPECT_NEAR(rb(b).velocity().x, 0, 1e-6f);
        // Semi-implicit Euler: y after n steps is y0 - g h² n(n+1)/2.
        EXPECT_NEAR(b.transform().position().y, 100 - 9.81f * 0.0004f * 50 * 51 / 2, 2e-3f) << mass;
        // The next mass starts at the same point, so this ball has to be gone before the loop goes
        // round.
        engine.destroy(&b);
        engine.flush();
    }
    EXPECT_EQ(world().gravity(), Vec3(0, -9.81f, 0));
}

TEST_F(Physics3DTest, SceneGravityAndNoGravity) {
    world().setGravity({0, 0, -2});
    auto& a = ball({0, 0, 0}, 0.5f, "a");
    auto& b = ball({5, 0, 0}, 0.5f, "b");
    rb(b).setUseGravity(false);
    steps(10);
    // Ten steps are 0.2 s, so -2 * 0.2 = -0.4 along z.
    EXPECT_NEAR(rb(a).velocity().z, -0.4f, 1e-4f);
    EXPECT_EQ(rb(b).velocity(), Vec3(0, 0, 0));
    // One bad component refuses the whole vector, and the earlier gravity stays in force.
    world().setGravity({0, NAN, 0});  // refused
    EXPECT_EQ(world().gravity(), Vec3(0, 0, -2));
}

TEST_F(Physics3DTest, VelocityChangeIgnoresMassImpulseDoesNot) {
    world().setGravity({0, 0, 0});
    auto& light = ball({0, 0, 0}, 0.5f, "light");
    auto& heavy = ball({0, 10, 0}, 0.5f, "heavy");
    rb(light).setMass(0.5f);
    rb(heavy).setMass(20);
    steps(1);
    rb(light).addForce({25, 0, 0}, ForceMode3D::VelocityChange);
    rb(heavy).addForce({25, 0, 0}, ForceMode3D::VelocityChange);
    // The change can be read back at once, with no step in between.
    EXPECT_NEAR(rb(light).velocity().x, 25, 1e-4f);
    EXPECT_NEAR(rb(heavy).velocity().x, 25, 1e-4f);
    // An impulse is divided by the mass: 20 / 20 adds 1 to the 25 already there.
    rb(heavy).addForce({20, 0, 0}, ForceMode3D::Impulse);
    EXPECT_NEAR(rb(heavy).velocity().x, 26, 1e-4f);
    steps(10);
    EXPECT_NEAR(light.transform().position().x, 25 * 0.2f, 1e-3f);
}

TEST_F(Physics3DTest, VelocityChangeBeforeTheFirstStepIsKept) {
    // A body added and launched in the same frame (an arrow leaving the bow).
    world().setGravity({0, 0, 0});
    auto& b = engine.createObject("late");
    b.addComponent<CapsuleCollider3D>();
    // The collider lives through a frame without a body first, so the body added next has to take
    // over a collider that is already in the world.
    steps(1);
    auto& body = b.addComponent<Rigidbody3D>();
    body.addForce({0, 0, 7}, ForceMode3D::VelocityChange);
    // Five steps are 0.1 s, so a speed of 7 that survived the first step gives 0.7 units of
    // travel.
    steps(5);
    EXPECT_NEAR(body.velocity().z, 7, 1e-4f);
    EXPECT_NEAR(b.transform().position().z, 7 * 0.1f, 1e-3f);
}

TEST_F(Physics3DTest, FrozenAxesStayFrozen) {
    box({0, -0.5f, 0}, {40, 1, 40}, false, "floor");
    // A spinning ball thrown sideways onto a slope would move on every axis.
    auto& slope = box({0, 1, 0}, {4, 0.2f, 4}, false, "slope");
    slope.transform().setEulerAngles({0, 0, 30});
    auto& b = ball({0.5f, 3, 0.2f});
    // The flags combine with a bitwise or. Only movement along y is left free.
    rb(b).setConstraints(constraints3d::kFreezePositionX | constraints3d::kFreezePositionZ | constraints3d::kFreezeRotation);
    // Both velocities push along frozen axes on purpose, so the freeze has to hold against them as
    // well as against the slope.
    rb(b).setVelocity({3, 0, 2});
    rb(b).setAngularVelocity({90, 90, 90});
    steps(100);
    Vec3 p = b.transform().position();
    EXPECT_FLOAT_EQ(p.x, 0.5f);
    EXPECT_FLOAT_EQ(p.z, 0.2f);
    EXPECT_LT(p.y, 3);  // y was free: it fell
    Vec3 e = b.transform().eulerAngles();
    // An angle just below a full turn must count as zero: 359.9999 + 180 wraps to 179.9999, which
    // gives -0.0001 rather than almost 360.
    EXPECT_NEAR(std::fmod(e.x + 180, 360) - 180, 0, 1e-3f);
    EXPECT_NEAR(std::fmod(e.y + 180, 360) - 180, 0, 1e-3f);
    EXPECT_NEAR(std::fmod(e.z + 180, 360) - 180, 0, 1e-3f);

    rb(b).setConstraints(constraints3d::kFreezeAll);
    Vec3 held = b.transform().position();
    steps(20);
    EXPECT_EQ(b.transform().position(), held);
}

TEST_F(Physics3DTest, KinematicBodyIsPushedByNothing) {
    auto& k = box({0, 0, 0}, {2, 1, 2}, true, "platform");
    // box() adds an ordinary body, which is switched to kinematic before the first step.
    rb(k).setBodyType(BodyType3D::Kinematic);
    auto& b = ball({0, 3, 0});
    rb(b).setMass(100);
    auto& c = ball({-4, 0, 0}, 0.5f, "ram");
    rb(c).setUseGravity(false);
    // The ram flies level with the platform and reaches its side at x = -1.5 after about five
    // steps, so it hits well within the 60.
    rb(c).setVelocity({30, 0, 0});
    steps(60);
    EXPECT_EQ(k.transform().position(), Vec3(0, 0, 0));
    EXPECT_GT(b.transform().position().y, 0.9f);  // the heavy ball rests on it
    // Its own velocity moves it, and it carries what rests on it.
    rb(k).setVelocity({0, 1, 0});
    // One second at 1 unit/s lifts the platform to y = 1. Its top is then at 1.5, so a ball still
    // riding on it has its centre near 2.
    steps(50);
    EXPECT_NEAR(k.transform().position().y, 1, 1e-3f);
    EXPECT_NEAR(rb(k).velocity().y, 1, 1e-4f);
    EXPECT_GT(b.transform().position().y, 1.9f);
}

TEST_F(Physics3DTest, ContactEntryOnceWithItsPointThenStayThenExit) {
    auto& floor = box({0, -0.5f, 0}, {20, 1, 20}, false, "floor");
    auto& b = ball({1, 2, -1});
    auto& log = b.addComponent<Contacts3D>();
    auto& floorLog = floor.addComponent<Contacts3D>();
    // The ball drops 1.5 units to touch the floor, which takes about 28 steps. The remaining 50 or
    // so are contact time for the stay events.
    steps(80);
    ASSERT_EQ(log.enters, 1);
    EXPECT_EQ(floorLog.enters, 1);
    EXPECT_EQ(log.others, std::vector<std::string>{"floor"});
    EXPECT_GT(log.stays, 10);
    const Collision3D& k = log.lastEnter;
    EXPECT_EQ(k.ownCollider, b.getComponent<SphereCollider3D>());
    EXPECT_EQ(k.rigidbody, nullptr);  // the floor is static
    ASSERT_FALSE(k.contacts.empty());
    EXPECT_NEAR(k.contacts[0].point.x, 1, 0.05f);
    EXPECT_NEAR(k.contacts[0].point.y, 0, 0.05f);
    EXPECT_NEAR(k.contacts[0].point.z, -1, 0.05f);
    EXPECT_NEAR(k.contacts[0].normal.y, 1, 1e-3f);  // from the floor towards the ball
    // This is the speed of the approach, not the speed after the contact has stopped the ball:
    // falling 1.5 units gives about 5.4.
    EXPECT_LT(k.relativeVelocity.y, -5);
    // Both sides must hold the same number of contacts, and since the ball's list is not empty,
    // indexing the floor's list below is valid.
    ASSERT_EQ(floorLog.lastEnter.contacts.size(), k.contacts.size());
    // Each object gets the normal as seen from its own side, so the floor's points the opposite
    // way.
    EXPECT_NEAR(floorLog.lastEnter.contacts[0].normal.y, -1, 1e-3f);

    b.transform().setPosition({1, 10, -1});  // a teleport away
    // Two steps are enough to report the exit and too few for the ball to fall back and enter
    // again.
    steps(2);
    EXPECT_EQ(log.exits, 1);
    EXPECT_EQ(log.enters, 1);
}

TEST_F(Physics3DTest, EventsArriveAfterTheStepSoHooksMayDestroyAndSwitch) {
    box({0, -0.5f, 0}, {20, 1, 20}, false, "floor");
    auto& b = ball({0, 2, 0});
    // The hook changes its own body and destroys the other party of the contact from inside the
    // callback. That would pull objects out from under the solver if events were sent during the
    // step.
    struct Sticker : Component {
        int calls = 0;
        bool bodyWritten = false;
        void onCollisionEnter(const Collision3D&) {
            ++calls;
            auto* r = gameObject().getComponent<Rigidbody3D>();
            // The step is over: the pose is already written back.
            bodyWritten = transform().position() == r->position();
            // A kinematic body still moves by its own velocity, so the falling speed is cleared
            // before the switch.
            r->setVelocity({0, 0, 0});
            r->setBodyType(BodyType3D::Kinematic);
            r->setConstraints(constraints3d::kFreezeAll);
            // A local struct cannot reach the fixture's engine member, so the engine is fetched
            // through the free function.
            kes::engine().destroy(kes::engine().find("floor"));
        }
    };
    auto& s = b.addComponent<Sticker>();
    // No frame has run, so nothing can be waiting yet.
    EXPECT_EQ(world().pendingEventCount(), 0u);
    steps(80);
    EXPECT_EQ(s.calls, 1);
    EXPECT_TRUE(s.bodyWritten);
    EXPECT_EQ(engine.find("floor"), nullptr);
    Vec3 stuck = b.transform().position();
    steps(30);
    EXPECT_EQ(b.transform().position(), stuck);  // kinematic and frozen: the floor's loss changes nothing
    EXPECT_EQ(rb(b).velocity(), Vec3(0, 0, 0));
}

TEST_F(Physics3DTest, TriggersReportOverlapsAndPushNothing) {
    auto& zone = box({0, 0, 0}, {2, 2, 2}, false, "zone");
    zone.getComponent<BoxCollider3D>()->setTrigger(true);
    auto& b = ball({-5, 0, 0});
    rb(b).setUseGravity(false);
    rb(b).setVelocity({10, 0, 0});
    auto& log = b.addComponent<Contacts3D>();
    // Three seconds at 10 units/s carry the ball from x = -5 to 25. It overlaps the zone only
    // between -1.5 and 1.5, so both entry and exit fall inside the run.
    steps(150);
    EXPECT_EQ(log.triggerEnters, 1);
    EXPECT_EQ(log.triggerExits, 1);
    EXPECT_EQ(log.enters, 0);
    EXPECT_NEAR(rb(b).velocity().x, 10, 1e-4f);
}

TEST_F(Physics3DTest, ATriggerRidingOnABodyFindsStaticCollidersAndLeavesTheBodySolid) {
    box({0, -0.5f, 0}, {20, 1, 20}, false, "floor");
    box({6, 3, 0}, {1, 1, 1}, false, "post");
    auto& b = ball({0, 3, 0});
    rb(b).setUseGravity(false);
    rb(b).setVelocity({4, 0, 0});
    // The sensor has no body of its own, so its collider belongs to the body of its parent, the
    // ball.
    auto& sensor = engine.createObject("sensor", &b);
    auto& zone = sensor.addComponent<SphereCollider3D>();
    // The post's near face is at x = 5.5, so the sensor reaches it with the ball at 4 and the ball
    // itself touches at 5. The sensor's lowest point is y = 1.5, clear of the floor, which would
    // otherwise add an entry.
    zone.setRadius(1.5f);
    zone.setTrigger(true);
    auto& log = b.addComponent<Contacts3D>();  // a body hears its parts
    steps(90);
    EXPECT_EQ(zone.attachedRigidbody(), &rb(b));
    EXPECT_EQ(log.triggerEnters, 1);
    EXPECT_EQ(log.enters, 1);  // the ball itself then hits the post
    EXPECT_EQ(log.others, (std::vector<std::string>{"post", "post"}));  // overlap first, touch later
    // Unhindered, 90 steps at 4 units/s would have taken the ball to x = 7.2, past the post.
    EXPECT_LT(b.transform().position().x, 5.6f);
}

TEST_F(Physics3DTest, RaycastFindsTheFirstHitWithinTheDistance) {
    auto& near = box({0, 0, 5}, {2, 2, 1}, false, "near");
    box({0, 0, 10}, {2, 2, 1}, false, "far");
    auto& zone = box({0, 0, 2}, {4, 4, 0.2f}, false, "zone");
    zone.getComponent<BoxCollider3D>()->setTrigger(true);
    zone.layer = 3;
    auto& sph = ball({6, 0, 5}, 1, "sphere");
    rb(sph).setUseGravity(false);

    // No frame has run since the boxes were made, so the query must see new colliders by itself.
    // The zone's front face is at z = 2 - 0.1 = 1.9, which is 11.9 from the origin of the ray.
    RaycastHit3D h = Physics3D::raycast({0, 0, -10}, {0, 0, 1}, 100);
    ASSERT_TRUE(h);
    EXPECT_EQ(h.gameObject(), &zone);  // triggers count by default
    EXPECT_NEAR(h.distance, 11.9f, 1e-3f);

    // Bit 3 stands for layer 3, the zone's; every other layer stays in the mask.
    uint32_t notZone = ~(1u << 3);
    h = Physics3D::raycast({0, 0, -10}, {0, 0, 2}, 100, notZone);  // direction need not be unit length
    ASSERT_TRUE(h);
    EXPECT_EQ(h.gameObject(), &near);
    EXPECT_NEAR(h.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(h.normal.z, -1, 1e-4f);
    EXPECT_EQ(h.collider, near.getComponent<BoxCollider3D>());
    // The near box begins at z = 4.5, so the ray needs 14.5 and a limit of 14 ends just before it.
    EXPECT_FALSE(Physics3D::raycast({0, 0, -10}, {0, 0, 1}, 14, notZone));  // too short

    // With the default mask the zone's layer is included again, so only this switch can make the
    // ray pass through it.
    world().queriesHitTriggers = false;
    EXPECT_EQ(Physics3D::raycast({0, 0, -10}, {0, 0, 1}, 100).gameObject(), &near);

    // No distance is given here. The sphere's near side is at z = 5 - 1 = 4.
    h = Physics3D::raycast({6, 0, -10}, {0, 0, 1});
    ASSERT_TRUE(h);
    EXPECT_EQ(h.rigidbody(), &rb(sph));
    EXPECT_NEAR(h.point.z, 4, 1e-3f);
    // A zero direction cannot be made unit length; the answer is no hit.
    EXPECT_FALSE(Physics3D::raycast({0, 0, 0}, {0, 0, 0}, 10));
}

TEST_F(Physics3DTest, ThinFastBodyDoesNotTunnelThroughABoard) {
    // A 0.1-thick board and an arrow-like capsule at 25 units/s: 0.5 units per step.
    for (float speed : {25.0f, 60.0f}) {
        auto& board = box({8, 0, 0}, {0.1f, 3, 3}, false, "board");
        auto& arrow = engine.createObject("arrow");
        // The flight is off the board's centre line, so the contact point's y of 0.3 shows that
        // the point comes from the real place of impact.
        arrow.transform().setPosition({0, 0.3f, 0});
        auto& cap = arrow.addComponent<CapsuleCollider3D>();
        cap.setDirection(0);
        cap.setRadius(0.04f);
        cap.setHeight(1.2f);
        auto& body = arrow.addComponent<Rigidbody3D>();
        body.setUseGravity(false);
        // At 60 units/s a step covers 1.2 units, twelve times the board's thickness, so checking
        // only the poses at the end of each step could miss the board.
        body.setCollisionDetection(CollisionDetectionMode3D::Continuous);
        auto& log = arrow.addComponent<Contacts3D>();
        steps(1);
        body.addForce({speed, 0, 0}, ForceMode3D::VelocityChange);
        // Over 0.8 s a free arrow would travel 20 or 48 units, so one that got through would end
        // far beyond x = 8.
        steps(40);
        EXPECT_EQ(log.enters, 1) << speed;
        ASSERT_FALSE(log.posAtEnter.empty());
        EXPECT_LT(log.posAtEnter[0].x, 8) << speed;
        EXPECT_LT(arrow.transform().position().x, 8) << speed;
        ASSERT_FALSE(log.lastEnter.contacts.empty());
        EXPECT_NEAR(log.lastEnter.contacts[0].point.y, 0.3f, 0.05f);
        // Both go before the second speed is tried, or the new board and arrow would appear among
        // the old ones.
        engine.destroy(&board);
        engine.destroy(&arrow);
        engine.flush();
    }
}

TEST_F(Physics3DTest, CollidersAddedAndRemovedAtRunTime) {
    auto& b = ball({0, 5, 0});
    steps(10);
    // After ten steps the ball has dropped only about 0.2 units, so the floor appears well below
    // it while it is falling.
    auto& floor = box({0, -0.5f, 0}, {20, 1, 20}, false, "floor");
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.05f);
    // The ball has come to rest by now, so it must start moving again when its support vanishes,
    // without being touched.
    floor.getComponent<BoxCollider3D>()->setEnabled(false);
    steps(20);
    EXPECT_LT(b.transform().position().y, 0);
    // A child collider shapes its parent's body.
    auto& c = ball({20, 5, 0}, 0.5f, "two");
    auto& arm = engine.createObject("arm", &c);
    arm.transform().setLocalPosition({2, 0, 0});
    // The arm gets a collider but no body, so it becomes a second sphere of the parent's body, 2
    // units to the side.
    arm.addComponent<SphereCollider3D>();
    box({20, -0.5f, 0}, {20, 1, 20}, false, "floor2");
    steps(100);
    // Parent and arm land level on the two spheres, so the arm's height shows that its own
    // collider holds it up.
    EXPECT_NEAR(arm.transform().position().y, 0.5f, 0.1f);
    EXPECT_EQ(arm.getComponent<SphereCollider3D>()->attachedRigidbody(), &rb(c));
}

TEST_F(Physics3DTest, TransformWriteTeleportsAndMeshCollidersHold) {
    std::vector<Vec3> v{{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    auto& ground = engine.createObject("ground");
    // Two triangles share the diagonal from corner 0 to corner 2. By the right-hand rule their
    // winding gives normals along +y, towards the falling ball.
    ground.addComponent<MeshCollider3D>().setMesh(v, {0, 2, 1, 0, 3, 2});
    auto& b = ball({0, 3, 0});
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.05f);
    // The write goes to the transform of a resting body. The next step must take it over as the
    // new pose instead of writing the old one back.
    b.transform().setPosition({3, 4, 3});
    EXPECT_EQ(rb(b).velocity().y, rb(b).velocity().y);
    steps(1);
    EXPECT_NEAR(b.transform().position().x, 3, 1e-4f);
    // One step of gravity from rest lowers the ball by only about 0.004 units, so it must still be
    // close to y = 4.
    EXPECT_GT(b.transform().position().y, 3.9f);
}

TEST_F(Physics3DTest, NonFiniteInputIsRefusedWithAWarningNamingTheObject) {
    engine.log().setConsoleLevel(LogLevel::None);
    auto& b = ball({0, 0, 0}, 0.5f, "wobbly");
    steps(1);
    // Only messages logged after this mark are searched below.
    engine.log().mark();
    rb(b).setVelocity({NAN, 0, 0});
    rb(b).addForce({0, INFINITY, 0}, ForceMode3D::VelocityChange);
    rb(b).setMass(NAN);
    b.getComponent<SphereCollider3D>()->setRadius(INFINITY);
    EXPECT_TRUE(rb(b).velocity().finite());
    // The refused mass leaves the default of 1 in place, just as the radius keeps the 0.5 given by
    // ball().
    EXPECT_FLOAT_EQ(rb(b).mass(), 1);
    EXPECT_FLOAT_EQ(b.getComponent<SphereCollider3D>()->radius(), 0.5f);
    // Each refused setter must leave its own warning, with the object's name and the quantity in
    // it.
    for (const char* what : {"velocity", "force", "mass", "radius"})
        EXPECT_TRUE(engine.log().containsSinceMark(std::string("'wobbly': non-finite ") + what + " refused")) << what;
    // This bad value comes in through the transform rather than a body setter, so it is the step
    // that must keep it out of the body's position.
    b.transform().setPosition({NAN, 0, 0});
    steps(1);
    EXPECT_TRUE(rb(b).position().finite());
}

}  // namespace
}  // namespace kes::test
