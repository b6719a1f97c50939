/*
 * Replays the kept best run beside the live one. On each late update the ghost takes the
 * recorder's run time, samples the best run's log at that moment and moves itself there, then
 * works out its lead over the car and whether the camera still sees it. If anything it needs is
 * absent, it hides instead. GhostSwitch flips the stored setting that the ghost reads afresh each
 * frame, so the two need no link to each other.
 */
#include "records/Ghost.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/render/camera.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui.h"
#include "gameflow/GameManager.h"
#include "records/RecordBook.h"
#include "records/RunRecorder.h"
#include "runstate/RunState.h"

namespace kestrava {

// Runs on every frame without a ghost, so objects are switched off only if still active. time and
// lead keep their last values; visible tells whether they are current.
void Ghost::hide() {
    visible = false;
    offscreen = false;
    for (auto& look : looks)
        if (GameObject* o = look.get(); o && o->activeSelf()) o->setActive(false);
    if (GameObject* m = marker.get(); m && m->activeSelf()) m->setActive(false);
}

void Ghost::lateUpdate() {
    RunRecorder* rec = RunRecorder::Instance();
    GameObject* car = run::currentCar();
    // With no settings store there is nothing to say the ghost is hidden, so it counts as shown.
    const bool shownBySettings = !kes::engine().hasStore() || records::ghostShown(kes::engine().store());
    if (!rec || !rec->recording || !rec->best || rec->best->samples.empty() || !car || !shownBySettings) {
        hide();
        return;
    }
    const RunLog& log = *rec->best;
    // Sampling by the live run's own clock keeps both runs at the same time since their start.
    time = rec->runTime;
    const RunSample s = log.at(time);
    transform().setPosition({s.x, s.y, 1});
    transform().setRotationZ(s.angle);
    visible = true;
    for (size_t i = 0; i < looks.size(); ++i)
        if (GameObject* o = looks[i].get()) {
            // Looks are indexed by vehicle number. If the log's number has no look, all of them
            // are off and no vehicle is drawn, though visible is still true.
            const bool on = int(i) == log.vehicle;
            if (o->activeSelf() != on) o->setActive(on);
        }
    lead = s.x - car->transform().position().x;

    offscreen = false;
    if (kes::Camera* cam = kes::Camera::main()) {
        const kes::Vec3 v = cam->worldToViewportPoint({s.x, s.y, 1});
        // The view spans 0 to 1 on both axes, edges included: x = 1.0 is still on screen, x = 1.02
        // is not. The test uses the ghost's position, not the extent of its look.
        offscreen = v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1;
        if (GameObject* m = marker.get()) {
            if (m->activeSelf() != offscreen) m->setActive(offscreen);
            if (offscreen) {
                // The side comes from the half of the view the ghost is in, not from lead, so the
                // marker sits at the edge nearer to it.
                const bool ahead = v.x > 0.5f;
                if (auto* rt = m->getComponent<kes::RectTransform>()) {
                    // The vertical axis is flipped for the anchor and kept off the corners: a
                    // viewport y of 0.9 gives 0.1, which is raised to 0.2.
                    const float y = std::clamp(1 - v.y, 0.2f, 0.8f);
                    rt->setAnchor({ahead ? 1.0f : 0.0f, y});
                    // Pivot and anchor share the same side, so the marker lies inward from the
                    // edge, and the offset adds a gap of 16.
                    rt->pivot = {ahead ? 1.0f : 0.0f, 0.5f};
                    rt->offset = {ahead ? -16.0f : 16.0f, 0};
                }
                if (GameObject* a = markerAhead.get()) a->setActive(ahead);
                if (GameObject* b = markerBehind.get()) b->setActive(!ahead);
                // The minus sign comes from the number itself, so only the plus is added: 12.6
                // prints "+13 m" and -12.6 prints "-13 m".
                if (kes::Text* t = markerText.get())
                    t->text = "GHOST " + std::string(lead >= 0 ? "+" : "") + std::to_string(int(std::lround(lead))) + " m";
            }
        }
    }
}

void Ghost::dumpState(nlohmann::json& j) const {
    j["visible"] = visible;
    j["offscreen"] = offscreen;
    j["time"] = kes::toJson(time);
    j["lead"] = kes::toJson(lead);
}

void GhostSwitch::update() {
    if (!kes::engine().hasStore()) return;
    const std::string text = records::ghostShown(kes::engine().store()) ? "GHOST: ON" : "GHOST: OFF";
    if (kes::Text* t = label.get(); t && t->text != text) t->text = text;
}

void GhostSwitch::Toggle() {
    if (!kes::engine().hasStore()) return;
    kes::SettingsStore& store = kes::engine().store();
    records::setGhostShown(store, !records::ghostShown(store));
    // Refreshes the label at once instead of waiting for the next frame.
    update();
}

void GhostSwitch::reflect(kes::ClassBuilder<GhostSwitch>& c) { c.op("Toggle", &GhostSwitch::Toggle); }

void Ghost::reflect(kes::ClassBuilder<Ghost>& c) {
    c.field("visible", &Ghost::visible);
    c.field("offscreen", &Ghost::offscreen);
    c.field("time", &Ghost::time);
}

}  // namespace kestrava
