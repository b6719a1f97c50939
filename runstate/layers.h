// The game's physics layers. The platform has only its own two (0 "Default",
// 5 "UI"); these numbers belong to the game and keep their meaning in every
// scene, collision mask and saved run.
#pragma once

namespace kestrava {

inline constexpr int kTrackLayer = 8;   ///< "Track": the ground a vehicle drives on (tiles, drawn paths, stones)
inline constexpr int kDeadlyLayer = 9;  ///< "Deadly": touching it wrecks the vehicle (blades, spikes)
inline constexpr int kGroundLayer = 10; ///< "Ground": the playground's floors

/// Names the game's layers, so scenes and queries can look them up by name.
void registerLayerNames();

}  // namespace kestrava
