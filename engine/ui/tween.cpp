/*
 * Builds keyframe tracks, samples them over time and writes the result to an object's transform or
 * to its alpha and colour setters. The key functions lead into one sorted insert, on which
 * sampling relies to find the two keys around a time; the presets are tracks built the same way.
 * While playing, update advances the clock and apply lays the sampled values over a stored rest
 * pose, which restart takes before the first apply. A once-through play ends in complete, a
 * looping one wraps round.
 */
#include "engine/ui/tween.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace kes {

// The input is clamped but the result is not: OutBack at t = 0.5 gives 1 - 0.338 + 0.425 = 1.088,
// past the target before it settles.
float applyEase(Ease e, float t) {
    t = clamp01(t);
    constexpr float c1 = 1.70158f, c3 = c1 + 1;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::OutElastic:
            // At t = 1 the formula would give about 1.0005, so the ends are returned exactly.
            if (t <= 0 || t >= 1) return t;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
        case Ease::OutBounce: {
            constexpr float n = 7.5625f, d = 2.75f;
            // Four parabolas; n is d squared, so the first reaches 1 just at t = 1/d. For t = 0.5
            // the second applies: 0.5 - 1.5/2.75 = -0.045, giving 0.0156 + 0.75 = 0.766.
            if (t < 1 / d) return n * t * t;
            if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
            if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
            t -= 2.625f / d;
            return n * t * t + 0.984375f;
        }
        case Ease::Step: return t < 1 ? 0.0f : 1.0f;
    }
    return t;
}

// --- tracks

namespace {
// Keeps the keys sorted, which sample's binary search needs; a NaN or infinite time would break
// that order and is dropped, and a negative one becomes 0. A key goes after those with an equal
// time, so two keys at 1 s between others make a jump: the first value is approached, the second
// holds from 1 s on.
TweenTrack& insertKey(TweenTrack& tr, TweenKey k) {
    if (!std::isfinite(k.time)) return tr;
    k.time = std::max(k.time, 0.0f);
    auto at = std::upper_bound(tr.keys.begin(), tr.keys.end(), k.time,
                               [](float t, const TweenKey& o) { return t < o.time; });
    tr.keys.insert(at, k);
    return tr;
}
}  // namespace

TweenTrack& TweenTrack::key(float time, float value, Ease ease) {
    // A lone number on a scale track is a uniform scale.
    if (property == TweenProperty::Scale) return key(time, Vec3{value, value, value}, ease);
    // Fills just the first component; on a scale track this would leave y and z at 0 and flatten
    // the object.
    return insertKey(*this, {time, {value, 0, 0, 0}, ease});
}

TweenTrack& TweenTrack::key(float time, Vec3 v, Ease ease) { return insertKey(*this, {time, {v.x, v.y, v.z, 0}, ease}); }

TweenTrack& TweenTrack::key(float time, Color c, Ease ease) { return insertKey(*this, {time, {c.r, c.g, c.b, c.a}, ease}); }

// Keys at 0 s (value 1) and 2 s (value 3, OutQuad) sampled at 0.5 s: u = 0.25 eases to 0.4375,
// giving 1.875. The ease is the later key's. The two early returns ensure that the search finds a
// key with another before it.
std::array<float, 4> TweenTrack::sample(float t) const {
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const TweenKey& k) { return x < k.time; });
    const TweenKey& b = *next;
    const TweenKey& a = *(next - 1);
    float span = b.time - a.time;
    float u = span > 0 ? applyEase(b.ease, (t - a.time) / span) : 1.0f;
    std::array<float, 4> out;
    for (size_t i = 0; i < 4; ++i) out[i] = a.value[i] + (b.value[i] - a.value[i]) * u;
    return out;
}

// The reference points into the vector, and adding another track may move it: finish adding keys
// to one track before asking for the next.
TweenTrack& TweenData::track(TweenProperty p) {
    for (auto& t : tracks)
        if (t.property == p) return t;
    tracks.push_back({p, {}});
    return tracks.back();
}

// A set duration wins even when it is shorter than the keys: with 1 s and a last key at 2 s, the
// tween ends halfway to it. With neither duration nor keys the length is 0.
float TweenData::length() const {
    if (duration > 0 && std::isfinite(duration)) return duration;
    float end = 0;
    for (auto& t : tracks)
        if (!t.keys.empty()) end = std::max(end, t.keys.back().time);
    return end;
}

// --- presets

TweenData TweenData::pulse(float peakScale, float seconds) {
    TweenData d;
    d.name = "pulse";
    float s = seconds;
    // For a peak of 1.3 over 0.35 s: up to 1.3 at 0.1225 s, a dip to 1 - 0.3 * 0.2 = 0.94 at 0.245
    // s, then back to 1.
    d.track(TweenProperty::Scale)
        .key(0, 1.0f)
        .key(0.35f * s, peakScale, Ease::OutQuad)
        .key(0.7f * s, 1 - (peakScale - 1) * 0.2f, Ease::InOutSine)
        .key(s, 1.0f, Ease::OutQuad);
    return d;
}

TweenData TweenData::collect(Vec3 rise, float seconds, float endScale) {
    TweenData d;
    d.name = "collect";
    float s = seconds;
    // A small hop first, then away with growing speed.
    d.track(TweenProperty::Position)
        .key(0, Vec3{})
        .key(0.25f * s, rise * 0.2f, Ease::OutQuad)
        .key(s, rise, Ease::InQuad);
    d.track(TweenProperty::Scale)
        .key(0, 1.0f)
        .key(0.15f * s, 1.3f, Ease::OutBack)
        .key(s, endScale, Ease::InQuad);
    // The second key repeats the value 1 to hold off the fade: over 0.8 s it starts at 0.36 s.
    d.track(TweenProperty::Alpha).key(0, 1.0f).key(0.45f * s, 1.0f).key(s, 0.0f, Ease::InQuad);
    return d;
}

TweenData TweenData::wobble(float amount, float period) {
    TweenData d;
    d.name = "wobble";
    d.loop = true;
    // An amount of 0.12 gives 1.12 by 0.928 at the first quarter. First and last keys are equal,
    // so the loop shows no jump.
    float p = period, a = amount;
    // Squash one way, then the other, like a jelly; the area stays about the same.
    d.track(TweenProperty::Scale)
        .key(0, Vec3{1, 1, 1})
        .key(0.25f * p, Vec3{1 + a, 1 - a * 0.6f, 1}, Ease::InOutSine)
        .key(0.5f * p, Vec3{1, 1, 1}, Ease::InOutSine)
        .key(0.75f * p, Vec3{1 - a * 0.6f, 1 + a, 1}, Ease::InOutSine)
        .key(p, Vec3{1, 1, 1}, Ease::InOutSine);
    return d;
}

// --- the component

void Tween::reflect(ClassBuilder<Tween>& c) {
    c.field("playOnEnable", &Tween::playOnEnable);
    c.field("unscaledTime", &Tween::unscaledTime);
    c.field("completeOperation", &Tween::completeOperation);
    c.op("Play", &Tween::play);
    c.op("Restart", &Tween::restart);
    c.op("Stop", &Tween::stop);
}

Tween::Tween(TweenData d, bool playOnEnable_) : data(std::move(d)), playOnEnable(playOnEnable_) {}

void Tween::setRestPose() {
    Transform& t = transform();
    restPos_ = t.localPosition();
    restScale_ = t.localScale();
    restRot_ = t.localRotation();
    hasRest_ = true;
}

void Tween::resetPose() {
    if (!hasRest_) return;
    Transform& t = transform();
    t.setLocalPosition(restPos_);
    t.setLocalScale(restScale_);
    t.setLocalRotation(restRot_);
}

void Tween::play() {
    if (playing_) return;
    restart();
}

// Midway the old rest pose is kept: taking the current one would make the object creep further
// with each restart. After stop() the displaced pose does become the new rest, unless resetPose()
// came first. Applying time 0 shows the first keys without waiting for an update.
void Tween::restart() {
    if (!playing_ || !hasRest_) setRestPose();
    playing_ = true;
    time_ = 0;
    apply(0);
}

void Tween::stop() { playing_ = false; }

void Tween::onEnable() {
    if (playOnEnable) restart();
}

void Tween::update() {
    if (!playing_) return;
    const Time& clock = gameObject().engine().time();
    float dt = unscaledTime ? clock.unscaledDeltaTime : clock.deltaTime;
    // One NaN added here would stay in time_ for good.
    time_ += std::isfinite(dt) ? dt : 0.0f;
    float len = data.length();
    if (data.loop) {
        // The remainder carries over: with a length of 0.5 s, 0.52 becomes 0.02. A zero length is
        // left out because fmod by 0 gives NaN.
        if (len > 0) time_ = std::fmod(time_, len);
        apply(time_);
        return;
    }
    if (time_ < len) {
        apply(time_);
        return;
    }
    // Pins the time so the exact end values are shown however far the frame overshot. Playing is
    // cleared before the callbacks, else a play() from one of them would be ignored.
    time_ = len;
    apply(len);
    playing_ = false;
    complete();
}

// Values are laid over the rest pose, not the current one, so nothing accumulates between frames;
// a tracked property that other code changes is overwritten at the next update.
void Tween::apply(float t) {
    Transform& tr = transform();
    for (const auto& track : data.tracks) {
        if (track.keys.empty()) continue;
        auto v = track.sample(t);
        switch (track.property) {
            case TweenProperty::Position: tr.setLocalPosition(restPos_ + Vec3{v[0], v[1], v[2]}); break;
            case TweenProperty::Scale: tr.setLocalScale(restScale_.scaled({v[0], v[1], v[2]})); break;
            case TweenProperty::RotationZ: tr.setLocalRotation(Quat::axisAngle({0, 0, 1}, v[0]) * restRot_); break;
            case TweenProperty::Alpha:
                // Back and Elastic eases can push the sample outside 0..1, hence the clamp.
                if (alphaSetter) alphaSetter(clamp01(v[0]));
                break;
            case TweenProperty::Color:
                if (colorSetter) colorSetter(Color{v[0], v[1], v[2], v[3]});
                break;
        }
    }
}

void Tween::complete() {
    // The callbacks may restart this tween or destroy its object (which is
    // only removed at the end of the frame), so nothing below touches state.
    if (!completeOperation.empty()) {
        // Picks the first component, not yet destroyed, whose class has the operation.
        Component* target = nullptr;
        for (auto& c : gameObject().components()) {
            if (c->destroyed_) continue;
            const ClassInfo* info = c->hooks().info;
            if (info && info->ops.count(completeOperation)) {
                target = c.get();
                break;
            }
        }
        if (target)
            gameObject().engine().callOperation(*target, completeOperation);
        else
            gameObject().engine().log().warning("tween on " + gameObject().name + ": no component has an operation " +
                                                completeOperation);
    }
    // Runs after the operation, and also when no component had one.
    if (onComplete) onComplete();
}

void Tween::dumpState(nlohmann::json& out) const {
    out["playing"] = playing_;
    out["time"] = toJson(time_);
}

}  // namespace kes
