// Work spread over the steps: static colliders out of every moving body's
// reach wait, queries and moving bodies get them built in time, removed ones
// leave queries and contacts at once, and a game sees no difference.
#include <cmath>
#include <sstream>

#include "physics_fixture.h"

namespace kes::test {
namespace {

using SpreadTest = PhysicsTest;

constexpr float kTileLength = 500;
constexpr int kTileEdges = 50;  // three pieces and a bit once cut

float hills(float x) { return 4 * std::sin(x / 60) + 1.5f * std::sin(x / 17); }

/// Writes every event an object hears as "step kind other", for comparing runs.
struct EventTape : Component {
    std::vector<std::string>* tape = nullptr;
    const int* step = nullptr;
    void note(const char* kind, const std::string& other) {
        tape->push_back(std::to_string(*step) + " " + gameObject().name + " " + kind + " " + other);
    }
    void onCollisionEnter2D(const Collision2D& c) { note("enter", c.gameObject->name); }
    void onCollisionExit2D(const Collision2D& c) { note("exit", c.gameObject->name); }
    void onTriggerEnter2D(Collider2D& c) { note("trigger-enter", c.gameObject().name); }
    void onTriggerExit2D(Collider2D& c) { note("trigger-exit", c.gameObject().name); }
};

/// A wheel rolling along ground laid a tile at a time, two tiles ahead of it, as a
/// track is streamed; each tile brings coins along its ground and a box resting on a
/// ledge over it.
struct RollingRun {
    std::vector<Vec2> path;  // the wheel, every step
    std::vector<float> boxes;  // how far each box sank below where it was put (units), at the end
    std::vector<std::string> events;
    int maxWaiting = 0;  // the most pieces that waited at once
};

RollingRun rollOverStreamedTiles(bool spreading, int tiles = 5) {
    Engine engine;
    engine.log().setConsoleLevel(LogLevel::None);
    Physics2D::resetSettings();
    RollingRun run;
    int step = 0;
    auto tape = [&](GameObject& o) {
        auto& t = o.addComponent<EventTape>();
        t.tape = &run.events;
        t.step = &step;
    };
    std::vector<GameObject*> boxes;
    auto layTile = [&](int k) {
        auto& tile = engine.createObject("tile" + std::to_string(k));
        tile.layer = kGroundLayer;
        tile.transform().setPosition({k * kTileLength, 0, 0});
        std::vector<Vec2> pts;
        for (int i = 0; i <= kTileEdges; ++i) {
            float x = i * kTileLength / kTileEdges;
            pts.push_back({x, hills(k * kTileLength + x)});
        }
        auto& edge = tile.addComponent<EdgeCollider2D>();
        edge.setPoints(pts);
        edge.setOneSided(true);
        tape(tile);
        for (int c = 0; c < 8; ++c) {
            float x = 30 + c * 60.0f;
            auto& coin = engine.createObject("coin" + std::to_string(k) + "." + std::to_string(c), &tile);
            coin.transform().setLocalPosition({x, hills(k * kTileLength + x) + 3, 0});
            auto& col = coin.addComponent<CircleCollider2D>();
            col.setRadius(2);
            col.setTrigger(true);
            tape(coin);
        }
        auto& ledge = engine.createObject("ledge" + std::to_string(k), &tile);
        ledge.transform().setLocalPosition({250, 40, 0});
        ledge.addComponent<BoxCollider2D>().setSize({30, 2});
        auto& box = engine.createObject("box" + std::to_string(k));
        box.transform().setPosition({k * kTileLength + 250, 43, 0});
        box.addComponent<Rigidbody2D>();
        box.addComponent<BoxCollider2D>().setSize({4, 4});
        tape(box);
        boxes.push_back(&box);
    };
    auto& world = engine.activeScene().module<PhysicsWorld2D>();
    world.setSpreading(spreading);
    layTile(0);
    layTile(1);
    auto& wheel = engine.createObject("wheel");
    wheel.transform().setPosition({20, hills(20) + 1.6f, 0});
    auto& rb = wheel.addComponent<Rigidbody2D>();
    wheel.addComponent<CircleCollider2D>().setRadius(1.5f);
    rb.setVelocity({90, 0});
    rb.setAngularVelocity(-90 / 1.5f * kRad2Deg);  // rolling, not skidding
    tape(wheel);
    int laid = 2;
    for (step = 0; step < 1400; ++step) {
        // The next tile comes when the wheel reaches the start of the last one laid.
        if (laid < tiles && wheel.transform().position().x > (laid - 1) * kTileLength) layTile(laid++);
        engine.frame(0.02f);
        run.path.push_back(wheel.transform().position().xy());
        run.maxWaiting = std::max(run.maxWaiting, world.waitingPieces());
    }
    for (size_t k = 0; k < boxes.size(); ++k) run.boxes.push_back(43 - boxes[k]->transform().position().y);
    return run;
}

/// The events of each step in a fixed order: within a step Box2D reports in the
/// order it made the contacts, which depends on when each piece entered.
std::vector<std::string> sortedWithinSteps(std::vector<std::string> e) {
    std::stable_sort(e.begin(), e.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a) < std::stoi(b);
    });
    for (size_t i = 0, j; i < e.size(); i = j) {
        for (j = i; j < e.size() && std::stoi(e[j]) == std::stoi(e[i]);) ++j;
        std::sort(e.begin() + long(i), e.begin() + long(j));
    }
    return e;
}

TEST_F(SpreadTest, StreamedGroundRollsAndReportsAsIfBuiltAtOnce) {
    RollingRun spread = rollOverStreamedTiles(true), direct = rollOverStreamedTiles(false);
    EXPECT_GE(spread.maxWaiting, 8) << "the tiles ahead should have waited";
    EXPECT_EQ(direct.maxWaiting, 0);
    ASSERT_EQ(spread.path.size(), direct.path.size());
    // It rolled over all five tiles, on the ground, never through it.
    EXPECT_GT(spread.path.back().x, 3.5f * kTileLength);
    float worst = 0;
    for (size_t i = 0; i < spread.path.size(); ++i) {
        Vec2 p = spread.path[i];
        EXPECT_GT(p.y, hills(p.x) - 0.5f) << "step " << i << " at x " << p.x;
        worst = std::max(worst, (p - direct.path[i]).length());
    }
    EXPECT_LT(worst, 0.01f) << "the path drifts from the one built at once";
    for (size_t k = 0; k < spread.boxes.size(); ++k) {
        EXPECT_NEAR(spread.boxes[k], direct.boxes[k], 0.01f) << "box " << k;
        EXPECT_LT(spread.boxes[k], 1.0f) << "box " << k << " fell off its ledge";
    }
    EXPECT_GT(direct.events.size(), 40u);
    EXPECT_EQ(sortedWithinSteps(spread.events), sortedWithinSteps(direct.events));
}

TEST_F(SpreadTest, TheSameRunSpreadsItsWorkTheSameWay) {
    RollingRun a = rollOverStreamedTiles(true, 3), b = rollOverStreamedTiles(true, 3);
    ASSERT_EQ(a.path.size(), b.path.size());
    for (size_t i = 0; i < a.path.size(); ++i) ASSERT_TRUE(a.path[i] == b.path[i]) << "step " << i;
    EXPECT_EQ(a.events, b.events);  // in the same order, too
}

/// A world that has stepped with one moving body far away, so what comes now waits.
class WaitingTest : public SpreadTest {
protected:
    void SetUp() override {
        SpreadTest::SetUp();
        far_ = &ball({-5000, 0});
        rbOf(*far_).setGravityScale(0);
        steps(1);
    }
    GameObject* far_ = nullptr;
};

struct QueryCase {
    const char* name;
    std::function<bool(GameObject&)> hits;  // the query, at a static box of 4x4 at (100, 0)
};

class WaitingQueryTest : public WaitingTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(WaitingQueryTest, AQueryFindsAColliderThatIsStillWaiting) {
    auto& w = wall({100, 0}, {4, 4}, "waiting");
    world().sync();
    ASSERT_EQ(world().waitingPieces(), 1);
    EXPECT_TRUE(w.getComponent<BoxCollider2D>()->inSimulation());
    EXPECT_EQ(world().bodyCount(), 2);  // the far ball and the waiting box
    EXPECT_TRUE(GetParam().hits(w));
    EXPECT_EQ(world().waitingPieces(), 0);
    EXPECT_EQ(world().bodyCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    EveryQuery, WaitingQueryTest,
    ::testing::Values(
        QueryCase{"raycast", [](GameObject& w) { return Physics2D::raycast({100, 50}, {0, -1}).gameObject() == &w; }},
        QueryCase{"linecast", [](GameObject& w) { return Physics2D::linecast({0, 1}, {200, 1}).gameObject() == &w; }},
        QueryCase{"overlapCircle",
                  [](GameObject& w) { return Physics2D::overlapCircle({103, 0}, 2) == w.getComponent<Collider2D>(); }},
        QueryCase{"overlapCircleAll",
                  [](GameObject& w) {
                      auto all = Physics2D::overlapCircleAll({97, 3}, 2);
                      return all.size() == 1 && all[0] == w.getComponent<Collider2D>();
                  }},
        QueryCase{"overlapPoint",
                  [](GameObject& w) { return Physics2D::overlapPoint({101, -1}) == w.getComponent<Collider2D>(); }},
        QueryCase{"colliderOverlapPoint",
                  [](GameObject& w) { return w.getComponent<Collider2D>()->overlapPoint({99, 1}); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaitingTest, AQueryBuildsOnlyWhatItTouches) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= 160; ++i) pts.push_back({i * 10.0f, 0});  // twenty pieces of 8 edges
    auto& g = engine.createObject("track");
    g.addComponent<EdgeCollider2D>().setPoints(pts);
    world().sync();
    EXPECT_EQ(world().waitingPieces(), 1);  // a rough box until something needs its shapes
    RaycastHit2D hit = Physics2D::raycast({805, 30}, {0, -1}, 100);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.y, 0, 1e-3f);
    EXPECT_EQ(world().waitingPieces(), 38);  // both sides of the edge, twenty pieces each, less the two it met
}

// Sketches wait in a list a removal reorders: each must still be found where its object is now.
TEST_F(WaitingTest, SketchesAreFoundWhereTheyAreAfterOthersGoOrMove) {
    std::vector<GameObject*> w;
    for (int i = 0; i < 4; ++i) w.push_back(&wall({100.0f * float(i + 1), 0}, {4, 4}, "w" + std::to_string(i)));
    world().sync();
    ASSERT_EQ(world().waitingPieces(), 4);
    w[1]->getComponent<BoxCollider2D>()->setEnabled(false);
    w[2]->transform().setPosition({600, 0, 0});
    world().sync();
    EXPECT_EQ(world().waitingPieces(), 3);
    EXPECT_EQ(Physics2D::overlapPoint({200, 0}), nullptr) << "the removed one";
    EXPECT_EQ(Physics2D::overlapPoint({300, 0}), nullptr) << "where the moved one was";
    EXPECT_EQ(world().waitingPieces(), 3) << "nothing built where nothing waits";
    EXPECT_EQ(Physics2D::overlapPoint({600, 0}), w[2]->getComponent<Collider2D>());
    EXPECT_EQ(Physics2D::overlapPoint({400, 0}), w[3]->getComponent<Collider2D>());
    RaycastHit2D hit = Physics2D::raycast({0, 1}, {1, 0}, 1000);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, w[0]->getComponent<Collider2D>());
    EXPECT_EQ(world().waitingPieces(), 0);
}

TEST_F(WaitingTest, AFastBodyHeadingForWaitingGroundMeetsIt) {
    // Below, out of the bullet's reach but nearer than the wall: the budget is busy with it.
    std::vector<Vec2> pts;
    for (int i = 0; i <= 2400; ++i) pts.push_back({i * 0.25f - 300, 0});
    auto& decoy = engine.createObject("decoy");
    decoy.transform().setPosition({0, -1000, 0});
    auto& edge = decoy.addComponent<EdgeCollider2D>();
    edge.setPoints(pts);
    edge.setOneSided(true);
    auto& w = wall({1500, 0}, {10, 200}, "far wall");
    auto& log = w.addComponent<ContactLog>();
    auto& b = ball({0, 0}, 1, "bullet");
    rbOf(b).setGravityScale(0);
    rbOf(b).setVelocity({900, 0});  // near the most Box2D lets a body travel in a step
    world().sync();
    ASSERT_EQ(world().waitingPieces(), 2);
    float furthest = 0;
    for (int i = 0; i < 100 && log.enters == 0; ++i) {
        steps(1);
        furthest = std::max(furthest, b.transform().position().x);
    }
    EXPECT_EQ(log.enters, 1);
    EXPECT_LT(furthest, 1495) << "it went into the wall";
    EXPECT_GT(world().waitingPieces(), 0) << "the budget was done: the wall may have come by it, not by the bullet's reach";
}

TEST_F(WaitingTest, ABodyTeleportedOntoWaitingGroundLandsOnIt) {
    auto& g = ground(0, 100);
    g.transform().setPosition({2000, 0, 0});
    world().sync();
    ASSERT_GT(world().waitingPieces(), 0);
    auto& b = ball({0, 50}, 1);
    auto& log = b.addComponent<ContactLog>();
    steps(1);
    b.transform().setPosition({2000, 1.2f, 0});  // a hair above the ground
    steps(50);
    EXPECT_EQ(log.enters, 1);
    EXPECT_NEAR(b.transform().position().y, 1, 0.15f);
}

TEST_F(WaitingTest, AStaticBodyThatStartsToMoveBringsItsShapes) {
    auto& o = wall({500, 0}, {4, 4}, "crate");
    auto& rb = o.addComponent<Rigidbody2D>();
    rb.setBodyType(BodyType2D::Static);
    auto& floor = wall({500, -10}, {40, 2}, "floor");
    auto& log = floor.addComponent<ContactLog>();
    world().sync();
    ASSERT_EQ(world().waitingPieces(), 2);
    rb.setBodyType(BodyType2D::Dynamic);
    EXPECT_EQ(world().waitingPieces(), 1) << "the crate's own shape comes at once";
    steps(60);
    EXPECT_EQ(log.enters, 1);
    EXPECT_NEAR(o.transform().position().y, -6.8f, 0.1f);  // resting on the floor, both skins between
}

TEST_F(WaitingTest, ARemovedColliderLeavesQueriesAndContactsAtOnce) {
    // A long shelf: hundreds of edges, freed over many steps.
    std::vector<Vec2> pts;
    for (int i = 0; i <= 400; ++i) pts.push_back({i * 2.0f - 400, 0});
    auto& shelf = engine.createObject("shelf");
    auto& edge = shelf.addComponent<EdgeCollider2D>();
    edge.setPoints(pts);
    world().sync();
    edge.overlapPoint({0, 0});  // builds all of it
    ASSERT_EQ(world().waitingPieces(), 0);
    ASSERT_TRUE(Physics2D::raycast({0, 10}, {0, -1}));
    engine.destroy(&shelf);
    steps(1);
    EXPECT_EQ(world().bodiesToFree(), 1) << "its body should wait to be freed";
    EXPECT_EQ(world().bodyCount(), 1);
    EXPECT_FALSE(Physics2D::raycast({0, 10}, {0, -1}));
    EXPECT_FALSE(Physics2D::linecast({-100, 0}, {100, 0}));
    EXPECT_EQ(Physics2D::overlapCircle({0, 0}, 5), nullptr);
    EXPECT_TRUE(Physics2D::overlapCircleAll({0, 0}, 5).empty());
    // Thrown right through where it was, with nothing to report, while it is still being freed.
    auto& b = ball({0, 3}, 1);
    rbOf(b).setVelocity({0, -30});
    auto& log = b.addComponent<ContactLog>();
    steps(8);
    EXPECT_GT(world().bodiesToFree(), 0);
    EXPECT_LT(b.transform().position().y, -1);
    EXPECT_EQ(log.enters + log.exits, 0);
    steps(200);
    EXPECT_EQ(world().bodiesToFree(), 0);
}

TEST_F(SpreadTest, ARemovedColliderWithContactsGoesAtOnceAsItAlwaysDid) {
    struct Seen {
        int enters, exits, toFree;
        float y;
    };
    auto dropShelf = [](bool spreading) {
        Engine engine;
        engine.log().setConsoleLevel(LogLevel::None);
        engine.activeScene().module<PhysicsWorld2D>().setSpreading(spreading);
        auto& w = engine.createObject("shelf");
        w.addComponent<BoxCollider2D>().setSize({20, 2});
        auto& b = engine.createObject("ball");
        b.transform().setPosition({0, 2.2f, 0});
        b.addComponent<Rigidbody2D>();
        b.addComponent<CircleCollider2D>().setRadius(1);
        auto& log = b.addComponent<ContactLog>();
        for (int i = 0; i < 30; ++i) engine.frame(0.02f);
        engine.destroy(&w);
        engine.frame(0.02f);
        Seen s{log.enters, 0, engine.activeScene().module<PhysicsWorld2D>().bodiesToFree(), 0};
        for (int i = 0; i < 20; ++i) engine.frame(0.02f);
        s.exits = log.exits;
        s.y = b.transform().position().y;
        return s;
    };
    Seen spread = dropShelf(true), direct = dropShelf(false);
    EXPECT_EQ(spread.enters, 1);
    EXPECT_EQ(spread.toFree, 0);
    EXPECT_EQ(spread.exits, direct.exits);
    EXPECT_FLOAT_EQ(spread.y, direct.y);
    EXPECT_LT(spread.y, 1.5f) << "it should fall once the shelf is gone";
}

TEST_F(WaitingTest, SwitchingOffFinishesWhatWaits) {
    auto& gone = wall({-300, 0}, {4, 4});
    world().sync();
    gone.getComponent<Collider2D>()->overlapPoint({-300, 0});
    engine.destroy(&gone);
    steps(1);
    for (int i = 0; i < 5; ++i) wall({100.0f * i, 0}, {4, 4});
    world().sync();
    ASSERT_GT(world().waitingPieces(), 0);
    ASSERT_EQ(world().bodiesToFree(), 1);
    world().setSpreading(false);
    EXPECT_EQ(world().waitingPieces(), 0);
    EXPECT_EQ(world().bodiesToFree(), 0);
    EXPECT_EQ(world().bodyCount(), 6);
    wall({900, 0}, {4, 4});
    world().sync();
    EXPECT_EQ(world().waitingPieces(), 0);
}

TEST_F(WaitingTest, WaitingWorkIsDoneAFewPiecesAStep) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= 320; ++i) pts.push_back({i * 10.0f, 0});
    auto& g = engine.createObject("track");
    g.addComponent<EdgeCollider2D>().setPoints(pts);
    world().sync();
    ASSERT_EQ(world().waitingPieces(), 1);
    steps(1);  // the step that takes it in does nothing more
    EXPECT_EQ(world().waitingPieces(), 1);
    steps(1);  // worked out into 80 pieces of 8 edges
    EXPECT_GE(world().waitingPieces(), 78);
    steps(1);
    EXPECT_GE(world().waitingPieces(), 76) << "a few a step";
    EXPECT_LT(world().waitingPieces(), 80);
    steps(400);
    EXPECT_EQ(world().waitingPieces(), 0);
}

/// A wheel rolled along a long chain; spreading on, the chain
/// waits and enters in pieces of 8 edges, each join with its neighbours as ghosts.
std::vector<Vec2> rollOverOneLongChain(bool spreading, std::vector<float>* vy) {
    Engine engine;
    engine.log().setConsoleLevel(LogLevel::None);
    Physics2D::resetSettings();
    auto& world = engine.activeScene().module<PhysicsWorld2D>();
    world.setSpreading(spreading);
    auto& wheel = engine.createObject("wheel");
    wheel.transform().setPosition({10, 1.5f, 0});
    auto& rb = wheel.addComponent<Rigidbody2D>();
    wheel.addComponent<CircleCollider2D>().setRadius(1.5f);
    rb.setVelocity({55, 0});
    rb.setAngularVelocity(-55 / 1.5f * kRad2Deg);
    engine.frame(0.02f);
    // Gently rising ground with a vertex every 5 units: a join every 40 units.
    std::vector<Vec2> pts;
    for (int i = 0; i <= 120; ++i) pts.push_back({i * 5.0f, 0.02f * i * i * 0.05f});
    auto& g = engine.createObject("long");
    auto& edge = g.addComponent<EdgeCollider2D>();
    edge.setPoints(pts);
    edge.setOneSided(true);
    world.sync();
    EXPECT_EQ(world.waitingPieces(), spreading ? 1 : 0);
    std::vector<Vec2> path;
    for (int i = 0; i < 400; ++i) {
        rb.addTorque(-2);  // a motor, every step alike
        engine.frame(0.02f);
        path.push_back(wheel.transform().position().xy());
        vy->push_back(rb.velocity().y);
    }
    return path;
}

TEST_F(SpreadTest, AWheelRollsOverTheJoinsOfACutChainAsOverOneChain) {
    std::vector<float> vyCut, vyWhole;
    auto cut = rollOverOneLongChain(true, &vyCut), whole = rollOverOneLongChain(false, &vyWhole);
    ASSERT_GT(whole.back().x, 400) << "the wheel should cross several joins";
    ASSERT_LT(whole.back().x, 590) << "and stay on the chain";
    float worst = 0, worstVy = 0;
    for (size_t i = 0; i < cut.size(); ++i) {
        worst = std::max(worst, (cut[i] - whole[i]).length());
        worstVy = std::max(worstVy, std::fabs(vyCut[i] - vyWhole[i]));
    }
    EXPECT_LT(worst, 1e-3f);
    EXPECT_LT(worstVy, 1e-2f) << "a bump at a join";
}

}  // namespace
}  // namespace kes::test
