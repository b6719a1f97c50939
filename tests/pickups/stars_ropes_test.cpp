/*
 * Runs the star counter, the level list, the rope maker and the rope cutter inside a live engine
 * with gravity off and settings held in memory. The shared fixture connects the store and audio to
 * the engine and registers the link templates; each test using it opens a named scene, adds its
 * objects and then advances frames. Star totals and unlock levels travel through the store, while
 * ropes are made and removed by injected key presses. The cutter tests extend the fixture and call
 * the trigger callback directly. Time formatting and line splitting are tested without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui.h"
#include "pickups/Rope.h"
#include "pickups/StarCounter.h"

namespace kestrava::testing {
namespace {

using namespace kes;

class StarsRopesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Gravity is a static setting that outlasts the test, so TearDown has to restore it. At
        // zero, bodies stay where the tests put them.
        Physics2D::setGravity({0, 0});
        engine.setStore(store.get());
        audio = AudioSystem::create(engine, true);
        engine.registerTemplate("Link", [](Engine& e) -> GameObject& {
            GameObject& l = e.createObject("Link");
            l.addComponent<RoundedBoxRenderer>().size = {0.5f, 0.2f};
            l.addComponent<Rigidbody2D>().setMass(0.1f);
            l.addComponent<BoxCollider2D>().setSize({0.5f, 0.2f});
            l.addComponent<HingeJoint2D>();
            return l;
        });
        // Unlike "Link" this template has no hinge joint, which lets a test provoke the complaint
        // about an unsuitable chain object.
        engine.registerTemplate("Plain", [](Engine& e) -> GameObject& { return e.createObject("Plain"); });
    }
    void TearDown() override { Physics2D::resetSettings(); }
    // The scene itself is empty; its name is what matters, since the star totals are written only
    // in "MainMenu".
    void open(const std::string& name) {
        engine.addScene(name, [](Engine&) {});
        engine.loadScene(name);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0f / 60);
    }
    GameObject& anchor(const std::string& name, Vec2 at, GameObject* parent = nullptr) {
        GameObject& a = engine.createObject(name, parent);
        a.transform().setPosition({at.x, at.y, 0});
        return a;
    }

    // These pointers are borrowed from the engine. A star is destroyed after it has been
    // collected, so its entry in the list must not be used after that.
    struct StarField {
        ScoreManager* counter;
        GameObject* player;
        std::vector<CoinsScore*> stars;
    };
    /// A counter, a "Player" body far off and two stars worth 1 and 2 side by side at the origin.
    StarField starField() {
        open("Stars");
        StarField f{};
        f.counter = &engine.createObject("ScoreManager").addComponent<ScoreManager>();
        f.player = &engine.createObject("Player");
        f.player->tag = "Player";
        f.player->addComponent<CircleCollider2D>().setRadius(0.5f);
        f.player->addComponent<Rigidbody2D>();  // a static trigger notices only a moving body
        f.player->transform().setPosition({50, 0, 0});
        for (int i = 0; i < 2; ++i) {
            GameObject& s = engine.createObject("Star");
            // The stars are 0.6 wide and 0.4 apart, so they overlap between x 0.1 and 0.3 and one
            // player can touch both at once.
            s.transform().setPosition({float(i) * 0.4f, 0, 0});
            auto& poly = s.addComponent<PolygonCollider2D>();
            poly.addPath({{-0.3f, -0.3f}, {0.3f, -0.3f}, {0.3f, 0.3f}, {-0.3f, 0.3f}});
            poly.setTrigger(true);
            auto& star = s.addComponent<CoinsScore>();
            // Values 1 and 2 make the sums tell the stars apart: 1 or 2 means a single star
            // counted, and 3 means both did, once each.
            star.star = i + 1;
            f.stars.push_back(&star);
        }
        frames(2);
        return f;
    }

    // Members are destroyed in reverse order, so the audio and input systems go before the engine
    // they were built on, and the log outlives the store opened with it.
    Log storeLog;
    // Declared before the engine, so the store outlives it.
    std::unique_ptr<SettingsStore> store = SettingsStore::openInMemory(storeLog);
    Engine engine;
    InputSystem input{engine};
    std::unique_ptr<AudioSystem> audio;
};

// --- star counter

TEST(TimeText, MinutesAndSeconds) {
    struct Case {
        int seconds;
        const char* text;
    };
    // Minutes run past 59 without turning into hours: 3725 s is 62 minutes (3720 s) and 5 s over.
    const Case cases[] = {{0, "00:00"},   {59, "00:59"},  {65, "01:05"},  {599, "09:59"},
                          {600, "10:00"}, {610, "10:10"}, {3725, "62:05"}};
    for (const Case& c : cases) EXPECT_EQ(timeText(c.seconds), c.text) << c.seconds;
}

TEST_F(StarsRopesTest, GetTimeStringKeepsItsResultAndSaveStarAddsTheSameStarsAgain) {
    open("Stars");
    auto& counter = engine.createObject("ScoreManager").addComponent<ScoreManager>();
    frames(1);
    EXPECT_EQ(counter.GetTimeString(3725), "62:05");
    EXPECT_EQ(counter.timeString, "62:05");
    counter.star = 3;
    // Saving doesn't clear the counter, so each call adds the same 3 stars: the stored total goes
    // from 0 to 3 to 6. A caller that saves twice for one run counts its stars twice.
    counter.SaveStar();
    counter.SaveStar();
    EXPECT_EQ(store->getInt("totalstar"), 6);
    EXPECT_EQ(counter.star, 3);
}

TEST_F(StarsRopesTest, TheSixTotalsAreWrittenOnlyInTheSceneNamedMainMenu) {
    store->setInt("totalstar", 42);
    for (const char* scene : {"Playground", "MainMenu"}) {
        open(scene);
        GameObject& canvas = engine.createObject("Canvas");
        auto& counter = engine.createObject("ScoreManager").addComponent<ScoreManager>();
        std::vector<Text*> labels;
        for (auto* field : {&counter.TotalStar1, &counter.TotalStar2, &counter.TotalStar3, &counter.TotalStar4,
                            &counter.TotalStar5, &counter.TotalStar6}) {
            Text& t = engine.createObject("Total", &canvas).addComponent<Text>();
            // The dash marks a label nobody has written to, so an untouched one can be told from
            // one showing a total.
            t.text = "-";
            *field = &t;
            labels.push_back(&t);
        }
        frames(2);
        for (Text* t : labels) EXPECT_EQ(t->text, std::string(scene) == "MainMenu" ? "42" : "-") << scene;
    }
}

TEST_F(StarsRopesTest, StarsCountInTheFrameAfterTheTriggerEachWithItsOwnValue) {
    StarField f = starField();
    ScoreManager& counter = *f.counter;
    GameObject& player = *f.player;
    std::vector<CoinsScore*>& stars = f.stars;
    // The entry only marks the star; the counter hears of it in the star's next frame tick.
    stars[0]->onTriggerEnter2D(*player.getComponent<CircleCollider2D>());
    EXPECT_TRUE(stars[0]->startouch);
    EXPECT_EQ(counter.star, 0);
    // The collider goes off at the moment of entry, before the value is counted, so the star can't
    // be entered again while it waits for its frame tick.
    EXPECT_FALSE(stars[0]->getComponent<PolygonCollider2D>()->enabled());
    engine.frame(1.0f / 60);
    EXPECT_EQ(counter.star, 1);
    EXPECT_FALSE(stars[0]->startouch);

    // The second star through physics, together with nothing else: its own value, once.
    player.transform().setPosition({0.4f, 0, 0});
    // The physics step and the star's own tick may fall in different frames, so up to ten are
    // allowed. The loop ends as soon as the count leaves 1.
    for (int i = 0; i < 10 && counter.star == 1; ++i) engine.frame(0.02f);
    EXPECT_EQ(counter.star, 3);
    // Half a second more would expose a star that is counted again, and gives both stars time to
    // disappear.
    frames(30);
    EXPECT_EQ(counter.star, 3);
    EXPECT_EQ(engine.find("Star"), nullptr);
}

TEST_F(StarsRopesTest, TwoStarsEnteredInTheSameStepBothCount) {
    StarField f = starField();
    ScoreManager& counter = *f.counter;
    GameObject& player = *f.player;
    // With a radius of 0.5 the player covers x -0.3 to 0.7, exactly the span of the two stars
    // together.
    player.transform().setPosition({0.2f, 0, 0});
    int steps = 0;
    while (counter.star == 0 && steps++ < 10) engine.frame(0.02f);
    // The loop stops at the first frame with a count, so both stars must have arrived in that same
    // frame. If one overwrote the other, the count would be 1 or 2.
    EXPECT_EQ(counter.star, 3);
    frames(30);
    EXPECT_EQ(counter.star, 3);
}

struct LevelList {
    LevelsToUnlock* levels;
    std::vector<Button*> buttons;
    std::vector<GameObject*> marks;
    Button *m1, *m2;
};

// Every button starts closed and every mark hidden, so whatever is open afterwards was opened by
// the component. The order in Levels gives each entry its index.
LevelList buildLevels(Engine& e, int count) {
    LevelList l{};
    l.levels = &e.createObject("LevelsToUnlock").addComponent<LevelsToUnlock>();
    for (int i = 0; i < count; ++i) {
        GameObject& entry = e.createObject("Level");
        GameObject& mark = e.createObject("Done", &entry);
        mark.setActive(false);
        auto& b = entry.addComponent<Button>();
        b.interactable = false;
        l.levels->Levels.emplace_back(&entry);
        l.buttons.push_back(&b);
        l.marks.push_back(&mark);
    }
    l.m1 = &e.createObject("Mission1").addComponent<Button>();
    l.m2 = &e.createObject("Mission2").addComponent<Button>();
    l.m1->interactable = l.m2->interactable = false;
    l.levels->Mission1 = &l.m1->gameObject();
    l.levels->Mission2 = &l.m2->gameObject();
    return l;
}

TEST_F(StarsRopesTest, LevelListAtZeroOpensOnlyTheFirstEntry) {
    open("MainMenu");
    LevelList l = buildLevels(engine, 24);
    frames(2);
    EXPECT_TRUE(l.buttons[0]->interactable);
    for (int i = 1; i < 24; ++i) EXPECT_FALSE(l.buttons[size_t(i)]->interactable) << i;
    for (auto* m : l.marks) EXPECT_FALSE(m->activeSelf());
    EXPECT_FALSE(l.m1->interactable);
    EXPECT_FALSE(l.m2->interactable);
}

TEST_F(StarsRopesTest, LevelListAtThirtyOpensTwentyFourAndMarksEveryEntryAndBothMissions) {
    store->setInt("levelunlock", 30);
    open("MainMenu");
    // Four entries beyond the 24 that can open make the cap visible: at level 30, entries 0 to 23
    // open and 24 to 27 stay closed, yet all 28 get their mark.
    LevelList l = buildLevels(engine, 28);
    frames(2);
    for (int i = 0; i < 28; ++i) {
        EXPECT_EQ(l.buttons[size_t(i)]->interactable, i <= 23) << i;
        EXPECT_TRUE(l.marks[size_t(i)]->activeSelf()) << i;
    }
    EXPECT_TRUE(l.m1->interactable);
    EXPECT_TRUE(l.m2->interactable);
}

TEST_F(StarsRopesTest, MissionsOpenAtEightAndSixteenAndNeverCloseAgain) {
    store->setInt("levelunlock", 8);
    open("MainMenu");
    // Three entries against a level of 8 also covers a list shorter than the unlocked level.
    LevelList l = buildLevels(engine, 3);
    frames(2);
    EXPECT_TRUE(l.m1->interactable);
    EXPECT_FALSE(l.m2->interactable);
    // The new level takes effect one frame later, so the stored value is read again while the
    // scene runs and not just at the start. The later drop to 0 shows that missions are only ever
    // opened.
    store->setInt("levelunlock", 16);
    frames(1);
    EXPECT_TRUE(l.m2->interactable);
    store->setInt("levelunlock", 0);
    frames(1);
    EXPECT_TRUE(l.m1->interactable && l.m2->interactable);
}

// --- ropes

TEST_F(StarsRopesTest, FourAnchorsMakeFourRopesRoundTheRing) {
    open("Ropes");
    GameObject& holder = engine.createObject("Anchors");
    const Vec2 at[] = {{0, 0}, {3, 0}, {3, -3}, {0, -3}};
    std::vector<GameObject*> anchors;
    for (int i = 0; i < 4; ++i) anchors.push_back(&anchor("A" + std::to_string(i), at[i], &holder));
    auto& maker = engine.createObject("Maker").addComponent<RuntimeRope>();
    maker.chainObject = {"Link"};
    maker.pointsHolder = &holder;
    maker.delay = 0;
    // One frame lets the maker start up and fill its stock of links before the key press asks for
    // ropes.
    frames(1);
    EXPECT_EQ(maker.rope.stockCount(), 50);
    input.injectKey("C", true);
    frames(2);
    input.injectKey("C", false);
    EXPECT_EQ(maker.rope.ropeCount(), 4);
    // Each anchor now holds two distance joints: the end of one rope and the start of the next.
    const std::pair<int, int> ends[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    int rope = 0;
    // The holders are expected in the order the ropes were made, so the running index picks the
    // matching pair of anchors from the table.
    for (GameObject* h : engine.hierarchyOrder()) {
        if (h->name != "Chains Holder") continue;
        // Stops the test before a fifth holder could read past the end of the four pairs.
        ASSERT_LT(rope, 4);
        ASSERT_GE(h->childCount(), 2u);
        auto* first = h->child(0)->getComponent<Rigidbody2D>();
        auto* last = h->child(h->childCount() - 1)->getComponent<Rigidbody2D>();
        // An anchor shared by two ropes has more than one distance joint, so all of them are
        // searched for the one that holds this link.
        auto joinedTo = [&](GameObject* a, Rigidbody2D* link) {
            for (auto* dj : a->getComponents<DistanceJoint2D>())
                if (dj->connectedBody() == link) return true;
            return false;
        };
        EXPECT_TRUE(joinedTo(anchors[size_t(ends[rope].first)], first)) << "rope " << rope;
        EXPECT_TRUE(joinedTo(anchors[size_t(ends[rope].second)], last)) << "rope " << rope;
        EXPECT_EQ(h->child(0)->tag, "rope2D");
        ++rope;
    }
    EXPECT_EQ(rope, 4);
    for (GameObject* a : anchors) {
        EXPECT_EQ(a->getComponents<DistanceJoint2D>().size(), 2u) << a->name;
        // The anchors were created without a rigid body, so this one was added while the ropes
        // were built.
        EXPECT_EQ(a->getComponent<Rigidbody2D>()->bodyType(), BodyType2D::Kinematic);
    }

    input.injectKey("R", true);
    frames(2);
    EXPECT_EQ(maker.rope.ropeCount(), 0);
    EXPECT_EQ(engine.find("Chains Holder"), nullptr);
}

TEST_F(StarsRopesTest, AConnectedAnchorGetsASecondJointAndAFreeOneIsReused) {
    open("Ropes");
    GameObject& a = anchor("A", {0, 0});
    GameObject& b = anchor("B", {2, 0});
    GameObject& c = anchor("C", {4, 0});
    auto& maker = engine.createObject("Maker").addComponent<RuntimeRope>();
    maker.chainObject = {"Link"};
    maker.pointA = &a;
    maker.pointB = &b;
    maker.delay = 0;
    frames(1);
    input.injectKey("C", true);
    frames(2);
    // The key is released and a frame passes, so that the next injection counts as a new press.
    input.injectKey("C", false);
    frames(1);
    EXPECT_EQ(b.getComponents<DistanceJoint2D>().size(), 1u);
    maker.pointA = &b;
    maker.pointB = &c;
    input.injectKey("C", true);
    frames(2);
    input.injectKey("C", false);
    EXPECT_EQ(b.getComponents<DistanceJoint2D>().size(), 2u);
    // A free joint left by a removed rope is used again instead of adding one.
    input.injectKey("R", true);
    frames(2);
    input.injectKey("R", false);
    frames(1);
    input.injectKey("C", true);
    frames(2);
    // Building B to C again finds the joints freed by the removal. Without reuse B would now have
    // 3 and C would have 2.
    EXPECT_EQ(b.getComponents<DistanceJoint2D>().size(), 2u);
    EXPECT_EQ(c.getComponents<DistanceJoint2D>().size(), 1u);
}

TEST_F(StarsRopesTest, MissingSetUpIsReportedInOrderAndBuildsNothing) {
    open("Ropes");
    struct Case {
        bool a, b, chain, same;
        const char* text;
    };
    const Case cases[] = {
        {false, true, true, false, "PointA Isn't Assigned"},
        {true, false, true, false, "PointB Isn't Assigned"},
        {true, true, false, false, "Chain Object Isn't Assigned"},
        {true, true, true, true, "Same Object Is Assigned For Both PointA and PointB"},
    };
    GameObject& p = anchor("P", {0, 0});
    GameObject& q = anchor("Q", {2, 0});
    for (const Case& c : cases) {
        GameObject& o = engine.createObject("Maker");
        auto& maker = o.addComponent<RuntimeRope>();
        if (c.chain) maker.chainObject = {"Link"};
        if (c.a) maker.pointA = &p;
        if (c.b) maker.pointB = c.same ? &p : &q;
        frames(1);
        // The mark comes after the first frame, so only messages caused by the key press can
        // satisfy the search.
        engine.log().mark();
        input.injectKey("C", true);
        frames(1);
        input.injectKey("C", false);
        frames(1);
        EXPECT_TRUE(engine.log().containsSinceMark(c.text)) << c.text;
        EXPECT_EQ(maker.rope.ropeCount(), 0) << c.text;
        // Each maker is removed before the next case, or it would answer the next press as well
        // and log its own message.
        engine.destroy(&o);
    }
    engine.log().mark();
    // No key is pressed here: the complaint about the missing hinge has to come from the maker's
    // first frame.
    auto& plain = engine.createObject("Maker").addComponent<RuntimeRope>();
    plain.chainObject = {"Plain"};
    frames(1);
    EXPECT_TRUE(engine.log().containsSinceMark("HingeJoint2D"));
}

// --- the blade

class CutterTest : public StarsRopesTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, since opening the scene and creating the blade rely on
        // what it prepares.
        StarsRopesTest::SetUp();
        open("Cut");
        cutter = &engine.createObject("Blade").addComponent<RopeCutter>();
    }
    /// A link of rope `rope` (its parent), as the builder makes them.
    Collider2D& link(GameObject& rope, const std::string& name) {
        GameObject& l = engine.createObject(name, &rope);
        l.tag = "rope2D";
        l.addComponent<Rigidbody2D>();
        l.addComponent<HingeJoint2D>();
        l.addComponent<RoundedBoxRenderer>();
        return l.addComponent<BoxCollider2D>();
    }
    /// Lets `seconds` of game time pass, then passes the blade through `c`.
    bool pass(Collider2D& c, float seconds = 0.25f) {
        // The default wait is five frames of 0.05 s. That is longer than the 0.2 s the cutter
        // demands between cuts, so with the default a refusal has some other cause.
        for (float t = 0; t < seconds; t += 0.05f) engine.frame(0.05f);
        cutter->cutting = true;
        // A cut shows as the collider becoming a trigger during this very call, so passing over a
        // link that was cut earlier returns false.
        bool before = c.isTrigger();
        cutter->onTriggerExit2D(c);
        return !before && c.isTrigger();
    }
    RopeCutter* cutter = nullptr;
};

TEST_F(CutterTest, CutsAreSpacedAtLeastAFifthOfASecondApart) {
    frames(1);
    GameObject& rope = engine.createObject("Rope");
    Collider2D& a = link(rope, "Link 1");
    Collider2D& b = link(rope, "Link 2");
    EXPECT_TRUE(pass(a));
    EXPECT_FALSE(b.gameObject().getComponent<HingeJoint2D>()->enabled() == false);
    EXPECT_FALSE(pass(b, 0.1f));
    // The refused pass at 0.1 s must not restart the spacing. Counted from the first cut, 0.1 +
    // 0.15 = 0.25 s is enough; counted from the refusal, 0.15 s would be too short.
    EXPECT_TRUE(pass(b, 0.15f));
    EXPECT_FALSE(a.gameObject().getComponent<HingeJoint2D>()->enabled());
    EXPECT_FALSE(a.gameObject().getComponent<RoundedBoxRenderer>()->enabled());
}

TEST_F(CutterTest, ACutLinkIsNeverCutAgainAndNothingIsCutWhileThePointerIsUp) {
    frames(1);
    GameObject& rope = engine.createObject("Rope");
    Collider2D& a = link(rope, "Link 1");
    EXPECT_TRUE(pass(a));
    float last = cutter->lastCutTime;
    // Half a second rules out the spacing as the reason. The unchanged time shows that a link
    // already cut doesn't even delay the next cut.
    pass(a, 0.5f);
    EXPECT_EQ(cutter->lastCutTime, last);
    Collider2D& b = link(rope, "Link 2");
    for (int i = 0; i < 10; ++i) engine.frame(0.05f);
    // The callback is called directly because pass() would set cutting back to true.
    cutter->cutting = false;
    cutter->onTriggerExit2D(b);
    EXPECT_FALSE(b.isTrigger());
}

TEST_F(CutterTest, APerRopeLimitOfTwoRefusesTheThirdButStillSpacesTheNext) {
    cutter->limitCutPerObject = true;
    cutter->maxCutPerObject = 2;
    frames(1);
    GameObject& rope = engine.createObject("Rope");
    GameObject& other = engine.createObject("Other rope");
    EXPECT_TRUE(pass(link(rope, "Link 1")));
    EXPECT_TRUE(pass(link(rope, "Link 2")));
    Collider2D& third = link(rope, "Link 3");
    EXPECT_FALSE(pass(third));
    EXPECT_FALSE(cutter->cut);
    // A cut refused by the per-rope limit still records the current time, unlike one refused for
    // coming too soon. The other rope's link is cut only after pass() has waited again.
    EXPECT_NEAR(cutter->lastCutTime, float(engine.time().time), 1e-4);
    EXPECT_TRUE(pass(link(other, "Link 1")));
}

TEST_F(CutterTest, ATotalLimitOfFiveRefusesTheSixthCut) {
    cutter->limitCutCount = true;
    cutter->maxCutCount = 5;
    frames(1);
    GameObject& rope = engine.createObject("Rope");
    // Each link is new and each pass waits 0.25 s, so neither an earlier cut nor the spacing can
    // refuse one. Only the total limit is left to stop the sixth.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(pass(link(rope, "Link " + std::to_string(i)))) << i;
    EXPECT_EQ(cutter->cutCount, 5);
    EXPECT_FALSE(pass(link(rope, "Link 5")));
    EXPECT_EQ(cutter->cutCount, 5);
}

TEST_F(CutterTest, WithoutALimitTheCountStaysAndCutsGoOn) {
    frames(1);
    GameObject& rope = engine.createObject("Rope");
    // Eight cuts go well past maxCutCount, which is 1 here. While the limit is off that value is
    // ignored and cutCount isn't advanced.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(pass(link(rope, "Link " + std::to_string(i)))) << i;
    EXPECT_EQ(cutter->cutCount, 0);
    EXPECT_EQ(cutter->maxCutCount, 1);
}

TEST(RopeLineSplit, ACutSplitsTheLineAtTheLinkAndDropsIt) {
    Engine engine;
    engine.addScene("Line", [](Engine&) {});
    engine.loadScene(0);
    GameObject& holder = engine.createObject("Chains Holder");
    std::vector<GameObject*> links;
    for (int i = 0; i < 6; ++i) links.push_back(&engine.createObject("Link " + std::to_string(i), &holder));
    auto& line = holder.addComponent<RopeLine>();
    line.material = Materials::create(Color{1, 0, 0, 1});
    line.setLinks(links);
    // Taking out link 2 leaves links 0 and 1 in one piece and 3, 4 and 5 in the other.
    line.split("Link 2", true);
    ASSERT_EQ(line.pieces.size(), 2u);
    EXPECT_EQ(line.pieces[0].size(), 2u);
    EXPECT_EQ(line.pieces[1].size(), 3u);
    // Link 0 is at the end of its piece, so nothing remains on one side. That empty side is not
    // kept, and there are still two pieces: link 1 alone, and links 3 to 5.
    line.split("Link 0", false);
    ASSERT_EQ(line.pieces.size(), 2u);
    EXPECT_EQ(line.pieces[0].size(), 1u);
    engine.frame(1.0f / 60);
    auto lines = holder.getComponentsInChildren<LineRenderer>();
    ASSERT_EQ(lines.size(), 2u);
    // Each piece is drawn with a material of its own, so changing one doesn't alter the other.
    EXPECT_NE(lines[0]->sharedMaterial(), lines[1]->sharedMaterial());
}

}  // namespace
}  // namespace kestrava::testing
