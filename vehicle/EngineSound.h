// Readouts of the vehicle: a stand-alone engine note driven by a wheel joint
// and the on-screen needle (speedometer or rev meter).
#pragma once

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/physics2d/physics2d.h"
#include "runstate/cached_part.h"

namespace kestrava {

class EngineSound : public kes::Component {
public:
    static constexpr const char* kClassName = "EngineSound";

    static inline kes::Ref<EngineSound> instance;
    kes::Ref<kes::AudioSource> carSound;
    static constexpr float lowPtich = 0.5f;
    static constexpr float highPitch = 5;
    static constexpr float reductionFactor = 0.001f;
    float userInput = 0;
    // Held as a plain component: Joint2D::anchor() hides the handle's anchor.
    kes::Ref<kes::Component> wj;

    void awake();
    void fixedUpdate();

    static void reflect(kes::ClassBuilder<EngineSound>& c);
};

class Speedometer : public kes::Component {
public:
    static constexpr const char* kClassName = "Speedometer";

    bool RPM_Meter = false;
    static constexpr float MAX_SPEED_ANGLE = 0;
    static constexpr float ZERO_SPEED_ANGLE = 223.3f;
    kes::Ref<kes::GameObject> needle;
    kes::Ref<kes::GameObject> speedLabelTemplate;
    float speedMax = 100;
    float speed = 0;

    void awake();
    void update();

    static void reflect(kes::ClassBuilder<Speedometer>& c);

private:
    CachedPart<kes::Rigidbody2D> carBody_;
};

}  // namespace kestrava
