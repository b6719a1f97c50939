// A small scene that exercises the drawing and the interface: gradient sky,
// layered hills, terrain, a vehicle-like polygon with exhaust, coins, a
// title label and a button. Used by the render tests and screenshot scripts.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace kes {

/// Colours the render tests probe for.
namespace testscene {
inline constexpr Color kSkyTop = Color::hex(0x2f7fd6);
inline constexpr Color kSkyHorizon = Color::hex(0xffe2b0);
inline constexpr Color kBody = Color::hex(0xf0513c);
inline constexpr Color kTitle = Color::hex(0xffd23f);
}  // namespace testscene

/// Builds the scene into the active scene of `engine`.
void buildRenderTestScene(Engine& engine);

}  // namespace kes
