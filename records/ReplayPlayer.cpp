/*
 * Shows a run by sampling its log: Play() takes over the scene, update() moves `time` forward, and
 * show() turns that time into the vehicle pose, camera, texts, bar and icons. The run is looked up
 * in the RunRecorder on each use and not copied, so show() draws nothing when no run is held.
 * Close() puts back the car, camera and panels that Play() changed, using values saved when the
 * replay began. Apart from the drawing, startCheck() hands the log to a child process and
 * pollCheck() collects its verdict on a later update.
 */
#include "records/ReplayPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "engine/app/child_process.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/store/settings_store.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "gameflow/GameManager.h"
#include "records/RunRecorder.h"

namespace kestrava {

namespace {

// Points into the recorder's own log, so callers fetch it anew and handle null (no recorder, or
// `hasLastRun` unset).
const RunLog* lastRun() {
    RunRecorder* rec = RunRecorder::Instance();
    return rec && rec->hasLastRun ? &rec->run : nullptr;
}

// Cuts fractions off: 75.9 gives "1:15". Negative times read "0:00".
std::string clockText(float s) {
    const int whole = int(std::max(0.0f, s));
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

// Acts only on a real change, so show() can call it each frame without switching objects again. An
// empty reference is ignored.
void setShown(const kes::Ref<GameObject>& r, bool on) {
    if (GameObject* o = r.get(); o && o->activeSelf() != on) o->setActive(on);
}

}  // namespace

ReplayPlayer::ReplayPlayer() = default;
ReplayPlayer::~ReplayPlayer() = default;

void ReplayPlayer::awake() {
    // The first live player stays the instance. A second one leaves here before it hooks the
    // slider, so its bar seeks nothing.
    if (ReplayPlayer* live = _instance.get(); live && live != this) return;
    _instance = this;
    if (kes::Slider* bar = ScrubBar.get())
        bar->onValueChanged.push_back([this](float v) {
            // show() moves the bar itself. Without the flag, a change reported from there would
            // call Seek() and through it show() again.
            if (!settingBar_) Seek(v);
        });
}

void ReplayPlayer::onDestroy() {
    // A duplicate that is destroyed must not clear the reference to the live player.
    if (_instance.get() == this) _instance.reset();
}

void ReplayPlayer::buildGround() {
    const RunLog* run = lastRun();
    kes::MeshRenderer* mesh = ground.get();
    if (!run || !mesh || run->samples.empty()) return;
    // The track as the vehicle found it: the height under it at every sample, filled down out of sight.
    std::vector<kes::Vec2> outline;
    float lowest = run->samples.front().ground;
    // Far left of any track, so the first sample passes the distance test below.
    float lastX = -1e30f;
    for (const RunSample& s : run->samples) {
        lowest = std::min(lowest, s.ground);
        // This also thins the line: after a point at x = 10, one at 10.4 is dropped and one at
        // 10.6 is kept. `lowest` is updated before the skip, so dropped points still count for the
        // depth.
        if (s.x <= lastX + 0.5f) continue;  // the profile is a function of x: skip where the vehicle went back
        outline.push_back({s.x, s.ground});
        lastX = s.x;
    }
    if (outline.size() < 2) return;
    // Taken before the bottom corners are added, so the outline follows the surface only.
    mesh->outlinePath = outline;
    const float left = outline.front().x, right = outline.back().x;
    // Right corner first, then left: the loop continues from the last surface point and closes
    // without crossing itself, 300 units below the lowest ground.
    outline.push_back({right, lowest - 300});
    outline.push_back({left, lowest - 300});
    std::reverse(outline.begin(), outline.end());  // anticlockwise
    mesh->setPolygon(outline);
    mesh->setVerticalGradient(kes::Color::hex(0x7a5a3a), kes::Color::hex(0x3b2a1c));
}

// The running game cannot re-simulate in its own process (class-wide fields are shared): the run goes to a file
// beside the store and this program checks it with --check-run.
void ReplayPlayer::startCheck() {
    const RunLog* run = lastRun();
    kes::Engine& e = kes::engine();
    // Set ahead of the early return, so Play() does not try again when the check could not be
    // made.
    checked_ = true;
    if (!run || !e.hasStore() || e.store().inMemory()) return;
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(e.store().path()).parent_path() / "replays";
    const fs::path file = folder / "last-run.krl";
    // With an error code the call does not throw. A folder that could not be made shows up as a
    // failed stream below.
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::vector<uint8_t> bytes = encodeRunLog(*run);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closed before the test and the start: the flush can still fail, and the child must find the
    // whole file.
    out.close();
    std::string error;
    check_ = std::make_unique<kes::ChildProcess>();
    // A failed write skips the start and leaves `error` empty, which is how the warning picks its
    // reason.
    if (!out || !check_->start({"--check-run", file.string(), "--log-level", "none"}, error)) {
        e.log().warning("cannot check the replay: " + (error.empty() ? "cannot write " + file.string() : error));
        verdict = "unknown";
        check_.reset();
        return;
    }
    verdict = "checking";
    // Headless sessions are scripts that must give the same result every time: the verdict is there at once.
    if (auto* render = kes::RenderSystem::current(); !render || render->headless()) {
        // Waiting first lets pollCheck() find the child finished, so the verdict is set before
        // Play() reaches show().
        check_->wait();
        pollCheck();
    }
}

// Does nothing until the child has ended, then takes its result once: dropping `check_` turns
// later calls into no-ops.
void ReplayPlayer::pollCheck() {
    if (!check_ || !check_->poll()) return;
    const int status = check_->status();
    std::string line = check_->output();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Cuts through the first separator only: "a: b: c" leaves "b: c", and a line without one stays
    // whole.
    if (auto colon = line.find(": "); colon != std::string::npos) line = line.substr(colon + 2);
    // These are the exit codes of checkKeptRun(); anything but 0 and 1 counts as no verdict.
    verdict = status == 0 ? "match" : status == 1 ? "diverged" : "unknown";
    verdictText = line;
    kes::engine().log().info("replay check: " + (line.empty() ? verdict : line));
    check_.reset();
}

bool ReplayPlayer::Play() {
    const RunLog* run = lastRun();
    if (!run || run->samples.empty()) return false;
    if (!checked_) startCheck();
    // Saved only when a replay begins. Pressing Play during one would otherwise save the hidden
    // car and the replay's own camera as the state to return to.
    if (!playing) {
        if (GameManager* gm = GameManager::Instance())
            if (GameObject* car = gm->CurrrentCar.get()) {
                carWasActive_ = car->activeSelf();
                car->setActive(false);
            }
        if (kes::Camera* cam = kes::Camera::main()) {
            cameraWas_ = cam->transform().position();
            zoomWas_ = cam->orthographicSize;
        }
        buildGround();
    }
    playing = true;
    paused = false;
    length = run->duration();
    time = 0;
    // The vehicle number is the index into `looks`; a number outside the list shows none of them.
    for (size_t i = 0; i < looks.size(); ++i) setShown(looks[i], int(i) == run->vehicle);
    setShown(ReplayCar, true);
    if (GameObject* g = ground.get() ? &ground.get()->gameObject() : nullptr) g->setActive(true);
    setShown(RunOverPanel, false);
    setShown(ReplayPanel, true);
    show();
    return true;
}

void ReplayPlayer::Pause() {
    if (playing) paused = true;
    show();
}

void ReplayPlayer::Resume() {
    if (!playing) return;
    if (time >= length) time = 0;  // resuming at the end plays it again
    paused = false;
    show();
}

void ReplayPlayer::TogglePause() { paused ? Resume() : Pause(); }

// Accepted while nothing plays as well. Play() does not reset the speed, so the choice holds for
// the next replay.
bool ReplayPlayer::SetSpeed(int s) {
    if (s != 1 && s != 2 && s != 4) return false;
    speed = s;
    show();
    return true;
}

void ReplayPlayer::CycleSpeed() { SetSpeed(speed == 4 ? 1 : speed * 2); }

void ReplayPlayer::Seek(float t) {
    if (!playing) return;
    // NaN and infinity go to the start, as clamp cannot order NaN. With a length of 100, -5 gives
    // 0 and 250 gives 100. Whether the replay is paused stays as it was.
    time = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, length);
    show();
}

void ReplayPlayer::Close() {
    // Without a replay the saved car and camera values are stale or still at their defaults and
    // must not be applied.
    if (!playing) return;
    playing = false;
    paused = false;
    setShown(ReplayCar, false);
    if (GameObject* g = ground.get() ? &ground.get()->gameObject() : nullptr) g->setActive(false);
    if (GameManager* gm = GameManager::Instance())
        if (GameObject* car = gm->CurrrentCar.get()) car->setActive(carWasActive_);
    if (kes::Camera* cam = kes::Camera::main()) {
        cam->transform().setPosition(cameraWas_);
        cam->orthographicSize = zoomWas_;
    }
    setShown(ReplayPanel, false);
    setShown(RunOverPanel, true);
}

void ReplayPlayer::update() {
    // Polled before the `playing` test, so a verdict still arrives after the replay was closed.
    pollCheck();
    if (!playing) return;
    // The run-over panel keeps the world stopped: the replay runs on unscaled time.
    if (!paused) {
        time += kes::gameTime().unscaledDeltaTime * float(speed);
        // The end pauses on the last pose and leaves the panel open for scrubbing. Resume()
        // recognises this state by `time` having reached `length`.
        if (time >= length) {
            time = length;
            paused = true;
        }
    }
    show();
}

void ReplayPlayer::show() {
    const RunLog* run = lastRun();
    if (!playing || !run) return;
    const RunSample s = run->at(time);
    if (GameObject* car = ReplayCar.get()) {
        car->transform().setPosition({s.x, s.y, 1});
        car->transform().setRotationZ(s.angle);
    }
    if (kes::Camera* cam = kes::Camera::main()) {
        // Looks 40 units ahead and 10 above the vehicle, and keeps the depth the camera had before
        // the replay.
        cam->transform().setPosition({s.x + 40, s.y + 10, cameraWas_.z});
        cam->orthographicSize = 40;
    }
    if (kes::Text* t = TimeText.get()) t->text = clockText(time) + " / " + clockText(length);
    if (kes::Text* t = SpeedText.get()) t->text = std::to_string(speed) + "x";
    if (kes::Text* t = VerdictText.get())
        t->text = verdict == "checking"   ? "CHECKING THE REPLAY..."
                  : verdict == "match"    ? "CHECKED: THE SAME RUN PLAYED AGAIN"
                  : verdict == "diverged" ? "THIS REPLAY DIVERGES: " + verdictText
                                          : "";
    if (kes::Slider* bar = ScrubBar.get()) {
        settingBar_ = true;
        // The small minimum keeps the range from being empty when the run has length 0.
        bar->setRange(0, std::max(length, 0.01f));
        bar->setValue(time);
        settingBar_ = false;
    }
    setShown(PauseIcon, !paused);
    setShown(PlayIcon, paused);
}

// The verdict is not part of this dump; reflect() exposes it as a field.
void ReplayPlayer::dumpState(nlohmann::json& j) const {
    j["playing"] = playing;
    j["paused"] = paused;
    j["speed"] = speed;
    j["time"] = kes::toJson(time);
    j["length"] = kes::toJson(length);
}

void ReplayPlayer::reflect(kes::ClassBuilder<ReplayPlayer>& c) {
    c.global("_instance", &_instance);
    c.field("ReplayPanel", &ReplayPlayer::ReplayPanel);
    c.field("RunOverPanel", &ReplayPlayer::RunOverPanel);
    c.field("playing", &ReplayPlayer::playing);
    c.field("paused", &ReplayPlayer::paused);
    c.field("speed", &ReplayPlayer::speed);
    c.field("time", &ReplayPlayer::time);
    c.field("length", &ReplayPlayer::length);
    c.field("verdict", &ReplayPlayer::verdict);
    c.op("Play", &ReplayPlayer::Play);
    c.op("Pause", &ReplayPlayer::Pause);
    c.op("Resume", &ReplayPlayer::Resume);
    c.op("TogglePause", &ReplayPlayer::TogglePause);
    c.op("SetSpeed", &ReplayPlayer::SetSpeed);
    c.op("CycleSpeed", &ReplayPlayer::CycleSpeed);
    c.op("Seek", &ReplayPlayer::Seek);
    c.op("Close", &ReplayPlayer::Close);
    c.instance([] { return ReplayPlayer::_instance.get(); });
}

}  // namespace kestrava
