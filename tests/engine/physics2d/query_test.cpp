// Ray casts, line casts and overlap tests against layer masks.
#include "physics_fixture.h"

namespace kes::test {
namespace {

using QueryTest = PhysicsTest;

TEST_F(QueryTest, RayDownOntoAFlatChainReportsTheExactDistanceAndLayer) {
    auto& g = engine.createObject("track");
    g.layer = kGroundLayer;
    // A tile-long chain with many points, placed far along the track.
    std::vector<Vec2> pts;
    for (int i = 0; i <= 100; ++i) pts.push_back({i * 10.0f, 0});
    g.transform().setPosition({4000, -2, 0});
    g.addComponent<EdgeCollider2D>().setPoints(pts);

    struct Case {
        Vec2 origin;
        float distance;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (Case c : {Case{{4003, 10.5f}, inf}, Case{{4500, 0}, inf}, Case{{4995.5f, 250}, inf}, Case{{4123, 3}, 5.5f}}) {
        RaycastHit2D hit = Physics2D::raycast(c.origin, {0, -1}, c.distance, layerMask({kGroundLayer}));
        ASSERT_TRUE(hit) << c.origin.x << "," << c.origin.y;
        float expected = c.origin.y + 2;
        EXPECT_NEAR(hit.distance, expected, 1e-3f);
        EXPECT_NEAR(hit.point.x, c.origin.x, 1e-3f);
        EXPECT_NEAR(hit.point.y, -2, 1e-3f);
        EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
        EXPECT_EQ(hit.gameObject(), &g);
        EXPECT_EQ(hit.gameObject()->layer, kGroundLayer);
        EXPECT_EQ(hit.rigidbody(), nullptr);
        // A mask without the track layer sees nothing.
        EXPECT_FALSE(Physics2D::raycast(c.origin, {0, -1}, c.distance, layerMask({kHazardLayer, 0})));
    }
    EXPECT_FALSE(Physics2D::raycast({4003, 10}, {0, -1}, 11.9f));  // too short
    EXPECT_FALSE(Physics2D::raycast({4003, 10}, {0, 1}));          // pointing away
    EXPECT_FALSE(Physics2D::raycast({3000, 10}, {0, -1}));         // past the end
}

TEST_F(QueryTest, RayReportsTheNearestColliderOnItsLayers) {
    auto& far = wall({0, 0}, {2, 2}, "far");
    far.layer = 8;
    auto& near = wall({0, 5}, {2, 2}, "near");
    near.layer = 9;
    auto hit = Physics2D::raycast({0, 20}, {0, -2});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.gameObject(), &near);
    EXPECT_NEAR(hit.distance, 14, 1e-3f);
    EXPECT_NEAR(hit.fraction, 14 / Physics2D::kUnlimitedDistance, 1e-9f);
    hit = Physics2D::raycast({0, 20}, {0, -1}, 100, layerMask({8}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.gameObject(), &far);
    EXPECT_NEAR(hit.distance, 19, 1e-3f);
}

TEST_F(QueryTest, LinecastStopsAtItsEndPoint) {
    wall({10, 0}, {1, 10});
    EXPECT_FALSE(Physics2D::linecast({0, 0}, {9, 0}));
    auto hit = Physics2D::linecast({0, 0}, {20, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.x, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.fraction, 9.5f / 20, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-4f);
}

TEST_F(QueryTest, OverlapsFindCollidersOnTheMaskedLayers) {
    auto& a = wall({0, 0}, {2, 2}, "a");
    a.layer = 8;
    auto& b = ball({3, 0}, 1, "b");
    b.layer = 9;
    rbOf(b).setGravityScale(0);
    auto& t = wall({-3, 0}, {1, 1}, "trigger");
    t.getComponent<BoxCollider2D>()->setTrigger(true);

    EXPECT_EQ(Physics2D::overlapCircle({1.5f, 0}, 0.6f, layerMask({8})), a.getComponent<Collider2D>());
    EXPECT_EQ(Physics2D::overlapCircle({1.5f, 0}, 0.6f, layerMask({9})), b.getComponent<Collider2D>());
    EXPECT_EQ(Physics2D::overlapCircle({1.5f, 0}, 0.4f, layerMask({9})), nullptr);
    EXPECT_EQ(Physics2D::overlapCircleAll({1.5f, 0}, 0.6f).size(), 2u);
    EXPECT_EQ(Physics2D::overlapCircleAll({0, 0}, 10).size(), 3u);
    EXPECT_EQ(Physics2D::overlapPoint({0.9f, 0.9f}), a.getComponent<Collider2D>());
    EXPECT_EQ(Physics2D::overlapPoint({1.1f, 1.1f}), nullptr);
    EXPECT_EQ(Physics2D::overlapPoint({3, 0.5f}, layerMask({9})), b.getComponent<Collider2D>());
    EXPECT_EQ(Physics2D::overlapPoint({3, 0.5f}, layerMask({8})), nullptr);
    EXPECT_TRUE(b.getComponent<Collider2D>()->overlapPoint({3.5f, 0}));

    EXPECT_EQ(Physics2D::overlapPoint({-3, 0}), t.getComponent<Collider2D>());
    Physics2D::setQueriesHitTriggers(false);
    EXPECT_EQ(Physics2D::overlapPoint({-3, 0}), nullptr);
    EXPECT_EQ(Physics2D::overlapCircleAll({0, 0}, 10).size(), 2u);
    EXPECT_FALSE(Physics2D::raycast({-3, 5}, {0, -1}, 10, layerMask({0})));
}

TEST_F(QueryTest, OverlapCircleAgainstALongChain) {
    auto& g = ground(0, 500);
    EXPECT_EQ(Physics2D::overlapCircle({120, 0.9f}, 1), g.getComponent<Collider2D>());
    EXPECT_EQ(Physics2D::overlapCircle({120, 1.5f}, 1), nullptr);
}

TEST_F(QueryTest, QueriesSeeObjectsMadeAndMovedThisFrame) {
    auto& w = wall({0, 0}, {2, 2});
    EXPECT_TRUE(Physics2D::overlapPoint({0, 0}));
    w.transform().setPosition({50, 0, 0});
    EXPECT_FALSE(Physics2D::overlapPoint({0, 0}));
    EXPECT_TRUE(Physics2D::overlapPoint({50, 0}));
    w.setActive(false);
    EXPECT_FALSE(Physics2D::overlapPoint({50, 0}));
}

TEST_F(QueryTest, BadQueriesAreRefusedQuietly) {
    wall({0, 0}, {2, 2});
    const float nan = std::nanf("");
    EXPECT_FALSE(Physics2D::raycast({nan, 0}, {0, -1}));
    EXPECT_FALSE(Physics2D::raycast({0, 5}, {0, 0}));
    EXPECT_FALSE(Physics2D::raycast({0, 5}, {0, -1}, 0));
    EXPECT_FALSE(Physics2D::raycast({0, 5}, {0, -1}, nan));
    EXPECT_FALSE(Physics2D::linecast({0, 5}, {0, 5}));
    EXPECT_EQ(Physics2D::overlapCircle({0, 0}, nan), nullptr);
    EXPECT_EQ(Physics2D::overlapCircle({0, 0}, -1), nullptr);
    EXPECT_EQ(Physics2D::overlapPoint({nan, nan}), nullptr);
}

}  // namespace
}  // namespace kes::test
