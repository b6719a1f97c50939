// Tweens: short animations authored as data (keyframes per property with
// easing) and played on interface elements and pickups: a score pulse, a
// pickup flying off, a wobbling gauge.
//
// Position, scale and rotation tracks are relative to the object's rest pose,
// the local pose it had when the tween last started from a standstill: a
// position key of (0, 5) means 5 units above where the object rested. Alpha
// and colour go to setters, so a tween can fade anything that has a colour.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace kes {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InOutSine, InBack, OutBack, OutElastic, OutBounce, Step };

/// Maps 0..1 to the eased 0..1 (Back and Elastic overshoot on the way).
float applyEase(Ease e, float t);

enum class TweenProperty {
    Position,   ///< local offset from the rest position
    Scale,      ///< factor on the rest scale, per axis
    RotationZ,  ///< degrees added to the rest rotation, anticlockwise
    Alpha,      ///< 0..1 through Tween::alphaSetter
    Color,      ///< RGBA through Tween::colorSetter
};

struct TweenKey {
    float time = 0;                    ///< seconds from the start of the tween
    std::array<float, 4> value{};      ///< x, y, z (position, scale), angle, alpha or r, g, b, a
    Ease ease = Ease::Linear;          ///< the shape of the way from the previous key to this one
};

struct TweenTrack {
    TweenProperty property = TweenProperty::Position;
    std::vector<TweenKey> keys;  ///< kept sorted by time

    /// One number: an angle, an alpha, or a uniform scale.
    TweenTrack& key(float time, float value, Ease ease = Ease::Linear);
    TweenTrack& key(float time, Vec3 value, Ease ease = Ease::Linear);
    TweenTrack& key(float time, Color value, Ease ease = Ease::Linear);
    /// The value at `time`: held before the first and after the last key.
    std::array<float, 4> sample(float time) const;
};

/// One animation as an editor saves it.
struct TweenData {
    std::string name;
    std::vector<TweenTrack> tracks;
    /// Seconds; 0 means the time of the last key.
    float duration = 0;
    /// Loops forever (and never completes) instead of playing once.
    bool loop = false;

    /// The track of `p`, made on first use.
    TweenTrack& track(TweenProperty p);
    float length() const;

    /// A quick swell and settle of the scale: a score that just went up.
    static TweenData pulse(float peakScale = 1.3f, float seconds = 0.35f);
    /// A pickup popping up, rising by `rise` (local units) while it shrinks and fades out.
    static TweenData collect(Vec3 rise = {0, 6, 0}, float seconds = 0.8f, float endScale = 0.5f);
    /// A looping squash and stretch for a gauge that needs attention; ends each cycle at scale 1.
    static TweenData wobble(float amount = 0.12f, float period = 0.5f);
};

class Tween : public Component {
public:
    static constexpr const char* kClassName = "Tween";
    static void reflect(ClassBuilder<Tween>& c);

    Tween() = default;
    explicit Tween(TweenData d, bool playOnEnable = false);

    TweenData data;
    /// Starts from the beginning each time the component becomes enabled and active.
    bool playOnEnable = false;
    /// Runs on unscaled time, so it moves while the game is paused.
    bool unscaledTime = false;
    /// At the end of a once-through play: the operation of this name is called on
    /// the first component of the object that has one ("OnComplete" on a pickup).
    std::string completeOperation;
    std::function<void()> onComplete;
    std::function<void(float)> alphaSetter;
    std::function<void(Color)> colorSetter;

    /// Starts from the beginning unless already playing.
    void play();
    /// Starts from the beginning, playing or not; a restart midway keeps the rest pose.
    void restart();
    /// Stops where it is; the pose stays as it was.
    void stop();
    bool isPlaying() const { return playing_; }
    /// Seconds into the tween.
    float time() const { return time_; }
    /// Puts the object back in its rest pose.
    void resetPose();
    /// Takes the current local pose as the rest pose.
    void setRestPose();

    void onEnable();
    void update();
    void dumpState(nlohmann::json& out) const;

private:
    void apply(float t);
    void complete();

    bool playing_ = false;
    bool hasRest_ = false;
    float time_ = 0;
    Vec3 restPos_, restScale_{1, 1, 1};
    Quat restRot_;
};

}  // namespace kes
