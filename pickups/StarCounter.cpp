/*
 * Keeps a star count and a stored star total, and opens level entries from a stored unlock number.
 * A pickup's trigger only raises a flag; the pickup's next update() adds its value to the counter
 * found through ScoreManager::Instance(). The count goes into the settings store when SaveStar()
 * runs, and in the MainMenu scene the total labels are refreshed from that store. The level list
 * reads its unlock number once at start for the entries and again in each update() for the two
 * missions.
 */
#include "pickups/StarCounter.h"

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui.h"
#include "pickups/pickup_support.h"
#include "runstate/keys.h"
#include "runstate/stored.h"

namespace kestrava {

using namespace kes;

namespace {

// Skips a label whose reference yields null, so a scene may leave labels unassigned.
void setText(const Ref<Text>& label, int value) {
    if (auto* t = label.get()) t->text = std::to_string(value);
}

// Only ever switches a control on; nothing here locks one again.
void setInteractable(GameObject* o) {
    if (!o) return;
    if (auto* b = o->getComponent<Selectable>()) b->interactable = true;
}

}  // namespace

// Minutes are not wrapped into hours, and the leading zero is dropped from 600 seconds on: 599
// gives m = 9, s = 59 and "09:59", while 600 gives m = 10 and needs no padding.
std::string timeText(int seconds) {
    const int m = seconds / 60, s = seconds % 60;
    const std::string sec = (s < 10 ? ":0" : ":") + std::to_string(s);
    return (seconds < 600 ? "0" : "") + std::to_string(m) + sec;
}

// --- ScoreManager

void ScoreManager::start() { totalstar = kestrava::stored::read(engine().store(), keys::kTotalstar); }

void ScoreManager::update() {
    setText(Star, star);
    // In the menu the stored value replaces the one in memory, so a total changed without being
    // stored is lost here. A negative total stops the refresh.
    if (totalstar >= 0 && engine().activeScene().name() == "MainMenu") {
        totalstar = kestrava::stored::read(engine().store(), keys::kTotalstar);
        for (auto* label : {&TotalStar1, &TotalStar2, &TotalStar3, &TotalStar4, &TotalStar5, &TotalStar6})
            setText(*label, totalstar);
    }
}

// The count is added to the total before the write, so the store receives the new sum.
void ScoreManager::SaveStar() {
    kestrava::stored::addPoints(totalstar, star);
    engine().store().setInt(keys::kTotalstar, totalstar);
}

std::string ScoreManager::GetTimeString(int timeTkn) {
    timeString = timeText(timeTkn);
    return timeString;
}

void ScoreManager::reflect(ClassBuilder<ScoreManager>& c) {
    c.global("_instance", [] { return toJson(_instance); });
    c.field("star", &ScoreManager::star);
    c.field("Star", &ScoreManager::Star);
    c.field("totalstar", &ScoreManager::totalstar);
    c.field("TotalStar1", &ScoreManager::TotalStar1);
    c.field("TotalStar6", &ScoreManager::TotalStar6);
    c.field("timeString", &ScoreManager::timeString);
    c.op("SaveStar", &ScoreManager::SaveStar);
    c.op("GetTimeString", &ScoreManager::GetTimeString);
    c.instance([] { return _instance.get(); });
}

// --- CoinsScore

void CoinsScore::start() { audio = getComponent<AudioSource>(); }

void CoinsScore::onTriggerEnter2D(Collider2D& other) {
    if (!pickups::taggedEntrant(other, "Player")) return;
    if (auto* a = audio.get(); a && impact) a->playOneShot(impact, kImpactVolume);
    // With the collider off, the same star cannot be entered again while its closing animation
    // plays.
    if (auto* poly = getComponent<PolygonCollider2D>()) poly->setEnabled(false);
    startouch = true;
    if (auto* spin = getComponent<Tween>()) {
        spin->setEnabled(true);
        spin->play();
    }
    // The delay keeps the object alive for the tween and for the update() that still has to count
    // the star.
    engine().destroy(&gameObject(), kRemoveAfter);
}

// Adds the value once per raised flag. The flag is cleared even when no counter exists, so a star
// taken then is not counted later.
void CoinsScore::update() {
    if (startouch)
        if (auto* counter = ScoreManager::Instance()) counter->star += star;
    startouch = false;
}

void CoinsScore::reflect(ClassBuilder<CoinsScore>& c) {
    c.field("star", &CoinsScore::star);
    c.field("startouch", &CoinsScore::startouch);
    c.field("audio", &CoinsScore::audio);
}

// --- LevelsToUnlock

void LevelsToUnlock::start() {
    const int unlocked = kestrava::stored::read(engine().store(), keys::kLevelunlock);
    // The entry just after the finished ones is open too: with unlocked = 3, entries 0 to 3 become
    // usable. The list's size and kLastOpenable both cap the loop.
    for (int i = 0; i <= unlocked && i <= kLastOpenable && i < int(Levels.size()); ++i)
        setInteractable(Levels[size_t(i)].get());
    // Finished entries stop one short of the open ones: with unlocked = 3, entries 0 to 2 show
    // their first child as the done mark.
    for (int i = 0; i < unlocked && i < int(Levels.size()); ++i)
        if (auto* entry = Levels[size_t(i)].get())
            if (auto* done = entry->child(0)) done->setActive(true);
}

// Reads the stored number again each time, so a mission opens without this object being restarted.
void LevelsToUnlock::update() {
    const int unlocked = kestrava::stored::read(engine().store(), keys::kLevelunlock);
    if (unlocked >= kMission1From) setInteractable(Mission1.get());
    if (unlocked >= kMission2From) setInteractable(Mission2.get());
}

void LevelsToUnlock::reflect(ClassBuilder<LevelsToUnlock>& c) {
    c.field("Levels", &LevelsToUnlock::Levels);
    c.field("Mission1", &LevelsToUnlock::Mission1);
    c.field("Mission2", &LevelsToUnlock::Mission2);
}

// --- DistanceCovered

void DistanceCovered::start() { lastPosition = transform().position().xy(); }

void DistanceCovered::reflect(ClassBuilder<DistanceCovered>& c) {
    c.field("DistanceTravelled", &DistanceCovered::DistanceTravelled);
    c.field("lastPosition", &DistanceCovered::lastPosition);
    c.field("Dist", &DistanceCovered::Dist);
    c.field("Speed", &DistanceCovered::Speed);
}

}  // namespace kestrava
