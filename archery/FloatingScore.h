// A world-space score label that floats up, fades and removes itself.
#pragma once

#include "engine/core/engine.h"

namespace kestrava {

class FloatingScore : public kes::Component {
public:
    static constexpr const char* kClassName = "FloatingScore";

    /// Units per second upwards.
    float speed = 1;
    /// Seconds until it is gone.
    float life = 1.5f;

    void update();

private:
    float age_ = 0;
};

}  // namespace kestrava
