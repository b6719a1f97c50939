// Joints: the wheel suspension's rest position and response, the other
// joint kinds, and what happens when a joined body goes away.
#include <cmath>

#include "physics_fixture.h"

namespace kes::test {
namespace {

class JointTest : public PhysicsTest {
protected:
    // A static frame at the origin carrying a wheel on a vertical suspension at (0, -5).
    WheelJoint2D& rig(JointSuspension2D s, float wheelMass = 2) {
        auto& frame = engine.createObject("frame");
        frame.addComponent<Rigidbody2D>().setBodyType(BodyType2D::Static);
        auto& w = engine.createObject("wheel", &frame);
        w.transform().setLocalPosition({0, -5, 0});
        w.addComponent<CircleCollider2D>().setRadius(1);
        auto& wrb = w.addComponent<Rigidbody2D>();
        wrb.setMass(wheelMass);
        wheel = &w;
        auto& j = frame.addComponent<WheelJoint2D>();
        j.setConnectedBody(&wrb);
        j.setSuspension(s);
        j.setAnchor(w.transform().localPosition().xy());
        return j;
    }
    GameObject* wheel = nullptr;
};

TEST_F(JointTest, WheelSettlesAtTheSpringsRestPosition) {
    struct Case {
        float frequency, dampingRatio, mass;
    };
    for (Case c : {Case{0.5f, 0.7f, 2}, Case{1, 1, 10}, Case{0.8f, 0.4f, 0.5f}}) {
        SCOPED_TRACE("f " + std::to_string(c.frequency) + " mass " + std::to_string(c.mass));
        // Without gravity a kicked wheel comes back to where the joint was built.
        Physics2D::setGravity({0, 0});
        auto& j = rig({90, c.dampingRatio, c.frequency}, c.mass);
        steps(1);
        wheel->transform().setPosition({0, -3, 0});
        steps(600);
        EXPECT_NEAR(wheel->transform().position().y, -5, 0.01f);  // to within Box2D's sleep tolerance
        EXPECT_NEAR(j.jointTranslation(), 0, 0.01f);
        // With gravity it hangs g/(2πf)² lower, whatever its mass (Box2D's implicit spring adds a few percent).
        Physics2D::setGravity({0, -9.81f});
        steps(600);
        float w = 2 * kPi * c.frequency;
        float sag = 9.81f / (w * w);
        EXPECT_NEAR(wheel->transform().position().y, -5 - sag, 0.05f * sag);
        EXPECT_NEAR(wheel->transform().position().x, 0, 1e-3f);
        EXPECT_FALSE(j.useMotor());
        engine.destroy(&j.gameObject());
        engine.flush();
    }
}

TEST_F(JointTest, DampingRatioAndFrequencyShapeTheResponse) {
    struct Case {
        float frequency, dampingRatio;
        float halfPeriod;  // seconds between the first two passes through rest; 0: never passes
        float overshootMin, overshootMax;  // deepest swing past rest, as a share of the kick
    };
    const Case cases[] = {
        {1, 0, 0.5f, 0.7f, 1.0f},     // undamped (but for Box2D's own implicit damping)
        {2, 0, 0.25f, 0.5f, 1.0f},    // twice the frequency, half the period
        {1, 0.2f, 0.51f, 0.25f, 0.6f},  // light damping: smaller swings
        {1, 1, 0, 0, 0.01f},         // critical: creeps back, never overshoots
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("f " + std::to_string(c.frequency) + " ratio " + std::to_string(c.dampingRatio));
        Physics2D::setGravity({0, 0});
        auto& j = rig({90, c.dampingRatio, c.frequency});
        steps(1);
        wheel->transform().setPosition({0, -4, 0});  // kick it 1 unit up the axis
        steps(1);
        std::vector<float> passes;
        float prev = j.jointTranslation(), overshoot = 0;
        for (int i = 1; i <= 150; ++i) {
            steps(1);
            float d = j.jointTranslation();
            if ((d < 0) != (prev < 0)) passes.push_back(i * 0.02f);
            if (passes.size() == 1) overshoot = std::max(overshoot, -d);
            prev = d;
        }
        if (c.halfPeriod > 0) {
            ASSERT_GE(passes.size(), 2u);
            EXPECT_NEAR(passes[1] - passes[0], c.halfPeriod, 0.041f);
        } else {
            EXPECT_TRUE(passes.empty());
        }
        EXPECT_GE(overshoot, c.overshootMin);
        EXPECT_LE(overshoot, c.overshootMax);
        engine.destroy(&j.gameObject());
        engine.flush();
    }
}

TEST_F(JointTest, SuspensionAngleIsTheWheelsTravelDirection) {
    Physics2D::setGravity({-9.81f, 0});  // pull sideways: a 90 degree suspension holds the wheel in x
    auto& j = rig({90, 0.7f, 1});
    steps(200);
    EXPECT_NEAR(wheel->transform().position().x, 0, 0.01f);
    j.setSuspension({0, 0.7f, 1});  // now it travels along x and sags that way
    steps(300);
    EXPECT_NEAR(wheel->transform().position().x, -9.81f / (4 * kPi * kPi), 0.02f);
}

TEST_F(JointTest, DisablingOrLosingABodyRemovesTheJoint) {
    for (int which = 0; which < 3; ++which) {
        auto& j = rig({90, 0.7f, 2});
        steps(5);
        EXPECT_EQ(world().jointCount(), 1);
        GameObject& frame = j.gameObject();
        if (which == 0) j.setEnabled(false);
        if (which == 1) engine.destroy(wheel);
        if (which == 2) frame.getComponent<Rigidbody2D>()->setEnabled(false);
        engine.flush();
        EXPECT_EQ(world().jointCount(), 0) << which;
        steps(40);  // nothing dangles
        if (which == 0) {
            EXPECT_LT(wheel->transform().position().y, -6);  // the wheel falls free
            j.setEnabled(true);
            steps(1);
            EXPECT_EQ(world().jointCount(), 1);
        }
        if (which == 2) {
            frame.getComponent<Rigidbody2D>()->setEnabled(true);
            steps(1);
            EXPECT_EQ(world().jointCount(), 1);  // rebuilt once both bodies are back
        }
        engine.destroy(&frame);
        engine.flush();
        steps(1);
        EXPECT_EQ(world().jointCount(), 0);
    }
}

TEST_F(JointTest, JointWaitsForItsBodiesAndRefusesItsOwn) {
    auto& a = engine.createObject("a");
    auto& j = a.addComponent<HingeJoint2D>();
    engine.log().mark();
    steps(1);
    EXPECT_FALSE(j.isBuilt());
    EXPECT_TRUE(engine.log().containsSinceMark("HingeJoint2D on 'a' needs a Rigidbody2D"));
    auto& rb = a.addComponent<Rigidbody2D>();
    steps(1);
    EXPECT_TRUE(j.isBuilt());  // to a fixed world point
    j.setConnectedBody(&rb);
    steps(1);
    EXPECT_FALSE(j.isBuilt());
    EXPECT_TRUE(engine.log().containsSinceMark("connected to its own body"));
}

TEST_F(JointTest, HingeDistanceAndSpringHoldTheirAnchors) {
    struct Case {
        const char* kind;
        float start;    // the bob starts this far to the right of the pivot
        Vec2 push;      // starting velocity of the bob, units/s
        float minDist, maxDist;  // distance pivot-bob it must keep over 3 s
    };
    const Case cases[] = {
        {"hinge", 5, {0, 0}, 4.95f, 5.05f},
        {"distance", 5, {-20, 10}, 4.95f, 5.05f},
        {"rope", 5, {-20, 10}, 0.5f, 5.05f},  // max distance only: it may come closer
        {"spring", 5, {0, 0}, 4.0f, 8.0f},
    };
    for (const Case& c : cases) {
        auto& pivot = engine.createObject("pivot");
        pivot.addComponent<Rigidbody2D>().setBodyType(BodyType2D::Static);
        auto& bob = ball({c.start, 0}, 0.5f, "bob");
        Joint2D* j = nullptr;
        std::string k = c.kind;
        if (k == "hinge") j = &pivot.addComponent<HingeJoint2D>();
        if (k == "distance" || k == "rope") {
            auto& d = pivot.addComponent<DistanceJoint2D>();
            d.setMaxDistanceOnly(k == "rope");
            j = &d;
        }
        if (k == "spring") {
            auto& s = pivot.addComponent<SpringJoint2D>();
            s.setDistance(5);
            s.setFrequency(3);
            s.setDampingRatio(0.5f);
            j = &s;
        }
        if (k == "hinge") j->setAnchor({0, 0});
        j->setConnectedBody(&rbOf(bob));
        if (k == "hinge") j->setConnectedAnchor({-c.start, 0});
        rbOf(bob).setVelocity(c.push);
        float lo = 1e9f, hi = 0;
        for (int i = 0; i < 150; ++i) {
            steps(1);
            float d = rbOf(bob).position().length();
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        SCOPED_TRACE(c.kind);
        EXPECT_TRUE(j->isBuilt());
        EXPECT_GE(lo, c.minDist);
        EXPECT_LE(hi, c.maxDist);
        if (k == "rope") {
            EXPECT_LT(lo, 4.0f);  // it did slacken
        }
        engine.destroy(&pivot);
        engine.destroy(&bob);
        engine.flush();
    }
}

}  // namespace
}  // namespace kes::test
