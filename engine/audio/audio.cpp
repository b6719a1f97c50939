/*
 * Plays clips through OpenAL while deciding from its own clock what is still sounding. Starting a
 * clip stamps a voice with that clock, attaches its source to the system and borrows an OpenAL
 * source from the device's pool; a voice that gets none keeps handle 0 and runs its course
 * silently. Once per frame the system advances the clock, moves the fade and ticks the attached
 * sources, which give finished voices back and drop off the list when nothing is left. A pause or
 * an absent window freezes the clock at once, but the device pauses only when the fade reaches
 * zero.
 */
#include "engine/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kes {

// --- the OpenAL device

struct AudioSystem::Device {
    ALCdevice* dev = nullptr;
    ALCcontext* ctx = nullptr;
    // `all` owns each generated OpenAL source until the device closes; `idle` lists those free to
    // be handed out again.
    std::vector<ALuint> all, idle;
    std::unordered_map<uint64_t, ALuint> buffers;
    // Far below OpenAL Soft's limit; a voice beyond it is kept but silent.
    static constexpr size_t kMaxSources = 96;

    // Sources go before buffers because OpenAL refuses to delete a buffer still attached to a
    // source, and the context must be current for both. Also runs when create gives up half way,
    // with a null context and empty lists.
    ~Device() {
        alcMakeContextCurrent(ctx);
        for (ALuint s : all) alSourceStop(s);
        if (!all.empty()) alDeleteSources(ALsizei(all.size()), all.data());
        for (auto& [id, b] : buffers) alDeleteBuffers(1, &b);
        alcMakeContextCurrent(nullptr);
        if (ctx) alcDestroyContext(ctx);
        if (dev) alcCloseDevice(dev);
    }

    ALuint source() {
        if (!idle.empty()) {
            ALuint s = idle.back();
            idle.pop_back();
            return s;
        }
        if (all.size() >= kMaxSources) return 0;
        ALuint s = 0;
        // Clears any older error, so the check below sees only what alGenSources did.
        alGetError();
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) return 0;
        all.push_back(s);
        return s;
    }

    // Gain, pitch, looping and the like stay on a returned source, so whoever borrows it next has
    // to set them again.
    void release(ALuint s) {
        if (!s) return;
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
        idle.push_back(s);
    }

    // Uploads a clip once and shares the buffer between its voices, keyed by clip id. Returns 0
    // for an empty clip or a failed upload; a failure is not remembered, so the next play tries
    // again.
    ALuint buffer(const AudioClip& clip) {
        auto it = buffers.find(clip.id());
        if (it != buffers.end()) return it->second;
        if (clip.samples().empty()) return 0;
        ALuint b = 0;
        alGetError();
        alGenBuffers(1, &b);
        auto pcm = clip.toInt16();
        alBufferData(b, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * 2), clip.sampleRate());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b);
            return 0;
        }
        buffers[clip.id()] = b;
        return b;
    }
};

// --- the system

std::unique_ptr<AudioSystem> AudioSystem::create(Engine& engine, bool nullBackend) {
    if (nullBackend) {
        engine.log().info("audio: null backend, the game runs silently");
        return std::unique_ptr<AudioSystem>(new AudioSystem(engine, nullptr, ""));
    }
    auto dev = std::make_unique<Device>();
    dev->dev = alcOpenDevice(nullptr);
    if (dev->dev) {
        dev->ctx = alcCreateContext(dev->dev, nullptr);
        if (!dev->ctx || !alcMakeContextCurrent(dev->ctx)) {
            if (dev->ctx) alcDestroyContext(dev->ctx);
            // Cleared so that the Device destructor does not destroy the context a second time.
            dev->ctx = nullptr;
        }
    }
    if (!dev->dev || !dev->ctx) {
        engine.log().warning("audio: no sound device could be opened, the game runs silently");
        return std::unique_ptr<AudioSystem>(new AudioSystem(engine, nullptr, ""));
    }
    const ALCchar* name = alcGetString(dev->dev, ALC_DEVICE_SPECIFIER);
    std::string devName = name ? name : "default";
    // World units: full volume within 20 of the listener, fading out by a few hundred.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alListener3f(AL_POSITION, 0, 0, 0);
    engine.log().info("audio: OpenAL on " + devName);
    return std::unique_ptr<AudioSystem>(new AudioSystem(engine, std::move(dev), devName));
}

AudioSystem::AudioSystem(Engine& engine, std::unique_ptr<Device> device, std::string name)
    : engine_(engine), device_(std::move(device)), deviceName_(std::move(name)) {
    // Continues the fallback clock sources use while no audio system exists.
    clock_ = engine_.time().unscaledTime;
    engine_.addSystem(this);
}

// Sources forget their handles and this system first, so that their own destructors do not call
// back into it later. Only then does the device delete the OpenAL sources.
AudioSystem::~AudioSystem() {
    for (auto* s : sources_) s->dropDevice();
    sources_.clear();
    points_.clear();
    device_.reset();
    engine_.removeSystem(this);
}

AudioSystem* AudioSystem::current() { return Engine::exists() ? engine().system<AudioSystem>() : nullptr; }

// The list holds plain pointers and owns nothing; a source takes itself off in its destructor.
// Attaching twice is harmless.
void AudioSystem::attach(AudioSource& s) {
    if (std::find(sources_.begin(), sources_.end(), &s) == sources_.end()) sources_.push_back(&s);
    s.system_ = this;
}

void AudioSystem::detach(AudioSource& s) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &s), sources_.end());
    s.system_ = nullptr;
}

void AudioSystem::setListener(AudioListener* l) { listener_.reset(l); }

// Lifting the pause has no effect on the device while the window is still away, since held covers
// both reasons.
void AudioSystem::pauseAll(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    // The device pauses once the fade-out is over (endFrame); a resume during
    // the fade just turns it back up.
    if (!held() && devicePaused_) pauseDevice(false);
}

// A value that is not finite counts as full volume. Sources not attached at the moment pick up the
// new gain when they next start a voice.
void AudioSystem::setVolumes(float effects, float music) {
    effects = std::isfinite(effects) ? std::clamp(effects, 0.0f, 1.0f) : 1.0f;
    music = std::isfinite(music) ? std::clamp(music, 0.0f, 1.0f) : 1.0f;
    if (effects == effectsGain_ && music == musicGain_) return;
    effectsGain_ = effects, musicGain_ = music;
    for (auto* src : sources_) {
        src->applyGain(src->main_);
        for (auto& v : src->shots_) src->applyGain(v);
    }
}

void AudioSystem::setAway(bool away) {
    away_ = away;
    if (!held() && devicePaused_) pauseDevice(false);
}

// Resuming also gives a first start to point sounds that were created while held and so were never
// played.
void AudioSystem::pauseDevice(bool paused) {
    devicePaused_ = paused;
    for (auto* s : sources_) s->pauseDevice(paused);
    if (device_)
        for (auto& p : points_)
            if (p.al) paused ? alSourcePause(p.al) : alSourcePlay(p.al);
}

void AudioSystem::fade(float dt) {
    const float target = held() ? 0.0f : 1.0f;
    // At 0.016 s a frame the step is 0.016 / 0.05 = 0.32, so a fade-out runs 1, 0.68, 0.36, 0.04,
    // 0 and the device pauses on the fourth frame. A zero or invalid frame time leaves the gain
    // where it is.
    const float step = std::isfinite(dt) && dt > 0 ? dt / kFadeSeconds : 0.0f;
    master_ = master_ < target ? std::min(target, master_ + step) : std::max(target, master_ - step);
    if (device_) alListenerf(AL_GAIN, master_);
    if (held() && master_ <= 0 && !devicePaused_) pauseDevice(true);
}

void AudioSystem::playClipAtPoint(const AudioClip& clip, Vec3 position, float volume) {
    // Recorded whether or not it can be heard, so pointSoundCount gives the same answer without a
    // device, without a free source or at an invalid position.
    PointVoice v{clip.length(), clock_, 0};
    if (device_ && position.finite()) {
        ALuint b = device_->buffer(clip);
        // The buffer is looked up first, so an empty clip does not take a source from the pool.
        v.al = b ? device_->source() : 0;
        if (v.al) {
            alSourcei(v.al, AL_BUFFER, ALint(b));
            alSourcei(v.al, AL_LOOPING, AL_FALSE);
            alSourcei(v.al, AL_SOURCE_RELATIVE, AL_FALSE);
            alSource3f(v.al, AL_POSITION, position.x, position.y, position.z);
            // With these values the gain beyond 20 units is 20 / distance: 0.2 at 100 units and
            // 0.05 at 400, where it stops falling.
            alSourcef(v.al, AL_REFERENCE_DISTANCE, 20);
            alSourcef(v.al, AL_MAX_DISTANCE, 400);
            alSourcef(v.al, AL_ROLLOFF_FACTOR, 1);
            alSourcef(v.al, AL_PITCH, 1);
            alSourcef(v.al, AL_GAIN, std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) * effectsGain_ : 0.0f);
            if (!held()) alSourcePlay(v.al);
        }
    }
    points_.push_back(v);
}

int AudioSystem::pointSoundCount() const {
    // Checks the clock itself because finished entries stay in the list until the next endFrame.
    return int(std::count_if(points_.begin(), points_.end(),
                             [&](const PointVoice& p) { return clock_ - p.startedAt < p.length; }));
}

void AudioSystem::endFrame() {
    // A second call within the same frame must not advance the clock again. lastFrame_ starts at
    // the largest value, so frame 0 is not mistaken for one already handled.
    if (engine_.time().frameCount == lastFrame_) return;
    lastFrame_ = engine_.time().frameCount;
    if (!held()) clock_ += engine_.time().unscaledDeltaTime;
    fade(engine_.time().unscaledDeltaTime);

    for (size_t i = 0; i < sources_.size();) {
        AudioSource* s = sources_[i];
        if (s->tick(clock_)) {
            ++i;
            continue;
        }
        // The last source moves into the gap, so the index stays put to tick that one too.
        // Clearing system_ lets the source attach again on its next start.
        s->system_ = nullptr;
        sources_[i] = sources_.back();
        sources_.pop_back();
    }
    std::erase_if(points_, [&](const PointVoice& p) {
        if (clock_ - p.startedAt < p.length) return false;
        if (device_) device_->release(p.al);
        return true;
    });

    if (!device_) return;
    Component* l = listener_.get();
    // Without a listener, the search for a live one runs only on every 30th such frame.
    if (!l && ++listenerSearch_ >= 30) {
        listenerSearch_ = 0;
        for (Component* c : engine_.tracked<AudioListener>())
            if (Engine::isLive(c)) {
                l = c;
                break;
            }
        listener_.reset(l);
    }
    if (l) {
        Vec3 p = l->transform().position();
        // An invalid position leaves the ears where they last were.
        if (p.finite()) alListener3f(AL_POSITION, p.x, p.y, p.z);
    }
}

// --- sources

void AudioSource::reflect(ClassBuilder<AudioSource>& c) {
    c.field("playOnAwake", &AudioSource::playOnAwake);
    c.field("loop", &AudioSource::loop_);
    c.field("pitch", &AudioSource::pitch_);
    c.field("volume", &AudioSource::volume_);
    c.field("mute", &AudioSource::mute_);
    c.op("Play", &AudioSource::play);
    c.op("Stop", &AudioSource::stop);
    c.op("Pause", &AudioSource::pause);
    c.op("UnPause", &AudioSource::unPause);
}

AudioSource::AudioSource(ClipPtr clip, bool loop, bool playOnAwake_)
    : playOnAwake(playOnAwake_), clip_(std::move(clip)), loop_(loop) {}

// Voices are released before detaching, because releaseVoice reaches the device through system_.
AudioSource::~AudioSource() {
    if (system_) {
        releaseVoice(main_);
        for (auto& v : shots_) releaseVoice(v);
        system_->detach(*this);
    }
}

// Gives the same clock whether or not the source is attached yet, so stamps taken before and after
// attaching can be compared.
double AudioSource::now() const {
    if (system_) return system_->clock();
    if (auto* s = gameObject().engine().system<AudioSystem>()) return s->clock();
    return gameObject().engine().time().unscaledTime;
}

// A voice with startPos 2 and clockAt 10 at pitch 1.5 stands at 2 + 3 * 1.5 = 6.5 when the clock
// reads 13. The result is not wrapped for loops; callers do that.
double AudioSource::position(const Voice& v, double t) const {
    return v.startPos + (v.paused ? 0.0 : (t - v.clockAt) * double(pitch_));
}

bool AudioSource::finished(const Voice& v, double t, bool looping) const {
    // A loop whose clip is still to be made goes on: asking its length would make it
    // here, and the menu music took half of a start-up to learn it is not empty.
    if (looping && v.clip && !v.clip->made()) return false;
    double len = v.clip ? v.clip->length() : 0.0;
    if (looping && len > 0) return false;
    // The small tolerance absorbs rounding in the clock sums. A clip of zero length ends up here
    // even when looping, and finishes at once.
    return position(v, t) >= len - 1e-9;
}

// Folds the time played so far into startPos without moving the sound. It has to run before
// pitch_, loop_ or the paused flag changes, since position would otherwise apply the new value to
// time already past.
void AudioSource::rebase(Voice& v, double t) {
    double p = position(v, t);
    double len = v.clip ? v.clip->length() : 0.0;
    if (&v == &main_ && loop_ && len > 0) p = std::fmod(p, len);
    v.startPos = p;
    v.clockAt = t;
}

void AudioSource::attachToSystem() {
    if (system_) return;
    if (auto* s = gameObject().engine().system<AudioSystem>()) s->attach(*this);
}

void AudioSource::applyGain(Voice& v) const {
    const float channel = system_ ? system_->channelGain(music) : 1.0f;
    // A one-shot's gain may exceed 1, but the product may not: 0.5 * 1.5 * 0.8 gives 0.6, while 1
    // * 1.5 * 1 is cut to 1.
    if (v.al) alSourcef(v.al, AL_GAIN, mute_ ? 0.0f : std::clamp(volume_ * v.gain * channel, 0.0f, 1.0f));
}

void AudioSource::startVoice(Voice& v, bool looping) {
    attachToSystem();
    auto* dev = system_ ? system_->device() : nullptr;
    if (!dev || !v.clip) return;
    ALuint b = dev->buffer(*v.clip);
    v.al = b ? dev->source() : 0;
    if (!v.al) return;
    alSourcei(v.al, AL_BUFFER, ALint(b));
    alSourcei(v.al, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    // Fixed at the listener's own position with no rolloff, so moving the listener does not change
    // the level.
    alSourcei(v.al, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(v.al, AL_POSITION, 0, 0, 0);
    alSourcef(v.al, AL_ROLLOFF_FACTOR, 0);
    // OpenAL needs a pitch above zero. A pitch of 0 is therefore sent as 0.001 and the source is
    // kept from playing instead.
    alSourcef(v.al, AL_PITCH, std::max(pitch_, 0.001f));
    alSourcef(v.al, AL_SEC_OFFSET, float(v.startPos));
    applyGain(v);
    if (!system_->held() && !v.paused && pitch_ > 0) alSourcePlay(v.al);
}

void AudioSource::releaseVoice(Voice& v) {
    if (v.al && system_ && system_->device()) system_->device()->release(v.al);
    // Zeroed so that a second release does nothing; otherwise the pool would list one source twice
    // and hand it to two voices.
    v.al = 0;
}

void AudioSource::setClip(ClipPtr clip) {
    if (clip == clip_) return;
    if (mainActive_) {
        releaseVoice(main_);
        mainActive_ = false;
    }
    clip_ = std::move(clip);
}

void AudioSource::setLoop(bool on) {
    if (on == loop_) return;
    if (mainActive_) {
        double t = now();
        // Done while loop_ still has its old value: 7 s into a looping 3 s clip wraps to 1 s, so
        // switching the loop off lets the last 2 s play out instead of ending at once.
        rebase(main_, t);
        if (main_.al) alSourcei(main_.al, AL_LOOPING, on ? AL_TRUE : AL_FALSE);
    }
    loop_ = on;
}

void AudioSource::setPitch(float p) {
    if (!std::isfinite(p)) return;
    p = std::max(p, 0.0f);
    if (p == pitch_) return;
    double t = now();
    if (mainActive_) rebase(main_, t);
    for (auto& v : shots_) rebase(v, t);
    // Playing is restarted only when the pitch leaves 0, because alSourcePlay on a source that is
    // already playing starts it again from the beginning.
    bool wasHeld = pitch_ <= 0;
    pitch_ = p;
    bool deviceLive = system_ && !system_->held();
    auto sync = [&](Voice& v) {
        if (!v.al) return;
        alSourcef(v.al, AL_PITCH, std::max(p, 0.001f));
        if (p <= 0)
            alSourcePause(v.al);
        else if (wasHeld && deviceLive && !v.paused)
            alSourcePlay(v.al);
    };
    if (mainActive_) sync(main_);
    for (auto& v : shots_) sync(v);
}

void AudioSource::setVolume(float v) {
    if (!std::isfinite(v)) return;
    volume_ = std::clamp(v, 0.0f, 1.0f);
    applyGain(main_);
    for (auto& s : shots_) applyGain(s);
}

void AudioSource::setMute(bool on) {
    mute_ = on;
    applyGain(main_);
    for (auto& s : shots_) applyGain(s);
}

void AudioSource::play() {
    if (!isActiveAndEnabled() || !clip_) return;
    releaseVoice(main_);
    // Takes its own reference to the clip and starts at position 0 with gain 1. No device source
    // is needed for the voice to count as playing.
    main_ = Voice{clip_, 0, now(), 1, false, 0};
    mainActive_ = true;
    startVoice(main_, loop_);
}

void AudioSource::stop() {
    releaseVoice(main_);
    mainActive_ = false;
    for (auto& v : shots_) releaseVoice(v);
    shots_.clear();
}

void AudioSource::pause() {
    double t = now();
    auto hold = [&](Voice& v) {
        if (v.paused) return;
        // Comes before the flag is set, as a paused voice reports startPos alone and would jump
        // back to where it was last stamped.
        rebase(v, t);
        v.paused = true;
        if (v.al) alSourcePause(v.al);
    };
    if (mainActive_) hold(main_);
    for (auto& v : shots_) hold(v);
}

void AudioSource::unPause() {
    double t = now();
    bool deviceLive = system_ && !system_->held() && pitch_ > 0;
    auto resume = [&](Voice& v) {
        if (!v.paused) return;
        // Restamping leaves the paused stretch out of the position. While held or at pitch 0 the
        // voice resumes here in the books only.
        v.clockAt = t;
        v.paused = false;
        if (v.al && deviceLive) alSourcePlay(v.al);
    };
    if (mainActive_) resume(main_);
    for (auto& v : shots_) resume(v);
}

void AudioSource::playOneShot(const ClipPtr& clip, float volumeScale) {
    if (!isActiveAndEnabled() || !clip) return;
    // Returns finished voices to the pool first, so the new sound can use one of their sources in
    // the same frame.
    prune(now());
    float g = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
    shots_.push_back(Voice{clip, 0, now(), g, false, 0});
    startVoice(shots_.back(), false);
}

bool AudioSource::isPlaying() const {
    double t = now();
    if (mainActive_ && !main_.paused && !finished(main_, t, loop_)) return true;
    for (auto& v : shots_)
        if (!v.paused && !finished(v, t, false)) return true;
    return false;
}

float AudioSource::time() const {
    double t = now();
    if (!mainActive_ || finished(main_, t, loop_)) return 0;
    double p = position(main_, t);
    double len = main_.clip->length();
    return float(loop_ && len > 0 ? std::fmod(p, len) : p);
}

// Seeking to or past the end of a clip that does not loop makes it finish on the next prune.
// Ignored when no clip is active.
void AudioSource::setTime(float seconds) {
    if (!mainActive_ || !std::isfinite(seconds)) return;
    double len = main_.clip ? main_.clip->length() : 0.0;
    main_.startPos = std::clamp(double(seconds), 0.0, len);
    main_.clockAt = now();
    if (main_.al) alSourcef(main_.al, AL_SEC_OFFSET, float(main_.startPos));
}

void AudioSource::prune(double t) {
    if (mainActive_ && finished(main_, t, loop_)) {
        releaseVoice(main_);
        mainActive_ = false;
    }
    std::erase_if(shots_, [&](Voice& v) {
        if (!finished(v, t, false)) return false;
        releaseVoice(v);
        return true;
    });
}

// False tells endFrame to take this source off its list.
bool AudioSource::tick(double t) {
    prune(t);
    return mainActive_ || !shots_.empty();
}

// A finished voice is not resumed, since playing a stopped OpenAL source would sound it again from
// the start.
void AudioSource::pauseDevice(bool paused) {
    double t = now();
    auto sync = [&](Voice& v) {
        if (!v.al) return;
        if (paused)
            alSourcePause(v.al);
        else if (!v.paused && pitch_ > 0 && !finished(v, t, &v == &main_ && loop_))
            alSourcePlay(v.al);
    };
    if (mainActive_) sync(main_);
    for (auto& v : shots_) sync(v);
}

// Handles are only forgotten here, not released, because the system deletes its device right
// after. Voices go on in the books, timed by the fallback in now.
void AudioSource::dropDevice() {
    main_.al = 0;
    for (auto& v : shots_) v.al = 0;
    system_ = nullptr;
}

void AudioSource::onEnable() {
    if (playOnAwake && clip_) play();
}

// Cuts off one-shots too. Enabling the source again starts the clip from the beginning if
// playOnAwake is set, and otherwise stays silent.
void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { stop(); }

void AudioSource::dumpState(nlohmann::json& out) const {
    out["playing"] = isPlaying();
    out["clip"] = clip_ ? nlohmann::json(clip_->name()) : nlohmann::json(nullptr);
    out["time"] = toJson(time());
}

void AudioListener::onEnable() {
    if (auto* s = gameObject().engine().system<AudioSystem>()) s->setListener(this);
}

// Clears whichever listener is set; with a device, endFrame then looks for another live one within
// 30 frames.
void AudioListener::onDisable() {
    if (auto* s = gameObject().engine().system<AudioSystem>()) s->setListener(nullptr);
}

}  // namespace kes
