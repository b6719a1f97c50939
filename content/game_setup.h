// What the game tells the platform: its scenes, templates and vocabulary.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/app.h"

namespace kestrava {

const kes::GameSetup& gameSetup();

/// Every fault of the game's data tables (vehicles, tiles), one line each
/// naming the item and the field; empty when the game may start.
std::vector<std::string> gameDataFaults(const std::string& vehicleTable, const nlohmann::json& tileDescriptions);
std::vector<std::string> gameDataFaults();

}  // namespace kestrava
