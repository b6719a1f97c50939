/*
 * Fills the record labels by polling: each component's update reads its source again and touches a
 * text or object as needed, so no one has to notify them. The run-over table takes its figures
 * from the recorder's last run, while the world and vehicle labels read the settings store. Text
 * and number formats are shared, so a distance looks the same on each panel.
 */
#include "records/RecordLabels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/store/settings_store.h"
#include "engine/ui/ui.h"
#include "gameflow/GameManager.h"
#include "gameflow/catalogue.h"
#include "records/RecordBook.h"
#include "records/RunRecorder.h"
#include "runstate/catalogue_counts.h"

namespace kestrava {

namespace {
using catalogue::kVehicles;

// Called each frame, so the text is assigned only when it differs.
void setText(const kes::Ref<kes::Text>& t, const std::string& s) {
    if (kes::Text* p = t.get(); p && p->text != s) p->text = s;
}
void setShown(const kes::Ref<GameObject>& r, bool on) {
    if (GameObject* o = r.get(); o && o->activeSelf() != on) o->setActive(on);
}
}  // namespace

// Rounds down, so 99.9 prints "99 m" and a distance not yet reached is never shown. Negative input
// prints "0 m".
std::string distanceText(float units) { return std::to_string(int(std::floor(std::max(0.0f, units)))) + " m"; }

// Rounds to one decimal, unlike distances: 2.36 prints "2.4 s".
std::string airTimeText(float seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", double(std::max(0.0f, seconds)));
    return text;
}

float bestDistanceOfWorld(int world) {
    if (!kes::engine().hasStore()) return 0;
    float best = 0;
    // No log is passed, so a damaged entry counts as 0 without a warning; WorldBestLabel calls
    // this every frame and would otherwise repeat it.
    for (int v = 0; v < kVehicles; ++v) best = std::max(best, records::readRecord(kes::engine().store(), world, v).distance);
    return best;
}

void RunOverRecords::update() {
    RunRecorder* rec = RunRecorder::Instance();
    // Until a run has ended the panel keeps whatever its labels already show.
    if (!rec || !rec->hasLastRun) return;
    const RunRecord& run = rec->run.summary;
    // Merging the record held from before with this run makes the best column include the run just
    // ended: 500 before and 620 now shows 620.
    const RunRecord best = records::merged(rec->before, run);
    // The order must match the rows of runValues, bestValues and newBest, which share one index.
    const bool beaten[4] = {rec->beaten.distance, rec->beaten.airTime, rec->beaten.combo, rec->beaten.score};
    setText(runValues[0], distanceText(run.distance));
    setText(runValues[1], airTimeText(run.airTime));
    setText(runValues[2], std::to_string(run.combo));
    setText(runValues[3], std::to_string(run.score));
    setText(bestValues[0], "BEST " + distanceText(best.distance));
    setText(bestValues[1], "BEST " + airTimeText(best.airTime));
    setText(bestValues[2], "BEST " + std::to_string(best.combo));
    setText(bestValues[3], "BEST " + std::to_string(best.score));
    for (int i = 0; i < 4; ++i) {
        setShown(newBest[i], beaten[i]);
        // The badge and the best value take turns in a row: a beaten row shows the badge and hides
        // the best, which would merely repeat the run's value.
        if (GameObject* o = bestValues[i].get() ? &bestValues[i].get()->gameObject() : nullptr) o->setActive(!beaten[i]);
    }
    setShown(banner, rec->beaten.any());
}

void WorldBestLabel::update() {
    const float best = bestDistanceOfWorld(world);
    // The test is on the raw distance, so a best of 0.4 shows the pill with "BEST 0 m".
    setShown(pill, best > 0);
    if (best > 0) setText(label, "BEST " + distanceText(best));
}

void WorldBestLabel::reflect(kes::ClassBuilder<WorldBestLabel>& c) { c.field("world", &WorldBestLabel::world); }

void VehicleRecordsLabel::update() {
    if (!kes::engine().hasStore()) return;
    const int w = GameManager::EnvirenmentNo, v = GameManager::Car_number;
    const EnvironmentEntry* world = environment(w);
    std::string where = world ? world->name : "THIS WORLD";
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (char& ch : where) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    // Asking for presence rather than for zeros tells a pair never stored from one whose numbers
    // happen to be low.
    if (!records::hasRecord(kes::engine().store(), w, v)) {
        setText(label, "NO RUNS ON " + where + " YET");
        return;
    }
    const RunRecord r = records::readRecord(kes::engine().store(), w, v);
    setText(label, where + ":  BEST " + distanceText(r.distance) + "   AIR " + airTimeText(r.airTime) + "   COMBO " +
                       std::to_string(r.combo) + "   SCORE " + std::to_string(r.score));
}

}  // namespace kestrava
