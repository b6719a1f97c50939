// The archery scene: bow, string, arrows, target, the catch object "Cube",
// a backdrop and the five screens of the bow-and-arrow game.
#pragma once

#include "engine/core/engine.h"

namespace kestrava::content {

/// Where the bow stands; the aim is measured from here.
inline constexpr kes::Vec3 kBowPosition{-6, 0, 0};
/// How far the painted rings stand out of the target's centre plane, both faces.
inline constexpr float kTargetPaintOffset = 0.104f;
/// The top of the catch floor under everything.
inline constexpr float kFloorTop = -7;

/// Registers the arrow and rising-text templates.
void registerArcheryTemplates(kes::Engine& e);
/// Builds the scene into the active scene.
void buildArcheryScene(kes::Engine& e);

}  // namespace kestrava::content
