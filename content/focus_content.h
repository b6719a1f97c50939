// Which control each panel of the game scene focuses first and which button
// going back presses, for keys and the gamepad.
#pragma once

#include "engine/core/engine.h"

namespace kestrava::content {

/// Puts a focus scope on each panel of the game scene; call once it is built.
void wireFocus(kes::Engine& e);

}  // namespace kestrava::content
