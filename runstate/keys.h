// Every settings store key of the game: the fixed names and the families
// that carry a number, built at each use.
#pragma once

#include <string>
#include <string_view>

namespace kestrava::keys {

inline constexpr std::string_view kScore = "score";  ///< coin balance
inline constexpr std::string_view kGems = "gems";    ///< gem balance
inline constexpr std::string_view kRestart = "restart";
inline constexpr std::string_view kTutorial = "tutorial";
inline constexpr std::string_view kSound = "sound";
inline constexpr std::string_view kMusic = "music";
inline constexpr std::string_view kBostcount = "bostcount";
inline constexpr std::string_view kAntigravitysuit = "antigravitysuit";
inline constexpr std::string_view kTeleach = "teleach";
inline constexpr std::string_view kTotalstar = "totalstar";
inline constexpr std::string_view kLevelunlock = "levelunlock";
inline constexpr std::string_view kArcheryScore = "Score";  ///< archery high score

/// The families' prefixes; the number follows ("LevelAchieveOfEnv12").
inline constexpr std::string_view kEnvPrefix = "env";
inline constexpr std::string_view kLevelPrefix = "LevelAchieveOfEnv";
inline constexpr std::string_view kDistancePrefix = "DistanceCoveredOFEnv";
inline constexpr std::string_view kCarPrefix = "car";

/// Unlock state of environment n ("env3").
inline std::string env(int n) { return std::string(kEnvPrefix) + std::to_string(n); }
/// Current level in environment n.
inline std::string level(int n) { return std::string(kLevelPrefix) + std::to_string(n); }
/// Cumulative distance mark of environment n.
inline std::string distance(int n) { return std::string(kDistancePrefix) + std::to_string(n); }
/// Unlock state of vehicle n ("car0").
inline std::string car(int n) { return std::string(kCarPrefix) + std::to_string(n); }
/// Upgrade level of one part of vehicle n ("car3engine").
inline std::string upgrade(int n, std::string_view part) { return car(n) + std::string(part); }
/// Achievement state n ("ach4").
inline std::string ach(int n) { return "ach" + std::to_string(n); }

/// The four upgrade parts ("car3engine"), in the order the upgrade panel seeds them.
inline constexpr std::string_view kEngine = "engine";
inline constexpr std::string_view kSuspension = "suspension";
inline constexpr std::string_view kTyres = "tyres";
inline constexpr std::string_view kFarward = "farward";
inline constexpr std::string_view kParts[] = {kEngine, kSuspension, kTyres, kFarward};

}  // namespace kestrava::keys
