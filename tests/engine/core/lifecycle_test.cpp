/*
 * Checks when an engine calls the hooks of its components, when removed objects leave the scene
 * and give back their memory, and how transforms and rotations convert. Recorder components append
 * "tag:hook" strings to one shared list; a test drives the engine with frame() and then counts
 * entries or compares their positions. The list is a global, so the fixture empties it before a
 * test runs, while the engine is a fixture member and starts fresh. A removal is a request that
 * takes effect at the end of a frame, so tests hold a Ref to see the target go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/engine.h"

using namespace kes;

namespace {

// Hooks append in the order they run, so a position in this list stands for a moment in time.
std::vector<std::string> gEvents;

// The tag is read when a hook runs, not when the component is made, so a tag changed before awake
// already shows in the awake entry.
struct Recorder : Component {
    explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
    std::string tag;
    void awake() { gEvents.push_back(tag + ":awake"); }
    void onEnable() { gEvents.push_back(tag + ":enable"); }
    void onDisable() { gEvents.push_back(tag + ":disable"); }
    void start() { gEvents.push_back(tag + ":start"); }
    void update() { gEvents.push_back(tag + ":update"); }
    void fixedUpdate() { gEvents.push_back(tag + ":fixed"); }
    void lateUpdate() { gEvents.push_back(tag + ":late"); }
    void onDestroy() { gEvents.push_back(tag + ":destroy"); }
};

int count(const std::string& e) { return int(std::count(gEvents.begin(), gEvents.end(), e)); }
// Returns the first match, or -1 for an event that never happened. Since -1 sorts before every
// real position, an ordering check also needs proof that the earlier event occurred, such as a
// count.
int indexOf(const std::string& e) {
    auto it = std::find(gEvents.begin(), gEvents.end(), e);
    return it == gEvents.end() ? -1 : int(it - gEvents.begin());
}

// Adds a component to its own object from inside update, so the component list grows while the
// engine is ticking. The flag limits this to the first update.
struct Spawner : Component {
    bool spawned = false;
    void update() {
        if (spawned) return;
        spawned = true;
        gameObject().addComponent<Recorder>("child");
    }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { gEvents.clear(); }
    Engine engine;
};

TEST_F(LifecycleTest, CreationComesBeforeStartAndStartBeforeTicksOnce) {
    auto& o = engine.createObject("a");
    o.addComponent<Recorder>();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"r:awake", "r:enable"}));
    // A frame as long as the 0.02 s physics step, so the first frame already holds a fixed tick to
    // compare with update.
    engine.frame(0.02f);
    engine.frame(0.02f);
    EXPECT_EQ(count("r:start"), 1);
    EXPECT_LT(indexOf("r:awake"), indexOf("r:start"));
    EXPECT_LT(indexOf("r:start"), indexOf("r:fixed"));
    EXPECT_LT(indexOf("r:fixed"), indexOf("r:update"));
    EXPECT_LT(indexOf("r:update"), indexOf("r:late"));
    EXPECT_EQ(count("r:update"), 2);
}

TEST_F(LifecycleTest, DisabledComponentAndInactiveParentGetNoTicks) {
    auto& parent = engine.createObject("parent");
    auto& child = engine.createObject("child", &parent);
    auto& r = child.addComponent<Recorder>();
    auto& d = engine.createObject("d").addComponent<Recorder>("d");
    // Awake and enable have already run for d, but start has not. Disabling it before its first
    // frame must hold back start as well as the ticks.
    d.setEnabled(false);
    parent.setActive(false);
    // The child's disable hook runs inside the parent's setActive call; no frame has passed yet.
    EXPECT_EQ(count("r:disable"), 1);
    engine.frame(0.02f);
    EXPECT_EQ(count("r:update"), 0);
    EXPECT_EQ(count("d:update"), 0);
    EXPECT_EQ(count("d:start"), 0);
    EXPECT_FALSE(child.activeInHierarchy());
    // The parent's state does not overwrite the child's own flag, so the child comes back by
    // itself when the parent does.
    EXPECT_TRUE(child.activeSelf());
    parent.setActive(true);
    engine.frame(0.02f);
    EXPECT_EQ(count("r:update"), 1);
    // One enable from the creation and one from the parent's return.
    EXPECT_EQ(count("r:enable"), 2);
    EXPECT_TRUE(r.isActiveAndEnabled());
}

TEST_F(LifecycleTest, ObjectCreatedInactiveWakesWhenFirstActivated) {
    auto& o = engine.createObject("late");
    // Going inactive before the component is added holds back awake too, not just enable.
    // Activation then runs both in order, without waiting for a frame.
    o.setActive(false);
    o.addComponent<Recorder>();
    EXPECT_TRUE(gEvents.empty());
    o.setActive(true);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"r:awake", "r:enable"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringTickStartsBeforeItsFirstTick) {
    engine.createObject("s").addComponent<Spawner>();
    // The new component wakes inside the addComponent call, but it gets no update in the frame
    // that made it; start and the first update come in the next one.
    engine.frame(0.016f);
    EXPECT_EQ(count("child:awake"), 1);
    EXPECT_EQ(count("child:update"), 0);
    engine.frame(0.016f);
    EXPECT_LT(indexOf("child:start"), indexOf("child:update"));
    EXPECT_EQ(count("child:start"), 1);
}

TEST_F(LifecycleTest, BuildDefersCreationHooksUntilFieldsAreSet) {
    engine.registerTemplate("thing", [](Engine& e) -> GameObject& {
        auto& o = e.createObject("thing");
        // Outside a build this call would run awake and enable at once. Under instantiate they
        // wait until the builder returns, so the tag set below is the one awake sees.
        auto& r = o.addComponent<Recorder>();
        EXPECT_TRUE(gEvents.empty());
        r.tag = "built";
        return o;
    });
    GameObject* o = engine.instantiate({"thing"}, {5, 6, 1}, 90.0f);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(gEvents.front(), "built:awake");
    EXPECT_NEAR(o->transform().position().x, 5, 1e-5);
    EXPECT_NEAR(o->transform().rotationZ(), 90, 1e-3);
    // An unknown template name gives null, so callers can test the result.
    EXPECT_EQ(engine.instantiate({"missing"}, {}), nullptr);
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    auto& o = engine.createObject("gone");
    // The kid is never named in the destroy request; it goes because its parent does.
    engine.createObject("kid", &o).addComponent<Recorder>("kid");
    Ref<GameObject> ref(&o);
    engine.destroy(&o);
    EXPECT_TRUE(ref);  // still there until the safe point
    engine.frame(0.016f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(count("kid:destroy"), 1);
    // The frame that carries out the removal gives the doomed kid no update.
    EXPECT_EQ(count("kid:update"), 0);
    EXPECT_EQ(engine.find("kid"), nullptr);
}

// Removing objects keeps the order of those that stay; a component destroyed on its own
// leaves its object in the frame it goes, whether or not objects go in the same frame.
TEST_F(LifecycleTest, RemovalsKeepTheOrderOfWhatStaysAndDropLoneComponents) {
    std::vector<GameObject*> all;
    for (int i = 0; i < 8; ++i) {
        auto& o = engine.createObject("o" + std::to_string(i));
        o.addComponent<Recorder>("keep" + std::to_string(i));
        all.push_back(&o);
    }
    struct Case {
        std::vector<int> objects, components;
    };
    // Objects only, then a component only, then both in one frame. From o0 to o7 the names become
    // o0 o2 o3 o5 o6 o7, stay so in the second case and lose o6 in the third. Components are taken
    // from objects 2 and 3, which no case removes, so all[i] is still valid in the checks after
    // the frame.
    const Case cases[] = {{{1, 4}, {}}, {{}, {2}}, {{6}, {3}}};
    std::vector<std::string> expected;
    for (auto* o : all) expected.push_back(o->name);
    for (const Case& c : cases) {
        for (int i : c.objects) {
            engine.destroy(all[size_t(i)]);
            std::erase(expected, "o" + std::to_string(i));
        }
        // The raw component pointer must not be used after the frame, so Refs are taken now to
        // show that the components went.
        std::vector<Ref<Recorder>> goneParts;
        for (int i : c.components) {
            auto* r = all[size_t(i)]->getComponent<Recorder>();
            goneParts.emplace_back(r);
            engine.destroy(r);
        }
        engine.frame(0.016f);
        std::vector<std::string> names;
        for (auto* o : engine.allObjects()) names.push_back(o->name);
        EXPECT_EQ(names, expected);
        for (int i : c.components) {
            EXPECT_EQ(all[size_t(i)]->getComponent<Recorder>(), nullptr) << i;
            EXPECT_EQ(count("keep" + std::to_string(i) + ":destroy"), 1) << i;
        }
        for (auto& r : goneParts) EXPECT_FALSE(r);
    }
    EXPECT_NE(all[0]->getComponent<Recorder>(), nullptr);
}

// The objects a removal takes out are found among the rest without a walk: the
// ones made under a doomed parent after the request go too, with their hooks,
// and one moved out from under it after the request goes all the same.
TEST_F(LifecycleTest, ARemovalTakesWhatWasUnderTheObjectWhenRequestedAndWhatCameAfter) {
    auto& a = engine.createObject("a");
    auto& doomed = engine.createObject("doomed");
    auto& moved = engine.createObject("moved", &doomed);
    auto& b = engine.createObject("b");
    engine.destroy(&doomed);
    auto& late = engine.createObject("late", &doomed);
    late.addComponent<Recorder>("late");
    // The child now hangs under b, which stays. Its removal must also clear it from b's child
    // list, which the childCount check covers.
    moved.setParent(&b);
    Ref<GameObject> lateRef(&late), movedRef(&moved);
    engine.frame(0.016f);
    std::vector<std::string> names;
    for (auto* o : engine.allObjects()) names.push_back(o->name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(lateRef);
    EXPECT_FALSE(movedRef);
    EXPECT_EQ(count("late:destroy"), 1);
    EXPECT_EQ(b.childCount(), 0u);
    EXPECT_EQ(engine.find("late", true), nullptr);
    (void)a;
}

// Counts destructor runs, which tell when memory is given back as opposed to when an object leaves
// the scene. The counter is static and outlives an engine, so a test must reset it first.
struct Freed : Component {
    static inline int count = 0;
    ~Freed() override { ++count; }
};

// A big tree leaves the scene in the frame it is removed and is freed over the
// next frames; a scene load frees what is left at once.
TEST_F(LifecycleTest, ARemovedTreeIsGoneAtOnceAndItsMemoryFollowsOverFrames) {
    Freed::count = 0;
    engine.addScene("a", [](Engine&) {});
    auto& root = engine.createObject("tile");
    root.addComponent<Freed>();
    std::vector<Ref<Component>> parts;
    // With the root's own part this makes 401 objects and 401 Freed components, the number the
    // checks below use.
    for (int i = 0; i < 400; ++i) parts.emplace_back(&engine.createObject("coin", &root).addComponent<Freed>());
    const size_t before = engine.allObjects().size();
    engine.destroy(&root);
    engine.frame(0.016f);
    EXPECT_EQ(engine.allObjects().size(), before - 401);
    EXPECT_EQ(engine.find("coin", true), nullptr);
    EXPECT_TRUE(std::all_of(parts.begin(), parts.end(), [](const Ref<Component>& r) { return !r; }));
    // Only a bound is checked, so the number freed in a frame can change without breaking this
    // test, as long as the whole tree is not freed at once.
    EXPECT_LT(Freed::count, 401) << "not all freed in the frame that removed them";
    for (int i = 0; i < 3; ++i) engine.frame(0.016f);
    EXPECT_GT(Freed::count, 0);
    for (int i = 0; i < 3; ++i) engine.createObject("more").addComponent<Freed>();
    // destroy only files a request, so the object list does not change while it is being walked.
    for (auto* o : engine.allObjects())
        if (o->name == "more") engine.destroy(o);
    engine.loadScene(0);
    engine.flush();
    // The 401 of the tree plus the three "more" objects, which were marked for removal but had no
    // frame to remove them.
    EXPECT_EQ(Freed::count, 404) << "a scene load frees everything removed";
}

TEST_F(LifecycleTest, FindByNameTagAndType) {
    auto& a = engine.createObject("Main Camera");
    a.tag = "MainCamera";
    auto& b = engine.createObject("hidden");
    b.addComponent<Recorder>();
    b.setActive(false);
    EXPECT_EQ(engine.find("Main Camera"), &a);
    EXPECT_EQ(engine.findWithTag("MainCamera"), &a);
    EXPECT_EQ(engine.find("hidden"), nullptr);
    // The second argument lets the search include inactive objects. Without it an inactive object
    // is reported as absent, and the search by type below follows the same rule.
    EXPECT_EQ(engine.find("hidden", true), &b);
    EXPECT_EQ(engine.findObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(engine.findObjectOfType<Recorder>(true), nullptr);
}

TEST_F(LifecycleTest, ReparentingKeepsWorldPose) {
    auto& p = engine.createObject("p");
    p.transform().setPosition({10, 0, 0});
    p.transform().setRotationZ(90);
    p.transform().setLocalScale({2, 2, 1});
    auto& c = engine.createObject("c");
    c.transform().setPosition({10, 5, 0});
    c.setParent(&p);
    EXPECT_NEAR(c.transform().position().x, 10, 1e-4);
    EXPECT_NEAR(c.transform().position().y, 5, 1e-4);
    EXPECT_NEAR(c.transform().localPosition().x, 2.5, 1e-4);  // (0,5) turned back by 90°, halved
    // The world rotation stays 0 under a parent turned by 90, so the child's local rotation has to
    // absorb the difference.
    EXPECT_NEAR(c.transform().rotationZ(), 0, 1e-3);
    EXPECT_EQ(p.child(0), &c);
    // Passing false keeps the local pose instead of the world pose, so the local x of 2.5 becomes
    // the world x.
    c.setParent(nullptr, false);
    EXPECT_NEAR(c.transform().position().x, 2.5, 1e-4);
}

TEST(TransformTest, EulerAnglesRoundTripAndReadFromZeroTo360) {
    struct Case {
        Vec3 deg;
    };
    for (Case k : {Case{{0, 0, 0}}, Case{{0, 0, 350}}, Case{{30, 45, 60}}, Case{{10, 200, 300}}, Case{{0, 0, 180}}}) {
        Vec3 e = Quat::euler(k.deg).toEuler();
        Quat a = Quat::euler(k.deg), b = Quat::euler(e);
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared, and 1 means equal. Comparing the angles themselves would be too strict,
        // because different triples can describe one rotation.
        float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
        EXPECT_NEAR(dot, 1, 1e-4) << k.deg.x << "," << k.deg.y << "," << k.deg.z;
        EXPECT_GE(e.z, 0);
        EXPECT_LT(e.z, 360);
    }
    // Negative angles are read back from the top of the circle: -30 becomes 330.
    EXPECT_NEAR(Quat::axisAngle({0, 0, 1}, -30).toEuler().z, 330, 1e-3);
}

}  // namespace
