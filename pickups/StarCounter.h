// A star-collecting mode's counter, its star pickups, its level list and a
// distance label holder.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/clip.h"
#include "engine/core/engine.h"

namespace kes {
class AudioSource;
class Text;
class Collider2D;
}  // namespace kes

namespace kestrava {

/// Minutes and seconds of a whole number of seconds (>= 0): "01:05", "10:00", "62:05".
std::string timeText(int seconds);

// Other components reach the counter through Instance() and change star directly; update() then
// carries the number to the label.
class ScoreManager : public kes::Component {
public:
    static constexpr const char* kClassName = "ScoreManager";

    // Set in awake(), where a later object replaces an earlier one. Callers must allow for null,
    // as CoinsScore::update() does.
    static inline kes::Ref<ScoreManager> _instance;
    static ScoreManager* Instance() { return _instance.get(); }

    // Stars counted since this object was created; Star, with a capital, is the label showing
    // them.
    int star = 0;
    kes::Ref<kes::Text> Star;
    // Read from the store in start() and written back only by SaveStar().
    int totalstar = 0;
    kes::Ref<kes::Text> TotalStar1, TotalStar2, TotalStar3, TotalStar4, TotalStar5, TotalStar6;
    // Keeps the latest GetTimeString() result so that reflection can show it.
    std::string timeString;

    void awake() { _instance = this; }
    void start();
    void update();
    void SaveStar();
    std::string GetTimeString(int timeTkn);

    void dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }
    static void reflect(kes::ClassBuilder<ScoreManager>& c);
};

// Contact and counting are split: onTriggerEnter2D() raises startouch and update() does the
// adding.
class CoinsScore : public kes::Component {
public:
    static constexpr const char* kClassName = "CoinsScore";
    static constexpr float kImpactVolume = 0.7f;
    static constexpr float kRemoveAfter = 0.25f;

    // How much this one pickup adds to ScoreManager::star.
    int star = 1;
    bool startouch = false;
    kes::ClipPtr impact;
    kes::Ref<kes::AudioSource> audio;

    void start();
    void update();
    void onTriggerEnter2D(kes::Collider2D& other);

    void dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }
    static void reflect(kes::ClassBuilder<CoinsScore>& c);
};

class LevelsToUnlock : public kes::Component {
public:
    static constexpr const char* kClassName = "LevelsToUnlock";
    // Highest index in Levels that start() makes usable, however large the stored number is.
    static constexpr int kLastOpenable = 23;
    // Stored unlock numbers from which each mission is usable: at 8 only Mission1, at 16 both.
    static constexpr int kMission1From = 8, kMission2From = 16;

    // Ordered by level, since the index is compared with the unlock number. Each entry's first
    // child is its done mark.
    std::vector<kes::Ref<kes::GameObject>> Levels;
    kes::Ref<kes::GameObject> Mission1, Mission2;

    void start();
    void update();

    void dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }
    static void reflect(kes::ClassBuilder<LevelsToUnlock>& c);
};

class DistanceCovered : public kes::Component {
public:
    static constexpr const char* kClassName = "DistanceCovered";

    float DistanceTravelled = 0;
    // World x and y taken in start(); z is dropped.
    kes::Vec2 lastPosition{};
    kes::Ref<kes::Text> Dist, Speed;

    void start();

    void dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }
    static void reflect(kes::ClassBuilder<DistanceCovered>& c);
};

}  // namespace kestrava
