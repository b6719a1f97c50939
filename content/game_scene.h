// The game scene "Game": the main camera with the world backdrops, the game
// controller and every panel, label and control it drives, the track, the
// path drawing, the sounds and the keyboard and gamepad pedals.
#pragma once

#include "engine/core/engine.h"

namespace kestrava::content {

/// Builds the whole scene into the active scene of `engine`; registers the
/// vehicle, pickup and track templates on first use.
void buildGameScene(kes::Engine& engine);

}  // namespace kestrava::content
