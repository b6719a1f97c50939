/*
 * Keeps the effect and music switches in step with the settings store. The click handlers write
 * the store and then call SoundOnOff or MusicOnOff, which read it back and set the sources and
 * buttons from what they find. The same two methods run on every update, so a change written
 * elsewhere shows up here by the next frame. The two keys have opposite senses: 0 means on for
 * effects, while 1 means on for music.
 */
#include "presentation/SoundManager.h"

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/store/settings_store.h"
#include "runstate/keys.h"
#include "runstate/stored.h"

namespace kestrava {

using namespace kes;

namespace {

// An unset or dead reference is skipped, so a scene may leave out some of the buttons.
void show(const Ref<GameObject>& o, bool on) {
    if (auto* p = o.get()) p->setActive(on);
}

}  // namespace

// The default of 0 makes a missing key read as on; any other stored value, such as 2, reads as
// off.
bool effectsOnInStore() { return kestrava::stored::read(engine().store(), kestrava::keys::kSound, 0) == 0; }

void storeEffectsOn(bool on) { engine().store().setInt(kestrava::keys::kSound, on ? 0 : 1); }

void SoundManager::awake() { instance = this; }

void SoundManager::start() {
    SoundOnOff();
    MusicOnOff();
}

void SoundManager::update() {
    SoundOnOff();
    MusicOnOff();
}

// Named after the graphic that was clicked, not after the result: it stores effects as off. The
// store must be written before SoundOnOff, which takes its state from there.
void SoundManager::SoundON() {
    storeEffectsOn(false);
    show(soundOffButton, true);
    SoundOnOff();
}

void SoundManager::SoundOFF() {
    storeEffectsOn(true);
    show(soundOffButton, false);
    SoundOnOff();
}

// As with SoundON, the name is that of the clicked graphic; the 0 written here turns music off.
void SoundManager::MusicON() {
    engine().store().setInt(kestrava::keys::kMusic, 0);
    show(musicOffButton, true);
    MusicOnOff();
}

void SoundManager::MusicOFF() {
    engine().store().setInt(kestrava::keys::kMusic, 1);
    show(musicOffButton, false);
    MusicOnOff();
}

void SoundManager::SoundOnOff() {
    soundState = effectsOnInStore() ? 1 : 0;
    if (soundState == 1) {
        // The game controller pauses everything while its switch is off; that
        // pause would outlive the switch being turned back on here.
        if (auto* a = AudioSystem::current(); a && a->allPaused()) a->pauseAll(false);
        show(soundOffButton, false);
        show(soundon, true);
        return;
    }
    // Effect sources are muted in the scene named "Game" alone; elsewhere the off state just
    // changes the buttons.
    if (engine().activeScene().name() == "Game")
        for (auto& s : s1)
            if (auto* src = s.get()) src->setMute(true);
    show(soundOffButton, true);
    show(soundon, false);
}

void SoundManager::MusicOnOff() {
    // A missing key reads as 1, so music starts on. Only 1 counts as on below.
    musicState = kestrava::stored::read(engine().store(), kestrava::keys::kMusic, 1);
    const bool on = musicState == 1;
    for (auto& s : m1)
        if (auto* src = s.get()) src->setMute(!on);
    show(musicOffButton, !on);
    show(musicon, on);
}

void SoundManager::PlayMenu() {
    if (m1.empty() || c1.empty()) return;
    auto* src = m1.front().get();
    // Leaving a playing source alone lets this be called repeatedly without restarting the music.
    if (!src || src->isPlaying()) return;
    src->setClip(c1.front());
    src->play();
}

void SoundManager::reflect(ClassBuilder<SoundManager>& c) {
    c.global("instance", [] { return toJson(instance); });
    c.field("s1", &SoundManager::s1);
    c.field("m1", &SoundManager::m1);
    c.field("soundOffButton", &SoundManager::soundOffButton);
    c.field("soundon", &SoundManager::soundon);
    c.field("musicOffButton", &SoundManager::musicOffButton);
    c.field("musicon", &SoundManager::musicon);
    c.field("musicState", &SoundManager::musicState);
    c.field("soundState", &SoundManager::soundState);
    c.op("SoundON", &SoundManager::SoundON);
    c.op("SoundOFF", &SoundManager::SoundOFF);
    c.op("MusicON", &SoundManager::MusicON);
    c.op("MusicOFF", &SoundManager::MusicOFF);
    c.op("SoundOnOff", &SoundManager::SoundOnOff);
    c.op("MusicOnOff", &SoundManager::MusicOnOff);
    c.op("PlayMenu", &SoundManager::PlayMenu);
    c.instance([] { return instance.get(); });
}

}  // namespace kestrava
