/*
 * Small per-frame animators that change how the scenery looks or where it stands. Each component
 * works from its own fields and writes straight to a transform, an image or materials, sharing
 * nothing with the others. Steps are counted per frame, not per second, so the speed of motion
 * follows the frame rate.
 */
#include "presentation/Scenery.h"

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"

namespace kestrava {

using namespace kes;

// No channel is clamped: 0.4 becomes 0.7, while 0.8 becomes 1.4 and stays above 1.
Color effectTint(Color c) {
    return {c.r * kEffectTintGain, c.g * kEffectTintGain, c.b * kEffectTintGain, c.a * kEffectTintGain};
}

// The overshoot is dropped: 11.9 with a speed of 0.2 reaches 12.1 and returns as exactly -12. A
// cloud at exactly 12 is left there for one more step.
float cloudStep(float x, float speed) {
    float next = x + speed;
    return next > 12 ? -12.0f : next;
}

void ChangeColor::update() {
    const Color c = color.evaluate(color_Value);
    m_changeColor = c;
    // The image follows the gradient even while isChangeColor is off; that switch gates the
    // effect's materials alone.
    if (auto* img = m_ColorHandler.get()) img->color = c;
    auto* obj = m_obj.get();
    if (!isChangeColor || !obj) return;
    // The list is rebuilt on each tinted frame, so renderers added or removed under m_obj are
    // picked up.
    m_rnds.clear();
    const Color tint = effectTint(c);
    for (Renderer* r : obj->getComponentsInChildren<Renderer>(true)) {
        m_rnds.emplace_back(r);
        auto m = r->material();
        for (const char* prop : {"_TintColor", "_Color", "_RimColor"}) m->setColor(prop, tint);
    }
}

void ChangeColor::reflect(ClassBuilder<ChangeColor>& c) {
    c.field("m_changeColor", &ChangeColor::m_changeColor);
    c.field("m_obj", &ChangeColor::m_obj);
    c.field("m_rnds", &ChangeColor::m_rnds);
    c.field("color_Value", &ChangeColor::color_Value);
    c.field("isChangeColor", &ChangeColor::isChangeColor);
    c.field("m_ColorHandler", &ChangeColor::m_ColorHandler);
    c.op("ChangeEffectColor", &ChangeColor::ChangeEffectColor);
    c.op("CheckIsColorChange", &ChangeColor::CheckIsColorChange);
    c.op("CheckColorState", &ChangeColor::CheckColorState);
}

void cloudMove::update() {
    Vec3 p = transform().position();
    transform().setPosition({cloudStep(p.x, speed), p.y, p.z});
}

void cloudMove::reflect(ClassBuilder<cloudMove>& c) { c.field("speed", &cloudMove::speed); }

void fly::update() { transform().translate(transform().forward() * kStep); }

void Rotation1::start() { transform().setLocalEulerAngles({0, 180, 0}); }

}  // namespace kestrava
