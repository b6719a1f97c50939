// How many worlds and vehicles the catalogue holds, and the full tank: the
// counts the store keys, tables and rules are sized by.
#pragma once

namespace kestrava::catalogue {

/// Worlds, numbered 1..kWorlds ("env1", "LevelAchieveOfEnv12").
inline constexpr int kWorlds = 12;
/// Vehicles, numbered 0..kVehicles-1 ("car0", "car13engine").
inline constexpr int kVehicles = 14;
/// A full tank, in fuel units.
inline constexpr float kFullTank = 100;

}  // namespace kestrava::catalogue
