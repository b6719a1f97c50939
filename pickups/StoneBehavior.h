// Markers for plain obstacles: stones and pieces the scene removes itself.
#pragma once

#include "engine/core/engine.h"

namespace kestrava {

/// A stone of a tile's stone set; the physics does the rest.
class StoneBehavior : public kes::Component {
public:
    static constexpr const char* kClassName = "StoneBehavior";
};

/// A marker on set pieces; no behaviour of its own.
class Destroy : public kes::Component {
public:
    static constexpr const char* kClassName = "Destroy";
};

}  // namespace kestrava
