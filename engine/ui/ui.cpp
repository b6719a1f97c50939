/*
 * Draws the interface's images, text and sliders and turns pointer presses into button and slider
 * callbacks. Shapes are built as point outlines, cut by half planes for a partial fill and then
 * filled with a vertical gradient. Selectable tracks the pointers holding a control and merges
 * them into one press and one release, which Button passes on to its callback lists. Slider maps a
 * drag through the rectangle of its last draw, so it must have been drawn before a pointer can
 * move it.
 */
#include "engine/ui/ui.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/ui/ui_system.h"

namespace kes {

// With no current UISystem the last stored rectangle is returned unchanged.
RectF RectTransform::rect() const {
    // Frames without pointers or drawing lay nothing out.
    if (UISystem* ui = UISystem::current()) ui->layoutIfStale();
    return rect_;
}

namespace {

// Keeps the part of a polygon where dot(p, n) <= d.
std::vector<Vec2> clipHalfPlane(const std::vector<Vec2>& in, Vec2 n, float d) {
    // Walks the edges, keeping inside corners and adding a point where an edge crosses the line.
    // For x <= 4, the edge (0,0) to (10,0) has da = -4 and db = 6, so the crossing lies at 0.4 of
    // the way, (4,0). Nothing inside gives an empty list; a concave outline stays one polygon, its
    // pieces joined along the line.
    std::vector<Vec2> out;
    size_t m = in.size();
    for (size_t i = 0; i < m; ++i) {
        Vec2 a = in[i], b = in[(i + 1) % m];
        float da = a.dot(n) - d, db = b.dot(n) - d;
        if (da <= 0) out.push_back(a);
        if ((da < 0) != (db < 0) && da != db) out.push_back(a + (b - a) * (da / (da - db)));
    }
    return out;
}

std::vector<Vec2> ellipsePoints(const RectF& r) {
    Vec2 c = r.center();
    int n = Painter::circleSegments(std::max(r.w, r.h) * 0.5f);
    std::vector<Vec2> pts(n);
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * i / n;
        pts[i] = {c.x + std::cos(a) * r.w * 0.5f, c.y + std::sin(a) * r.h * 0.5f};
    }
    return pts;
}

// The gradient runs over `r`, not over the points' own extent, so a partly filled bar shows the
// same colours at the same heights as a full one. Fewer than three points, as an empty clip
// leaves, draw nothing. Concave outlines must come with `convex` false to be triangulated.
void fillShape(Painter& p, const std::vector<Vec2>& pts, bool convex, const RectF& r, Color top, Color bottom,
               bool feather) {
    if (pts.size() < 3) return;
    std::vector<Color> cols(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) cols[i] = Color::lerp(top, bottom, clamp01((pts[i].y - r.y) / std::max(r.h, 1e-6f)));
    if (convex) {
        p.fillConvex(pts.data(), int(pts.size()), top, cols.data(), feather);
    } else {
        auto tris = triangulate(pts);
        p.mesh(pts.data(), cols.data(), int(pts.size()), tris.data(), int(tris.size()));
        if (feather) p.featherOutline(pts.data(), int(pts.size()), cols.data(), top);
    }
}

// Angle 0 points up and a quarter turn gives (1, 0), to the right: clockwise, as y grows downward.
Vec2 radialDir(float a) { return {std::sin(a), -std::cos(a)}; }

// Edges an outline also runs the other way round: the zero-width cut of a
// shape with a hole (a ring). `pts` are the shape's own 0..1 points.
std::vector<bool> zeroWidthCuts(const std::vector<Vec2>& pts) {
    // Entry i stands for the edge from point i to the next. When an outline goes A to B, round the
    // hole and back B to A, both edges are marked. The tolerance suits 0..1 points, not pixels,
    // and the cost grows with the square of the count.
    const size_t n = pts.size();
    auto same = [](Vec2 a, Vec2 b) { return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f; };
    std::vector<bool> cut(n, false);
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = pts[i], b = pts[(i + 1) % n];
        if (same(a, b)) continue;
        for (size_t j = 0; j < n && !cut[i]; ++j) cut[i] = j != i && same(pts[j], b) && same(pts[(j + 1) % n], a);
    }
    return cut;
}

// Strokes a closed outline, leaving out its cuts: stroked, they show as a seam.
void strokeOutline(Painter& p, const std::vector<Vec2>& pts, const std::vector<bool>& cut, float width, Color color) {
    const size_t n = pts.size();
    size_t start = 0;
    while (start < n && !cut[start]) ++start;
    // No cut at all: a single closed line will do.
    if (start == n) {
        p.polyline(pts, width, color, true);
        return;
    }
    // Open runs between the cuts, each from the end of one cut to the start of the next.
    std::vector<Vec2> run;
    // Starts just after a cut and ends on that same cut, so the last run is always flushed. With
    // eight points and cuts at edges 3 and 7, the runs are points 4 to 7 and 0 to 3.
    for (size_t k = 1; k <= n; ++k) {
        size_t i = (start + k) % n;
        if (run.empty()) run.push_back(pts[i]);
        if (cut[i]) {
            if (run.size() > 1) p.polyline(run, width, color, false);
            run.clear();
        } else {
            run.push_back(pts[(i + 1) % n]);
        }
    }
}

}  // namespace

// A reference axis of 0 or less counts as scale 1. With fitInside the smaller ratio wins, so the
// whole reference area fits. Otherwise ratios of 0.5 and 2 blended at 0.5 give 1, where a plain
// average would give 1.25; the 1e-6 floor keeps the logarithm finite.
float Canvas::scaleFactor(Vec2 screen) const {
    float sw = referenceResolution.x > 0 ? screen.x / referenceResolution.x : 1;
    float sh = referenceResolution.y > 0 ? screen.y / referenceResolution.y : 1;
    if (fitInside) return std::min(sw, sh);
    // Blend in log space so 0.5 sits between the two fairly.
    float t = clamp01(matchWidthOrHeight);
    return std::exp(std::log(std::max(sw, 1e-6f)) * (1 - t) + std::log(std::max(sh, 1e-6f)) * t);
}

void Canvas::awake() { UISystem::ensure(gameObject().engine()); }

// The tint comes first, then the grey. Pure red has l = 0.3, is mixed to (0.475, 0.225, 0.225),
// and ends near (0.40, 0.19, 0.19) with alpha 0.8.
Color Graphic::shownColor(Color c, bool greyed) const {
    c = c * stateTint;
    if (greyed) {
        float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        c = Color::lerp(c, Color{l, l, l, c.a}, 0.75f);
        c.r *= 0.85f, c.g *= 0.85f, c.b *= 0.85f, c.a *= 0.8f;
    }
    return c;
}

void Image::drawGraphic(Painter& p, const RectF& r, float scale, bool greyed) {
    if (r.w <= 0 || r.h <= 0) return;
    Color top = shownColor(color, greyed);
    Color bottom = shownColor(color * bottomTint, greyed);
    // An outline keeps a fully transparent image alive, so hollow frames still draw.
    if (top.a <= 0 && bottom.a <= 0 && outlineWidth <= 0) return;
    float f = fillMethod == FillMethod::None ? 1 : clamp01(fillAmount);
    if (f <= 0) return;

    std::vector<Vec2> base;
    bool convex = true;
    switch (shape) {
        case ImageShape::RoundedRect: base = Painter::roundedRectPoints(r, cornerRadius * scale); break;
        case ImageShape::Ellipse: base = ellipsePoints(r); break;
        case ImageShape::Polygon:
            for (Vec2 q : polygon) base.push_back({r.x + q.x * r.w, r.y + q.y * r.h});
            // The points are fractions of the rectangle and may form a concave shape, so the fill
            // goes through triangulation.
            convex = false;
            break;
    }
    if (base.size() < 3) return;

    std::vector<std::vector<Vec2>> parts;
    if (f >= 1) {
        parts.push_back(base);
    } else if (fillMethod == FillMethod::Horizontal) {
        parts.push_back(clipHalfPlane(base, {1, 0}, r.x + r.w * f));
    } else if (fillMethod == FillMethod::Vertical) {
        // Fills from the bottom up: y >= limit is written as -y <= -limit. With y = 100, height 40
        // and f = 0.25, the part below y = 130 is kept.
        parts.push_back(clipHalfPlane(base, {0, -1}, -(r.y + r.h * (1 - f))));
    } else {
        // Clockwise from the top, in pieces under a quarter turn so each stays convex.
        Vec2 c = r.center();
        // f = 0.6 is 216 degrees: three pieces of 72. Two half planes through the centre cut out a
        // wedge only while it spans less than half a turn.
        float total = f * 2 * kPi;
        int pieces = int(std::ceil(total / (kPi * 0.5f)));
        for (int i = 0; i < pieces; ++i) {
            float a0 = total * i / pieces, a1 = total * (i + 1) / pieces;
            Vec2 d0 = radialDir(a0), d1 = radialDir(a1);
            // Keep cross(d0, q - c) >= 0 and cross(d1, q - c) <= 0.
            Vec2 n0{d0.y, -d0.x}, n1{-d1.y, d1.x};
            auto part = clipHalfPlane(base, n0, n0.dot(c));
            part = clipHalfPlane(part, n1, n1.dot(c));
            parts.push_back(std::move(part));
        }
    }
    // True for more than one piece; a radial fill up to a quarter turn is one piece and drawn like
    // the others. Several pieces go without feathering, as soft edges would show as seams where
    // they meet.
    bool radial = parts.size() > 1;
    if (shadowOffset.x != 0 || shadowOffset.y != 0) {
        Color sc = shadowColor;
        sc.a *= top.a;
        // The shadows of all pieces come before the first fill, so none falls on a neighbouring
        // piece.
        for (auto& part : parts) {
            auto moved = part;
            for (auto& q : moved) q += shadowOffset * scale;
            fillShape(p, moved, convex, r, sc, sc, !radial);
        }
    }
    for (auto& part : parts) fillShape(p, part, convex, r, top, bottom, !radial);
    if (outlineWidth > 0) {
        Color oc = shownColor(outlineColor, greyed);
        float w = std::max(1.0f, outlineWidth * scale);
        if (radial) {
            // A multi-piece radial fill gets the whole shape's outline at half strength, which
            // also shows the part still to be filled.
            p.polyline(base, w, oc.withAlpha(oc.a * 0.5f), true);
        } else if (shape == ImageShape::Polygon && f >= 1) {
            // The cuts depend on the shape alone: found once, not every frame.
            if (cutsOf_ != polygon) {
                cutsOf_ = polygon;
                cuts_ = zeroWidthCuts(polygon);
            }
            strokeOutline(p, base, cuts_, w, oc);
        } else {
            p.polyline(parts.front(), w, oc, true);
        }
    }
}

void Image::dumpState(nlohmann::json& j) const {
    j["fill"] = toJson(fillAmount);
    j["color"] = toJson(color);
}

void Text::drawGraphic(Painter& p, const RectF& r, float scale, bool greyed) {
    if (text.empty()) return;
    TextStyle st;
    st.size = fontSize * scale;
    st.bold = bold;
    st.color = shownColor(color, greyed);
    st.outline = outlineWidth * scale;
    st.outlineColor = outlineColor;
    st.shadow = shadowOffset * scale;
    st.shadowColor = shadowColor;
    st.align = alignment;
    st.wrap = wrap;
    // Wrapped text is never shortened or shrunk; the rest is measured only when one of the two
    // options asks for it.
    if (wrap || !(shortNumbers || shrinkToFit)) {
        p.text(text, r, st);
        return;
    }
    std::string shown = text;
    float w = p.measureText(shown, st.size, bold).x;
    if (w > r.w && shortNumbers) {
        char* end = nullptr;
        const long long n = std::strtoll(text.c_str(), &end, 10);
        // The whole string must be a number: "12 pts" stops at the space and is left as it is.
        if (end && *end == 0 && end != text.c_str()) {
            shown = shortNumber(n);
            w = p.measureText(shown, st.size, bold).x;
        }
    }
    // Shrinking comes after shortening and stops at 0.6: text twice as wide as its box still ends
    // 1.2 boxes wide.
    if (w > r.w && shrinkToFit && w > 0) st.size *= std::max(0.6f, r.w / w);
    p.text(shown, r, st);
}

// 9999 stays whole, 12345 becomes "12.3K", 12000 "12K" and 999999 "999K". Truncation goes towards
// zero, so -12345 gives "-12.3K".
std::string shortNumber(long long n) {
    const long long a = n < 0 ? -n : n;
    if (a < 10000) return std::to_string(n);
    const char* unit = "K";
    double v = double(n) / 1e3;
    if (a >= 1000000000LL) unit = "B", v = double(n) / 1e9;
    else if (a >= 1000000) unit = "M", v = double(n) / 1e6;
    // One decimal below 100 of the unit, none above; never rounded up past what was earned.
    const double shown = std::fabs(v) < 100 ? std::trunc(v * 10) / 10 : std::trunc(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, std::fabs(shown - std::trunc(shown)) < 1e-9 ? "%.0f%s" : "%.1f%s", shown, unit);
    return buf;
}

// A second finger on a held control is recorded without starting another press. The id goes in
// first, so the control already counts as held when pressStarted runs.
void Selectable::pointerDown(int id, Vec2) {
    if (!interactable) return;
    bool first = holders_.empty();
    holders_.insert(id);
    if (first) pressStarted();
}

// An id that isn't holding is ignored, such as one that went down while the control wasn't
// interactable. The release is sent even if the control has since been disabled; the click is not.
// When both happen, the release comes first.
void Selectable::pointerUp(int id, bool wasClick) {
    if (!holders_.erase(id)) return;
    if (holders_.empty()) pressEnded();
    if (wasClick && interactable) clicked();
}

void Selectable::onDisable() {
    // A control hidden while held lets go, so a held pedal never sticks.
    if (holders_.empty()) return;
    // Cleared first, so a later pointerUp for these ids finds nothing and sends no second release
    // or click.
    holders_.clear();
    pressEnded();
}

namespace {
// Holds a Ref rather than a pointer, so the call does nothing once the component is gone. The
// operation is looked up by name at each call: a wrong name shows up as a warning on the press,
// not when the callback is added.
std::function<void()> callOp(Component& target, std::string op, std::vector<Json> args) {
    Ref<Component> ref(&target);
    return [ref, op = std::move(op), args = std::move(args)] {
        Component* c = ref.get();
        if (!c) return;
        const ClassInfo* info = ClassRegistry::get().find(c->className());
        auto it = info ? info->ops.find(op) : decltype(info->ops.end()){};
        if (!info || it == info->ops.end()) {
            debugLog().warning(std::string("button: ") + c->className() + " has no operation " + op);
            return;
        }
        std::string err = it->second(*c, args);
        if (!err.empty()) debugLog().warning("button: " + op + " " + err);
    };
}

// Callbacks added meanwhile wait for the next time; ones removed meanwhile still run this time.
void fire(const std::vector<std::function<void()>>& list) {
    auto copy = list;  // a callback may add or remove callbacks
    for (auto& f : copy)
        if (f) f();
}
}  // namespace

void Button::addClickCall(Component& target, std::string op, std::vector<Json> args) {
    onClick.push_back(callOp(target, std::move(op), std::move(args)));
}
void Button::addPressCall(Component& target, std::string op) { onPress.push_back(callOp(target, std::move(op), {})); }
void Button::addReleaseCall(Component& target, std::string op) {
    onRelease.push_back(callOp(target, std::move(op), {}));
}
// Runs the callbacks whatever `interactable` says; pointerUp makes that check for pointers.
void Button::click() { fire(onClick); }
void Button::pressStarted() { fire(onPress); }
void Button::pressEnded() { fire(onRelease); }

// The bounds may be given in either order, but std::clamp needs them sorted. An unchanged value
// calls nobody, so a callback that sets the same value again doesn't recurse. Callbacks get the
// value current at their turn, which an earlier one may have changed.
void Slider::setValue(float v) {
    if (!std::isfinite(v)) return;
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    if (v == value_) return;
    value_ = v;
    auto copy = onValueChanged;
    for (auto& f : copy)
        if (f) f(value_);
}

// A reversed range works too: from 10 to 0, a value of 7.5 gives -2.5 / -10 = 0.25. Equal bounds
// give 0.
float Slider::normalizedValue() const {
    float span = maxValue - minValue;
    return span != 0 ? clamp01((value_ - minValue) / span) : 0;
}

// The base call must come first, as pointerDrag acts just for ids that hold the slider. A press
// thus moves the value straight to the pointer.
void Slider::pointerDown(int id, Vec2 px) {
    Selectable::pointerDown(id, px);
    pointerDrag(id, px);
}

void Slider::pointerDrag(int id, Vec2 px) {
    if (!interactable || !heldBy(id) || lastRect_.w <= 0 || lastRect_.h <= 0) return;
    // Vertical sliders grow upward while y grows downward: y = 150 in a rectangle from 100 with
    // height 200 gives 0.75.
    float t = vertical ? 1 - (px.y - lastRect_.y) / lastRect_.h : (px.x - lastRect_.x) / lastRect_.w;
    setValue(minValue + clamp01(t) * (maxValue - minValue));
}

void Slider::draw(Painter& p, const RectF& r, float scale, bool greyed) {
    // Stored before the size check, so a slider collapsed to nothing ignores drags instead of
    // using its old rectangle.
    lastRect_ = r;
    if (r.w <= 0 || r.h <= 0) return;
    auto grey = [&](Color c) {
        if (!greyed) return c;
        float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        return Color::lerp(c, Color{l, l, l, c.a}, 0.75f);
    };
    float radius = std::min(r.w, r.h) * 0.5f;
    auto base = Painter::roundedRectPoints(r, radius);
    fillShape(p, base, true, r, grey(backgroundColor), grey(backgroundColor), true);
    float f = normalizedValue();
    if (f > 0) {
        // The fill is cut from the background's own outline, so its outer end keeps the same
        // rounding.
        auto part = vertical ? clipHalfPlane(base, {0, -1}, -(r.y + r.h * (1 - f))) : clipHalfPlane(base, {1, 0}, r.x + r.w * f);
        fillShape(p, part, true, r, grey(fillColor), grey(fillColor * fillBottomTint), true);
    }
    if (outlineWidth > 0) p.polyline(base, std::max(1.0f, outlineWidth * scale), grey(outlineColor), true);
    if (showHandle) {
        Vec2 c = vertical ? Vec2{r.center().x, r.y + r.h * (1 - f)} : Vec2{r.x + r.w * f, r.center().y};
        // The handle is wider than the bar: at 20 pixels thick its radius is 16, reaching 6 beyond
        // either side.
        float hr = std::min(r.w, r.h) * 0.8f;
        p.fillCircle(c + Vec2{0, 2 * scale}, hr, Color{0, 0, 0, 0.25f});
        p.fillCircle(c, hr, grey(handleColor));
    }
}

void Slider::dumpState(nlohmann::json& j) const {
    j["value"] = toJson(value_);
    j["min"] = toJson(minValue);
    j["max"] = toJson(maxValue);
}

void Text::dumpState(nlohmann::json& j) const { j["text"] = text; }
void Button::dumpState(nlohmann::json& j) const { j["interactable"] = interactable; }

}  // namespace kes
