/*
 * Checks which tile templates the track generator draws, when it lays and drops tiles, and how it
 * dresses them. Two tests call the level tables directly; the rest run a generator inside the
 * fixture's engine. There the level is set, the generator is made, the first frame lays the
 * opening tiles, and driveOn then moves the vehicle far enough for one more tile. Fuel level, fuel
 * flag and world number are static members, so the tests set them by plain assignment, while the
 * level can change between any two tiles.
 */
#include <set>

#include "tests/track/track_fixture.h"
#include "track/TrackCompanions.h"

namespace kestrava::testing {
namespace {

// The rows sit on both ends of the bands, so a limit that moves by one level fails here. The
// opening flag outranks the level: {2, true, false} gives 0 to 3, not 31. From level 81 on the
// range starts at 0 again and is the only one to reach 49 and 50.
TEST(TemplateTableTest, BandsPickTheirRanges) {
    struct Row {
        int level;
        bool opening, firstDone;
        int lo, hi;
        bool special;
    };
    const Row rows[] = {
        {50, true, false, 0, 3, false},   // the opening tile, whatever the level
        {0, false, false, 0, 3, false},   {1, false, false, 0, 3, false},
        {2, false, false, 31, 31, true},  // level 2's first tile of the run
        {2, false, true, 0, 3, false},    {2, true, false, 0, 3, false},
        {3, false, false, 0, 8, false},   {10, false, false, 0, 8, false},
        {11, false, false, 0, 13, false}, {20, false, false, 0, 13, false},
        {21, false, false, 10, 19, false}, {30, false, false, 10, 19, false},
        {31, false, false, 15, 24, false}, {40, false, false, 15, 24, false},
        {41, false, false, 20, 29, false}, {50, false, false, 20, 29, false},
        {51, false, false, 25, 39, false}, {60, false, false, 25, 39, false},
        {61, false, false, 30, 44, false}, {70, false, false, 30, 44, false},
        {71, false, false, 35, 48, false}, {80, false, false, 35, 48, false},
        {81, false, false, 0, 50, false},  {500, false, true, 0, 50, false},
    };
    for (const Row& r : rows) {
        TemplateChoice c = templateChoice(r.level, r.opening, r.firstDone);
        SCOPED_TRACE("level " + std::to_string(r.level));
        EXPECT_EQ(c.lo, r.lo);
        EXPECT_EQ(c.hi, r.hi);
        EXPECT_EQ(c.special, r.special);
    }
}

// Each row gives the modes before the call and those expected after it, because some levels leave
// modes as they were. Starting from allOn shows that a mode is cleared, starting from allOff that
// it is set: level 24 must turn blade and spaceship off, not just leave them.
TEST(HazardModeTableTest, RowsSetOrKeepTheModes) {
    const HazardModes allOn{true, true, true, true}, allOff{};
    struct Row {
        int level;
        // The flags stand in the order stones, mountain, blade, spaceship.
        HazardModes from, expect;
    };
    const Row rows[] = {
        // levels 1 to 8: stones off, the rest unchanged
        {1, allOn, {false, true, true, true}}, {8, allOff, allOff},
        // 9 to 14: stones on, the rest unchanged
        {9, allOff, {true, false, false, false}}, {14, allOn, allOn},
        {15, allOff, {true, true, false, false}}, {24, allOn, {true, true, false, false}},
        {25, allOff, {true, false, true, false}}, {34, allOn, {true, false, true, false}},
        {35, allOff, {true, false, false, true}}, {44, allOn, {true, false, false, true}},
        {45, allOff, allOn},                      {49, allOff, allOn},
        {50, allOff, {false, true, true, true}},  {200, allOn, {false, true, true, true}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        EXPECT_EQ(hazardModesFor(r.level, r.from), r.expect);
    }
}

using GeneratorTest = TrackFixture;

TEST_F(GeneratorTest, OpeningTileComesFromTheFirstFourAndTheSecondFollowsInTheFirstFrame) {
    // Level 60's own band is 25 to 39, so an index of 3 or less can only come from the opening
    // rule.
    setLevel(60);
    std::set<int> seen;
    for (int run = 0; run < 30; ++run) {
        // A seed per run keeps the draws repeatable yet different. The check after the loop needs
        // all of 0 to 3 to turn up within these 30 seeds, so an extra random draw before the
        // opening tile can change its outcome.
        engine.random().reseed(uint64_t(run + 1));
        auto& g = makeGenerator();
        frame();
        ASSERT_EQ(g._createdTerrains.size(), 2u);
        int opening = indexOf(g._createdTerrains[0].get());
        seen.insert(opening);
        EXPECT_LE(opening, 3);
        EXPECT_EQ(g._createdTerrains[0]->transform().position().x, 0);
        EXPECT_EQ(g._createdTerrains[1]->transform().position().x, 1000);
        // Destroying only queues the removal, so g can still be read on the next line. The flush
        // carries it out before the next run builds its own generator.
        engine.destroy(&g.gameObject());
        for (auto& t : g._createdTerrains) engine.destroy(t.get());
        engine.flush();
    }
    EXPECT_EQ(seen.size(), 4u);
}

// The flag first_tile records that template 31 has been laid. If it stayed false, the table would
// answer 31 for each later tile at level 2 as well.
TEST_F(GeneratorTest, LevelTwoLaysTheShowpieceOnceThenTheGentleTiles) {
    setLevel(2);
    auto& g = makeGenerator();
    frame();
    ASSERT_EQ(g._createdTerrains.size(), 2u);
    EXPECT_LE(indexOf(g._createdTerrains[0].get()), 3);
    EXPECT_EQ(indexOf(g._createdTerrains[1].get()), 31);
    EXPECT_TRUE(g.first_tile);
    for (int i = 0; i < 12; ++i) {
        driveOn(g);
        EXPECT_LE(g.RandomNumber, 3);
    }
}

TEST_F(GeneratorTest, LevelUpIntoTwoLaysTheShowpieceNext) {
    setLevel(1);
    auto& g = makeGenerator();
    for (int i = 0; i < 4; ++i) {
        driveOn(g);
        EXPECT_LE(g.RandomNumber, 3);
    }
    // The level is read again for each tile, so a change in mid-run takes effect on the very next
    // one. The tiles laid at level 1 do not use up the showpiece.
    setLevel(2);
    driveOn(g);
    EXPECT_EQ(g.RandomNumber, 31);
    EXPECT_EQ(indexOf(g.newTerrainObj.get()), 31);
    driveOn(g);
    EXPECT_LE(g.RandomNumber, 3);
}

TEST_F(GeneratorTest, SeventiesNeverLayTheLastTwoTemplatesEightiesDo) {
    auto& g = makeGenerator();
    frame();
    std::set<int> seventies, eighties;
    // Calling the generator directly lays tiles without moving the vehicle. The level walks
    // through 71 to 80 forty times and alternates with 81, so the band must be chosen afresh on
    // each call. RandomNumber is read at once because the next call overwrites it.
    for (int i = 0; i < 400; ++i) {
        setLevel(71 + i % 10);
        g.GenerateNextTerrain2D();
        seventies.insert(g.RandomNumber);
        setLevel(81);
        g.GenerateNextTerrain2D();
        eighties.insert(g.RandomNumber);
    }
    // The set is sorted, so its first and last elements are the smallest and largest draw. Both
    // ends of 35 to 48 must come up, which shows the range is inclusive.
    EXPECT_EQ(*seventies.begin(), 35);
    EXPECT_EQ(*seventies.rbegin(), 48);
    EXPECT_TRUE(eighties.count(49) && eighties.count(50) && eighties.count(0));
}

TEST_F(GeneratorTest, AtMostFiveTilesAndTheOldestGoesInTheFrameThatLaysTheSixth) {
    auto& g = makeGenerator();
    frame();
    for (int i = 0; i < 3; ++i) driveOn(g);
    ASSERT_EQ(g._createdTerrains.size(), 5u);
    // A Ref turns false once its object is removed, so the test can watch the tile go without
    // holding a dangling pointer.
    kes::Ref<kes::GameObject> oldest = g._createdTerrains.front();
    // Before this call the five tiles stand at x 0 to 4000. The new one lands at 5000 and the one
    // at 0 goes, which leaves 1000 to 5000.
    driveOn(g);
    EXPECT_EQ(g._createdTerrains.size(), 5u);
    EXPECT_FALSE(oldest);  // removed at the end of that same frame
    EXPECT_EQ(g._createdTerrains.front()->transform().position().x, 1000);
    EXPECT_EQ(g._createdTerrains.back()->transform().position().x, 5000);
    // Standing still lays nothing.
    frame();
    // Whatever the name suggests, _nextTerrainPos holds the place of the newest tile, and passing
    // its x is what brings another.
    EXPECT_EQ(g._nextTerrainPos.x, 5000);
}

TEST_F(GeneratorTest, NothingHappensWhileTheVehicleIsGone) {
    auto& g = makeGenerator();
    frame();
    for (int i = 0; i < 4; ++i) driveOn(g);
    ASSERT_EQ(g._createdTerrains.size(), 5u);
    const float next = g._nextTerrainPos.x;
    // One unit past the newest tile is where a living vehicle would bring the next tile, so an
    // unchanged count below is due to the missing vehicle alone.
    car->transform().setPosition({next + 1, 400, 0});
    engine.destroy(car);
    GameManager::EnvirenmentNo = 2;
    g.changemat_tele = true;
    frame();  // the removal happens at this frame's end
    frame();
    frame();
    EXPECT_EQ(g._createdTerrains.size(), 5u);
    EXPECT_EQ(g._nextTerrainPos.x, next);
    EXPECT_TRUE(g.changemat_tele);  // the re-dress waits for a vehicle
    EXPECT_EQ(g.Player.get(), nullptr);
}

TEST_F(GeneratorTest, TeleportReDressesEveryLiveTile) {
    setLevel(15);  // mountains on
    // With every template tagged "Ground", child 2 is a mountain slot on each tile, whichever
    // index is drawn. Child 1 carries the cap.
    auto& g = makeGenerator(51, std::vector<std::string>(51, "Ground"));
    frame();
    for (int i = 0; i < 3; ++i) driveOn(g);
    for (auto& t : g._createdTerrains) {
        EXPECT_EQ(t->getComponent<kes::Renderer>()->sharedMaterial(), ground[0]);
        EXPECT_EQ(t->child(1)->getComponent<kes::Renderer>()->sharedMaterial(), cap[0]);
    }
    // Worlds count from 1 and the material lists from 0, so world 5 wears ground[4] and cap[4].
    GameManager::EnvirenmentNo = 5;
    g.changemat_tele = true;
    frame();
    EXPECT_FALSE(g.changemat_tele);
    for (auto& t : g._createdTerrains) {
        EXPECT_EQ(t->getComponent<kes::Renderer>()->sharedMaterial(), ground[4]);
        EXPECT_EQ(t->child(1)->getComponent<kes::Renderer>()->sharedMaterial(), cap[4]);
        kes::GameObject* slot = t->child(2);
        if (slot->activeSelf()) {
            EXPECT_EQ(slot->getComponent<kes::Renderer>()->sharedMaterial(), ground[4]);
        }
    }
    // The opening tile was laid at level 15 too, so its mountain shows.
    EXPECT_TRUE(g._createdTerrains.front()->child(2)->activeSelf());
    // Tiles laid after the teleport must take the new world's material too, not only those that
    // were live when the flag was raised.
    driveOn(g);
    EXPECT_EQ(g.newTerrainObj->getComponent<kes::Renderer>()->sharedMaterial(), ground[4]);
}

TEST_F(GeneratorTest, FuelCanRules) {
    auto& g = makeGenerator();
    VehicleSimpleControl::FuelLevel = 10;  // set before the opening tile is laid
    frame();
    EXPECT_EQ(VehicleSimpleControl::FuelLevel, 100);  // the start hook fills the tank
    auto canOf = [](kes::GameObject* tile) { return tile->child(0)->child(0); };
    EXPECT_FALSE(canOf(g._createdTerrains[0].get())->activeSelf());  // never on the opening tile
    EXPECT_FALSE(canOf(g._createdTerrains[1].get())->activeSelf());  // full tank

    VehicleSimpleControl::FuelLevel = 50;  // exactly half: no can
    driveOn(g);
    EXPECT_FALSE(canOf(g.newTerrainObj.get())->activeSelf());
    EXPECT_FALSE(MyTerrain2DGenerator::GenerateFuel);

    // Just under the limit of 50 and not a whole number: a level rounded to 50 before the
    // comparison would give no can.
    VehicleSimpleControl::FuelLevel = 49.5f;
    engine.log().mark();
    driveOn(g);
    kes::GameObject* can = canOf(g.newTerrainObj.get());
    EXPECT_TRUE(can->activeSelf());
    EXPECT_TRUE(MyTerrain2DGenerator::GenerateFuel);
    kes::Vec3 at = can->transform().position(), tileAt = g.newTerrainObj->transform().position();
    // The can has two possible spots, and the test accepts either. This tile lies at x 3000, so
    // the can is at 3300 or 3700.
    EXPECT_TRUE(at == tileAt + kes::Vec3(300, 390, 0) || at == tileAt + kes::Vec3(700, 395, 0));

    // One at a time: a can that was passed by blocks the next ones.
    for (int i = 0; i < 6; ++i) {
        // Six more tiles push the one with the can out of the five that are kept. GenerateFuel
        // stays true even then, so losing the tile does not free the next can; only clearing the
        // flag does.
        driveOn(g);
        EXPECT_FALSE(canOf(g.newTerrainObj.get())->activeSelf());
    }
    EXPECT_TRUE(MyTerrain2DGenerator::GenerateFuel);
    // Collecting it frees the next tile to carry one.
    MyTerrain2DGenerator::GenerateFuel = false;
    driveOn(g);
    EXPECT_TRUE(canOf(g.newTerrainObj.get())->activeSelf());
}

TEST_F(GeneratorTest, SetPiecesFollowTheModesAndTheSlotTags) {
    auto& g = makeGenerator(51, {"Ground", "blade", "spaceship", "other"});
    frame();
    struct Row {
        int level;
        bool stones, mountain, blade, spaceship;
    };
    // The order of the rows matters. Level 14 sets only the stones and keeps the other modes,
    // which are still off from the start hook; placed after level 45 it would find them on.
    const Row rows[] = {{14, true, false, false, false}, {15, true, true, false, false},
                        {25, true, false, true, false},  {35, true, false, false, true},
                        {45, true, true, true, true},     {50, false, true, true, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        setLevel(r.level);
        for (int t = 0; t < 4; ++t) {
            g.TerrainTemplate.assign(51, {"P" + std::to_string(t)});  // every draw gives template t
            driveOn(g);
            bool shown = g.newTerrainObj->child(2)->activeSelf();
            // The tag of child 2 decides which mode shows it: "Ground" follows mountain, "blade"
            // and "spaceship" their own modes, and an unknown tag stays hidden at every level.
            bool want = t == 0 ? r.mountain : t == 1 ? r.blade : t == 2 ? r.spaceship : false;
            EXPECT_EQ(shown, want) << "slot of template " << t;
            EXPECT_EQ(g.newTerrainObj->child(3)->activeSelf(), r.stones);
        }
    }
}

TEST_F(GeneratorTest, DebugSwitchesLastBelowFifteenExceptStones) {
    setLevel(5);
    auto& g = makeGenerator(51, std::vector<std::string>(51, "blade"));
    frame();
    auto& t = engine.createObject("Debug").addComponent<Testing>();
    t.stone();
    t.blade();
    EXPECT_TRUE(g.StoneMode);
    // Laying a tile applies the level's modes first. Level 5 forces stones off, so that switch is
    // lost with the next tile, while blade is left alone and shows in the slot because all
    // templates are tagged "blade".
    for (int i = 0; i < 3; ++i) {
        driveOn(g);
        EXPECT_FALSE(g.StoneMode);
        EXPECT_FALSE(g.newTerrainObj->child(3)->activeSelf());
        EXPECT_TRUE(g.BladeMode);
        EXPECT_TRUE(g.newTerrainObj->child(2)->activeSelf());
    }
    t.mountain();
    t.mezile();
    EXPECT_TRUE(g.MountainMode && g.SpaceShipMode);
    setLevel(15);  // from here the level decides
    driveOn(g);
    EXPECT_FALSE(g.BladeMode);
    EXPECT_FALSE(g.SpaceShipMode);

    // The key is written first so that its absence afterwards proves clear deleted it.
    store->setInt("score", 7);
    t.clear();
    EXPECT_FALSE(store->hasKey("score"));
}

TEST_F(GeneratorTest, StartHookResetsTheRun) {
    // The flag is static and outlives a generator. Left true from an earlier run, it would keep
    // cans off every tile of the new one, so the start hook has to lower it.
    MyTerrain2DGenerator::GenerateFuel = true;
    auto& g = makeGenerator();
    frame();
    EXPECT_EQ(MyTerrain2DGenerator::Instance(), &g);
    EXPECT_FALSE(MyTerrain2DGenerator::GenerateFuel);
    EXPECT_FALSE(g.first_tile || g.changemat_tele || g.MountainMode || g.BladeMode || g.SpaceShipMode);
}

}  // namespace
}  // namespace kestrava::testing
