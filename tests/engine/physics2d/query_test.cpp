// Ray casts, line casts and overlap tests against layer masks.
#include <random>

#include "engine/physics2d/box2d_bridge.h"
#include "physics_fixture.h"

namespace kes::test {
namespace {

using QueryTest = PhysicsTest;

// The chain lies along y = -2 from x 4000 to 5000, so the distance of a straight drop is the
// origin's height plus 2: 12.5, 2, 252 and 5 for the four cases. At such x values a float has less
// precision left for fractions than near the origin.
TEST_F(QueryTest, RayDownOntoAFlatChainReportsTheExactDistanceAndLayer) {
    auto& g = engine.createObject("track");
    g.layer = kGroundLayer;
    // A tile-long chain with many points, placed far along the track.
    std::vector<Vec2> pts;
    // 101 points 10 units apart make 100 edges; the case at x 4500 lands exactly on the vertex of
    // i = 50, where two edges meet.
    for (int i = 0; i <= 100; ++i) pts.push_back({i * 10.0f, 0});
    g.transform().setPosition({4000, -2, 0});
    g.addComponent<EdgeCollider2D>().setPoints(pts);

    struct Case {
        Vec2 origin;
        float distance;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The last case reaches 5.5 for a surface 5 away, so a finite reach that just suffices is
    // tried beside the infinite ones.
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
    // The chain is 12 below this origin, so the ray ends 0.1 above it.
    EXPECT_FALSE(Physics2D::raycast({4003, 10}, {0, -1}, 11.9f));  // too short
    EXPECT_FALSE(Physics2D::raycast({4003, 10}, {0, 1}));          // pointing away
    EXPECT_FALSE(Physics2D::raycast({3000, 10}, {0, -1}));         // past the end
}

// The box tops are at y 6 and y 1, so from y 20 they are 14 and 19 away.
TEST_F(QueryTest, RayReportsTheNearestColliderOnItsLayers) {
    auto& far = wall({0, 0}, {2, 2}, "far");
    far.layer = 8;
    auto& near = wall({0, 5}, {2, 2}, "near");
    near.layer = 9;
    // The direction has length 2, yet the distance must still come out as 14: it is measured in
    // units, not in multiples of the vector passed in.
    auto hit = Physics2D::raycast({0, 20}, {0, -2});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.gameObject(), &near);
    EXPECT_NEAR(hit.distance, 14, 1e-3f);
    // The fraction is a share of the whole reach, which is kUnlimitedDistance when no distance is
    // given.
    EXPECT_NEAR(hit.fraction, 14 / Physics2D::kUnlimitedDistance, 1e-9f);
    hit = Physics2D::raycast({0, 20}, {0, -1}, 100, layerMask({8}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.gameObject(), &far);
    EXPECT_NEAR(hit.distance, 19, 1e-3f);
}

// The wall's left face is at 10 - 0.5 = 9.5, so a line ending at 9 misses it, while one ending at
// 20 meets it at 9.5 / 20 = 0.475 of its length. The normal faces back toward the start.
TEST_F(QueryTest, LinecastStopsAtItsEndPoint) {
    wall({10, 0}, {1, 10});
    EXPECT_FALSE(Physics2D::linecast({0, 0}, {9, 0}));
    auto hit = Physics2D::linecast({0, 0}, {20, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.x, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.fraction, 9.5f / 20, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-4f);
}

// Box a ends at x 1 and ball b begins at x 2, so a circle centred at 1.5 is 0.5 from both. Radius
// 0.6 touches the two and the mask decides which one is named; radius 0.4 touches neither.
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
    // Point, circle and ray queries all obey this setting, so the trigger drops out and the count
    // within radius 10 goes from 3 to 2. The fixture's TearDown resets it for the next test.
    Physics2D::setQueriesHitTriggers(false);
    EXPECT_EQ(Physics2D::overlapPoint({-3, 0}), nullptr);
    EXPECT_EQ(Physics2D::overlapCircleAll({0, 0}, 10).size(), 2u);
    EXPECT_FALSE(Physics2D::raycast({-3, 5}, {0, -1}, 10, layerMask({0})));
}

// A chain is only a line, so the circle has to come within its radius of it: 0.9 is near enough
// for radius 1, 1.5 is not.
TEST_F(QueryTest, OverlapCircleAgainstALongChain) {
    auto& g = ground(0, 500);
    EXPECT_EQ(Physics2D::overlapCircle({120, 0.9f}, 1), g.getComponent<Collider2D>());
    EXPECT_EQ(Physics2D::overlapCircle({120, 1.5f}, 1), nullptr);
}

// No step runs here, so each query has to bring the physics world up to date with the creation,
// move or deactivation before it answers.
TEST_F(QueryTest, QueriesSeeObjectsMadeAndMovedThisFrame) {
    auto& w = wall({0, 0}, {2, 2});
    EXPECT_TRUE(Physics2D::overlapPoint({0, 0}));
    w.transform().setPosition({50, 0, 0});
    EXPECT_FALSE(Physics2D::overlapPoint({0, 0}));
    EXPECT_TRUE(Physics2D::overlapPoint({50, 0}));
    w.setActive(false);
    EXPECT_FALSE(Physics2D::overlapPoint({50, 0}));
}

// The box stands where well-formed versions of these queries would find it; a ray down from y 5,
// for one, meets its top at y 1. An empty answer therefore comes from the bad argument itself.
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

// What Box2D's own world queries answer, the way the layer asked them before it took shortcuts.
struct PlainRay : b2RayCastCallback {
    b2Fixture* best = nullptr;
    b2Vec2 point{0, 0}, normal{0, 0};
    float fraction = 1;
    // Returning fr clips the ray to this hit, so Box2D goes on to report only nearer fixtures and
    // the one stored last is the nearest. If best is still null after the cast, nothing was hit.
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
        best = f;
        point = p;
        normal = n;
        fraction = fr;
        return fr;
    }
};

// Reference answer for overlapCircleAll: Box2D's tree names candidates by bounding box, then their
// children are tested one by one. Colliders come out in the order the tree first led to them, and
// callers compare that order too.
std::vector<Collider2D*> plainOverlapAll(b2World& world, Vec2 at, float radius) {
    struct Cb : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
            found.push_back(f);
            return true;
        }
    } cb;
    b2CircleShape circle;
    // Box2D works in metres, hence the conversion; the lower bound keeps the circle's radius above
    // zero even when 0 is passed.
    circle.m_radius = std::max(phys::lenM(radius), 1e-6f);
    b2Transform xf(phys::toM(at), b2Rot(0));
    b2AABB box;
    circle.ComputeAABB(&box, xf, 0);
    world.QueryAABB(&cb, box);
    std::vector<Collider2D*> out;
    std::vector<b2Fixture*> tested;
    for (b2Fixture* f : cb.found) {
        auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
        // A chain has one tree entry per edge, so the same fixture can be found many times. The
        // first check avoids repeating a test already made, the second keeps a collider with
        // several fixtures from being listed twice.
        if (std::find(tested.begin(), tested.end(), f) != tested.end() || std::find(out.begin(), out.end(), c) != out.end())
            continue;
        tested.push_back(f);
        const b2Transform& bx = f->GetBody()->GetTransform();
        for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            b2AABB cbx;
            f->GetShape()->ComputeAABB(&cbx, bx, i);
            // The tree's boxes are fattened, so the child's own tight box is compared before the
            // shapes. One touching child settles the fixture.
            if (b2TestOverlap(cbx, box) && b2TestOverlap(&circle, 0, f->GetShape(), i, xf, bx)) {
                out.push_back(c);
                break;
            }
        }
    }
    return out;
}

// Hills of many short edges, boxes, balls, some asleep on the ground and some in the air.
void buildClutter(Engine& engine, std::mt19937& rng) {
    // Braced lists are evaluated left to right, so the draws follow a fixed order. Adding or
    // moving a u(rng) call changes everything built after it, and with it the hit counts the tests
    // rely on.
    std::uniform_real_distribution<float> u(-1, 1);
    for (int h = 0; h < 4; ++h) {
        auto& hill = engine.createObject("hill" + std::to_string(h));
        hill.layer = kGroundLayer;
        // Each hill is 400 wide, so the four follow one another from x -1000 to 600, each set 20
        // lower than the last.
        hill.transform().setPosition({h * 400.0f - 800, -20.0f * h, 0});
        std::vector<Vec2> pts;
        for (int i = 0; i <= 200; ++i) pts.push_back({i * 2.0f - 200, 30 * std::sin(i * 0.13f) + 4 * u(rng)});
        hill.addComponent<EdgeCollider2D>().setPoints(pts);
    }
    for (int i = 0; i < 40; ++i) {
        auto& w = engine.createObject("box" + std::to_string(i));
        w.layer = i % 3 == 0 ? kHazardLayer : kGroundLayer;
        w.transform().setPosition({800 * u(rng), 150 * u(rng), 0});
        w.transform().setRotation(Quat::axisAngle({0, 0, 1}, 180 * u(rng)));
        w.addComponent<BoxCollider2D>().setSize({2 + 6 * std::fabs(u(rng)), 2 + 6 * std::fabs(u(rng))});
        // Every fourth box gets a body and can fall; the others stay static.
        if (i % 4 == 0) w.addComponent<Rigidbody2D>();
    }
    for (int i = 0; i < 30; ++i) {
        auto& b = engine.createObject("ball" + std::to_string(i));
        b.layer = kGroundLayer;
        b.transform().setPosition({800 * u(rng), 150 * u(rng), 0});
        b.addComponent<CircleCollider2D>().setRadius(0.5f + 3 * std::fabs(u(rng)));
        if (i % 2 == 0) b.addComponent<Rigidbody2D>();
    }
}

// However raycast divides up its search, the collider, fraction, point and normal must equal those
// of one Box2D cast over the full length, down to the last bit. The fraction must therefore refer
// to the full reach.
TEST_F(QueryTest, RaysGiveTheBitsOfAPlainWholeLengthCastWhateverTheirReach) {
    std::mt19937 rng(20);
    buildClutter(engine, rng);
    steps(30);  // some things fall and settle, so the tree is a worked one
    b2World& w = world().impl().world;
    std::uniform_real_distribution<float> u(-1, 1);
    int hits = 0, farHits = 0;
    for (int i = 0; i < 3000; ++i) {
        Vec2 from{900 * u(rng), 200 * u(rng)};
        // Straight down like the wheels, any direction, and the odd grazing one.
        Vec2 dir = i % 3 == 0 ? Vec2{0, -1} : Vec2{u(rng), u(rng)};
        if (dir.length() < 0.05f) dir = {1, 0};
        const float reaches[] = {0.5f, 3, 40, 61, 59.9f, 300, Physics2D::kUnlimitedDistance};
        // The cycles of 3, 5 and 7 share no factor, so every 105 rays pair each reach with each
        // kind of direction and mask. The reaches 59.9 and 61 lie on either side of the 60 units
        // that farHits counts from.
        float reach = reaches[i % 7];
        uint32_t mask = i % 5 == 0 ? (1u << kHazardLayer) : ~0u;
        RaycastHit2D got = Physics2D::raycast(from, dir, reach, mask);

        Vec2 d = dir.normalized();
        // The end point is computed in units and converted afterwards. Another order of operations
        // could round differently and upset the bitwise comparison.
        b2Vec2 p1 = phys::toM(from), p2 = phys::toM(from + d * reach);
        struct Masked : PlainRay {
            uint32_t mask;
            float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
                auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
                // -1 makes Box2D ignore this fixture and carry on with the ray unclipped; 0 would
                // end the cast.
                if (!((mask >> (c->layer() & 31)) & 1u)) return -1;
                return PlainRay::ReportFixture(f, p, n, fr);
            }
        } want;
        want.mask = mask;
        w.RayCast(&want, p1, p2);
        SCOPED_TRACE("ray " + std::to_string(i));
        // This has to be an ASSERT, as want.best is dereferenced below.
        ASSERT_EQ(bool(got), want.best != nullptr);
        if (!got) continue;
        ++hits;
        // Fraction times length gives metres; at 10 units to the metre, 6 is 60 units.
        if (want.fraction * (p2 - p1).Length() > 6) ++farHits;
        EXPECT_EQ(got.collider, reinterpret_cast<Collider2D*>(want.best->GetUserData().pointer));
        // Comparing bytes is stricter than ==, which would let 0.0 and -0.0 pass as equal.
        EXPECT_EQ(std::memcmp(&got.fraction, &want.fraction, sizeof(float)), 0);
        Vec2 point = phys::toU(want.point);
        EXPECT_EQ(std::memcmp(&got.point, &point, sizeof point), 0);
        EXPECT_EQ(std::memcmp(&got.normal.x, &want.normal.x, sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&got.normal.y, &want.normal.y, sizeof(float)), 0);
    }
    // Both kinds were tried: hits close by and hits beyond the first look.
    EXPECT_GT(hits - farHits, 150);
    EXPECT_GT(farHits, 150);
}

// The box's top is at y -1.5, close under the origin but off the mask. The ray must pass it and
// still go on to y -500, while the same ray without a mask names the box.
TEST_F(QueryTest, AnEndlessRayFindsGroundFarBelowAndSkipsNearColliderOffItsLayers) {
    auto& g = ground(-500);
    auto& near = wall({0, -2}, {4, 1}, "near");
    near.layer = kHazardLayer;
    RaycastHit2D hit = Physics2D::raycast({0, 0}, {0, -1}, Physics2D::kUnlimitedDistance, 1u << kGroundLayer);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.gameObject(), &g);
    EXPECT_NEAR(hit.distance, 500, 1e-2f);
    EXPECT_EQ(Physics2D::raycast({0, 0}, {0, -1}, Physics2D::kUnlimitedDistance).gameObject(), &near);
}

// No step runs inside the loop, so the scene stays the same between the answer under test and the
// reference.
TEST_F(QueryTest, OverlapsOnChainsNameWhatTheWholeChainTestNames) {
    std::mt19937 rng(7);
    buildClutter(engine, rng);
    // A chain of two far-apart points: its one edge is long and only its far end is near.
    auto& span = engine.createObject("span");
    span.addComponent<EdgeCollider2D>().setPoints({{-900, 300}, {-300, 320}, {900, 260}});
    steps(20);
    b2World& w = world().impl().world;
    // The random circles stay below y 200 + 40 = 240 and the span never dips under 260, so this
    // probe is what tests it. The edge passes x 899 at about y 260.05, within radius 1.
    EXPECT_EQ(Physics2D::overlapCircle({899, 260.5f}, 1), span.getComponent<Collider2D>());
    std::uniform_real_distribution<float> u(-1, 1);
    int nonEmpty = 0, several = 0;
    for (int i = 0; i < 3000; ++i) {
        Vec2 at{900 * u(rng), 200 * u(rng)};
        float r = i % 2 ? 1 + 3 * std::fabs(u(rng)) : 10 + 30 * std::fabs(u(rng));
        auto got = Physics2D::overlapCircleAll(at, r);  // first: it builds what waits near it
        auto want = plainOverlapAll(w, at, r);
        SCOPED_TRACE("circle " + std::to_string(i));
        ASSERT_EQ(got, want);  // the same colliders in the same order
        // The single-result query must name the first entry of the full list, so both calls agree
        // on which collider wins.
        EXPECT_EQ(Physics2D::overlapCircle(at, r), want.empty() ? nullptr : want[0]);
        nonEmpty += !want.empty();
        several += want.size() > 1;
    }
    // Two empty lists are equal as well; these counts make sure the comparison had real overlaps
    // to work on.
    EXPECT_GT(nonEmpty, 300);
    EXPECT_GT(several, 50);
}

// Anything remembered from one query must be dropped once a write could change the answer. The ray
// starts at y 50, so its distance is 50 minus the highest top below: 50 - 11 = 39 at first, 50 -
// 21 = 29 after the move.
TEST_F(QueryTest, EachQuerySeesWhatWasChangedSinceTheOneBefore) {
    ground(0);
    auto& w = wall({0, 10}, {2, 2});
    auto& rb = w.addComponent<Rigidbody2D>();
    // A kinematic body ignores gravity, so only the writes below change the distances.
    rb.setBodyType(BodyType2D::Kinematic);
    steps(1);
    auto down = [] { return Physics2D::raycast({0, 50}, {0, -1}, 100); };
    EXPECT_NEAR(down().distance, 39, 1e-3f);
    EXPECT_NEAR(down().distance, 39, 1e-3f);  // twice with nothing between
    w.transform().setPosition({0, 20, 0});
    EXPECT_NEAR(down().distance, 29, 1e-3f);
    w.layer = kHazardLayer;
    // The box has left the masked layer, so the ray goes on to the ground at y 0.
    EXPECT_EQ(Physics2D::raycast({0, 50}, {0, -1}, 100, 1u << kGroundLayer).distance, 50);
    EXPECT_EQ(Physics2D::overlapPoint({0, 20}, 1u << kGroundLayer), nullptr);
    w.layer = kGroundLayer;
    EXPECT_EQ(Physics2D::overlapPoint({0, 20}, 1u << kGroundLayer), w.getComponent<Collider2D>());
    auto& cap = engine.createObject("cap");
    cap.transform().setPosition({0, 40, 0});
    cap.addComponent<CircleCollider2D>().setRadius(1);
    EXPECT_NEAR(down().distance, 9, 1e-3f);
    cap.setActive(false);
    EXPECT_NEAR(down().distance, 29, 1e-3f);
    // Layer collision settings govern contacts, not queries, so the ray must still stop at the
    // box.
    Physics2D::setLayerCollision(kGroundLayer, kGroundLayer, false);
    EXPECT_NEAR(down().distance, 29, 1e-3f);
    w.getComponent<BoxCollider2D>()->setSize({2, 10});
    // A height of 10 puts the top at 20 + 5 = 25.
    EXPECT_NEAR(down().distance, 25, 1e-3f);
}

}  // namespace
}  // namespace kes::test
