#include "archery/camMovement.h"

#include <nlohmann/json.hpp>

#include "archery/archery_rules.h"

namespace kestrava {

void camMovement::start() { arrow = nullptr; }

void camMovement::update() {
    // An arrow on its way out (caught or faded this frame) is already gone for the camera.
    if (kes::GameObject* a = arrow.get(); a && !a->isDestroyed())
        transform().setPosition(cameraDrift(transform().position(), a->transform().position(), kes::gameTime().deltaTime));
}

void camMovement::resetCamera() { transform().setPosition(kCameraHome); }

void camMovement::reflect(kes::ClassBuilder<camMovement>& c) {
    c.field("arrow", &camMovement::arrow);
    c.op("resetCamera", &camMovement::resetCamera);
}

}  // namespace kestrava
