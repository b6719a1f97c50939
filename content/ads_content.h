// The scene objects of the platform services: the ad manager, the start-up
// component that carries the ad unit ids, and the game-services link.
#pragma once

#include "engine/core/engine.h"

namespace kestrava {

/// Creates "AdsManager" (with AdsManager) and "adInitialize" (with
/// adInitialize and the unit ids), in that order, at the scene's root. Call it
/// from a scene builder; on a reload the new ad manager removes itself and
/// the first one stays.
void buildAdObjects(kes::Engine& engine);

/// Creates "playServicesScript" with the game-services link (it tries to sign
/// in when the scene starts) and the achievement checker, which reports
/// earned achievements and posts the coin balance every frame.
void buildGameServicesObject(kes::Engine& engine);

}  // namespace kestrava
