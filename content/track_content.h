// The track generator's scene object and the track's materials.
#pragma once

#include "engine/core/engine.h"
#include "engine/render/material.h"

namespace kestrava::content {

/// Ground material of world n (main colour and "_DeepColor"), shared process-wide.
kes::MaterialPtr trackGroundMaterial(int environment);
/// Cap material of world n.
kes::MaterialPtr trackCapMaterial(int environment);

/// Height of the rock ledge the start point (x 250) stands on.
inline constexpr float kStartLedgeHeight = 400;

/// Registers the tile templates (once per engine).
void registerTrackTemplates(kes::Engine& engine);

/// Builds the inactive scene object "TrackGenerator" with its generator's
/// templates and materials filled in; registers the tile templates if needed.
kes::GameObject& buildTrackGenerator(kes::Engine& engine);

}  // namespace kestrava::content
