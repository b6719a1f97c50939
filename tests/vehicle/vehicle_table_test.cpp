#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "content/vehicles.h"

using namespace kestrava;
using namespace kestrava::content;

namespace {

bool mentions(const std::vector<std::string>& errors, const std::string& a, const std::string& b) {
    for (auto& e : errors)
        if (e.find(a) != std::string::npos && e.find(b) != std::string::npos) return true;
    return false;
}

TEST(VehicleTable, TheGameTableLoadsCleanAndStaysValidAtLevelTen) {
    std::vector<std::string> errors;
    auto table = loadVehicleTable(kVehicleTableJson, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(table.size(), 14u);
    bool threeWheels = false;
    for (auto& s : table) {
        const DriveTuning top = applyUpgrades(s.drive, {10, 10, 10, 10}, 1);
        EXPECT_GT(top.wheelOptions.dampingRatio, 0) << s.title;
        EXPECT_GT(top.wheelOptions.mass, 0) << s.title;
        EXPECT_GT(top.VehicleMass / 2, 0) << s.title;
        EXPECT_LE(float(top.VehicleMass) / top.wheelOptions.mass, 10.5f) << s.title;
        EXPECT_LE(float(s.drive.VehicleMass) / (s.drive.wheelOptions.mass - 5), 10.5f) << s.title;
        EXPECT_LE(top.maxSpeed + 100 + 10, 200) << s.title;  // boosted at forward level 10
        threeWheels = threeWheels || s.wheels.size() == 3;
    }
    EXPECT_TRUE(threeWheels);
}

TEST(VehicleTable, ThePricierVehicleIsNeverWorseEverywhere) {
    const auto& t = vehicleTable();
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
    nlohmann::json j = nlohmann::json::parse(kVehicleTableJson);
    j[3]["dampingRatio"] = 0.5;      // would be negative at suspension level 10
    j[5].erase("maxSpeed");
    j[7]["wheels"] = {{0, 0, 3}};    // one wheel only
    j[9]["VehicleMass"] = "heavy";
    j[11]["parts"][0]["c"] = "#zzzzzz";
    std::vector<std::string> errors;
    auto table = loadVehicleTable(j.dump(), errors);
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
    auto table = loadVehicleTable("{not json", errors);
    EXPECT_EQ(table.size(), 14u);
    EXPECT_FALSE(errors.empty());
}

}  // namespace
