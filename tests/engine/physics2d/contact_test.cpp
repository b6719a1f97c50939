// Contact and trigger events: who hears them, how often, and what a hook
// may do to the world while they are delivered.
#include "physics_fixture.h"

namespace kes::test {
namespace {

using ContactTest = PhysicsTest;

// The zone reaches from y = -2 to 2. The ball starts at 10 and falls about 44 units in 3 s, so it
// enters and leaves well within the run. Both sides keep a log, since each must hear of the other.
TEST_F(ContactTest, TriggerEntryAndExitFireOnceEach) {
    auto& zone = wall({0, 0}, {10, 4}, "zone");
    zone.getComponent<BoxCollider2D>()->setTrigger(true);
    auto& zoneLog = zone.addComponent<ContactLog>();
    auto& b = ball({0, 10}, 0.5f);
    auto& ballLog = b.addComponent<ContactLog>();
    steps(150);  // falls through the 4-unit zone and on
    EXPECT_LT(b.transform().position().y, -10);
    EXPECT_EQ(zoneLog.triggerEnters, 1);
    EXPECT_EQ(zoneLog.triggerExits, 1);
    EXPECT_EQ(ballLog.triggerEnters, 1);
    EXPECT_EQ(ballLog.triggerExits, 1);
    // Comparing the whole list also rules out a second entry for the same object.
    EXPECT_EQ(zoneLog.others, std::vector<std::string>{"ball"});
    EXPECT_EQ(ballLog.others, std::vector<std::string>{"zone"});
    EXPECT_EQ(zoneLog.enters + ballLog.enters, 0);  // a trigger never collides
}

// Each side gets its own view of one contact: the collider, body and object are those of the other
// side, and the normal points towards the listener.
TEST_F(ContactTest, ContactEntryNamesTheOtherObjectAndWhereItTouches) {
    auto& g = ground(0);
    auto& groundLog = g.addComponent<ContactLog>();
    auto& b = ball({7, 3}, 1);
    auto& ballLog = b.addComponent<ContactLog>();
    ballLog.onEnter = [&](const Collision2D& c) {
        EXPECT_EQ(c.gameObject, &g);
        EXPECT_EQ(c.collider, g.getComponent<EdgeCollider2D>());
        // The ground is a collider without a Rigidbody2D, so there is no body to name.
        EXPECT_EQ(c.rigidbody, nullptr);
        EXPECT_EQ(c.ownCollider, b.getComponent<CircleCollider2D>());
        // Guards the index below; an empty list would otherwise be read out of bounds.
        ASSERT_FALSE(c.contacts.empty());
        EXPECT_NEAR(c.contacts[0].point.x, 7, 0.05f);
        EXPECT_NEAR(c.contacts[0].point.y, 0, 0.3f);
        EXPECT_NEAR(c.contacts[0].normal.y, 1, 1e-3f);  // from the ground towards the ball
        // The ball has fallen 2 units and arrives at roughly 6 units per second. The event must
        // carry the speed from before the impact, as afterwards it is close to zero.
        EXPECT_LT(c.relativeVelocity.y, -1);  // the ball was falling onto it
    };
    groundLog.onEnter = [&](const Collision2D& c) {
        EXPECT_EQ(c.gameObject, &b);
        EXPECT_EQ(c.rigidbody, b.getComponent<Rigidbody2D>());
        ASSERT_FALSE(c.contacts.empty());
        EXPECT_NEAR(c.contacts[0].normal.y, -1, 1e-3f);
    };
    steps(100);
    // Resting on the ground for the remaining steps must neither repeat the entry nor produce an
    // exit.
    EXPECT_EQ(ballLog.enters, 1);
    EXPECT_EQ(groundLog.enters, 1);
    EXPECT_EQ(ballLog.exits, 0);
    EXPECT_NEAR(b.transform().position().y, 1, 0.15f);  // resting on the chain
}

// The hull has the collider and its parent has the body, so one contact must reach the logs of
// both objects, once each.
TEST_F(ContactTest, ColliderOnAChildReportsToItsObjectAndItsBodysObject) {
    ground(0);
    auto& car = engine.createObject("car");
    car.transform().setPosition({0, 5, 0});
    car.addComponent<Rigidbody2D>();
    auto& carLog = car.addComponent<ContactLog>();
    auto& hull = engine.createObject("hull", &car);
    // The hull's centre is 1 below the car and its half height is 0.5, so the car comes to rest at
    // y = 1.5.
    hull.transform().setLocalPosition({0, -1, 0});
    hull.addComponent<BoxCollider2D>().setSize({4, 1});
    auto& hullLog = hull.addComponent<ContactLog>();
    steps(100);
    EXPECT_EQ(carLog.enters, 1);
    EXPECT_EQ(hullLog.enters, 1);
    EXPECT_EQ(hull.getComponent<BoxCollider2D>()->attachedRigidbody(), car.getComponent<Rigidbody2D>());
    EXPECT_NEAR(car.transform().position().y, 1.5f, 0.15f);  // hull bottom on the ground
}

// Switching to a trigger while the ball rests on the floor must end the contact with an exit and
// open a trigger overlap, which in turn ends when the ball has dropped through.
TEST_F(ContactTest, TriggerSwitchedAtRunTimeStopsPushing) {
    auto& floor = wall({0, 0}, {20, 1}, "floor");
    auto& floorLog = floor.addComponent<ContactLog>();
    auto& b = ball({0, 3}, 1);
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 1.5f, 0.15f);
    EXPECT_EQ(floorLog.enters, 1);
    floor.getComponent<BoxCollider2D>()->setTrigger(true);
    steps(60);
    EXPECT_LT(b.transform().position().y, -3);  // fell through
    EXPECT_EQ(floorLog.exits, 1);
    EXPECT_EQ(floorLog.triggerEnters, 1);
    EXPECT_EQ(floorLog.triggerExits, 1);
    floor.getComponent<BoxCollider2D>()->setTrigger(false);
    b.transform().setPosition({0, 3, 0});
    // Moving the ball does not by itself cancel the speed gained in the fall, so it is cleared for
    // a landing like the first one.
    rbOf(b).setVelocity({0, 0});
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 1.5f, 0.15f);  // solid again
}

TEST_F(ContactTest, LayerMatrixLetsLayersPassThrough) {
    ground(0, 200, kGroundLayer);
    auto& b = ball({0, 3});
    b.layer = 10;
    Physics2D::setLayerCollision(kGroundLayer, 10, false);
    // Set as (ground, 10) and read as (10, ground): the order of the two layers must not matter.
    EXPECT_FALSE(Physics2D::getLayerCollision(10, kGroundLayer));
    steps(60);
    EXPECT_LT(b.transform().position().y, -3);
    // Collisions are allowed again in a running world, so the change must also reach shapes that
    // exist already.
    Physics2D::setLayerCollision(kGroundLayer, 10, true);
    b.transform().setPosition({0, 3, 0});
    rbOf(b).setVelocity({0, 0});
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 1, 0.15f);
}

// The two shapes do not move apart here; the contact ends because one of them leaves the
// simulation, and that must still count as an exit.
TEST_F(ContactTest, DisabledColliderStopsTouching) {
    auto& floor = wall({0, 0}, {20, 1}, "floor");
    auto& floorLog = floor.addComponent<ContactLog>();
    auto& b = ball({0, 3}, 1);
    steps(100);
    floor.getComponent<BoxCollider2D>()->setEnabled(false);
    steps(60);
    EXPECT_LT(b.transform().position().y, -3);
    EXPECT_EQ(floorLog.exits, 1);  // delivered after the next step
}

// What a contact hook does to the world, all of it while events are being delivered.
struct HookAction {
    // Also used as the suffix of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // self is the ball that owns the hook and other is whatever it touched first.
    std::function<void(Engine&, GameObject& self, GameObject& other)> act;
};

class HookActionTest : public PhysicsTest, public ::testing::WithParamInterface<HookAction> {};

// Runs one action inside the first contact event and then keeps stepping, so that damage which
// shows up later is caught as well.
TEST_P(HookActionTest, ContactHookMayChangeTheWorld) {
    auto& g = ground(0);
    auto& b = ball({0, 3}, 1);
    auto& other = ball({0.5f, 6}, 1, "second");  // lands on the first ball in the same run of events
    (void)other;
    auto& log = b.addComponent<ContactLog>();
    bool acted = false;
    log.onEnter = [&](const Collision2D& c) {
        // Later contacts, such as the second ball landing, must not repeat the action.
        if (acted) return;
        acted = true;
        GetParam().act(engine, b, *c.gameObject);
    };
    // With a listener on the ground too, the same contact has a second receiver, which the action
    // may just have destroyed.
    g.addComponent<ContactLog>();
    steps(150);
    EXPECT_TRUE(acted);
    // Asks the engine for the bodies that are left instead of using b, which some of the actions
    // destroy.
    for (auto* rb : engine.findObjectsOfType<Rigidbody2D>()) {
        EXPECT_TRUE(rb->position().finite());
        EXPECT_TRUE(rb->velocity().finite());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Contacts, HookActionTest,
    ::testing::Values(
        HookAction{"destroyOther", [](Engine& e, GameObject&, GameObject& o) { e.destroy(&o); }},
        HookAction{"destroySelf", [](Engine& e, GameObject& s, GameObject&) { e.destroy(&s); }},
        HookAction{"destroyBoth",
                   [](Engine& e, GameObject& s, GameObject& o) {
                       // Both ends of the contact go while it is still being delivered.
                       e.destroy(&s);
                       e.destroy(&o);
                   }},
        HookAction{"makeStatic",
                   [](Engine&, GameObject& s, GameObject&) {
                       s.getComponent<Rigidbody2D>()->setBodyType(BodyType2D::Static);
                   }},
        HookAction{"toggleColliders",
                   [](Engine&, GameObject& s, GameObject& o) {
                       // Off and on again within one callback, with the other side changed in
                       // between, so the collider leaves and returns while its own contact is
                       // being reported.
                       s.getComponent<CircleCollider2D>()->setEnabled(false);
                       // Looked up by the base type because the other side may be the edge-shaped
                       // ground or a circle.
                       if (auto* c = o.getComponent<Collider2D>()) c->setTrigger(true);
                       s.getComponent<CircleCollider2D>()->setEnabled(true);
                   }},
        HookAction{"addJoint",
                   [](Engine& e, GameObject& s, GameObject&) {
                       auto& anchor = e.createObject("anchor");
                       anchor.transform().setPosition({0, 20, 0});
                       // Kinematic, so the anchor hangs in place instead of falling with the ball.
                       anchor.addComponent<Rigidbody2D>().setBodyType(BodyType2D::Kinematic);
                       auto& j = s.addComponent<DistanceJoint2D>();
                       j.setConnectedBody(anchor.getComponent<Rigidbody2D>());
                   }},
        HookAction{"spawnAndDestroy",
                   [](Engine& e, GameObject&, GameObject& o) {
                       auto& n = e.createObject("debris");
                       // Right where the ball has landed, so the new body overlaps it from the
                       // start.
                       n.transform().setPosition({0, 1, 0});
                       n.addComponent<Rigidbody2D>();
                       n.addComponent<BoxCollider2D>();
                       e.destroy(&o);
                   }}),
    [](const ::testing::TestParamInfo<HookAction>& i) { return std::string(i.param.name); });

// The ground is destroyed in the ball's first contact event. The ball must hear of that contact
// once, then fall on without any further entry.
TEST_F(ContactTest, DestroyingTheOtherInsideTheCallbackEndsItsEvents) {
    auto& g = ground(0);
    auto& b = ball({0, 3}, 1);
    auto& log = b.addComponent<ContactLog>();
    g.addComponent<ContactLog>();  // hears nothing once it is being destroyed
    log.onEnter = [&](const Collision2D& c) { engine.destroy(c.gameObject); };
    steps(50);
    EXPECT_EQ(log.enters, 1);
    steps(100);
    EXPECT_LT(b.transform().position().y, -5);  // nothing left to stand on
    EXPECT_EQ(log.enters, 1);
}

}  // namespace
}  // namespace kes::test
