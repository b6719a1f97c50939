// The whirl inside the teleport portal: turns steadily and breathes a little.
#pragma once

#include <cmath>

#include "engine/core/engine.h"

namespace kestrava {

class PortalSwirl : public kes::Component {
public:
    static constexpr const char* kClassName = "PortalSwirl";

    /// Degrees per second, clockwise, as water drains.
    float speed = -140;

    void update() {
        float dt = kes::gameTime().deltaTime;
        transform().setLocalRotation(transform().localRotation() * kes::Quat::axisAngle({0, 0, 1}, speed * dt));
        float s = 1 + 0.06f * std::sin(float(kes::gameTime().time) * 3.0f);
        transform().setLocalScale({s, s, 1});
    }
};

}  // namespace kestrava
