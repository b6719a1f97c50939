// The picture of a run on the run-over panel: over the distance from the
// spawn point, the track's height profile, the vehicle's speed and its fuel,
// markers for level-ups, flips, coins, the revive and the fail, and the best
// run's speed as a second line. The numbers are computed apart from the
// drawing so they can be checked on their own.
#pragma once

#include <vector>

#include "engine/core/reflect.h"
#include "engine/ui/ui.h"
#include "records/RunLog.h"

namespace kestrava {

struct PlotPoint {
    float distance = 0;  ///< units from the spawn point
    float value = 0;
};

struct PlotMarker {
    RunEventKind kind = RunEventKind::Coin;
    float distance = 0;
    int value = 0;
};

struct RunPlotData {
    /// The distance axis runs 0..distanceMax with a tick every distanceStep.
    float distanceMax = 0, distanceStep = 0;
    /// The height axis (track profile), rounded outwards.
    float heightMin = 0, heightMax = 0;
    /// The speed axis 0..speedMax, shared by the run and the best run (speed as the speedometer reads it).
    float speedMax = 0;
    std::vector<PlotPoint> height, speed, fuel, bestSpeed;
    std::vector<PlotMarker> markers;
};

/// Speedometer reading of a body speed (the driving interface shows the same).
inline float speedReading(float speed) { return speed * 1.5f; }
/// The smallest of 1, 2, 5 times a power of ten that is at least `v` (v > 0).
float niceCeil(float v);

/// The plot of `run`, with `best`'s speed as the second line when given.
RunPlotData computeRunPlot(const RunLog& run, const RunLog* best);

/// Draws the plot of the run that just ended into its element's rectangle.
class RunPlot : public kes::Graphic {
public:
    static constexpr const char* kClassName = "RunPlot";

    RunPlotData data;
    /// The data is rebuilt when the ended run changes.
    int shownRun = -1;

    void update();
    void drawGraphic(kes::Painter& p, const kes::RectF& r, float scale, bool greyed) override;
    void dumpState(nlohmann::json& j) const;
};

}  // namespace kestrava
