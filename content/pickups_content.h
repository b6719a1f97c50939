// Builders for the pickups and set pieces that tiles carry, and the
// templates placed at run time.
#pragma once

#include <functional>

#include "engine/core/engine.h"

namespace kestrava::content {

/// A coin worth `value` (1, 2, 5 or 10) at `localPos` under `parent`.
kes::GameObject& makeCoin(kes::Engine& engine, kes::GameObject& parent, kes::Vec2 localPos, int value);
/// A diamond (boost charge).
kes::GameObject& makeDiamond(kes::Engine& engine, kes::GameObject& parent, kes::Vec2 localPos);
/// The fuel can a tile's fuel holder keeps as its child 0, inactive.
kes::GameObject& makeFuelCan(kes::Engine& engine, kes::GameObject& parent, kes::Vec2 localPos);
/// How tall a stone of a given size stands over the ground and how far its foot reaches each side of its middle.
struct StoneShape {
    float height = 0, halfWidth = 0;
};
StoneShape stoneShape(float size);
/// One stone of a tile's stone set, its middle at `localPos` on the ground; `groundAt` gives the
/// ground's height under `parent` at a parent x, so the stone follows it (flat ground when empty).
kes::GameObject& makeStone(kes::Engine& engine, kes::GameObject& parent, kes::Vec2 localPos, float size,
                           const std::function<float(float)>& groundAt = {});
/// A water pool whose surface runs from `localLeft` for `width` units and is `depth` deep.
kes::GameObject& makeWaterPool(kes::Engine& engine, kes::GameObject& parent, kes::Vec2 localLeft, float width,
                               float depth);
/// A blade set for a tile's hazard slot (tag "blade"; the spinning blade sits two levels below it).
kes::GameObject& makeBladeSet(kes::Engine& engine, kes::GameObject& parent, kes::Vec2 localPos);
/// A hanging spaceship for a tile's hazard slot (tag "spaceship").
kes::GameObject& makeSpaceship(kes::Engine& engine, kes::GameObject& parent, kes::Vec2 localPos);

/// Registers the run-time templates "Gem", "Magnet" and "TelePortal".
void registerPickupTemplates(kes::Engine& engine);

}  // namespace kestrava::content
