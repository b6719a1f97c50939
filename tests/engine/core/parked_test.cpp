// Trees built off the scene ahead of time: invisible until let in, then the
// same as a clone made at that moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"

using namespace kes;

namespace {

// Points at the running test's log and is null between tests, in which case hooks record nothing.
std::vector<std::string>* gLog = nullptr;

struct Hooked : Component {
    std::string who;
    void awake() { note("awake"); }
    void onEnable() { note("enable"); }
    void start() { note("start"); }
    void update() { note("update"); }
    void onDestroy() { note("destroy"); }
    // Looks up the object's name when the hook runs, giving entries such as "Crate/root:awake".
    void note(const char* what) {
        if (gLog) gLog->push_back(gameObject().name + "/" + who + ":" + what);
    }
};

struct Plain : Component {};

// A small tree in three steps: a tagged root, an inactive child, then two leaves.
BuildSteps crate(Engine& e) {
    GameObject& root = e.createObject("Crate");
    root.tag = "crate";
    // Setting who after the component is added is early enough, because no hook runs while the
    // tree is being built.
    root.addComponent<Hooked>().who = "root";
    // Ends the first of three steps. A parked build can rest here until a later frame; root stays
    // usable because the coroutine keeps its locals while suspended.
    co_yield nextStep;
    GameObject& lid = e.createObject("Lid", &root);
    lid.addComponent<Hooked>().who = "lid";
    lid.setActive(false);
    co_yield nextStep;
    for (int i = 0; i < 2; ++i) {
        GameObject& leaf = e.createObject("Leaf", &root);
        leaf.tag = "leaf";
        // The different x values tell the two leaves of the same name apart in the world x part of
        // a snapshot.
        leaf.transform().setLocalPosition({float(i), 1, 0});
        leaf.addComponent<Plain>();
        leaf.addComponent<Hooked>().who = "leaf";
    }
    co_return root;
}

// A snapshot made of values only, with no pointers, so that snapshots of two different engines can
// be compared. The defaulted comparison covers a new member automatically.
struct Seen {
    std::vector<std::string> order;  // hierarchy order: name, id, active, world x
    std::vector<std::string> hooks;
    std::vector<uint64_t> serials;
    size_t tracked = 0, tagged = 0, leaves = 0;
    uint64_t structure = 0;
    bool operator==(const Seen&) const = default;
};

Seen look(Engine& e, const std::vector<std::string>& hooks) {
    Seen s;
    for (GameObject* o : e.hierarchyOrder()) {
        // An active object with id 5 at world x 100 gives its name followed by "@5+100.000000"; an
        // inactive one has a minus sign in place of the plus.
        s.order.push_back(o->name + "@" + std::to_string(o->id()) + (o->activeSelf() ? "+" : "-") +
                          std::to_string(o->transform().position().x));
        // Serials are gathered in hierarchy order, so a component numbered in a different sequence
        // shows up as a difference.
        for (auto& c : o->components()) s.serials.push_back(c->serial_);
    }
    s.hooks = hooks;
    s.tracked = e.tracked<Hooked>().size();
    s.tagged = e.findAllWithTag("crate").size();
    s.leaves = e.findAllWithTag("leaf").size();
    s.structure = e.structureVersion();
    return s;
}

class ParkedTest : public ::testing::Test {
protected:
    void SetUp() override { gLog = &log; }
    // The log is a member and dies with the fixture, so the global pointer must be cleared before
    // that.
    void TearDown() override { gLog = nullptr; }
    std::vector<std::string> log;
};

TEST_F(ParkedTest, AParkedTreeIsOutsideTheSceneUntilLetIn) {
    Engine e;
    e.registerTemplate("Crate", StagedTemplateBuilder(crate));
    e.createObject("Ground");
    e.tracked<Hooked>();  // a system already watching before the build
    const size_t objects = e.allObjects().size();
    const uint64_t ticket = e.park({"Crate"});
    ASSERT_NE(ticket, 0u);
    // More frames than the three build steps need, so the tree is finished and has also waited in
    // the parked state.
    for (int i = 0; i < 5; ++i) e.frame(0.02f);
    ASSERT_TRUE(e.parkedReady(ticket));

    EXPECT_EQ(e.find("Crate", true), nullptr);
    EXPECT_EQ(e.find("Leaf", true), nullptr);
    EXPECT_EQ(e.findWithTag("crate"), nullptr);
    EXPECT_TRUE(e.findAllWithTag("leaf").empty());
    EXPECT_TRUE(e.findObjectsOfType<Hooked>(true).empty());
    EXPECT_EQ(e.findObjectOfType<Plain>(true), nullptr);
    EXPECT_TRUE(e.tracked<Hooked>().empty());
    EXPECT_EQ(e.allObjects().size(), objects);
    EXPECT_EQ(e.hierarchyOrder().size(), objects);
    EXPECT_TRUE(log.empty()) << "no hook of a parked tree runs, not even awake: " << log.front();

    GameObject* root = e.unpark(ticket, {50, 0, 0});
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(e.find("Crate"), root);
    EXPECT_EQ(e.findAllWithTag("leaf").size(), 2u);
    // Root, lid and two leaves: the inactive lid counts as tracked too.
    EXPECT_EQ(e.tracked<Hooked>().size(), 4u);
    EXPECT_EQ(e.allObjects().size(), objects + 4);
    EXPECT_FALSE(e.parkedReady(ticket));
    EXPECT_EQ(e.unpark(ticket, {}), nullptr) << "a ticket lets its tree in once";
}

// The same history in two engines; one clones at once, the other lets in a tree
// parked earlier, with objects made in between. Everything seen afterwards matches.
TEST_F(ParkedTest, ALetInTreeIsWhatAFreshCloneWouldHaveBeen) {
    auto run = [&](bool parked) {
        // Both runs write to the same fixture log, so the second must start from an empty one.
        log.clear();
        Engine e;
        e.registerTemplate("Crate", StagedTemplateBuilder(crate));
        e.createObject("Before").addComponent<Hooked>().who = "b";
        e.frame(0.02f);
        uint64_t ticket = parked ? e.park({"Crate"}) : 0;
        // Both runs pass the same four frames, which is enough to finish the three steps of the
        // parked build.
        for (int i = 0; i < 4; ++i) e.frame(0.02f);
        // Made after the park but before the tree is let in. Ids and serials can match those of a
        // fresh clone only if they follow the moment of letting in, not the moment of building.
        // The tag adds one more object to the leaf count.
        e.createObject("Between").tag = "leaf";
        GameObject* root = parked ? e.unpark(ticket, {100, 5, 0}) : e.instantiate({"Crate"}, {100, 5, 0});
        EXPECT_NE(root, nullptr);
        e.createObject("After").addComponent<Hooked>().who = "a";
        e.frame(0.02f);
        // The snapshot copies the log before the engine is destroyed, so nothing recorded during
        // its teardown gets in.
        return look(e, log);
    };
    const Seen fresh = run(false), let = run(true);
    EXPECT_EQ(fresh.order, let.order);
    EXPECT_EQ(fresh.hooks, let.hooks);
    EXPECT_EQ(fresh.serials, let.serials);
    EXPECT_EQ(fresh, let);
    // Two leaves from the crate plus the object made in between.
    EXPECT_EQ(let.leaves, 3u);
}

TEST_F(ParkedTest, TheBuildIsSpreadOverFramesAndAStagedTemplateClonesAtOnce) {
    Engine e;
    e.registerTemplate("Crate", StagedTemplateBuilder(crate));
    const uint64_t ticket = e.park({"Crate"});
    int frames = 0;
    // The limit of 10 ends the loop even if the tree never becomes ready.
    while (!e.parkedReady(ticket) && frames < 10) {
        e.frame(0.02f);
        ++frames;
    }
    EXPECT_EQ(frames, 3) << "one step a frame, three steps";

    GameObject* clone = e.instantiate({"Crate"}, {1, 2, 0});
    ASSERT_NE(clone, nullptr);
    // Lid and two leaves are there without a frame in between: instantiate runs the steps through
    // in one go.
    EXPECT_EQ(clone->childCount(), 3u);
    EXPECT_EQ(e.unpark(e.park({"Crate"}), {}), nullptr) << "not built yet";
    // An unknown template gives ticket 0, so 0 can stand for a failed park.
    EXPECT_EQ(e.park({"NoSuchThing"}), 0u);

    // Plain templates park too, in one step.
    e.registerTemplate("Box", [](Engine& en) -> GameObject& { return en.createObject("Box"); });
    const uint64_t box = e.park({"Box"});
    // A budget this large reaches the box even if the crate parked above is still waiting ahead of
    // it.
    e.buildParked(100);
    EXPECT_TRUE(e.parkedReady(box));
    EXPECT_NE(e.unpark(box, {}), nullptr);
}

TEST_F(ParkedTest, ParkedTreesDieWithTheirSceneFinishedOrNot) {
    Engine e;
    e.registerTemplate("Crate", StagedTemplateBuilder(crate));
    int built = 0;
    e.addScene("Yard", [&](Engine& en) {
        ++built;
        en.createObject("Yard");
    });
    e.loadScene(0);
    const uint64_t done = e.park({"Crate"}), half = e.park({"Crate"});
    e.buildParked(4);  // the first whole, the second one step in
    ASSERT_TRUE(e.parkedReady(done));
    ASSERT_FALSE(e.parkedReady(half));
    EXPECT_EQ(e.parkedCount(), 2u);
    // Loading the same scene again runs its builder a second time and discards both parked trees,
    // including the one whose build stopped between steps.
    e.loadScene(0);
    EXPECT_EQ(built, 2);
    EXPECT_EQ(e.parkedCount(), 0u);
    EXPECT_FALSE(e.parkedReady(done));
    EXPECT_EQ(e.unpark(done, {}), nullptr);
    EXPECT_TRUE(log.empty()) << "hooks never ran, so none runs on the way out";

    const uint64_t dropped = e.park({"Crate"});
    // One step of three, so the tree being dropped is still unfinished.
    e.buildParked(1);
    e.dropParked(dropped);
    EXPECT_EQ(e.parkedCount(), 0u);
    e.park({"Crate"});  // left parked: the engine frees it as it goes
}

}  // namespace
