// The world gravity as the state dump reports it.
#pragma once

#include "engine/core/math.h"

namespace kes {
Vec2 currentGravity();
}
