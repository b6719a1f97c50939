// Audio: sources on scene objects, one-shots, sounds at a point and the
// switch that pauses everything, over OpenAL Soft or a silent null backend.
//
// Both backends keep the same clock and state: a source's playback position
// advances with unscaled frame time times its pitch (the time scale does not
// slow sound), so a one-shot reports playing for length / pitch seconds and a
// looping source until it is stopped. The device only mirrors that state;
// it is never asked what is playing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/clip.h"
#include "engine/core/engine.h"

namespace kes {

class AudioSource;
class AudioListener;

class AudioSystem : public EngineSystem {
public:
    /// `nullBackend` (headless) or no usable device: the null backend, with a
    /// log line saying the game runs silently. Registers itself with the
    /// engine (addSystem) and removes itself when destroyed.
    static std::unique_ptr<AudioSystem> create(Engine& engine, bool nullBackend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// The audio of the current engine, or nullptr when none was installed.
    static AudioSystem* current();

    bool isNull() const { return device_ == nullptr; }
    /// Name of the opened device ("" for the null backend).
    const std::string& deviceName() const { return deviceName_; }

    /// Pause all audio: every clock stops and resumes where it was. Sources
    /// keep reporting playing while held; new plays start when it lifts.
    /// The output fades out over kFadeSeconds before the device pauses and
    /// fades back in on resume, so neither clicks.
    void pauseAll(bool paused);
    bool allPaused() const { return paused_; }
    /// Held while the window is away (unfocused or minimised), on top of pauseAll.
    void setAway(bool away);
    bool away() const { return away_; }
    /// Silent for either reason.
    bool held() const { return paused_ || away_; }
    /// The player's volumes, 0..1, for effects and for music sources; they
    /// scale what the sources' own volume and mute leave on.
    void setVolumes(float effects, float music);
    float channelGain(bool music) const { return music ? musicGain_ : effectsGain_; }
    /// Length of the fade around a pause.
    static constexpr float kFadeSeconds = 0.05f;
    /// The gain over everything, 0..1: below 1 while fading around a pause.
    float masterGain() const { return master_; }
    /// True once the fade-out has ended and the device itself is paused.
    bool devicePaused() const { return devicePaused_; }

    /// A one-shot at a world position, heard relative to the live AudioListener.
    void playClipAtPoint(const AudioClip& clip, Vec3 position, float volume = 1);
    /// Sounds started by playClipAtPoint that are still playing.
    int pointSoundCount() const;

    /// Seconds of audio time: unscaled time that passed while not paused.
    double clock() const { return clock_; }

    /// Advances the clock by the unscaled frame time, moves the listener and
    /// hands finished voices back to the device.
    void endFrame() override;

    // internal, from AudioSource and AudioListener
    struct Device;
    Device* device() const { return device_.get(); }
    void attach(AudioSource& s);
    void detach(AudioSource& s);
    void setListener(AudioListener* l);

private:
    AudioSystem(Engine& engine, std::unique_ptr<Device> device, std::string name);
    void pauseDevice(bool paused);
    void fade(float dt);
    struct PointVoice {
        double length = 0, startedAt = 0;
        unsigned al = 0;
    };

    Engine& engine_;
    std::unique_ptr<Device> device_;
    std::string deviceName_;
    double clock_ = 0;
    bool paused_ = false, away_ = false;
    float effectsGain_ = 1, musicGain_ = 1;
    bool devicePaused_ = false;
    float master_ = 1;
    uint64_t lastFrame_ = ~uint64_t(0);
    std::vector<AudioSource*> sources_;
    std::vector<PointVoice> points_;
    Ref<Component> listener_;
    int listenerSearch_ = 0;
};

/// Plays clips on a scene object. Sound is not placed in space: every source
/// is heard at full volume wherever its object is (the game is one screen wide).
class AudioSource : public Component {
public:
    static constexpr const char* kClassName = "AudioSource";
    static void reflect(ClassBuilder<AudioSource>& c);

    AudioSource() = default;
    explicit AudioSource(ClipPtr clip, bool loop = false, bool playOnAwake = false);
    ~AudioSource() override;

    /// Starts the clip when the source becomes enabled and active.
    bool playOnAwake = true;
    /// Music follows the music volume, everything else the effects volume.
    bool music = false;

    const ClipPtr& clip() const { return clip_; }
    /// A new clip stops the one playing.
    void setClip(ClipPtr clip);
    bool loop() const { return loop_; }
    void setLoop(bool on);
    /// Playback speed and pitch together; 0 holds the sound, negative reads as 0.
    float pitch() const { return pitch_; }
    void setPitch(float p);
    float volume() const { return volume_; }
    void setVolume(float v);
    /// Silences the source; its clock runs on.
    bool mute() const { return mute_; }
    void setMute(bool on);

    /// Plays the clip from the start (ignored while the source is disabled or inactive).
    void play();
    /// Stops the clip and every one-shot.
    void stop();
    void pause();
    void unPause();
    /// Plays `clip` once over whatever plays, at volume × `volumeScale`, with the source's pitch.
    void playOneShot(const ClipPtr& clip, float volumeScale = 1);
    /// The clip or a one-shot is sounding (also while all audio is paused).
    bool isPlaying() const;
    /// Seconds into the clip (0 when stopped).
    float time() const;
    void setTime(float seconds);

    void onEnable();
    void onDisable();
    void onDestroy();
    void dumpState(nlohmann::json& out) const;

    // internal, from AudioSystem
    /// Hands finished voices back; false once nothing is left to play.
    bool tick(double now);
    void pauseDevice(bool paused);
    void dropDevice();
    AudioSystem* system_ = nullptr;

private:
    struct Voice {
        ClipPtr clip;
        double startPos = 0;  ///< seconds into the clip at `clockAt`
        double clockAt = 0;
        float gain = 1;
        bool paused = false;
        unsigned al = 0;
    };
    double now() const;
    double position(const Voice& v, double now) const;
    bool finished(const Voice& v, double now, bool looping) const;
    void rebase(Voice& v, double now);
    void startVoice(Voice& v, bool looping);
    void releaseVoice(Voice& v);
    void applyGain(Voice& v) const;
    friend class AudioSystem;
    void prune(double now);
    void attachToSystem();

    ClipPtr clip_;
    bool loop_ = false;
    float pitch_ = 1, volume_ = 1;
    bool mute_ = false;
    bool mainActive_ = false;
    Voice main_;
    std::vector<Voice> shots_;
};

/// The ears: sounds at a point are heard relative to this object (the camera).
class AudioListener : public Component {
public:
    static constexpr const char* kClassName = "AudioListener";
    void onEnable();
    void onDisable();
};

}  // namespace kes
