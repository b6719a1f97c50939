// The `press` and `release` script verbs: a pedal's hooks on the game's
// controller, as the on-screen pedals call them.
#pragma once

#include <string>

#include "engine/app/script.h"

namespace kestrava::content {

/// Adds `press PEDAL` and `release PEDAL` (throttle or brake) to `verbs`; they
/// call the pedal's down or up operation of `controllerClass`.
void addPedalVerbs(kes::GameVerbs& verbs, const std::string& controllerClass);

}  // namespace kestrava::content
