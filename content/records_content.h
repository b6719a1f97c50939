// The game scene's records, ghost and replay objects (records_content.cpp).
#pragma once

#include "content/game_scene_build.h"

namespace kestrava::content::scene {

/// Builds them after the menus and the run screens, which they add to.
void buildRecords(Build& b);

}  // namespace kestrava::content::scene
