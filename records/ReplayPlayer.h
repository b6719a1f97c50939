// Plays the run that just ended from its log on the run-over panel: a
// vehicle drawn at the logged poses over the logged track profile, the camera
// following, at 1x, 2x or 4x, pausable, with a scrub bar. It reads the log
// only and changes no progress.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace kes {
class ChildProcess;
class Text;
class Slider;
class MeshRenderer;
}  // namespace kes

namespace kestrava {

using kes::GameObject;

class ReplayPlayer : public kes::Component {
public:
    static constexpr const char* kClassName = "ReplayPlayer";

    static inline kes::Ref<ReplayPlayer> _instance;
    static ReplayPlayer* Instance() { return _instance.get(); }

    // --- scene data
    kes::Ref<GameObject> ReplayPanel, RunOverPanel;
    /// One opaque look per vehicle number, children of the replayed vehicle.
    kes::Ref<GameObject> ReplayCar;
    std::vector<kes::Ref<GameObject>> looks;
    kes::Ref<kes::MeshRenderer> ground;
    kes::Ref<kes::Text> TimeText, SpeedText, VerdictText;
    kes::Ref<kes::Slider> ScrubBar;
    kes::Ref<GameObject> PauseIcon, PlayIcon;

    // --- state
    bool playing = false;
    bool paused = false;
    int speed = 1;
    float time = 0;
    float length = 0;
    /// The re-simulation check of the replayed run, made in a process of its own when the replay first plays:
    /// "unchecked" (no store on disk), "checking", "match", "diverged" or "unknown" (the check could not run).
    std::string verdict = "unchecked";
    /// The check's one line ("match: 1027 poses over 102.6 s", "diverged at 3.0 s ...").
    std::string verdictText;

    ReplayPlayer();
    ~ReplayPlayer() override;
    void awake();
    void onDestroy();
    void update();

    /// The panel's REPLAY control: from the start of the run that just ended; false without one.
    bool Play();
    void Pause();
    void Resume();
    void TogglePause();
    /// 1, 2 or 4; anything else is refused.
    bool SetSpeed(int s);
    /// 1x, 2x, 4x, 1x ...
    void CycleSpeed();
    /// To run time `t` seconds (held within the run).
    void Seek(float t);
    /// Back to the run-over panel.
    void Close();

    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<ReplayPlayer>& c);

private:
    void show();
    void buildGround();
    void startCheck();
    void pollCheck();
    std::unique_ptr<kes::ChildProcess> check_;
    bool checked_ = false;
    bool settingBar_ = false;
    bool carWasActive_ = false;
    kes::Vec3 cameraWas_{};
    float zoomWas_ = 0;
};

}  // namespace kestrava
