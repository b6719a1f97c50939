// The game's sounds: each clip's generator, written with the platform's
// synthesis blocks and registered under the name scenes ask for.
#pragma once

#include <string_view>

#include "engine/audio/clip.h"

namespace kestrava::content {

/// Registers every clip of the game ("engine", "coin", "menuMusic" ...); once is enough, more is harmless.
void registerGameSounds();
/// The shared clip called `name` (registering the game's sounds first), or nullptr.
kes::ClipPtr gameSound(std::string_view name);

}  // namespace kestrava::content
