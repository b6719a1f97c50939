/*
 * Passes on the 2D physics gravity behind a math-only header.
 */
#include "engine/app/gravity_probe.h"

#include "engine/physics2d/physics2d.h"

namespace kes {
Vec2 currentGravity() { return Physics2D::gravity(); }
}  // namespace kes
