// Settings store keys that carry a number, built at each use.
#pragma once

#include <string>
#include <string_view>

namespace kestrava::keys {

/// Unlock state of environment n ("env3").
inline std::string env(int n) { return "env" + std::to_string(n); }
/// Current level in environment n.
inline std::string level(int n) { return "LevelAchieveOfEnv" + std::to_string(n); }
/// Cumulative distance mark of environment n.
inline std::string distance(int n) { return "DistanceCoveredOFEnv" + std::to_string(n); }
/// Unlock state of vehicle n ("car0").
inline std::string car(int n) { return "car" + std::to_string(n); }
/// Upgrade level of one part of vehicle n ("car3engine").
inline std::string upgrade(int n, std::string_view part) { return car(n) + std::string(part); }

/// The four upgrade parts, in the order the upgrade panel seeds them.
inline constexpr std::string_view kParts[] = {"engine", "suspension", "tyres", "farward"};

}  // namespace kestrava::keys
