/*
 * Turns a recorded run into plottable numbers and paints them. update() asks the recorder for the
 * ended run and, when its key differs from the last one shown, has computeRunPlot() rebuild
 * `data`. drawGraphic() then only reads `data`, mapping distances and values into the plot area
 * with two small functions that clamp to its edges. Ranges are settled while computing, so drawing
 * never looks at the logs.
 */
#include "records/RunPlot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <nlohmann/json.hpp>

#include "engine/render/painter.h"
#include "records/RunRecorder.h"

namespace kestrava {

// Zero, negative, NaN and infinite input all give 1, so callers can divide by the result. For 37
// the power p is 10; 10 and 20 are too small, so the answer is 50.
float niceCeil(float v) {
    if (!(v > 0) || !std::isfinite(v)) return 1;
    const float p = std::pow(10.0f, std::floor(std::log10(v)));
    // The slack of one part in a million keeps a value that is already a round step, but was
    // computed a hair above it, from jumping to the next one.
    for (float m : {1.0f, 2.0f, 5.0f, 10.0f})
        if (m * p >= v * (1 - 1e-6f)) return m * p;
    return 10 * p;
}

namespace {

// Whether run time `t` lies between a fail and the revive after it: a wreck flings the body, and its speed then
// says nothing of the drive, so it does not set the speed axis.
bool wrecked(const RunLog& run, float t) {
    // Relies on the events being in time order, as the recorder appends them: the scan stops at
    // the first one later than `t`. A fail at exactly `t` already counts.
    bool failed = false;
    for (const RunEvent& e : run.events) {
        if (e.t > t) break;
        if (e.kind == RunEventKind::Fail) failed = true;
        if (e.kind == RunEventKind::Revive) failed = false;
    }
    return failed;
}

}  // namespace

RunPlotData computeRunPlot(const RunLog& run, const RunLog* best) {
    RunPlotData d;
    // Both start at 1 so that an empty log, or a vehicle that never moved forward, still gets axes
    // longer than zero.
    float far = 1, fastest = 1;
    float lastGroundX = -1e30f;
    bool firstGround = true;
    for (size_t i = 0; i < run.samples.size(); ++i) {
        const RunSample& s = run.samples[i];
        const float x = s.x - run.startX;
        far = std::max(far, x);
        // Only the axis ignores a wreck. Its speeds stay in the curve below and are cut off at the
        // top edge when drawn.
        if (!wrecked(run, float(i) / kSampleRate)) fastest = std::max(fastest, speedReading(s.speed));
        d.speed.push_back({x, speedReading(s.speed)});
        d.fuel.push_back({x, s.fuel});
        // The profile is the track's: one height per distance, where the vehicle first passed it.
        if (x > lastGroundX + 0.5f) {
            // A new point needs more than half a unit of progress, so distances strictly rise and
            // reversing adds nothing. The hill is filled slice by slice from left to right and
            // depends on that order.
            d.height.push_back({x, s.ground});
            lastGroundX = x;
            // The first height replaces the default 0; otherwise a track lying wholly around 40
            // would have its axis stretched down to 0.
            d.heightMin = firstGround ? s.ground : std::min(d.heightMin, s.ground);
            d.heightMax = firstGround ? s.ground : std::max(d.heightMax, s.ground);
            firstGround = false;
        }
    }
    // The best run may raise the shared speed axis but leaves `far` alone: the distance axis is
    // fitted to the run just ended.
    if (best)
        for (size_t i = 0; i < best->samples.size(); ++i) {
            const RunSample& s = best->samples[i];
            const float x = s.x - best->startX;
            if (!wrecked(*best, float(i) / kSampleRate)) fastest = std::max(fastest, speedReading(s.speed));
            d.bestSpeed.push_back({x, speedReading(s.speed)});
        }
    for (const RunEvent& e : run.events) d.markers.push_back({e.kind, e.x - run.startX, e.value});

    // Aims at about five ticks. With `far` 430, 430 / 5 = 86 gives a step of 100 and an axis end
    // of 500. The 1e-4 below stops rounding from adding a tick when `far` is already a multiple of
    // the step.
    d.distanceStep = niceCeil(far / 5);
    d.distanceMax = std::ceil(far / d.distanceStep - 1e-4f) * d.distanceStep;
    d.speedMax = niceCeil(fastest);
    // A span of at least 10 keeps small bumps on a flat track from filling the whole height.
    // Heights 3 to 27 give a step of 10 and an axis from 0 to 30.
    const float span = std::max(10.0f, d.heightMax - d.heightMin);
    const float step = niceCeil(span / 4);
    d.heightMin = std::floor(d.heightMin / step) * step;
    // Uses the minimum already rounded down. A flat track at 20 has step 5 and would end up with
    // both limits at 20; the extra step makes it 20 to 25.
    d.heightMax = std::max(d.heightMin + step, std::ceil(d.heightMax / step) * step);
    return d;
}

void RunPlot::update() {
    RunRecorder* rec = RunRecorder::Instance();
    if (!rec || !rec->hasLastRun) return;
    // A run ends once per scene: build the picture the first time it is shown.
    const int id = int(rec->run.samples.size()) * 31 + int(rec->run.events.size());
    // The initial -1 is no sum of counts, so the first ended run gets built.
    if (id == shownRun) return;
    shownRun = id;
    // `best` was read when the run began, so a run that has just set a new best is still compared
    // with the one it beat.
    data = computeRunPlot(rec->run, rec->best ? &*rec->best : nullptr);
}

namespace {

kes::Color markerColor(RunEventKind k) {
    switch (k) {
        case RunEventKind::LevelUp: return kes::Color::hex(0xffd23f);
        case RunEventKind::BackFlip:
        case RunEventKind::FrontFlip: return kes::Color::hex(0xc77dff);
        case RunEventKind::Coin: return kes::Color::hex(0xffb020);
        case RunEventKind::Revive: return kes::Color::hex(0x5ad1ff);
        case RunEventKind::Fail: return kes::Color::hex(0xf0513c);
    }
    // Reached only by a value outside the enumerators; without it such a value would run off the
    // end of the function.
    return kes::Color{1, 1, 1, 1};
}

// Rounds instead of truncating, since ticks are summed in floats: 299.99997 must read 300, not
// 299.
std::string metres(float v) { return std::to_string(int(std::lround(v))) + " m"; }

}  // namespace

void RunPlot::drawGraphic(kes::Painter& p, const kes::RectF& r, float scale, bool greyed) {
    (void)greyed;
    if (r.w <= 0 || r.h <= 0) return;
    // At scale 1 a rectangle of 600 by 300 leaves a plot of 492 by 216, with 54 free on each side
    // for the axis numbers, 52 above and 32 below.
    const float pad = 10 * scale, axisLabel = 18 * scale, legend = 20 * scale;
    p.fillRoundedRect(r, 12 * scale, kes::Color::hex(0x0e1630, 0.9f));
    // Still 0 until a plot has been computed. Only the panel is painted then, and px() below never
    // divides by zero.
    if (data.distanceMax <= 0) return;
    // Plot area: room for the legend and the marker row above, the distance labels below.
    const kes::RectF a{r.x + pad + 44 * scale, r.y + pad + legend + 22 * scale, r.w - 2 * pad - 88 * scale,
                       r.h - 2 * pad - legend - 22 * scale - axisLabel - 4 * scale};
    {
        struct Key {
            const char* text;
            kes::Color color;
        } keys[] = {{"SPEED", kes::Color::hex(0xffd23f)}, {"BEST RUN", kes::Color{1, 1, 1, 0.7f}},
                    {"FUEL", kes::Color::hex(0x4cc94a)}, {"TRACK", kes::Color::hex(0xa88a66)}};
        kes::TextStyle k;
        k.size = 14 * scale;
        k.align = kes::TextAlign::MiddleLeft;
        float x = a.x;
        for (const Key& key : keys) {
            const float y = r.y + pad + legend * 0.5f;
            p.polyline({{x, y}, {x + 16 * scale, y}}, 3 * scale, key.color, false);
            k.color = key.color;
            p.text(key.text, {x + 20 * scale, y - 9 * scale, 80 * scale, 18 * scale}, k);
            // "BEST RUN" is the one entry starting with B and needs the wider slot.
            x += (key.text[0] == 'B' ? 104 : 78) * scale;
        }
    }
    auto px = [&](float dist) { return a.x + std::clamp(dist / data.distanceMax, 0.0f, 1.0f) * a.w; };
    // Screen y grows downwards, so a larger value is taken off the bottom edge. The floor on the
    // range avoids dividing by zero when both limits are equal.
    auto py = [&](float v, float lo, float hi) {
        return a.y + a.h - std::clamp((v - lo) / std::max(1e-3f, hi - lo), 0.0f, 1.0f) * a.h;
    };

    kes::TextStyle small;
    small.size = 15 * scale;
    small.color = kes::Color::hex(0xbfe3ff);
    // Distance ticks and grid.
    for (float t = 0; t <= data.distanceMax * 1.0001f; t += data.distanceStep) {
        const float x = px(t);
        p.polyline({{x, a.y}, {x, a.y + a.h}}, 1 * scale, kes::Color{1, 1, 1, 0.08f}, false);
        small.align = kes::TextAlign::UpperCenter;
        p.text(metres(t), {x - 40 * scale, a.y + a.h + 3 * scale, 80 * scale, axisLabel}, small);
        // A step of zero would leave `t` where it is and loop forever.
        if (data.distanceStep <= 0) break;
    }
    // The track's profile as a filled hill.
    if (data.height.size() >= 2) {
        std::vector<kes::Vec2> hill;
        for (const PlotPoint& h : data.height) hill.push_back({px(h.distance), py(h.value, data.heightMin, data.heightMax)});
        // Two corners on the base line close the outline behind the last height.
        hill.push_back({hill.back().x, a.y + a.h});
        hill.push_back({hill.front().x, a.y + a.h});
        // The outline as a whole need not be convex, so it is filled as one quad between each pair
        // of neighbouring heights. The bound leaves out the two corners: 4 heights make 6 points
        // and 3 quads.
        for (size_t i = 0; i + 3 < hill.size(); ++i) {
            kes::Vec2 quad[4] = {hill[i], hill[i + 1], {hill[i + 1].x, a.y + a.h}, {hill[i].x, a.y + a.h}};
            p.fillConvex(quad, 4, kes::Color::hex(0x6b5a45, 0.75f), nullptr, false);
        }
        // Drops the corners again, so the stroke follows only the crest and not the sides and
        // base.
        hill.resize(hill.size() - 2);
        p.polyline(hill, 2 * scale, kes::Color::hex(0xa88a66), false);
    }
    auto line = [&](const std::vector<PlotPoint>& pts, float lo, float hi, float width, kes::Color c) {
        if (pts.size() < 2) return;
        std::vector<kes::Vec2> v;
        v.reserve(pts.size());
        for (const PlotPoint& q : pts) v.push_back({px(q.distance), py(q.value, lo, hi)});
        p.polyline(v, width, c, false);
    };
    // Fuel has its own fixed scale, while the two speed lines share one. The current run comes
    // last so that it lies on top.
    line(data.fuel, 0, 100, 2.5f * scale, kes::Color::hex(0x4cc94a));
    line(data.bestSpeed, 0, data.speedMax, 2 * scale, kes::Color{1, 1, 1, 0.55f});
    line(data.speed, 0, data.speedMax, 3 * scale, kes::Color::hex(0xffd23f));

    // Markers along the top of the plot, with a faint line down at level-ups and the fail.
    for (const PlotMarker& m : data.markers) {
        const float x = px(m.distance);
        const kes::Color c = markerColor(m.kind);
        const float top = a.y - 11 * scale;
        // The revive gets a line as well, which marks off the stretch that wrecked() keeps out of
        // the speed axis.
        if (m.kind == RunEventKind::LevelUp || m.kind == RunEventKind::Fail || m.kind == RunEventKind::Revive)
            p.polyline({{x, a.y}, {x, a.y + a.h}}, 1.5f * scale, kes::Color{c.r, c.g, c.b, 0.6f}, false);
        if (m.kind == RunEventKind::Coin) {
            p.fillCircle({x, top}, 3.5f * scale, c);
        } else if (m.kind == RunEventKind::Fail) {
            const float s = 6 * scale;
            p.polyline({{x - s, top - s}, {x + s, top + s}}, 3 * scale, c, false);
            p.polyline({{x - s, top + s}, {x + s, top - s}}, 3 * scale, c, false);
        } else {
            const float s = 7 * scale;
            // The tip has the larger y, so the triangle points down at the plot.
            kes::Vec2 tri[3] = {{x, top + s}, {x + s, top - s}, {x - s, top - s}};
            p.fillConvex(tri, 3, c);
        }
    }
    // Axis ends: speed on the left, fuel on the right.
    small.align = kes::TextAlign::MiddleRight;
    small.color = kes::Color::hex(0xffd23f);
    p.text(std::to_string(int(data.speedMax)), {r.x, a.y - 8 * scale, a.x - r.x - 6 * scale, 16 * scale}, small);
    p.text("0", {r.x, a.y + a.h - 8 * scale, a.x - r.x - 6 * scale, 16 * scale}, small);
    small.align = kes::TextAlign::MiddleLeft;
    small.color = kes::Color::hex(0x4cc94a);
    p.text("100", {a.x + a.w + 6 * scale, a.y - 8 * scale, 40 * scale, 16 * scale}, small);
    p.text("0", {a.x + a.w + 6 * scale, a.y + a.h - 8 * scale, 40 * scale, 16 * scale}, small);
}

void RunPlot::dumpState(nlohmann::json& j) const {
    j["distanceMax"] = kes::toJson(data.distanceMax);
    j["speedMax"] = kes::toJson(data.speedMax);
    j["markers"] = data.markers.size();
    j["points"] = data.speed.size();
}

}  // namespace kestrava
