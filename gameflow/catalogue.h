// The environment catalogue and the garage and shop prices, as data.
//
// The table is checked once when first read: an entry that fails is left out
// (with an error naming the entry and the field), so a bad edit shows up in
// the log instead of as a world with no gravity.
#pragma once

#include <string>
#include <vector>

#include "runstate/catalogue_counts.h"

namespace kestrava {

/// One world the player can drive in.
struct EnvironmentEntry {
    int number = 0;             ///< 1..12; the store keys and arrays use it
    std::string name;           ///< shown on the environment panel and during play
    std::string gravityLabel;   ///< the gravity the panel shows (not always the simulated one)
    float gravity = 0;          ///< gravity magnitude the physics uses, units/s²
    int baseDistance = 0;       ///< distance per level, world units
    bool priced = false;        ///< false for the free world, whose prices are never touched
    int coinPrice = 0;          ///< unlock price in coins
    int gemPrice = 0;           ///< unlock price in gems
};

/// Garage and shop prices.
struct PriceList {
    int vehicleCoinStep = 100000;  ///< vehicle n costs n × this in coins
    int vehicleGemStep = 100;      ///< ... and n × this in gems
    int upgradeStep = 4000;        ///< the next upgrade step costs level × this
    int maxUpgradeLevel = 10;      ///< purchase buttons are enabled below this level
    int antiGravityGems = 10;
    int magnetCoins = 2500;
    int boostCoins = 5000;
    int teleportGems = 7;
    int fuelCoins = 7000;
};

/// The checked catalogue, entries in number order.
const std::vector<EnvironmentEntry>& environments();
/// Entry `number`, or nullptr when there is none.
const EnvironmentEntry* environment(int number);
/// The prices.
const PriceList& prices();

/// What is wrong with a table, one text per fault ("Jupiter (4): gravity must be above 0").
std::vector<std::string> validateEnvironments(const std::vector<EnvironmentEntry>& table);
/// The entries of `table` that pass; `errors` receives the faults.
std::vector<EnvironmentEntry> checkedEnvironments(const std::vector<EnvironmentEntry>& table,
                                                  std::vector<std::string>& errors);

}  // namespace kestrava
