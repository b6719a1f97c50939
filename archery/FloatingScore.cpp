#include "archery/FloatingScore.h"

#include "engine/render/renderer.h"

namespace kestrava {

void FloatingScore::update() {
    float dt = kes::gameTime().deltaTime;
    age_ += dt;
    transform().translate({0, speed * dt, 0});
    if (auto* t = gameObject().getComponent<kes::TextMesh>()) {
        // Full strength for the first half, then fading out.
        float fade = std::clamp(2 * (1 - age_ / life), 0.0f, 1.0f);
        t->color.a = fade;
    }
    if (age_ >= life) kes::engine().destroy(&gameObject());
}

}  // namespace kestrava
