/*
 * Turns the local shapes of drawable components into screen pixels and passes them to a Painter.
 * The draw methods take the tinted material colour from drawColor(), place their points through
 * LocalToScreen or the View itself, and then issue painter calls. Sizes given in world units
 * become pixels on the way, so outlines and text follow the zoom. A trail also carries state
 * between frames: lateUpdate() collects and expires points, and draw() only reads them.
 */
#include "engine/render/renderer.h"

#include <cstring>
#include <unordered_map>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/mesh3d.h"

namespace kes {

// Projects the origin and the tips of both local axes once. Under an orthographic view that fixes
// the whole mapping, so operator() just adds multiples of ex_ and ey_; in perspective it projects
// each point afresh and these two serve only unit_. Axes 40 and 20 pixels long give a unit_ of 30.
// The view is kept by pointer and must outlive this object.
LocalToScreen::LocalToScreen(const Transform& t, const View& v) : view_(&v) {
    Vec3 s = t.lossyScale();
    Quat r = t.rotation();
    o_ = t.position();
    ax_ = r.rotate({s.x, 0, 0});
    ay_ = r.rotate({0, s.y, 0});
    affine_ = v.orthographic;
    origin_ = v.toScreen(o_);
    ex_ = v.toScreen(o_ + ax_) - origin_;
    ey_ = v.toScreen(o_ + ay_) - origin_;
    unit_ = (ex_.length() + ey_.length()) * 0.5f;
}

MaterialPtr Renderer::material() {
    if (!ownMaterial_) {
        // Cloning through sharedMaterial() means a renderer without a material gets a copy of the
        // default, so changing it leaves the default that others draw with untouched.
        material_ = sharedMaterial()->clone();
        ownMaterial_ = true;
    }
    return material_;
}

namespace {
// Every tile of a template and every coin brings the same outlines again: each
// is cut into triangles once (the main thread's; bounded, it starts afresh when full).
const std::vector<int>& triangulated(const std::vector<Vec2>& points) {
    // The points are stored beside the triangles because two outlines can share a hash; only a
    // bytewise match counts as found.
    struct Entry {
        std::vector<Vec2> points;
        std::vector<int> triangles;
    };
    static std::unordered_multimap<uint64_t, Entry> known;
    // Hashes the raw bits of the coordinates, in step with the memcmp below. 0.0 and -0.0
    // therefore count as different outlines, which costs an extra entry but no wrong result.
    uint64_t h = 1469598103934665603ull;
    for (Vec2 p : points) {
        uint32_t bits[2];
        std::memcpy(bits, &p, sizeof bits);
        for (uint32_t b : bits) h = (h ^ b) * 1099511628211ull;
    }
    auto [from, to] = known.equal_range(h);
    for (auto it = from; it != to; ++it)
        if (it->second.points.size() == points.size() &&
            std::memcmp(it->second.points.data(), points.data(), points.size() * sizeof(Vec2)) == 0)
            return it->second.triangles;
    // Clearing ends the life of references returned earlier, so a caller must copy the triangles
    // at once, as setPolygon() does.
    if (known.size() >= 1024) known.clear();
    return known.emplace(h, Entry{points, triangulate(points)})->second.triangles;
}
}  // namespace

// Leaves `colors` alone. draw() ignores colours whose count differs from the vertices, so set a
// gradient after the polygon, not before.
void MeshRenderer::setPolygon(std::vector<Vec2> points) {
    vertices = std::move(points);
    triangles = triangulated(vertices);
    featherEdge = true;
}

void MeshRenderer::setVerticalGradient(Color top, Color bottom) {
    if (vertices.empty()) return;
    float lo = vertices[0].y, hi = vertices[0].y;
    for (auto& v : vertices) lo = std::min(lo, v.y), hi = std::max(hi, v.y);
    colors.resize(vertices.size());
    // With heights from 2 to 6, a vertex at 3 lies a quarter of the way from bottom to top. A
    // shape with no height takes the top colour, which avoids dividing by zero.
    for (size_t i = 0; i < vertices.size(); ++i)
        colors[i] = Color::lerp(bottom, top, hi > lo ? (vertices[i].y - lo) / (hi - lo) : 1.0f);
}

void MeshRenderer::draw(Painter& p, const View& view) {
    if (vertices.empty()) return;
    LocalToScreen map(transform(), view);
    Color base = drawColor();
    screen_.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) screen_[i] = map(vertices[i]);
    if (colors.size() == vertices.size()) {
        screenColors_.resize(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) screenColors_[i] = colors[i] * base;
        p.mesh(screen_.data(), screenColors_.data(), int(screen_.size()), triangles.data(), int(triangles.size()));
        if (featherEdge) p.featherOutline(screen_.data(), int(screen_.size()), screenColors_.data(), base);
    } else {
        p.fillPolygon(screen_, triangles, base, featherEdge);
    }
    if (outlineWidth > 0) {
        // Never thinner than one pixel, so the outline survives zooming out: 0.02 units at 30
        // pixels per unit would be 0.6 and becomes 1.
        float w = std::max(1.0f, outlineWidth * map.unitPixels());
        Color oc = outlineColor;
        oc.a *= base.a;
        if (!outlinePath.empty()) {
            std::vector<Vec2> path(outlinePath.size());
            for (size_t i = 0; i < path.size(); ++i) path[i] = map(outlinePath[i]);
            p.polyline(path, w, oc, false);
        } else {
            p.polyline(screen_, w, oc, true);
        }
    }
}

void CircleRenderer::draw(Painter& p, const View& view) {
    LocalToScreen map(transform(), view);
    Vec2 c = map({0, 0});
    float r = radius * map.unitPixels();
    Color base = drawColor();
    if (outlineWidth > 0) {
        float w = std::max(1.0f, outlineWidth * map.unitPixels());
        Color oc = outlineColor;
        oc.a *= base.a;
        // The ring is the part of a larger disc left uncovered by the fill, so the order matters.
        // With r = 20 and w = 4 the discs have radii 22 and 18, centring the outline on the true
        // edge.
        p.fillCircle(c, r + w * 0.5f, oc);
        p.fillCircle(c, std::max(0.0f, r - w * 0.5f), base);
    } else {
        p.fillCircle(c, r, base);
    }
}

void RoundedBoxRenderer::draw(Painter& p, const View& view) {
    LocalToScreen map(transform(), view);
    Color base = drawColor();
    Color bottom = base * bottomTint;
    // Outline in local units, then mapped, so rotation and scale carry over.
    float unit = std::max(map.unitPixels(), 1e-6f);
    // The one-pixel minimum is applied in pixels and converted back to local units: at 50 pixels
    // per unit, a width of 0.01 is half a pixel, is raised to 1, and returns as 0.02.
    float ow = outlineWidth > 0 ? std::max(1.0f, outlineWidth * unit) / unit : 0;
    // Moves each side outwards by `grow`, or inwards when negative, and changes the corner radius
    // by the same amount so that both outlines keep concentric corners.
    auto shape = [&](float grow, Color top, Color bot) {
        RectF r{-size.x * 0.5f - grow, -size.y * 0.5f - grow, size.x + 2 * grow, size.y + 2 * grow};
        auto pts = Painter::roundedRectPoints(r, cornerRadius + grow);
        std::vector<Color> cols(pts.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            // The shade has to be taken before the next line overwrites the local point with its
            // screen position. Local y points up, so r.y is the lower edge and gets `bot`.
            cols[i] = Color::lerp(bot, top, clamp01((pts[i].y - r.y) / std::max(r.h, 1e-6f)));
            pts[i] = map(pts[i]);
        }
        p.fillConvex(pts.data(), int(pts.size()), top, cols.data());
    };
    if (ow > 0) {
        Color oc = outlineColor;
        oc.a *= base.a;
        shape(ow * 0.5f, oc, oc);
        shape(-ow * 0.5f, base, bottom);
    } else {
        shape(0, base, bottom);
    }
}

void LineRenderer::draw(Painter& p, const View& view) {
    int n = int(positions.size());
    if (n < 2) return;
    Color base = drawColor();
    // Through a perspective camera a line is part of the 3D picture: depth-tested, kept in world space.
    const bool depthTested = !view.orthographic;
    std::vector<Vec2> pts(depthTested ? 0 : size_t(n));
    std::vector<Vec3> world(depthTested ? size_t(n) : 0);
    std::vector<float> widths(n);
    std::vector<Color> cols(n);
    const Transform& t = transform();
    // Only local-space lines scale their width, and by the x axis alone.
    float scale = useWorldSpace ? 1.0f : std::abs(t.lossyScale().x);
    for (int i = 0; i < n; ++i) {
        Vec3 w = useWorldSpace ? positions[i] : t.transformPoint(positions[i]);
        float f = n > 1 ? float(i) / float(n - 1) : 0;
        float width = lerp(startWidth, endWidth, f) * scale;
        cols[i] = Color::lerp(startColor, endColor, f) * base;
        if (depthTested) {
            world[size_t(i)] = w;
            // The depth-tested path keeps widths in world units; the flat path below converts them
            // to pixels at each point.
            widths[i] = width;
        } else {
            pts[i] = view.toScreen(w);
            widths[i] = view.lengthAt(width, w);
        }
    }
    if (depthTested) {
        // drawDepthLine() takes no loop flag, so the line is closed by repeating the first point
        // with its width and colour.
        if (loop) world.push_back(world.front()), widths.push_back(widths.front()), cols.push_back(cols.front());
        drawDepthLine(p, view, world, widths, cols);
        return;
    }
    p.polyline(pts.data(), n, widths.data(), cols.data(), loop);
}

// Expiry runs before the emitting check, so a trail that has stopped emitting still fades away.
// Points are appended in order of birth, which is why looking at the front is enough.
void TrailRenderer::lateUpdate() {
    double now = gameTime().time;
    while (!points_.empty() && now - points_.front().born > time) points_.pop_front();
    if (!emitting || time <= 0) return;
    Vec3 pos = transform().position();
    if (points_.empty() || (pos - points_.back().pos).length() >= minVertexDistance)
        points_.push_back({pos, now});
    else
        points_.back().pos = pos;  // the head follows the object between samples
}

void TrailRenderer::draw(Painter& p, const View& view) {
    if (time <= 0 || points_.size() < 2) return;
    double now = gameTime().time;
    Color base = drawColor();
    int n = int(points_.size());
    std::vector<Vec2> pts(n);
    std::vector<float> widths(n);
    std::vector<Color> cols(n);
    for (int i = 0; i < n; ++i) {
        // 0 at the head (newest), 1 at the tail (about to vanish).
        float age = clamp01(float((now - points_[size_t(i)].born) / time));
        // Points run from oldest to newest, so index 0 is the tail. Each width is converted at its
        // own point, since pixels per unit can vary along the trail in perspective.
        pts[i] = view.toScreen(points_[size_t(i)].pos);
        widths[i] = view.lengthAt(lerp(startWidth, endWidth, age), points_[size_t(i)].pos);
        cols[i] = Color::lerp(startColor, endColor, age) * base;
    }
    p.polyline(pts.data(), n, widths.data(), cols.data(), false);
}

void TextMesh::draw(Painter& p, const View& view) {
    if (text.empty()) return;
    Vec3 pos = transform().position();
    Vec2 at = view.toScreen(pos);
    // One world unit covering 50 pixels, a characterSize of 1 and a y scale of 2 give 100 pixels.
    // Text below 3 or above 600 pixels is skipped.
    float px = view.lengthAt(characterSize * std::abs(transform().lossyScale().y), pos);
    if (px < 3 || px > 600) return;
    TextStyle st;
    st.size = px;
    st.bold = bold;
    st.color = drawColor();
    st.outline = outline * px;
    st.outlineColor = outlineColor;
    st.align = anchor;
    // The rectangle has no size, so the anchor places the text around the object's point itself.
    p.text(text, RectF{at.x, at.y, 0, 0}, st);
}

Color GradientQuad::sample(float t) const {
    if (stops.empty()) return {};
    if (t <= stops.front().first) return stops.front().second;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].first) {
            float span = stops[i].first - stops[i - 1].first;
            return Color::lerp(stops[i - 1].second, stops[i].second, span > 0 ? (t - stops[i - 1].first) / span : 1);
        }
    return stops.back().second;
}

void GradientQuad::draw(Painter& p, const View& view) {
    if (stops.empty()) return;
    Color tint = drawColor();
    // One band of two triangles between each pair of stops.
    Vec2 tl, tr, bl, br;
    if (fillView) {
        RectF r = view.rect;
        // Filling the view takes the corners straight from its rectangle; the object's transform
        // and `size` play no part.
        tl = {r.x, r.y}, tr = {r.x + r.w, r.y}, bl = {r.x, r.y + r.h}, br = {r.x + r.w, r.y + r.h};
    } else {
        LocalToScreen map(transform(), view);
        tl = map({-size.x * 0.5f, size.y * 0.5f}), tr = map({size.x * 0.5f, size.y * 0.5f});
        bl = map({-size.x * 0.5f, -size.y * 0.5f}), br = map({size.x * 0.5f, -size.y * 0.5f});
    }
    std::vector<float> ts;
    // Stops at or beyond 0 and 1 are left out because both ends are added here, so the bands
    // always span the full height.
    ts.push_back(0);
    for (auto& s : stops)
        if (s.first > 0 && s.first < 1) ts.push_back(s.first);
    ts.push_back(1);
    for (size_t i = 0; i + 1 < ts.size(); ++i) {
        float a = ts[i], b = ts[i + 1];
        Vec2 q[4] = {tl + (bl - tl) * a, tr + (br - tr) * a, tr + (br - tr) * b, tl + (bl - tl) * b};
        Color ca = sample(a) * tint, cb = sample(b) * tint;
        Color c[4] = {ca, ca, cb, cb};
        p.fillConvex(q, 4, ca, c, false);
    }
}

namespace {

// Transforms every point before taking extremes, so a unit square turned by 45 degrees yields a
// box about 1.41 wide. On empty input it returns false and leaves min and max untouched.
bool boundsOf(const Transform& t, const std::vector<Vec2>& local, Vec2& min, Vec2& max) {
    if (local.empty()) return false;
    min = {1e30f, 1e30f};
    max = {-1e30f, -1e30f};
    for (Vec2 p : local) {
        Vec3 w = t.transformPoint({p.x, p.y, 0});
        min = {std::min(min.x, w.x), std::min(min.y, w.y)};
        max = {std::max(max.x, w.x), std::max(max.y, w.y)};
    }
    return true;
}

}  // namespace

bool MeshRenderer::worldBounds(Vec2& min, Vec2& max) const { return boundsOf(transform(), vertices, min, max); }

bool CircleRenderer::worldBounds(Vec2& min, Vec2& max) const {
    // Uses the corners of the enclosing square, so under rotation the box can be larger than the
    // circle.
    return boundsOf(transform(), {{-radius, -radius}, {radius, -radius}, {radius, radius}, {-radius, radius}}, min, max);
}

bool RoundedBoxRenderer::worldBounds(Vec2& min, Vec2& max) const {
    Vec2 h{size.x * 0.5f, size.y * 0.5f};
    return boundsOf(transform(), {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}}, min, max);
}

void TextMesh::dumpState(nlohmann::json& j) const { j["text"] = text; }

}  // namespace kes
