/*
 * Turns vehicle motion into a sound pitch and a needle angle. The engine note follows a wheel
 * joint's speed in each physics step; the needle moves every frame and either integrates the pedal
 * as a rev meter or follows the car body's speed. Missing parts are tolerated: a lost joint or car
 * counts as standing still or as no pedal.
 */
#include "vehicle/EngineSound.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "runstate/RunState.h"
#include "vehicle/GUIManager.h"
#include "vehicle/VehicleSimpleControl.h"

namespace kestrava {

using namespace kes;

void EngineSound::awake() {
    instance = this;
    carSound = getComponent<AudioSource>();
    wj = getComponent<WheelJoint2D>();
}

void EngineSound::fixedUpdate() {
    if (auto* gui = GUIManager::instance.get(); gui && (gui->raceboo || gui->reverseboo)) userInput = 1;
    auto* joint = dynamic_cast<WheelJoint2D*>(wj.get());
    const float jointSpeed = joint ? joint->jointSpeed() : 0;
    // With an input of 1, a joint speed of 2000 gives a pitch of 2. Speeds below 500, or an input
    // of 0, rest at the lower limit of 0.5.
    const float pitch = std::clamp(std::fabs(std::fabs(jointSpeed) * reductionFactor * userInput), lowPtich, highPitch);
    if (auto* s = carSound.get()) s->setPitch(pitch);
}

void EngineSound::reflect(ClassBuilder<EngineSound>& c) {
    c.global("instance", [] { return toJson(instance); });
    c.field("carSound", &EngineSound::carSound);
    c.field("userInput", &EngineSound::userInput);
    c.field("wj", &EngineSound::wj);
    c.instance([] { return instance.get(); });
}

void Speedometer::awake() {
    needle = gameObject().findChild("needle");
    speedLabelTemplate = gameObject().findChild("speedLabelTemplate");
    if (auto* label = speedLabelTemplate.get()) label->setActive(false);
    speedMax = 100;
    speed = 0;
}

void Speedometer::update() {
    auto* n = needle.get();
    const float dt = gameTime().deltaTime;
    if (RPM_Meter) {
        auto* car = VehicleSimpleControl::Instance();
        const int d = car ? car->inputaxis : 0;
        // Revs climb by 80 a second under the pedal and fall by 50 without it; braking takes
        // another 100, so 150 in all.
        speed += d > 0 ? 80 * dt : -50 * dt;
        if (d < 0) speed += -100 * dt;
        speed = std::clamp(speed, 0.0f, speedMax);
        // Zero sits at 223.3 degrees and full scale at 0, so 50 out of 100 points at 111.65.
        if (n) n->transform().setRotationZ(ZERO_SPEED_ANGLE - speed / speedMax * (ZERO_SPEED_ANGLE - MAX_SPEED_ANGLE));
        return;
    }
    float v = 0;
    if (auto* car = run::currentCar())
        if (auto* rb = carBody_.of(*car)) v = rb->velocity().length();
    speed = std::clamp(std::min(v * 1.5f, speedMax), 0.0f, speedMax);
    // The slope here is a fixed 1.6 degrees per unit, whatever `speedMax` is: a body speed of 40
    // reads 60 and aims at 127.3.
    const float target = speed * -1.6f + ZERO_SPEED_ANGLE;
    if (!n) return;
    const float now = n->transform().rotationZ();
    const float turn = kes::shortestTurn(now, target);
    // Limits the needle to 100 degrees a second, so it sweeps to the target instead of jumping.
    const float step = 100 * gameTime().smoothDeltaTime;
    n->transform().setRotationZ(now + std::clamp(turn, -step, step));
}

void Speedometer::reflect(ClassBuilder<Speedometer>& c) {
    c.field("RPM_Meter", &Speedometer::RPM_Meter);
    c.field("needle", &Speedometer::needle);
    c.field("speedLabelTemplate", &Speedometer::speedLabelTemplate);
    c.field("speedMax", &Speedometer::speedMax);
    c.field("speed", &Speedometer::speed);
}

}  // namespace kestrava
