// The world keeps its colliders grouped by root as they come, go and change trees;
// after each change the groups must be what grouping every collider afresh gives,
// in the same order, and a write to the new tree must still move the collider.
#include <algorithm>

#include "engine/physics2d/box2d_bridge.h"
#include "physics_fixture.h"

namespace kes::test {
namespace {

class GroupingTest : public MovingCameraTest {
protected:
    using Groups = std::vector<std::pair<const GameObject*, std::vector<const Collider2D*>>>;
    // Groups in order of first appearance, members in registration order.
    Groups fresh() {
        Groups out;
        for (auto* c : world().impl().colliders) {
            const GameObject* root = &c->gameObject();
            while (root->parent()) root = root->parent();
            auto it = std::find_if(out.begin(), out.end(), [&](auto& g) { return g.first == root; });
            if (it == out.end()) it = out.insert(out.end(), {root, {}});
            it->second.push_back(c);
        }
        return out;
    }
    Groups kept() {
        Groups out;
        for (auto& g : world().impl().groups) out.push_back({g.root, {g.members.begin(), g.members.end()}});
        return out;
    }
};

TEST_F(GroupingTest, GroupsMatchAFreshGroupingAfterEveryChangeOfTree) {
    auto& a = engine.createObject("a");
    auto& b = engine.createObject("b");
    b.transform().setPosition({0, 100, 0});
    auto& c = engine.createObject("c");
    c.transform().setPosition({0, 200, 0});
    coin("a1", &a, {0, 0});
    auto& a2 = coin("a2", &a, {10, 0});
    coin("b1", &b, {0, 100});
    auto& c1 = coin("c1", &c, {0, 200});
    coin("c2", &c, {10, 200});
    stepsWithCamera(2);
    ASSERT_EQ(kept(), fresh());

    struct Case {
        const char* what;
        std::function<void()> change;
        GameObject** moveRoot;  // written after the change: the collider below must follow
        Vec2 probe;  // where a collider must be found after the write
    };
    GameObject* a3 = nullptr;
    GameObject *pa = &a, *pb = &b;
    std::vector<Case> cases = {
        {"a collider added to a tree", [&] { a3 = &coin("a3", &a, {20, 0}); }, &pa, {20, 5}},
        {"a collider removed from the front of a tree", [&] { engine.destroy(a.child(0)); }, &pa, {10, 10}},
        {"the tree re-parented under another root", [&] { a.setParent(&b, false); }, &pb, {10, 115}},
        {"a collider's object moved to another root", [&] { c1.setParent(&a2, true); }, &pb, {0, 205}},
        {"a whole root's colliders removed", [&] { engine.destroy(&c); }, &pb, {0, 210}},
        {"a collider taken out to be a root of its own", [&] { a3->setParent(nullptr, true); }, &a3, {40, 40}},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        k.change();
        stepsWithCamera(2);
        EXPECT_EQ(kept(), fresh());
        Transform& t = (*k.moveRoot)->transform();
        if (k.moveRoot == &a3)
            t.setPosition({k.probe.x, k.probe.y, 0});
        else
            t.setPosition(t.position() + Vec3{0, 5, 0});
        stepsWithCamera(1);
        EXPECT_NE(Physics2D::overlapPoint(k.probe), nullptr);
    }
}

// Colliders that come and go in any order: after each round the kept groups are a fresh grouping.
TEST_F(GroupingTest, ComingAndGoingKeepsTheFreshOrder) {
    std::vector<GameObject*> roots;
    for (int r = 0; r < 4; ++r) roots.push_back(&engine.createObject("r" + std::to_string(r)));
    std::vector<GameObject*> coins;
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 40; ++round) {
        uint32_t k = next() % 3;
        if (k < 2 || coins.size() < 3) {
            coins.push_back(&coin("k" + std::to_string(round), roots[next() % 4], {float(round), 0}));
        } else {
            size_t i = next() % coins.size();
            engine.destroy(coins[i]);
            coins.erase(coins.begin() + long(i));
        }
        if (round % 7 == 6) coins[next() % coins.size()]->setParent(roots[next() % 4], true);
        stepsWithCamera(1);
        ASSERT_EQ(kept(), fresh()) << "round " << round;
    }
}

}  // namespace
}  // namespace kes::test
