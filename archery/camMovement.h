// The archery camera: drifts after the flying arrow, snaps home for each new one.
#pragma once

#include "engine/core/engine.h"

namespace kestrava {

class camMovement : public kes::Component {
public:
    static constexpr const char* kClassName = "camMovement";

    /// The arrow to follow; none at start.
    kes::Ref<kes::GameObject> arrow;

    void start();
    void update();
    void setArrow(kes::GameObject* _arrow) { arrow = _arrow; }
    /// Back to the home position (0, 0, -9.32).
    void resetCamera();

    static void reflect(kes::ClassBuilder<camMovement>& c);
};

}  // namespace kestrava
