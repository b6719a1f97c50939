// One arrow: turned along its flight, scored by ring when it hits the target,
// ended by the catch object "Cube", faded out once it sticks.
#pragma once

#include "engine/audio/clip.h"
#include "engine/core/engine.h"
#include "engine/physics3d/physics3d.h"

namespace kestrava {

class rotateArrow : public kes::Component {
public:
    static constexpr const char* kClassName = "rotateArrow";

    bool collisionOccurred = false;
    kes::Ref<kes::GameObject> arrowHead;
    kes::TemplateRef risingText;
    /// The bow, holder of bowAndArrow; set by the bow when it makes the arrow.
    kes::Ref<kes::GameObject> bow;
    kes::ClipPtr targetHit;
    float alpha = 1;
    float life_loss = 0.5f;
    kes::Color color{1, 1, 1, 1};

    void start();
    void update();
    void onCollisionEnter(const kes::Collision3D& collision);
    void setBow(kes::GameObject* _bow) { bow = _bow; }

    static void reflect(kes::ClassBuilder<rotateArrow>& c);
};

}  // namespace kestrava
