// Frame and physics time.
#pragma once

#include <cstdint>

namespace kes {

struct Time {
    /// Scaled length of the current frame; inside a physics tick, the fixed step.
    float deltaTime = 0;
    /// Frame length before the time scale.
    float unscaledDeltaTime = 0;
    /// Length of one physics step, seconds of scaled time.
    float fixedDeltaTime = 0.02f;
    /// Scaled seconds since the engine started (the fixed-step clock inside physics ticks).
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    /// 0 stops scaled time, physics ticks and delayed calls; 1 is real time.
    float timeScale = 1;
    /// Exponentially smoothed scaled frame time.
    float smoothDeltaTime = 0;
    /// Longest frame the engine will simulate; a stall beyond it is dropped.
    float maximumDeltaTime = 1.0f / 3.0f;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
    /// How far (0..1) the frame lies between the last physics step and the next;
    /// drawing blends body poses with it.
    float fixedAlpha = 1;
};

}  // namespace kes
