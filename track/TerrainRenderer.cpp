/*
 * Draws a shaded triangle mesh, sending on only the triangles near the screen. draw maps the
 * vertices to screen space, colours them by depth, filters the triangles and passes the result to
 * the painter.
 */
#include "track/TerrainRenderer.h"

#include "engine/core/object.h"

namespace kestrava {

kes::Color TerrainRenderer::colorAt(float s) const {
    auto m = sharedMaterial();
    kes::Color top = m->getColor(colorProperty) * color;
    // Without a deep colour the main one is darkened to 55% with alpha kept: red 0.8 becomes 0.44.
    kes::Color deep = m->hasProperty(kDeepProperty) ? m->getColor(kDeepProperty) * color
                                                    : kes::Color{top.r * 0.55f, top.g * 0.55f, top.b * 0.55f, top.a};
    return kes::Color::lerp(top, deep, kes::clamp01(s));
}

void TerrainRenderer::draw(kes::Painter& p, const kes::View& view) {
    if (vertices.empty() || triangles.size() < 3) return;
    kes::LocalToScreen map(transform(), view);
    const size_t n = vertices.size();
    screen_.resize(n);
    colors_.resize(n);
    // Both end colours are fetched once, so the loop blends without asking the material per
    // vertex.
    kes::Color top = colorAt(0), bottom = colorAt(1);
    for (size_t i = 0; i < n; ++i) {
        screen_[i] = map(vertices[i]);
        float s = i < shade.size() ? shade[i] : 0.f;
        colors_[i] = kes::Color::lerp(top, bottom, kes::clamp01(s));
    }
    // A tile is far wider than the view: only triangles touching the screen are sent.
    const float w = float(p.width()), h = float(p.height()), pad = 4;
    visible_.clear();
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        if (a < 0 || b < 0 || c < 0 || size_t(a) >= n || size_t(b) >= n || size_t(c) >= n) continue;
        const kes::Vec2 &pa = screen_[size_t(a)], &pb = screen_[size_t(b)], &pc = screen_[size_t(c)];
        // Skips a triangle only when all its corners lie beyond the same edge: at width 800, one
        // starting at x 805 goes, one at 803 stays.
        if (std::max({pa.x, pb.x, pc.x}) < -pad || std::min({pa.x, pb.x, pc.x}) > w + pad) continue;
        if (std::max({pa.y, pb.y, pc.y}) < -pad || std::min({pa.y, pb.y, pc.y}) > h + pad) continue;
        visible_.insert(visible_.end(), {a, b, c});
    }
    if (visible_.empty()) return;
    // The indices still refer to the full vertex list, so all vertices are passed along.
    p.mesh(screen_.data(), colors_.data(), int(n), visible_.data(), int(visible_.size()));
    if (feather) p.featherOutline(screen_.data(), int(n), colors_.data(), top);
}

}  // namespace kestrava
