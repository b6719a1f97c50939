// Collider geometry: concave outlines, scale, run-time changes and the
// degenerate shapes Box2D would abort on.
#include "physics_fixture.h"

namespace kes::test {
namespace {

using ShapeTest = PhysicsTest;

// If the collider filled the outline's convex hull, the hollow would be solid. The empty point at
// (0, 6) and the ball settling at y 3, floor top 2 plus radius 1, rule that out.
TEST_F(ShapeTest, ConcaveOutlineIsSolidOnlyWhereItIs) {
    // A U-shaped cup, 20 wide, walls 2 thick, floor at y = 0..2.
    auto& cup = engine.createObject("cup");
    auto& poly = cup.addComponent<PolygonCollider2D>();
    poly.setPath(0, {{-10, 0}, {10, 0}, {10, 10}, {8, 10}, {8, 2}, {-8, 2}, {-8, 10}, {-10, 10}});
    EXPECT_TRUE(Physics2D::overlapPoint({9, 9}));    // right wall
    EXPECT_TRUE(Physics2D::overlapPoint({0, 1}));    // floor
    EXPECT_FALSE(Physics2D::overlapPoint({0, 6}));   // the hollow
    EXPECT_FALSE(Physics2D::overlapPoint({0, 11}));  // above
    auto& b = ball({0, 8}, 1);
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 3, 0.15f);  // rests on the cup's floor, inside it

    // A second cup of the same outline is cut once for both; a changed outline is cut anew.
    auto& twin = engine.createObject("twin");
    twin.transform().setPosition({100, 0, 0});
    twin.addComponent<PolygonCollider2D>().setPath(0, {{-10, 0}, {10, 0}, {10, 10}, {8, 10}, {8, 2}, {-8, 2}, {-8, 10}, {-10, 10}});
    // Only the first cup becomes a full block. The twin must keep its hollow at (100, 6), so
    // editing one collider may not alter parts shared with another of the same outline. The ball
    // rests too low to be what is found at (0, 6).
    poly.setPath(0, {{-10, 0}, {10, 0}, {10, 10}, {-10, 10}});
    struct Probe {
        Vec2 at;
        bool solid;
    };
    for (Probe p : {Probe{{109, 9}, true}, Probe{{100, 1}, true}, Probe{{100, 6}, false}, Probe{{0, 6}, true}})
        EXPECT_EQ(Physics2D::overlapPoint(p.at) != nullptr, p.solid) << p.at.x << ", " << p.at.y;
}

// A Box2D polygon holds at most 8 vertices, so even this convex disc of 20 has to be split. The
// probes sit just inside radius 3 at opposite ends, where a lost piece would show.
TEST_F(ShapeTest, SeveralPathsAndLongConvexOutlines) {
    auto& o = engine.createObject("islands");
    auto& poly = o.addComponent<PolygonCollider2D>();
    std::vector<Vec2> disc;
    for (int i = 0; i < 20; ++i) disc.push_back(rotate2({3, 0}, i * 18.0f));  // 20 vertices
    poly.addPath(disc);
    std::vector<Vec2> square{{20, -1}, {22, -1}, {22, 1}, {20, 1}};
    poly.addPath(square);
    EXPECT_EQ(poly.pathCount(), 2);
    EXPECT_TRUE(Physics2D::overlapPoint({2.8f, 0}));
    EXPECT_TRUE(Physics2D::overlapPoint({-2.8f, 0.2f}));
    EXPECT_TRUE(Physics2D::overlapPoint({21, 0}));
    EXPECT_FALSE(Physics2D::overlapPoint({10, 0}));
    // Lowering the count drops the last path, the square, so its middle is empty again.
    poly.setPathCount(1);
    EXPECT_FALSE(Physics2D::overlapPoint({21, 0}));
}

TEST_F(ShapeTest, ObjectScaleAndOffsetApplyToShapes) {
    ground(0);
    auto& b = ball({0, 10}, 1);
    // Radius 1 times scale 3 leaves the ball's centre resting at y 3.
    b.transform().setLocalScale({3, 3, 1});
    steps(120);
    EXPECT_NEAR(b.transform().position().y, 3, 0.15f);
    auto& box = wall({20, 0}, {2, 2});
    // Only x is scaled: the centre moves to 20 + 1 * 2 = 22 and the half-width becomes 2, so the
    // box covers x 20 to 24. Its height stays within y -1 to 1, which is why (20.5, 1.2) misses.
    box.transform().setLocalScale({2, 1, 1});
    box.getComponent<BoxCollider2D>()->setOffset({1, 0});
    EXPECT_TRUE(Physics2D::overlapPoint({23.9f, 0}));  // offset 1 and half-width 1, both scaled by 2
    EXPECT_FALSE(Physics2D::overlapPoint({20.5f, 1.2f}));
}

TEST_F(ShapeTest, RadiusChangedAtRunTime) {
    ground(0);
    auto& b = ball({0, 3}, 1);
    auto& log = b.addComponent<ContactLog>();
    steps(100);
    EXPECT_NEAR(b.transform().position().y, 1, 0.15f);
    // The larger circle starts out sunk 1 unit into the ground, and the solver has 50 steps, one
    // second, to push it up to y 2.
    b.getComponent<CircleCollider2D>()->setRadius(2);
    steps(50);
    EXPECT_NEAR(b.transform().position().y, 2, 0.15f);
    EXPECT_EQ(log.enters, 1);  // resized in place, not a new contact
    EXPECT_EQ(log.exits, 0);
    // The area has grown fourfold, yet the mass stays 1: resizing the shape must not change it.
    EXPECT_FLOAT_EQ(rbOf(b).mass(), 1);
}

// Box2D asserts that neighbouring chain points are more than its linear slop of 0.005 m apart,
// which is 0.05 units here. The close pairs are 0.01 and 0.001 units apart.
TEST_F(ShapeTest, ShortChainEdgesAreRepaired) {
    auto& g = engine.createObject("bumpy");
    // Points 1 mm (0.01 units) apart in places: Box2D would abort on them.
    g.addComponent<EdgeCollider2D>().setPoints({{-20, 0}, {-5, 0}, {-4.99f, 0}, {0, 0}, {0.001f, 0}, {20, 0}});
    // The mark is set after setPoints, so the warning must be logged later than that call to be
    // found.
    engine.log().mark();
    auto& b = ball({-3, 3}, 1);
    steps(100);
    EXPECT_TRUE(engine.log().containsSinceMark("EdgeCollider2D on 'bumpy'"));
    // The repaired chain still carries the ball, so the fix does not cost the ground its solidity.
    EXPECT_NEAR(b.transform().position().y, 1, 0.15f);
}

TEST_F(ShapeTest, OneSidedEdgeIsSolidOnlyFromItsLeft) {
    auto& g = engine.createObject("ledge");
    auto& e = g.addComponent<EdgeCollider2D>();
    e.setPoints({{-20, 0}, {20, 0}});
    e.setOneSided(true);  // drawn left to right: solid from above
    auto& above = ball({0, 3}, 1, "above");
    auto& below = ball({5, -2}, 1, "below");
    rbOf(below).setVelocity({0, 20});
    // Without gravity, 20 units/s over 60 steps of 0.02 s makes 24 units of travel, so the ball
    // ends well above y 5 unless the edge stops it.
    rbOf(below).setGravityScale(0);
    steps(60);
    EXPECT_NEAR(above.transform().position().y, 1, 0.15f);
    EXPECT_GT(below.transform().position().y, 5);  // passed up through it
    // Queries see the edge from both sides, as Box2D casts rays on chains.
    EXPECT_TRUE(Physics2D::raycast({0, 5}, {0, -1}));
    // At x 10 the ray is clear of both balls, so the edge is what it hits.
    EXPECT_TRUE(Physics2D::raycast({10, -5}, {0, 1}));
}

// One degenerate collider: make puts it on the given object, and kind is the component name
// expected in the warning.
struct BadShape {
    // Used as the test's name suffix, so gtest needs it to be unique and free of spaces and
    // punctuation.
    const char* name;
    std::function<void(GameObject&)> make;
    const char* kind;
};

class BadShapeTest : public PhysicsTest, public ::testing::WithParamInterface<BadShape> {};

// The rejected collider stays on its object as a component but is kept out of the simulation. The
// mark comes before make, so the warning counts whether it is logged while the shape is set or
// when it is built.
TEST_P(BadShapeTest, DegenerateShapeIsRejectedWithAWarningNamingTheObject) {
    auto& o = engine.createObject("broken");
    engine.log().mark();
    GetParam().make(o);
    steps(2);
    auto* c = o.getComponent<Collider2D>();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->inSimulation());
    EXPECT_TRUE(engine.log().containsSinceMark(std::string(GetParam().kind) + " on 'broken'"))
        << "log: " << (engine.log().recent(1).empty() ? "" : engine.log().recent(1)[0]);
    // The world still works around it.
    auto& b = ball({0, 30});
    steps(5);
    // A NaN or infinity spreading from the bad shape would show up in this unrelated ball's
    // position.
    EXPECT_TRUE(rbOf(b).position().finite());
}

// The cases break in different ways: too few points, no area, a size too small for Box2D, a zero
// extent, or points so close that they amount to one.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BadShapeTest,
    ::testing::Values(
        BadShape{"twoPointPolygon",
                 [](GameObject& o) { o.addComponent<PolygonCollider2D>().setPath(0, {{0, 0}, {1, 0}}); },
                 "PolygonCollider2D"},
        BadShape{"collinearPolygon",
                 [](GameObject& o) { o.addComponent<PolygonCollider2D>().setPath(0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}); },
                 "PolygonCollider2D"},
        BadShape{"tinyPolygon",
                 [](GameObject& o) {
                     // This triangle does have an area, but its legs are only 0.0001 m long, far
                     // below Box2D's slop.
                     o.addComponent<PolygonCollider2D>().setPath(0, {{0, 0}, {0.001f, 0}, {0, 0.001f}});
                 },
                 "PolygonCollider2D"},
        BadShape{"zeroBox", [](GameObject& o) { o.addComponent<BoxCollider2D>().setSize({0, 5}); }, "BoxCollider2D"},
        BadShape{"zeroRadius", [](GameObject& o) { o.addComponent<CircleCollider2D>().setRadius(0); },
                 "CircleCollider2D"},
        BadShape{"flattenedByScale",
                 [](GameObject& o) {
                     // The box keeps its default size and only the scale flattens it, so the check
                     // has to look at the scaled shape.
                     o.transform().setLocalScale({1, 0, 1});
                     o.addComponent<BoxCollider2D>();
                 },
                 "BoxCollider2D"},
        BadShape{"edgeOfOnePoint",
                 [](GameObject& o) { o.addComponent<EdgeCollider2D>().setPoints({{0, 0}, {0.001f, 0}}); },
                 "EdgeCollider2D"},
        BadShape{"emptyEdge", [](GameObject& o) { o.addComponent<EdgeCollider2D>().setPoints({}); },
                 "EdgeCollider2D"}),
    [](const ::testing::TestParamInfo<BadShape>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kes::test
