// A floating score number that rises, fades out and removes itself.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace kes {
class Camera;
}

namespace kestrava {

class RisingText : public kes::Component {
public:
    static constexpr const char* kClassName = "RisingText";

    /// Movement per second, world units.
    kes::Vec3 crds_delta{};
    /// Current opacity, 1 down to 0.
    float alpha = 1;
    /// Opacity lost per second.
    float life_loss = 0;
    /// The camera whose rotation the label takes.
    kes::Ref<kes::Camera> cam;
    /// Label colour.
    kes::Color color{1, 1, 1, 1};

    void start();
    void update();
    /// Shows `points`, fading out over `duration` seconds while rising at `rise_speed` units/s.
    void setup(int points, float duration, float rise_speed);

    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<RisingText>& c);
};

}  // namespace kestrava
