// The compact log of one run: the vehicle's pose, speed, fuel and pedals at a
// fixed rate, the run's events, and what a re-simulation needs (the random
// generator at the start, the stored values, each frame's time and the inputs).
// Kept in memory as plain vectors; written to the store in a delta-coded form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrava {

/// Samples per second of run time; poses between two samples are interpolated.
inline constexpr float kSampleRate = 10;

/// Pose and gauges of the vehicle at one moment of the run.
struct RunSample {
    float x = 0, y = 0;
    float angle = 0;   ///< degrees, as the transform reads it
    float speed = 0;   ///< length of the body's velocity, units per second
    float fuel = 0;    ///< 0..100
    float ground = 0;  ///< height of the track under the vehicle
    bool throttle = false, brake = false;
};

/// Between two poses by `k` (0..1): the angle the short way round, so a flip does not spin backwards; the pedals
/// switch at the middle, they do not blend.
RunSample lerpSample(const RunSample& a, const RunSample& b, float k);

enum class RunEventKind : uint8_t { LevelUp, BackFlip, FrontFlip, Coin, Revive, Fail };

/// Something that happened in the run, at run time `t` with the vehicle at `x`.
struct RunEvent {
    float t = 0;
    RunEventKind kind = RunEventKind::Coin;
    float x = 0;
    int value = 0;  ///< the new level, the flip's number in its combo, the coin's worth
};

/// One input of the player, applied before the frame with that index (counted from the run's first frame).
struct RunInput {
    enum class Kind : uint8_t { ThrottleDown, ThrottleUp, BrakeDown, BrakeUp, Command, Revive, Operation };
    uint32_t frame = 0;
    Kind kind = Kind::Command;
    std::string word;  ///< the command word, or the controller operation's name
};

/// The best numbers of one run, or of all runs of one world and vehicle.
struct RunRecord {
    float distance = 0;  ///< furthest x reached, from the spawn point
    float airTime = 0;   ///< longest stretch in the air, seconds
    int combo = 0;       ///< most flips in one combo
    int score = 0;       ///< the run's grand total
};

struct RunLog {
    int world = 1, vehicle = 0;
    float startX = 0, startY = 0;  ///< where the vehicle was cloned
    RunRecord summary;

    // --- what a re-simulation starts from
    std::array<uint64_t, 4> rngState{};
    uint64_t rngSeed = 0;
    double physicsPhase = 0;  ///< scaled time waiting for the next physics step at the start
    float probeDistance = 0;  ///< the controller's ground probe distance at the start
    uint8_t abilities = 0;    ///< bits: anti-gravity, magnet, boost, teleport bought in the menu
    /// The run began as the scene started (a restart), not from the menu.
    bool fromRestart = false;
    /// Time scale of the frame the run began in (a restart leaves the run-over panel's 0 for that frame).
    float startScale = 1;
    /// Length of that frame, and whether the run began inside one of its physics steps.
    float startFrameTime = 1.0f / 60;
    bool startInStep = false;
    /// Class-wide flags that outlive a scene reload, as the run found them (bits in the order CarryFlag names).
    uint16_t carried = 0;
    std::vector<std::pair<std::string, int>> store;  ///< every stored key at the start
    std::vector<float> frameTimes;                   ///< unscaled length of each frame since the start
    std::vector<RunInput> inputs;

    // --- what was seen
    std::vector<RunSample> samples;  ///< sample i is at run time i / kSampleRate
    std::vector<RunEvent> events;

    /// Run time covered by the samples.
    float duration() const { return samples.empty() ? 0 : float(samples.size() - 1) / kSampleRate; }
    /// The pose at run time `t`, interpolated between samples and held at both ends.
    RunSample at(float t) const;
    /// Reserves room for `minutes` of run so that recording does not allocate frame by frame.
    void reserveMinutes(float minutes);
};

/// Quantisation steps of the stored form: a decoded value is within half a step of the recorded one.
namespace quant {
inline constexpr float kPosition = 1.0f / 64;  ///< x, y and the ground height
inline constexpr float kAngle = 1.0f / 8;      ///< degrees
inline constexpr float kSpeed = 1.0f / 32;
inline constexpr float kFuel = 1.0f / 32;
inline constexpr float kTime = 1.0f / 1024;  ///< event times and frame times, seconds
}  // namespace quant

/// The stored form.
std::vector<uint8_t> encodeRunLog(const RunLog& log);
/// Reads the stored form back; nullopt with `error` saying what is wrong for damaged or foreign bytes.
std::optional<RunLog> decodeRunLog(const std::vector<uint8_t>& bytes, std::string& error);

/// Stored form of the records of one world and vehicle.
std::vector<uint8_t> encodeRecord(const RunRecord& r);
std::optional<RunRecord> decodeRecord(const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace kestrava
