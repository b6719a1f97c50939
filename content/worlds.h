// The look of the twelve worlds: colours for the sky, the ground, its cap,
// water and the dirt the wheels throw, and the backdrops behind the track.
#pragma once

#include <string>

#include "engine/core/engine.h"

namespace kestrava::content {

struct WorldLook {
    std::string name;            ///< "Earth", "Desert" ...
    kes::Color skyTop, skyBottom;
    kes::Color ground, groundDeep;  ///< surface fill, blending to the deep colour downwards
    kes::Color cap;              ///< the thin top layer of the surface (grass, sand, snow, dust ...)
    kes::Color water;            ///< water pools' body colour
    kes::Color dirt;             ///< dirt particles (the game controller's TracksColor entry)
};

/// World n, 1 to 12 (clamped).
const WorldLook& worldLook(int environment);

/// Builds the twelve backdrops as children 0..11 of the camera object, all
/// inactive (the run activates the chosen one).
void buildBackdrops(kes::Engine& engine, kes::GameObject& camera);

}  // namespace kestrava::content
