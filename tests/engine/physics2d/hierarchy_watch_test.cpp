// The world skips hierarchies nobody wrote to; these are the writes it must
// still notice while something elsewhere (a camera) moves every step.
#include "physics_fixture.h"

namespace kes::test {
namespace {

class HierarchyWatchTest : public MovingCameraTest {
protected:
    /// A tile-like root holding a static trigger coin one level down.
    GameObject& tileWithCoin(Vec2 coinAt, std::string name) {
        auto& tile = engine.createObject(name);
        coin(name + "-coin", &tile, coinAt);
        return tile;
    }
};

TEST_F(HierarchyWatchTest, StaticCollidersFollowWritesAnywhereInTheirHierarchy) {
    auto& tileA = tileWithCoin({0, 0}, "a");
    auto& tileB = tileWithCoin({100, 0}, "b");
    GameObject& coinA = *tileA.child(0);
    stepsWithCamera(3);
    ASSERT_NE(Physics2D::overlapPoint({0, 0}), nullptr);

    // the child itself
    coinA.transform().setPosition({10, 0, 0});
    stepsWithCamera(1);
    EXPECT_EQ(Physics2D::overlapPoint({0, 0}), nullptr);
    EXPECT_NE(Physics2D::overlapPoint({10, 0}), nullptr);

    // its root
    tileA.transform().setPosition({0, 50, 0});
    stepsWithCamera(1);
    EXPECT_NE(Physics2D::overlapPoint({10, 50}), nullptr);

    // moved into the other tile without keeping its pose: it takes the new parent's frame
    coinA.setParent(&tileB, false);
    stepsWithCamera(1);
    EXPECT_EQ(Physics2D::overlapPoint({10, 50}), nullptr);
    EXPECT_NE(Physics2D::overlapPoint({10, 0}), nullptr);  // tile b sits at the origin
    tileB.transform().setPosition({0, -30, 0});
    stepsWithCamera(1);
    EXPECT_NE(Physics2D::overlapPoint({10, -30}), nullptr);
    EXPECT_NE(Physics2D::overlapPoint({100, -30}), nullptr);

    // the old root destroyed while its former child lives on in the other tile
    engine.destroy(&tileA);
    stepsWithCamera(2);
    EXPECT_NE(Physics2D::overlapPoint({10, -30}), nullptr);
}

TEST_F(HierarchyWatchTest, ALayerSwitchOnAnUntouchedFloorTakesEffect) {
    auto& floor = wall({0, 0}, {20, 1}, "floor");
    auto& b = ball({0, 3});
    Physics2D::setLayerCollision(layers::kDefault, 10, false);
    stepsWithCamera(100);
    ASSERT_NEAR(b.transform().position().y, 1.5f, 0.15f);  // resting on it
    floor.layer = 10;  // no transform write anywhere in the floor's hierarchy
    stepsWithCamera(50);
    EXPECT_LT(b.transform().position().y, -3);
}

// A tile already in the world, with a hidden piece that is shown later and
// only then given its collider (as a collider built from a mesh at start is):
// both the piece switched on and the collider added inside the grouped
// hierarchy are solid from the next step.
TEST_F(HierarchyWatchTest, CollidersShownOrAddedInsideAGroupedHierarchyAreSolid) {
    auto& tile = engine.createObject("tile");
    tile.addComponent<EdgeCollider2D>().setPoints({{-200, 0}, {200, 0}});
    auto& shown = engine.createObject("shown", &tile);
    shown.transform().setLocalPosition({-20, 0, 0});
    shown.addComponent<BoxCollider2D>().setSize({6, 4});
    shown.setActive(false);
    auto& late = engine.createObject("late", &tile);
    late.transform().setLocalPosition({20, 0, 0});
    late.setActive(false);
    auto& a = ball({-20, 8}, 1, "a");
    auto& b = ball({20, 8}, 1, "b");
    rbOf(a).setGravityScale(0);
    rbOf(b).setGravityScale(0);
    stepsWithCamera(5);
    ASSERT_EQ(Physics2D::overlapPoint({-20, 1}), nullptr);

    shown.setActive(true);
    late.setActive(true);
    late.addComponent<PolygonCollider2D>().addPath({{-3, -2}, {3, -2}, {3, 2}, {-3, 2}});
    rbOf(a).setGravityScale(1);
    rbOf(b).setGravityScale(1);
    stepsWithCamera(150);
    EXPECT_NEAR(a.transform().position().y, 3, 0.15f);  // resting on the box's top
    EXPECT_NEAR(b.transform().position().y, 3, 0.15f);
    EXPECT_NE(Physics2D::overlapPoint({20, 1}), nullptr);
}

}  // namespace
}  // namespace kes::test
