// The best run of this world and vehicle, drawn as a translucent vehicle at
// the same time since the start as the live run. It has no collider and no
// body: it touches nothing. A small marker at the screen's edge shows where it
// is while it is out of sight; the settings switch hides both.
#pragma once

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "records/RunLog.h"

namespace kes {
class Text;
class RectTransform;
}  // namespace kes

namespace kestrava {

class Ghost : public kes::Component {
public:
    static constexpr const char* kClassName = "Ghost";

    /// One look per vehicle number, children of the ghost; only the run's vehicle is shown.
    std::vector<kes::Ref<kes::GameObject>> looks;
    /// The edge marker (an element of the driving interface), its two arrows and its distance label.
    kes::Ref<kes::GameObject> marker, markerAhead, markerBehind;
    kes::Ref<kes::Text> markerText;

    /// Drawn this frame.
    bool visible = false;
    /// Out of the camera's view this frame (the marker shows).
    bool offscreen = false;
    /// The run time whose pose the ghost shows.
    float time = 0;
    /// Units the ghost is ahead of the live vehicle (negative: behind).
    float lead = 0;

    void lateUpdate();
    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<Ghost>& c);

private:
    void hide();
};

/// The settings switch that hides the ghost: a button whose label says the state.
class GhostSwitch : public kes::Component {
public:
    static constexpr const char* kClassName = "GhostSwitch";

    kes::Ref<kes::Text> label;

    void update();
    /// Shows the ghost if hidden, hides it if shown.
    void Toggle();
    static void reflect(kes::ClassBuilder<GhostSwitch>& c);
};

}  // namespace kestrava
