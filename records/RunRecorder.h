// Writes the run log while a run goes on, and at the run's end keeps the
// records and the best run's log. One per game scene, on the "Records" object.
//
// The controller tells it when a run starts, ends and is revived and which
// inputs the player gave (as the controller's `links::RunListener`); everything else it reads in its
// late tick, after every frame tick has had its say.
#pragma once

#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "gameflow/links.h"
#include "records/RecordBook.h"
#include "records/RunLog.h"

namespace kestrava {

class RunRecorder : public links::RunListener {
public:
    static constexpr const char* kClassName = "RunRecorder";

    static inline kes::Ref<RunRecorder> _instance;
    /// While a logged run is re-simulated: its start is restored instead of recorded (records/Resimulate.h).
    static inline const RunLog* resimulating = nullptr;
    static RunRecorder* Instance() { return _instance.get(); }

    /// A run is being recorded.
    bool recording = false;
    /// Scaled seconds since the run started: the ghost's clock.
    float runTime = 0;
    /// Frames since the run started.
    int runFrames = 0;

    /// The run being recorded, then the one that just ended (for the replay and the plot).
    RunLog run;
    bool hasLastRun = false;
    /// The best run of this world and vehicle when the run started (the ghost), if any.
    std::optional<RunLog> best;
    /// The records as they stood when the run started, and what the ended run beat.
    RunRecord before;
    records::Beaten beaten;

    void awake();
    void start() { started_ = true; }
    void onDestroy();
    void lateUpdate();

    /// The run starts: the controller is about to clone the vehicle.
    void begin();
    /// The vehicle was cloned at its spawn point.
    void spawned(kes::Vec3 at);
    /// The run ended (the tally starts): records and the best log are stored.
    void end();
    void revived();
    void input(RunInput::Kind kind, std::string word = {});

    // What the controller tells it.
    void runBegun() override { begin(); }
    void runSpawned(kes::Vec3 at) override { spawned(at); }
    void runEnded() override { end(); }
    void runRevived() override { revived(); }
    void pedal(links::Pedal p) override;
    void command(const std::string& word) override { input(RunInput::Kind::Command, word); }
    void operation(const std::string& name) override { input(RunInput::Kind::Operation, name); }

    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<RunRecorder>& c);

private:
    void sample(float t);
    void event(RunEventKind kind, int value);

    // The pose at the end of the previous frame, to interpolate samples at their exact times.
    RunSample previous_{}, current_{};
    float previousTime_ = 0;
    int coinsSeen_ = 0, levelSeen_ = 0;
    std::string levelKey_;  // built once: a steady frame does not allocate
    bool failSeen_ = false;
    bool startedThisFrame_ = false;
    bool started_ = false;
    bool groundKnown_ = false;
};

}  // namespace kestrava
