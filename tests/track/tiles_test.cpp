/*
 * Checks the track's tile descriptions, the game objects built from them and the looks of the
 * worlds. The description tests sample heights and slopes straight from tileDescs() or feed JSON
 * to parseTileDescs(), with no engine. The build tests register the templates, instantiate them
 * and inspect the children; where they cast rays they first run a frame, so that the colliders are
 * in the simulation. Many limits are tied to template numbers, so reordering the table can break
 * tests although every tile is still valid.
 */
#include <gtest/gtest.h>

#include "content/tiles.h"
#include "content/track_content.h"
#include "content/vehicles.h"
#include "content/worlds.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/renderer.h"
#include "track/MyTerrain2DGenerator.h"
#include "runstate/layers.h"

namespace kestrava::content {
namespace {

// Samples once per unit with both ends included, and takes the absolute value so that falls count
// as much as climbs. A spike narrower than one unit can slip between two samples.
float maxSlope(const TileDesc& s, float from = 0, float to = kTileLength) {
    float m = 0;
    for (float x = from; x <= to; x += 1) m = std::max(m, std::fabs(s.slope(x)));
    return m;
}

// Steepest climb; drops may be steeper, they are taken in the air.
float maxClimb(const TileDesc& s) {
    // Starting from 0 means a tile that only falls reports a climb of 0, not a negative number.
    float m = 0;
    for (float x = 0; x <= kTileLength; x += 1) m = std::max(m, s.slope(x));
    return m;
}

TEST(TileDescriptionsTest, BuiltInTableLoadsEveryTemplate) {
    std::vector<TileDesc> descs;
    std::string error;
    ASSERT_TRUE(parseTileDescs(builtinTileDescriptions(), descs, error)) << error;
    // Later tests index the table by fixed numbers up to 50, so a shorter table would send them
    // past its end.
    EXPECT_EQ(descs.size(), size_t(kTileTemplateCount));
}

TEST(TileDescriptionsTest, AnyTwoTilesJoinWithoutAStep) {
    const auto& descs = tileDescs();
    // Asserted before the loops, because an empty table would skip them and pass without comparing
    // anything.
    ASSERT_EQ(descs.size(), size_t(kTileTemplateCount));
    for (size_t a = 0; a < descs.size(); ++a)
        for (size_t b = 0; b < descs.size(); ++b) {
            // Every ordered pair is tried, a tile followed by itself included, so the order in
            // which tiles are laid cannot matter.
            auto left = descs[a].surface(), right = descs[b].surface();
            // Tangents at the seam itself: the curves meet level, so they meet without a kink.
            const float d = 0.01f;
            // Both differences stay inside their own tile: backwards from the end, forwards from
            // the start. At heights between 256 and 512 a float moves in steps of about 0.00003,
            // which dividing by 0.01 turns into 0.003 of slope, so the tolerance of 0.01 leaves
            // little room to shrink d.
            float endSlope = (descs[a].height(kTileLength) - descs[a].height(kTileLength - d)) / d;
            float startSlope = (descs[b].height(d) - descs[b].height(0)) / d;
            ASSERT_NEAR(left.back().y, right.front().y, 1e-3) << a << " then " << b;
            // The x ends are compared exactly while y has a tolerance: tiles are placed one tile
            // length apart, so an end short of that would leave a gap in the ground.
            ASSERT_EQ(left.back().x, kTileLength);
            ASSERT_EQ(right.front().x, 0);
            ASSERT_NEAR(endSlope, startSlope, 0.01) << a << " then " << b;
        }
}

TEST(TileDescriptionsTest, SurfaceStaysUnderTheDropHeightAndTheOpeningTilesUnderTheSpawn) {
    const auto& descs = tileDescs();
    for (size_t i = 0; i < descs.size(); ++i)
        for (float x = 0; x <= kTileLength; x += 1) ASSERT_LE(descs[i].height(x), 460) << "tile " << i;
    for (int i = 0; i <= 3; ++i) {
        // 250 is the x where the vehicle starts and 410 the height of its body there, so ground at
        // or above 410 would reach into the body.
        float h = descs[size_t(i)].height(250);
        EXPECT_LT(h, 410) << "tile " << i;
        EXPECT_GT(h, 360) << "tile " << i;
        // The window reaches 100 units to either side of the start. A slope under 0.02 over those
        // 200 units changes the height by less than 4.
        EXPECT_LT(maxSlope(descs[size_t(i)], 150, 350), 0.02f) << "tile " << i << " starts level";
    }
}

// The start of the track: a run clones the vehicle with its body at
// (250, 410); the ledge under it holds every vehicle's lowest wheel a few
// units up, it slopes gently down onto the opening tile's level start, and a
// rock face behind it is tall enough that no vehicle reverses over it.
TEST(TrackStartTest, ALedgeUnderTheStartPointAndARockFaceBehindIt) {
    kes::Engine engine;
    engine.addScene("Start", [](kes::Engine&) {});
    engine.loadScene(0);
    kes::GameObject& generator = buildTrackGenerator(engine);
    generator.setActive(true);
    // Tile 3 is laid by hand and the generator component is disabled before the only frame, so the
    // rays below meet this one tile and whatever the generator's object carries itself.
    engine.instantiate({tileTemplateName(3)}, {0, 0, 0});
    generator.getComponent<MyTerrain2DGenerator>()->setEnabled(false);
    engine.frame(1.0f / 60);
    // The ray mask has one bit per layer; with only the track's bit set, objects on other layers
    // cannot be hit.
    const uint32_t track = 1u << kestrava::kTrackLayer;
    // The ray falls from y 1000 to y -1000 and reports the first surface it meets, which is the
    // top of the ground at that x.
    auto groundAt = [&](float x) { return kes::Physics2D::raycast({x, 1000}, {0, -1}, 2000, track).point.y; };
    EXPECT_NEAR(groundAt(250), kStartLedgeHeight, 0.01f);
    for (const auto& car : vehicleTable()) {
        float lowest = 0;
        // Wheel positions are relative to the body, so the lowest point is the centre minus the
        // radius. A wheel at -12 with radius 8 gives -20, which puts its underside at 390 for a
        // body at 410; over ground at 387 the drop would be 3.
        for (const auto& w : car.wheels) lowest = std::min(lowest, w.position.y - w.radius);
        const float drop = 410 + lowest - groundAt(250);
        EXPECT_GT(drop, 0.5f) << car.title;
        EXPECT_LT(drop, 6) << car.title;
    }
    // Down onto the tile gently: never steeper than one in two.
    for (float x = 250; x < 400; x += 5) EXPECT_LE(groundAt(x) - groundAt(x + 5), 2.5f) << "at x " << x;
    EXPECT_NEAR(groundAt(400), kJoinHeight, 12);
    // Three rays run backwards from x 200, and each must stop between 90 and 100. Over the 69
    // units of height they span, the face may therefore lean by less than 10 units.
    for (float y : {kStartLedgeHeight + 1, kStartLedgeHeight + 40, kStartLedgeHeight + 70}) {
        auto wall = kes::Physics2D::raycast({200, y}, {-1, 0}, 400, track);
        ASSERT_TRUE(wall) << "at height " << y;
        EXPECT_GT(wall.point.x, 90);
        EXPECT_LT(wall.point.x, 100);
    }
    // The same low ray sent forwards reaches x 400 and must miss, so nothing in the first stretch
    // rises more than a unit above the ledge.
    EXPECT_FALSE(kes::Physics2D::raycast({200, kStartLedgeHeight + 1}, {1, 0}, 200, track)) << "nothing ahead of the start";
}

TEST(TileDescriptionsTest, DifficultyGrowsWithTheIndex) {
    const auto& descs = tileDescs();
    // Steepest climb allowed per band of templates: gentle first, hard but drivable last.
    struct Band {
        int lo, hi;
        float limit;
    };
    // The bands cover templates 0 to 50 without a gap. Template 31 stands alone with a lower limit
    // than its neighbours. These are upper limits only, so they would accept a flat table; the
    // relief comparison below is what demands harder tiles later.
    for (const Band& b : {Band{0, 3, 0.4f}, Band{4, 8, 0.7f}, Band{9, 30, 0.9f}, Band{31, 31, 0.6f}, Band{32, 50, 1.05f}})
        for (int i = b.lo; i <= b.hi; ++i) EXPECT_LE(maxClimb(descs[size_t(i)]), b.limit) << "tile " << i;
    for (int i = 0; i <= 3; ++i) EXPECT_LE(maxSlope(descs[size_t(i)]), 0.4f) << "tile " << i << " has no drops";
    // Relief is the highest sampled point minus the lowest, so a tile moving between 360 and 410
    // has a relief of 50.
    auto relief = [&](int i) {
        float lo = 1e9f, hi = -1e9f;
        for (float x = 0; x <= kTileLength; x += 5) lo = std::min(lo, descs[size_t(i)].height(x)), hi = std::max(hi, descs[size_t(i)].height(x));
        return hi - lo;
    };
    float gentle = 0, hard = 0;
    for (int i = 0; i <= 3; ++i) gentle = std::max(gentle, relief(i));
    // The mean over the 11 templates 40 to 50 is set against the largest relief of the opening
    // four. If that were 55, the late tiles would have to average more than 110.
    for (int i = 40; i <= 50; ++i) hard += relief(i) / 11;
    EXPECT_LT(gentle, 60);
    EXPECT_GT(hard, 2 * gentle);
}

TEST(TileDescriptionsTest, FaultsNameTheTemplateAndTheField) {
    // Returns a fresh valid entry on each call, so spoiling one copy cannot leak into the next
    // case.
    auto good = [] {
        return nlohmann::json{{"name", "Ok"}, {"profile", {{0, 0}, {500, 10}, {1000, 0}}}, {"fuel", {300, 700}}};
    };
    struct Case {
        // The quotes are part of the searched text: 'profile' with its closing quote does not
        // match 'profile[1]', so a fault in the whole field and one in a single point stay
        // distinct.
        const char* field;
        std::function<void(nlohmann::json&)> spoil;
    };
    // Each row spoils one field of a valid entry. An index in the expected name counts from 0: the
    // second row repeats x 0 at point 1, so the error must name 'profile[1]'. In the wrapping row,
    // 4294967297 is 2^32 + 1, whose low 32 bits are 1, a count that would look valid once
    // narrowed.
    const Case cases[] = {
        {"'profile'", [](auto& j) { j["profile"] = {{0, 0}, {500, 10}, {1000, 5}}; }},  // ends off the join height
        {"'profile[1]'", [](auto& j) { j["profile"] = {{0, 0}, {0, 10}, {1000, 0}}; }},
        {"'profile'", [](auto& j) { j["profile"] = {{0, 0}, {500, 200}, {1000, 0}}; }},  // above the drop height
        {"'profile'", [](auto& j) { j["profile"] = {{0, 0}, {500, 10, 0.2}, {1000, 0, 0.5}}; }},
        {"'fuel'", [](auto& j) { j["fuel"] = {300}; }},
        {"'coins[0]'", [](auto& j) { j["coins"] = {{400, 3, 3}}; }},
        {"'coins[0]'", [](auto& j) { j["coins"] = {{990, 5, 1}}; }},
        {"'diamonds[0]'", [](auto& j) { j["diamonds"] = {2000}; }},
        {"'stones[0]'", [](auto& j) { j["stones"] = {{400, 50}}; }},
        {"'water'", [](auto& j) { j["water"] = {100, 300}; }},  // no dip there
        {"'hazard'", [](auto& j) { j["hazard"] = {"volcano", 500}; }},
        {"'hazard'", [](auto& j) { j["hazard"] = {"mountain", 990, 80, 10}; }},
        {"'name'", [](auto& j) { j["name"] = ""; }},
        {"'colour'", [](auto& j) { j["colour"] = "red"; }},
        // numbers no float holds, and a count that would wrap to 1
        {"'profile[1]'", [](auto& j) { j["profile"] = {{0, 0}, {500, 1e300}, {1000, 0}}; }},
        {"'profile[1]'", [](auto& j) { j["profile"] = {{0, 0}, {500, 0, 1e300}, {1000, 0}}; }},
        {"'coins[0]'", [](auto& j) { j["coins"] = {{400, 4294967297LL, 1}}; }},
        {"'coins[0]'", [](auto& j) { j["coins"] = {{400, 3, 1, 1e300}}; }},
        {"'diamonds[0]'", [](auto& j) { j["diamonds"] = {1e300}; }},
        {"'stones[0]'", [](auto& j) { j["stones"] = {{400, 1e300}}; }},
        {"'hazard'", [](auto& j) { j["hazard"] = {"mountain", 500, 1e300, 10}; }},
    };
    for (const Case& c : cases) {
        // The bad entry comes second, which proves that the reported number is the entry's own and
        // that the good one before it is not left behind in the output.
        nlohmann::json list = nlohmann::json::array({good(), good()});
        c.spoil(list[1]);
        std::vector<TileDesc> out;
        std::string error;
        EXPECT_FALSE(parseTileDescs(list, out, error)) << c.field;
        EXPECT_NE(error.find("tile 1"), std::string::npos) << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
        EXPECT_TRUE(out.empty());
    }
    std::vector<TileDesc> out;
    std::string error;
    // The unspoiled entry has to load, which shows that the rejections above come from the spoiled
    // fields.
    EXPECT_TRUE(parseTileDescs(nlohmann::json::array({good()}), out, error)) << error;
}

TEST(TileBuildTest, EveryTemplateHasTheChildLayoutOnTheTrackLayer) {
    kes::Engine engine;
    registerTrackTemplates(engine);
    for (int i = 0; i < kTileTemplateCount; ++i) {
        SCOPED_TRACE(tileTemplateName(i));
        kes::GameObject* t = engine.instantiate({tileTemplateName(i)}, {float(i) * 1000, 0, 0});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->layer, kestrava::kTrackLayer);
        EXPECT_EQ(t->tag, "Ground");
        ASSERT_NE(t->getComponent<kes::Renderer>(), nullptr);
        auto* edge = t->getComponent<kes::EdgeCollider2D>();
        ASSERT_NE(edge, nullptr);
        // Collider points are relative to the tile: template 3 is placed at x 3000, yet its edge
        // still starts at x 0. Equal end heights let neighbouring edges share a point.
        EXPECT_EQ(edge->points().front(), (kes::Vec2{0, kJoinHeight}));
        EXPECT_EQ(edge->points().back(), (kes::Vec2{kTileLength, kJoinHeight}));
        // Must hold before the child lookups below, which go by fixed index.
        ASSERT_GE(t->childCount(), 4u);
        kes::GameObject* holder = t->child(tile_child::kFuelHolder);
        ASSERT_GE(holder->childCount(), 3u);
        EXPECT_FALSE(holder->child(0)->activeSelf());
        EXPECT_NE(t->child(tile_child::kCap)->getComponent<kes::Renderer>(), nullptr);
        kes::GameObject* slot = t->child(tile_child::kHazardSlot);
        EXPECT_FALSE(slot->activeSelf());
        if (slot->compareTag("Ground")) {
            EXPECT_NE(slot->getComponent<kes::Renderer>(), nullptr);
        }
        EXPECT_FALSE(t->child(tile_child::kStoneSet)->activeSelf());
        engine.destroy(t);
        engine.flush();
    }
}

TEST(TileBuildTest, SetPiecesAppearWhereTheGeneratorLooksForThem) {
    const auto& descs = tileDescs();
    int mountains = 0, blades = 0, ships = 0, pools = 0;
    for (const TileDesc& s : descs) {
        // Each comparison adds 0 or 1, so these are counts of tiles.
        mountains += s.hazard.kind == HazardSpec::Kind::Mountain;
        blades += s.hazard.kind == HazardSpec::Kind::Blade;
        ships += s.hazard.kind == HazardSpec::Kind::Spaceship;
        pools += s.water.has_value();
    }
    // Each set piece must exist among the templates of the levels that show it.
    auto anyIn = [&](HazardSpec::Kind k, int lo, int hi) {
        for (int i = lo; i <= hi; ++i)
            if (descs[size_t(i)].hazard.kind == k) return true;
        return false;
    };
    EXPECT_TRUE(anyIn(HazardSpec::Kind::Mountain, 0, 13));     // levels 15 to 20
    EXPECT_TRUE(anyIn(HazardSpec::Kind::Blade, 10, 19));       // levels 25 to 30
    EXPECT_TRUE(anyIn(HazardSpec::Kind::Spaceship, 15, 24));   // levels 35 to 40
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(descs[size_t(i)].hazard.kind, HazardSpec::Kind::None);
    EXPECT_GT(pools, 3);
    // A tile holds one hazard at most and templates 0 to 3 hold none, so more than 40 of the later
    // ones must carry a set piece.
    EXPECT_GT(mountains + blades + ships, 40);
}

// Shown on a laid tile, a mountain's drawing becomes solid ground along the
// whole of its drawn top: the ground below the hump is not what a wheel meets.
TEST(TileBuildTest, AShownMountainIsSolidWhereItIsDrawn) {
    kes::Engine engine;
    engine.addScene("Mountains", [](kes::Engine&) {});
    engine.loadScene(0);
    registerTrackTemplates(engine);
    const auto& descs = tileDescs();
    int checked = 0;
    for (size_t i = 0; i < descs.size(); ++i) {
        const HazardSpec& m = descs[i].hazard;
        if (m.kind != HazardSpec::Kind::Mountain) continue;
        SCOPED_TRACE(tileTemplateName(int(i)));
        // The hazard's x and the heights are measured from the tile's left edge; this offset turns
        // them into world positions for the rays.
        const float at = float(i) * kTileLength;
        kes::GameObject* t = engine.instantiate({tileTemplateName(int(i))}, {at, 0, 0});
        ASSERT_NE(t, nullptr);
        engine.frame(0.02f);  // laid and settled before its mountain is shown, as the generator does
        kes::GameObject* slot = t->child(tile_child::kHazardSlot);
        slot->setActive(true);
        // A frame has to pass after the slot is shown, before its collider is checked and hit by
        // rays.
        engine.frame(0.02f);
        auto* mesh = slot->getComponent<kes::MeshRenderer>();
        ASSERT_NE(mesh, nullptr);
        for (kes::Vec2 v : mesh->vertices) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        auto* collider = slot->getComponent<kes::PolygonCollider2D>();
        ASSERT_NE(collider, nullptr);
        ASSERT_EQ(collider->pathCount(), 1);
        EXPECT_EQ(collider->path(0).size(), mesh->vertices.size());
        EXPECT_TRUE(collider->inSimulation());
        const uint32_t track = 1u << kestrava::kTrackLayer;
        for (float f : {0.3f, 0.5f, 0.7f}) {
            // The fractions run across the width with m.x as the centre: for x 500 and width 200
            // the rays fall at 460, 500 and 540.
            const float x = m.x + (f - 0.5f) * m.width;
            kes::RaycastHit2D hit = kes::Physics2D::raycast({at + x, 600}, {0, -1}, 1000, track);
            ASSERT_TRUE(hit);
            // The ray keeps only its first hit, so getting the slot and not the tile proves that
            // the hump covers the ground there.
            EXPECT_EQ(hit.gameObject(), slot) << "at x " << x;
            EXPECT_GT(hit.point.y, descs[i].height(x) + 0.5f * m.height) << "at x " << x;
        }
        ++checked;
    }
    // Without this count the test would pass on a table that has no mountains at all.
    EXPECT_GT(checked, 10);
}

TEST(WorldLookTest, TwelveDistinctWorldsWithMaterialsAndBackdrops) {
    kes::Engine engine;
    auto& cam = engine.createObject("Main Camera");
    buildBackdrops(engine, cam);
    ASSERT_EQ(cam.childCount(), 12u);
    // A set drops duplicates, so it reaches 12 entries only if no two worlds share a name.
    std::set<std::string> names;
    for (int n = 1; n <= 12; ++n) {
        names.insert(worldLook(n).name);
        // Worlds are numbered from 1 and children from 0, so world 1 is child 0.
        EXPECT_FALSE(cam.child(size_t(n - 1))->activeSelf());
        EXPECT_GT(cam.child(size_t(n - 1))->childCount(), 1u);
        EXPECT_EQ(trackGroundMaterial(n)->color(), worldLook(n).ground);
        EXPECT_EQ(trackCapMaterial(n)->color(), worldLook(n).cap);
    }
    EXPECT_EQ(names.size(), 12u);
    EXPECT_EQ(worldLook(1).name, "Earth");
    EXPECT_EQ(worldLook(12).name, "Pluto");
    // Comparing addresses shows that a number past the end yields the very entry of the last
    // world, not a copy or a default.
    EXPECT_EQ(&worldLook(99), &worldLook(12));
}

}  // namespace
}  // namespace kestrava::content
