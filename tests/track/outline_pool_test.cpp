/*
 * Checks three helpers of the track: one that turns a mesh into polygon collider outlines, a pool
 * that hands out clones of a template, and a component that removes its object after a delay. The
 * collider is built during a frame, so those tests fill the mesh, run one frame and then look at
 * the component; the tracing itself is also called directly with vertices and triangles. The pool
 * works at once, without frames. Each test has its own engine, so objects and log entries do not
 * carry over.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/renderer.h"
#include "track/ColliderCreator.h"
#include "track/PoolingSystem.h"
#include "track/TrackCompanions.h"

namespace kestrava {
namespace {

using kes::Vec2;

struct ColliderCreatorTest : ::testing::Test {
    kes::Engine engine;
    kes::GameObject& meshObject(std::vector<Vec2> v, std::vector<int> t) {
        auto& o = engine.createObject("Mesh");
        auto& m = o.addComponent<kes::MeshRenderer>();
        m.vertices = std::move(v);
        m.triangles = std::move(t);
        o.addComponent<ColliderCreator>();
        return o;
    }
};

// The diagonal between vertices 0 and 2 belongs to both triangles and so is no outline edge. What
// remains is 0->1->2->3->0, one path of four points.
TEST_F(ColliderCreatorTest, QuadOfTwoTrianglesGivesOneOutline) {
    auto& o = meshObject({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {0, 1, 2, 0, 2, 3});
    engine.frame(1.0f / 60);
    auto* c = o.getComponent<kes::PolygonCollider2D>();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->pathCount(), 1);
    EXPECT_EQ(c->path(0), (std::vector<Vec2>{{0, 0}, {4, 0}, {4, 2}, {0, 2}}));
}

TEST_F(ColliderCreatorTest, TwoIslandsGiveTwoOutlines) {
    auto& o = meshObject({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {5, 0}, {6, 0}, {6, 1}, {5, 1}},
                         {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    engine.frame(1.0f / 60);
    auto* c = o.getComponent<kes::PolygonCollider2D>();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->pathCount(), 2);
    EXPECT_EQ(c->path(0).size(), 4u);
    // The second trace starts at vertex 4, the first one the first outline did not use, so the
    // path begins at {5, 0}.
    EXPECT_EQ(c->path(1), (std::vector<Vec2>{{5, 0}, {6, 0}, {6, 1}, {5, 1}}));
}

// The mesh would give a path of four points. Finding one path of three shows that nothing was
// added to the collider already there and that no second one was made.
TEST_F(ColliderCreatorTest, AnExistingPolygonColliderIsKept) {
    auto& o = engine.createObject("Mesh");
    auto& mine = o.addComponent<kes::PolygonCollider2D>();
    mine.addPath({{0, 0}, {1, 0}, {0, 1}});
    auto& m = o.addComponent<kes::MeshRenderer>();
    m.vertices = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
    m.triangles = {0, 1, 2, 0, 2, 3};
    o.addComponent<ColliderCreator>();
    engine.frame(1.0f / 60);
    auto all = o.getComponents<kes::PolygonCollider2D>();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->pathCount(), 1);
    EXPECT_EQ(all[0]->path(0).size(), 3u);
}

TEST_F(ColliderCreatorTest, NoMeshNoCollider) {
    auto& o = engine.createObject("Bare");
    o.addComponent<ColliderCreator>();
    engine.frame(1.0f / 60);
    EXPECT_EQ(o.getComponent<kes::PolygonCollider2D>(), nullptr);
}

TEST(ColliderOutlineTest, ATraceThatNeverReturnsStopsAndIsLogged) {
    kes::Engine engine;
    engine.log().mark();
    // Outline edges 1->2->3->1 form a loop that vertex 0 leads into but never leaves.
    std::vector<Vec2> v{{0, 0}, {1, 0}, {2, 1}, {1, 2}, {-1, 1}};
    // Vertex 1 has two outgoing edges, 1->2 and 1->4, and the trace takes the first. From 0 it
    // runs 1, 2, 3, 1 and so on, missing 4, the only vertex that leads back to 0. Without a stop
    // the loop would not end, and the unfinished trace must not be returned as a path.
    auto paths = ColliderCreator::outlines(v, {1, 2, 3, 0, 1, 4});
    EXPECT_TRUE(paths.empty());
    EXPECT_TRUE(engine.log().containsSinceMark("never returns"));
}

TEST(ColliderOutlineTest, AnOpenOutlineKeepsWhatWasTraced) {
    kes::Engine engine;
    // Vertex 0 is not on any outline edge: nothing is traced.
    EXPECT_TRUE(ColliderCreator::outlines({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 2, 3}).empty());
    // The first island closes; the second stops at a vertex that leads nowhere.
    engine.log().mark();
    // In the second island the edge between 3 and 5 is shared and drops out, so 3->4->5 ends at
    // vertex 5 with no way on. Only the closed triangle of the first island is returned.
    auto paths = ColliderCreator::outlines({{0, 0}, {1, 0}, {1, 1}, {5, 0}, {6, 0}, {6, 1}, {5, 1}},
                                           {0, 1, 2, 3, 4, 5, 3, 6, 5});
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].size(), 3u);
    EXPECT_TRUE(engine.log().containsSinceMark("stops open"));
}

// Both triangles run along 2->0 in the same direction, and the edge still counts as shared. Were
// it kept, 0->1->2->0 would close.
TEST_F(ColliderCreatorTest, AMeshWithoutAClosedOutlineSaysSoInTheLog) {
    // Windings that disagree: the trace from vertex 0 reaches a vertex with no outgoing outline edge.
    auto& o = meshObject({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {0, 1, 2, 3, 2, 0});
    engine.log().mark();
    engine.frame(1.0f / 60);
    EXPECT_TRUE(engine.log().containsSinceMark("Mesh has no closed outline"));
    auto* c = o.getComponent<kes::PolygonCollider2D>();
    // The collider exists but has no path, unlike the case without a mesh, where none is added.
    // Its presence alone does not prove that an outline was found.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pathCount(), 0);
}

struct PoolTest : ::testing::Test {
    kes::Engine engine;
    kes::GameObject* parent = nullptr;
    void SetUp() override {
        engine.registerTemplate("Crate", [](kes::Engine& e) -> kes::GameObject& { return e.createObject("Crate(Clone)"); });
        parent = &engine.createObject("Pool");
        // The parent stands off the origin so that the two ways of attaching a clone differ:
        // keeping the world position gives x 0, keeping the local one would give 10.
        parent->transform().setPosition({10, 0, 0});
    }
};

TEST_F(PoolTest, EmptyPoolClonesOnFirstCreate) {
    PoolingSystem pool({"Crate"}, 0, "crate", parent);
    EXPECT_TRUE(pool.pooledObjects.empty());
    kes::GameObject* a = pool.Create();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "crate");
    EXPECT_EQ(a->parent(), parent);
    EXPECT_TRUE(a->activeSelf());  // the template's own state
    EXPECT_EQ(a->transform().position().x, 0);  // placed at the origin, kept there
    EXPECT_EQ(pool.pooledObjects.size(), 1u);
}

TEST_F(PoolTest, PoolOfThreeHandsOutInOrderThenClones) {
    PoolingSystem pool({"Crate"}, 3, "crate", parent);
    ASSERT_EQ(pool.pooledObjects.size(), 3u);
    for (auto& r : pool.pooledObjects) EXPECT_FALSE(r->activeSelf());
    for (size_t i = 0; i < 3; ++i) {
        kes::GameObject* o = pool.Create();
        EXPECT_EQ(o, pool.pooledObjects[i].get());
        EXPECT_TRUE(o->activeSelf());
    }
    // With all three in use, Create makes another clone and appends it to the list, so the pool
    // grows instead of returning null.
    kes::GameObject* fourth = pool.Create();
    EXPECT_EQ(pool.pooledObjects.size(), 4u);
    EXPECT_EQ(fourth, pool.pooledObjects[3].get());
}

TEST_F(PoolTest, RemoveThenCreateHandsBackTheSameClone) {
    PoolingSystem pool({"Crate"}, 3, "crate", parent);
    kes::GameObject* a = pool.Create();
    kes::GameObject* b = pool.Create();
    auto& elsewhere = engine.createObject("Elsewhere");
    b->setParent(&elsewhere);
    b->name = "renamed";
    pool.Remove(a);
    EXPECT_FALSE(a->activeSelf());
    // The third clone is idle as well, but the list is searched from the front, so the one just
    // returned comes first.
    EXPECT_EQ(pool.Create(), a);
    // Remove puts back the parent and the name, whatever the user of the clone changed in between.
    pool.Remove(b);
    EXPECT_EQ(b->parent(), parent);
    EXPECT_EQ(b->name, "crate");
    pool.RemoveFromList(b);
    EXPECT_EQ(pool.pooledObjects.size(), 2u);
    EXPECT_FALSE(b->activeSelf());  // forgotten, not changed
    // Being inactive is not enough to be handed out again: b is off but no longer listed, so the
    // third clone is next.
    EXPECT_NE(pool.Create(), b);
}

TEST(DestroyTileTest, RemovesItsObjectFifteenSecondsAfterItsFirstTick) {
    kes::Engine engine;
    auto& o = engine.createObject("Old");
    o.addComponent<DestroyTile>();
    kes::Ref<kes::GameObject> ref(&o);
    engine.frame(0.1f);
    // The first frame starts the clock. 148 more frames of 0.1 s make about 14.8 s, and the three
    // after that about 15.1 s, which leaves room on both sides of 15 for rounding in the summed
    // time.
    for (int i = 0; i < 148; ++i) engine.frame(0.1f);
    EXPECT_TRUE(ref);
    for (int i = 0; i < 3; ++i) engine.frame(0.1f);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace kestrava
