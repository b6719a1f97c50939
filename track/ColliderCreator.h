// Turns the outlines of an object's drawn mesh into a polygon collider, so a
// mesh drawn for the ground becomes solid ground.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace kestrava {

class ColliderCreator : public kes::Component {
public:
    static constexpr const char* kClassName = "ColliderCreator";
    void start();

    /// The outlines of a triangle mesh, traced from vertex 0 and then from
    /// the index after the highest one used. A trace that does not come back
    /// to its start within `vertices.size()` steps is dropped and logged.
    static std::vector<std::vector<kes::Vec2>> outlines(const std::vector<kes::Vec2>& vertices,
                                                        const std::vector<int>& triangles);
};

}  // namespace kestrava
