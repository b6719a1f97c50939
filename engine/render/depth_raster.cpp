// Depth-tested triangles for 3D meshes and lines, straight into the target surface.
#include <algorithm>
#include <cmath>

#include "engine/render/painter.h"

namespace kes {

namespace {

constexpr float kEdgeSlack = 1e-5f;

float edge(Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

}  // namespace

void Painter::depthTriangle(const DepthVertex& a, const DepthVertex& b, const DepthVertex& c) {
    if (a.c.a <= 0 && b.c.a <= 0 && c.c.a <= 0) return;
    if (!target_) {
        auto v = [](const DepthVertex& d) { return SDL_Vertex{{d.p.x, d.p.y}, toSdl(d.c), {0, 0}}; };
        tri(v(a), v(b), v(c));
        return;
    }
    flush();  // flat shapes batched before this one lie under it
    if (!depthValid_) {
        depth_.assign(size_t(width_) * size_t(height_), 0.0f);  // 0: infinitely far
        depthValid_ = true;
    }
    float area = edge(a.p, b.p, c.p);
    if (!(std::abs(area) > 1e-6f)) return;
    const float inv = 1.0f / area;
    int x0 = std::max(clipX0_, int(std::floor(std::min({a.p.x, b.p.x, c.p.x}))));
    int x1 = std::min(clipX1_, int(std::ceil(std::max({a.p.x, b.p.x, c.p.x}))) + 1);
    int y0 = std::max(clipY0_, int(std::floor(std::min({a.p.y, b.p.y, c.p.y}))));
    int y1 = std::min(clipY1_, int(std::ceil(std::max({a.p.y, b.p.y, c.p.y}))) + 1);
    if (x0 >= x1 || y0 >= y1) return;

    const SDL_PixelFormat* fmt = target_->format;
    const int rs = fmt->Rshift, gs = fmt->Gshift, bs = fmt->Bshift;
    auto* base = static_cast<uint8_t*>(target_->pixels);
    const float ar = a.c.r * 255, ag = a.c.g * 255, ab = a.c.b * 255, aa = a.c.a;
    const float br = b.c.r * 255, bg = b.c.g * 255, bb = b.c.b * 255, ba = b.c.a;
    const float cr = c.c.r * 255, cg = c.c.g * 255, cb = c.c.b * 255, ca = c.c.a;
    // Barycentric weights step linearly along a row.
    const float dw0 = -(c.p.y - b.p.y) * inv, dw1 = -(a.p.y - c.p.y) * inv;
    for (int y = y0; y < y1; ++y) {
        Vec2 p{x0 + 0.5f, y + 0.5f};
        float w0 = edge(b.p, c.p, p) * inv, w1 = edge(c.p, a.p, p) * inv;
        float* drow = depth_.data() + size_t(y) * size_t(width_);
        auto* row = reinterpret_cast<Uint32*>(base + size_t(y) * size_t(target_->pitch));
        for (int x = x0; x < x1; ++x, w0 += dw0, w1 += dw1) {
            float w2 = 1 - w0 - w1;
            // A hair of slack so neighbours sharing an edge leave no unlit crack between them.
            if (w0 < -kEdgeSlack || w1 < -kEdgeSlack || w2 < -kEdgeSlack) continue;
            float key = w0 * a.key + w1 * b.key + w2 * c.key;
            if (key <= drow[x]) continue;
            float alpha = std::clamp(w0 * aa + w1 * ba + w2 * ca, 0.0f, 1.0f);
            if (alpha <= 0) continue;
            float r = w0 * ar + w1 * br + w2 * cr, g = w0 * ag + w1 * bg + w2 * cg, bl = w0 * ab + w1 * bb + w2 * cb;
            if (alpha >= 0.999f) {
                drow[x] = key;
                row[x] = (Uint32(std::clamp(r + 0.5f, 0.0f, 255.0f)) << rs) | (Uint32(std::clamp(g + 0.5f, 0.0f, 255.0f)) << gs) |
                         (Uint32(std::clamp(bl + 0.5f, 0.0f, 255.0f)) << bs);
                continue;
            }
            Uint32 d = row[x];
            float keep = 1 - alpha;
            float dr = float((d >> rs) & 255), dg = float((d >> gs) & 255), db = float((d >> bs) & 255);
            row[x] = (Uint32(std::clamp(r * alpha + dr * keep + 0.5f, 0.0f, 255.0f)) << rs) |
                     (Uint32(std::clamp(g * alpha + dg * keep + 0.5f, 0.0f, 255.0f)) << gs) |
                     (Uint32(std::clamp(bl * alpha + db * keep + 0.5f, 0.0f, 255.0f)) << bs);
        }
    }
}

}  // namespace kes
