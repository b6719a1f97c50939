// Logs of made-up runs for the records tests: a drive over hills with flips,
// coins, level-ups and pedal changes, sampled as the recorder samples.
#pragma once

#include <algorithm>
#include <cmath>

#include "records/RunLog.h"

namespace kestrava::testing {

/// `seconds` of driving from x = 250: speed between 15 and 35, a flip every 7 s, fuel burning one unit a second.
inline RunLog hillRun(float seconds, int world = 1, int vehicle = 0) {
    RunLog log;
    log.world = world;
    log.vehicle = vehicle;
    log.startX = 250;
    log.startY = 410;
    log.rngSeed = 7;
    // The last word has all 64 bits set, so an encoding that drops high bits fails the round trip.
    log.rngState = {1, 2, 3, 0xffffffffffffffffull};
    log.physicsPhase = 0.0033;
    log.abilities = 4;
    log.fromRestart = true;
    log.carried = 0x31;
    // The -5 makes the encoding prove that it keeps the sign of stored values.
    log.store = {{"car0", 2}, {"env1", 2}, {"score", -5}, {"LevelAchieveOfEnv1", 3}};
    float x = 250, angle = 0;
    // One more than the number of intervals, so both ends are sampled: 2 s at ten a second gives
    // 21 samples.
    const int n = int(seconds * kSampleRate) + 1;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / kSampleRate;
        const float speed = 25 + 10 * std::sin(t * 0.4f);
        // x moves before the sample is taken, so the first sample already lies past startX: 250 +
        // 25 / 10 = 252.5.
        x += speed / kSampleRate;
        const float ground = 380 + 30 * std::sin(x * 0.01f) + 4 * std::sin(x * 0.13f);
        // The t > 1 test leaves out the window at the start, so the first flip begins at 7 s.
        const bool flipping = std::fmod(t, 7.0f) < 1.0f && t > 1;
        // 36 degrees a sample for ten samples makes a full turn. Otherwise the car leans with the
        // hills, and adding 360 before fmod turns a lean of -15 into 345, keeping angles within 0
        // to 360.
        angle = flipping ? std::fmod(angle + 36, 360.0f) : std::fmod(15 * std::sin(x * 0.02f) + 360, 360.0f);
        RunSample s;
        s.x = x;
        s.y = ground + (flipping ? 12 : 3.2f);
        s.angle = angle;
        s.speed = speed;
        // Falls by one at each whole second and rests at 0 once a drive passes 100 s, as the
        // ten-minute run does.
        s.fuel = std::max(0.0f, 100 - std::floor(t));
        s.ground = ground;
        s.throttle = std::fmod(t, 4.0f) < 3;
        s.brake = std::fmod(t, 9.0f) > 8;
        log.samples.push_back(s);
    }
    for (int f = 0; f < int(seconds * 60); ++f) log.frameTimes.push_back(1.0f / 60);
    for (int k = 0; k * 4 < int(seconds); ++k) {
        // Four seconds at 60 frames are 240, and the release comes 180 frames later, which matches
        // the samples' throttle of 3 s in every 4.
        log.inputs.push_back({uint32_t(k * 240), RunInput::Kind::ThrottleDown, {}});
        log.inputs.push_back({uint32_t(k * 240 + 180), RunInput::Kind::ThrottleUp, {}});
    }
    // These three sit at fixed frames, however long the drive is.
    log.inputs.push_back({uint32_t(600), RunInput::Kind::Command, "addfuel"});
    log.inputs.push_back({uint32_t(610), RunInput::Kind::Operation, "ClickOnBostBtn"});
    log.inputs.push_back({uint32_t(900), RunInput::Kind::Revive, {}});
    // The fixed inputs were appended after the pedal changes and must be moved into frame order.
    // At frame 900 a long drive has both a ThrottleUp (3 * 240 + 180) and the Revive; the stable
    // sort keeps them in the order they were added. Events get no such sort and stay grouped by
    // kind.
    std::stable_sort(log.inputs.begin(), log.inputs.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
    for (int k = 0; k < int(seconds / 7); ++k)
        log.events.push_back({7.0f * float(k) + 1.9f, RunEventKind::BackFlip, 250 + 175.0f * float(k), 1});
    for (int k = 0; k < int(seconds); k += 3) log.events.push_back({float(k) + 0.25f, RunEventKind::Coin, 250 + 25.0f * float(k), 10});
    log.events.push_back({seconds * 0.5f, RunEventKind::LevelUp, 250 + 12.5f * seconds, 4});
    log.events.push_back({seconds, RunEventKind::Fail, x, 0});
    // The distance is the last x measured from startX, so it agrees with the samples.
    log.summary = {x - 250, 1.5f, 3, 420};
    return log;
}

}  // namespace kestrava::testing
