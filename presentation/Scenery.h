// Scenery animators with no game rule: a gradient tint for an image and an
// effect, drifting clouds, a flier pushed along its depth, a mirrored sign.
#pragma once

#include <vector>

#include "engine/core/engine.h"
#include "engine/render/gradient.h"

namespace kes {
class Image;
class Renderer;
}  // namespace kes

namespace kestrava {

/// The effect's materials are tinted this much brighter than the gradient, alpha included.
inline constexpr float kEffectTintGain = 1.75f;

/// What the effect's materials receive for a sampled colour: every channel times the gain.
kes::Color effectTint(kes::Color sampled);

/// Where a cloud is after one step of `speed` from `x`: past 12 it comes back in at -12.
float cloudStep(float x, float speed);

class ChangeColor : public kes::Component {
public:
    static constexpr const char* kClassName = "ChangeColor";

    kes::Gradient color;
    kes::Color m_changeColor{};
    kes::Ref<kes::GameObject> m_obj;
    std::vector<kes::Ref<kes::Renderer>> m_rnds;
    float color_Value = 0;
    bool isChangeColor = false;
    kes::Ref<kes::Image> m_ColorHandler;

    void update();
    void ChangeEffectColor(float value) { color_Value = value; }
    void CheckIsColorChange(bool value) { isChangeColor = value; }
    void CheckColorState() { isChangeColor = !isChangeColor; }

    void dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }
    static void reflect(kes::ClassBuilder<ChangeColor>& c);
};

class cloudMove : public kes::Component {
public:
    static constexpr const char* kClassName = "cloudMove";

    /// x distance per frame (not per second).
    float speed = 0;

    void update();

    void dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }
    static void reflect(kes::ClassBuilder<cloudMove>& c);
};

class fly : public kes::Component {
public:
    static constexpr const char* kClassName = "fly";
    static constexpr float kStep = -0.4f;  ///< along its own z, per frame

    void update();
};

class Rotation1 : public kes::Component {
public:
    static constexpr const char* kClassName = "Rotation1";

    void start();
};

}  // namespace kestrava
