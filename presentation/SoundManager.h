// The effect and music switches of the menu scenes, kept in the settings
// store and applied to the scene's effect and music sources every frame.
#pragma once

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"

namespace kestrava {

/// The stored "sound" key is shared with the game controller, which reads 0
/// (or no key) as on and anything else as off. The switch below reads and
/// writes it in that one sense, so turning effects on anywhere is on everywhere.
bool effectsOnInStore();
/// Writes the shared "sound" key for effects on or off.
void storeEffectsOn(bool on);

class SoundManager : public kes::Component {
public:
    static constexpr const char* kClassName = "SoundManager";

    static inline kes::Ref<SoundManager> instance;
    std::vector<kes::Ref<kes::AudioSource>> s1;  ///< effect sources
    std::vector<kes::Ref<kes::AudioSource>> m1;  ///< music sources
    std::vector<kes::ClipPtr> c1;                ///< menu music; entry 0 is used
    kes::Ref<kes::GameObject> soundOffButton, soundon, musicOffButton, musicon;
    /// 1 while the switch reads on, 0 while off (the last reading).
    int musicState = 1;
    int soundState = 1;

    void awake();
    void start();
    void update();

    /// The effect graphic "on" was clicked: effects go off.
    void SoundON();
    /// The effect graphic "off" was clicked: effects go on.
    void SoundOFF();
    void MusicON();
    void MusicOFF();
    void SoundOnOff();
    void MusicOnOff();
    void PlayMenu();

    void dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }
    static void reflect(kes::ClassBuilder<SoundManager>& c);
};

}  // namespace kestrava
