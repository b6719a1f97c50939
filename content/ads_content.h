// The scene objects of the ad set-up: the ad manager and the start-up
// component that carries the ad unit ids.
#pragma once

#include "engine/core/engine.h"

namespace kestrava {

/// Creates "AdsManager" (with AdsManager) and "adInitialize" (with
/// adInitialize and the unit ids), in that order, at the scene's root. Call it
/// from a scene builder; on a reload the new ad manager removes itself and
/// the first one stays.
void buildAdObjects(kes::Engine& engine);

}  // namespace kestrava
