/*
 * Checks that the built-in vehicle and tile data are sound and that damaged data is reported
 * without leaving unusable values behind. Most tests take the built-in JSON, spoil chosen fields,
 * pass it to loadVehicleTable or gameDataFaults and search the returned messages for the entry and
 * the field. loadVehicleTable hands back a table as well, so those tests also look at the values
 * that stand in for the refused ones. The JSON is parsed or copied anew inside each test, so the
 * edits of one do not reach another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include "content/game_setup.h"
#include "content/tiles.h"
#include "content/vehicles.h"

using namespace kestrava;
using namespace kestrava::content;

namespace {

// True when one single message holds both texts; a vehicle named in one message and a field in
// another do not count.
bool mentions(const std::vector<std::string>& errors, const std::string& a, const std::string& b) {
    for (auto& e : errors)
        if (e.find(a) != std::string::npos && e.find(b) != std::string::npos) return true;
    return false;
}

TEST(VehicleTable, TheGameTableLoadsCleanAndStaysValidAtLevelTen) {
    std::vector<std::string> errors;
    auto table = loadVehicleTable(kVehicleTableJson, errors);
    // GoogleTest evaluates the streamed text only when the check fails, so front() is not reached
    // on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(table.size(), 14u);
    bool threeWheels = false;
    for (auto& s : table) {
        const DriveTuning top = applyUpgrades(s.drive, {10, 10, 10, 10}, 1);
        EXPECT_GT(top.wheelOptions.dampingRatio, 0) << s.title;
        EXPECT_GT(top.wheelOptions.mass, 0) << s.title;
        // VehicleMass is a whole number and its half is cut down, 7 giving 3, so a mass below 2
        // would fail here.
        EXPECT_GT(top.VehicleMass / 2, 0) << s.title;
        EXPECT_LE(float(top.VehicleMass) / top.wheelOptions.mass, 10.5f) << s.title;
        // The same limit before upgrades, with 5 taken off the wheel mass: a vehicle of 84 on
        // wheels of 13 gives 84 / 8 = 10.5 and just passes.
        EXPECT_LE(float(s.drive.VehicleMass) / (s.drive.wheelOptions.mass - 5), 10.5f) << s.title;
        EXPECT_LE(top.maxSpeed + 100 + 10, 200) << s.title;  // boosted at forward level 10
        threeWheels = threeWheels || s.wheels.size() == 3;
    }
    EXPECT_TRUE(threeWheels);
}

TEST(VehicleTable, ThePricierVehicleIsNeverWorseEverywhere) {
    const auto& t = vehicleTable();
    // Each vehicle is compared with the one before it, so the loop starts at 1; one better value
    // of the three is enough.
    for (size_t n = 1; n < t.size(); ++n) {
        const auto& a = t[n - 1].drive;
        const auto& b = t[n].drive;
        const bool better = b.maxSpeed > a.maxSpeed || b.aceleration > a.aceleration || t[n].grip > t[n - 1].grip;
        EXPECT_TRUE(better) << t[n].title << " after " << t[n - 1].title;
    }
    EXPECT_GT(t.back().drive.maxSpeed, t.front().drive.maxSpeed * 1.6f);
    EXPECT_GT(t.back().drive.aceleration, t.front().drive.aceleration * 2);
}

TEST(VehicleTable, FaultsNameTheVehicleAndTheFieldAndKeepSafeValues) {
    // Five different vehicles get one fault each, so a message can be traced to its edit, and one
    // load must report them together.
    nlohmann::json j = nlohmann::json::parse(kVehicleTableJson);
    j[3]["dampingRatio"] = 0.5;      // would be negative at suspension level 10
    j[5].erase("maxSpeed");
    j[7]["wheels"] = {{0, 0, 3}};    // one wheel only
    j[9]["VehicleMass"] = "heavy";
    j[11]["parts"][0]["c"] = "#zzzzzz";
    std::vector<std::string> errors;
    auto table = loadVehicleTable(j.dump(), errors);
    // A faulty entry stays in the table rather than being dropped, so vehicle numbers still match
    // their places.
    ASSERT_EQ(table.size(), 14u);
    EXPECT_TRUE(mentions(errors, "vehicle 3 (Farm Tractor)", "\"dampingRatio\""));
    EXPECT_TRUE(mentions(errors, "vehicle 5", "\"maxSpeed\" is missing"));
    EXPECT_TRUE(mentions(errors, "vehicle 7", "\"wheels\""));
    EXPECT_TRUE(mentions(errors, "vehicle 9", "\"VehicleMass\" is not a number"));
    EXPECT_TRUE(mentions(errors, "vehicle 11", "parts[0].c"));
    EXPECT_GT(table[3].drive.wheelOptions.dampingRatio, 1);
    EXPECT_GT(table[5].drive.maxSpeed, 0);
    EXPECT_GE(table[7].wheels.size(), 2u);
    EXPECT_GE(table[9].drive.VehicleMass, 12);
}

TEST(VehicleTable, NotATableGivesFourteenDefaultsAndOneError) {
    std::vector<std::string> errors;
    // Text that cannot be parsed still gives a table of full length, so code that indexes it by
    // vehicle number finds an entry.
    auto table = loadVehicleTable("{not json", errors);
    EXPECT_EQ(table.size(), 14u);
    EXPECT_FALSE(errors.empty());
}

// Geometry the physics layer or the painter cannot take is refused field by
// field; the vehicle keeps shapes that stay finite and small.
TEST(VehicleTable, GeometryFaultsNameTheField) {
    using nlohmann::json;
    // One way to spoil a vehicle: the field as the message prints it, quotes included, a fragment
    // of the reason, and the edit itself.
    struct Case {
        const char* field;
        const char* says;
        std::function<void(json&)> spoil;
    };
    // 1e30 still fits in a float and is finite, so a range check must catch it, while 1e300 fits
    // only in a double. In the crossing hull the edge from (5, 8) to (-1, -6) passes y = -2 at x
    // of about 0.7, through the edge from (-5, -2) to (5, -2). The 80 ones are an even count, 40
    // pairs, and are refused as well.
    const Case cases[] = {
        {"\"hull\"", "outside", [](json& v) { v["hull"][0] = -11e29; }},
        {"\"hull\"", "crosses itself", [](json& v) { v["hull"] = {-5, -2, 5, -2, 5, 8, -1, -6}; }},
        {"\"hull\"", "in one place", [](json& v) { v["hull"] = {-5, -2, 5, -2, 5, -2, 5, 2, -5, 2}; }},
        {"\"hull\"", "encloses no area", [](json& v) { v["hull"] = {-5, 0, 0, 0, 5, 0}; }},
        {"\"hull\"", "x,y pairs", [](json& v) { v["hull"] = json(std::vector<int>(80, 1)); }},
        {"\"wheels[0]\"", "radius", [](json& v) { v["wheels"][0][2] = 1e30; }},
        {"\"wheels[1]\"", "outside", [](json& v) { v["wheels"][1][0] = 1e30; }},
        {"\"com\"", "outside", [](json& v) { v["com"] = {1e30, 0}; }},
        {"\"com\"", "bounds of the hull and the wheels", [](json& v) { v["com"] = {0, 40}; }},
        {"\"exhaust\"", "outside", [](json& v) { v["exhaust"] = {0, -1e30}; }},
        {"\"parts[0].p\"", "outside", [](json& v) { v["parts"][0] = {{"c", "glass"}, {"p", {0, 0, 1e30, 0, 1, 1}}}; }},
        {"\"parts[1].bar\"", "width", [](json& v) { v["parts"][1] = {{"c", "trim"}, {"bar", {0, 0, 1, 1, 1e30}}}; }},
        {"\"parts[1].dot\"", "radius", [](json& v) { v["parts"][1] = {{"c", "trim"}, {"dot", {0, 0, 1e30}}}; }},
        {"\"parts[1].belt\"", "height", [](json& v) { v["parts"][1] = {{"c", "trim"}, {"belt", {0, 0, 4, 1e30, 1, 1}}}; }},
        {"\"parts[1].belt\"", "corner", [](json& v) { v["parts"][1] = {{"c", "trim"}, {"belt", {0, 0, 4, 2, -1, 1}}}; }},
        {"\"parts[0].wing\"", "not a part field", [](json& v) { v["parts"][0]["wing"] = 1; }},
        {"\"spoiler\"", "not a vehicle field", [](json& v) { v["spoiler"] = true; }},
        {"\"maxSpeed\"", "outside", [](json& v) { v["maxSpeed"] = 1e300; }},
    };
    for (const Case& c : cases) {
        // Parsed anew for each case, so faults do not pile up from one case to the next.
        json j = json::parse(kVehicleTableJson);
        c.spoil(j[2]);
        std::vector<std::string> errors;
        auto table = loadVehicleTable(j.dump(), errors);
        EXPECT_TRUE(mentions(errors, "vehicle 2", "field " + std::string(c.field) + " ") &&
                    mentions(errors, std::string(c.field), c.says))
            << c.field << ": " << (errors.empty() ? "no error" : errors.front());
        // With exactly one message, both searches above must have matched the same one; a refused
        // field may not set off further complaints.
        EXPECT_EQ(errors.size(), 1u) << c.field << ": " << (errors.empty() ? "" : errors.back());
        const VehicleSpec& v = table[2];
        auto small = [](kes::Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= 60 && std::fabs(p.y) <= 60; };
        for (auto p : v.hull) EXPECT_TRUE(small(p)) << c.field;
        for (auto& w : v.wheels) EXPECT_TRUE(small(w.position) && w.radius > 0 && w.radius <= 15) << c.field;
        EXPECT_TRUE(small(v.com) && small(v.exhaust)) << c.field;
        for (auto& part : v.parts) {
            for (auto p : part.points) EXPECT_TRUE(small(p)) << c.field;
            EXPECT_TRUE(std::isfinite(part.size) && part.size <= 20) << c.field;
            // The extent is halved before the test, so a part may span up to 120.
            EXPECT_TRUE(small(part.center) && small(part.extent * 0.5f)) << c.field;
        }
    }
}

// The game's data tables are checked before the game starts.
TEST(GameData, TheGamesOwnTablesHaveNoFault) {
    const auto faults = kestrava::gameDataFaults();
    EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST(GameData, OneBadTileOrVehicleStopsTheGameNamingItAndTheField) {
    nlohmann::json tiles = content::builtinTileDescriptions();
    tiles[7]["stones"] = {{400, 1e300}};
    auto faults = kestrava::gameDataFaults(content::kVehicleTableJson, tiles);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_TRUE(mentions(faults, "tile 7", "'stones[0]'")) << faults[0];

    tiles = content::builtinTileDescriptions();
    // Leaves 50 entries, one short of the full list of 51.
    tiles.erase(tiles.size() - 1);
    faults = kestrava::gameDataFaults(content::kVehicleTableJson, tiles);
    EXPECT_TRUE(mentions(faults, "tile table", "holds 50 tiles")) << faults.at(0);

    nlohmann::json cars = nlohmann::json::parse(content::kVehicleTableJson);
    cars[4]["wheels"][1][2] = 1e30;
    faults = kestrava::gameDataFaults(cars.dump(), content::builtinTileDescriptions());
    EXPECT_TRUE(mentions(faults, "vehicle 4", "\"wheels[1]\"")) << faults.at(0);

    // Both tables are unusable here, and one call has to report both. A discarded value is what
    // the JSON library uses for text it could not parse.
    faults = kestrava::gameDataFaults("[{not json", nlohmann::json::value_t::discarded);
    EXPECT_TRUE(mentions(faults, "vehicle table", "not a JSON list"));
    EXPECT_TRUE(mentions(faults, "tile descriptions", "list"));
}

}  // namespace
