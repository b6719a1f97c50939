// Depth-tested triangles for 3D meshes and lines, straight into the target surface.
#include <algorithm>
#include <cmath>

#include "engine/render/painter.h"

namespace kes {

namespace {

// A hair of slack so neighbours sharing an edge leave no unlit crack between them.
constexpr float kEdgeSlack = 1e-5f;

// Twice the signed area of triangle a, b, p: zero when p lies on the line through a and b, with
// opposite signs on its two sides.
float edge(Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Narrows [lo, hi) to the x where w + dw * (x - x0) >= -slack.
void keepInside(float w, float dw, int x0, float& lo, float& hi) {
    // A rising weight bounds the row on the left, a falling one on the right. With w = -2 and dw =
    // 0.5 the weight reaches zero four pixels on, so lo becomes about x0 + 4.
    if (dw > 0)
        lo = std::max(lo, x0 + (-kEdgeSlack - w) / dw);
    else if (dw < 0)
        hi = std::min(hi, x0 + (-kEdgeSlack - w) / dw + 1e-4f);
    else if (w < -kEdgeSlack)
        hi = lo;  // never inside on this row
}

}  // namespace

void Painter::depthTriangle(const DepthVertex& a, const DepthVertex& b, const DepthVertex& c) {
    if (a.c.a <= 0 && b.c.a <= 0 && c.c.a <= 0) return;
    // Without a surface to write into, the triangle joins the ordinary batch and its keys are
    // dropped, so no depth test applies here.
    if (!target_) {
        auto v = [](const DepthVertex& d) { return SDL_Vertex{{d.p.x, d.p.y}, toSdl(d.c), {0, 0}}; };
        tri(v(a), v(b), v(c));
        return;
    }
    if (!verts_.empty()) flush();  // flat shapes batched before this one lie under it
    depthVerts_.push_back(a);
    depthVerts_.push_back(b);
    depthVerts_.push_back(c);
    // Tested only after all three corners are in, so a flush started here never splits a triangle.
    if (depthVerts_.size() > 30000) flushDepth();
}

void Painter::rasterDepth(const DepthVertex& a, const DepthVertex& b, const DepthVertex& c, int stripe, int stripes) {
    float area = edge(a.p, b.p, c.p);
    // The negated comparison rejects a NaN area along with degenerate triangles, before the
    // division below.
    if (!(std::abs(area) > 1e-6f)) return;
    // Dividing by the signed area makes the weights of inside points positive for either winding,
    // so triangles are not culled by facing.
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
    const bool opaque = aa >= 0.999f && ba >= 0.999f && ca >= 0.999f;
    // Barycentric weights step linearly along a row.
    const float dw0 = -(c.p.y - b.p.y) * inv, dw1 = -(a.p.y - c.p.y) * inv, dw2 = -dw0 - dw1;
    for (int y = y0; y < y1; ++y) {
        // Rows are dealt out in bands of 1 << kStripeShift, so calls with different stripe numbers
        // write to separate rows of both colour and depth.
        if (stripes > 1 && (y >> kStripeShift) % stripes != stripe) continue;
        Vec2 p{x0 + 0.5f, y + 0.5f};
        float w0 = edge(b.p, c.p, p) * inv, w1 = edge(c.p, a.p, p) * inv, w2 = 1 - w0 - w1;
        // The span of this row inside all three edges.
        float lo = float(x0), hi = float(x1);
        keepInside(w0, dw0, x0, lo, hi);
        keepInside(w1, dw1, x0, lo, hi);
        keepInside(w2, dw2, x0, lo, hi);
        // Turns the span into whole pixels, end exclusive: lo = 12.3 and hi = 15.6 give 13 to 15.
        // The bounds are slightly generous; the weight test in the loop has the final say.
        int xs = std::max(x0, int(std::ceil(lo - 1e-4f))), xe = std::min(x1, int(std::floor(hi)) + 1);
        if (xs >= xe) continue;
        w0 += dw0 * float(xs - x0), w1 += dw1 * float(xs - x0);
        float* drow = depth_.data() + size_t(y) * size_t(width_);
        auto* row = reinterpret_cast<Uint32*>(base + size_t(y) * size_t(target_->pitch));
        for (int x = xs; x < xe; ++x, w0 += dw0, w1 += dw1) {
            float w2x = 1 - w0 - w1;
            if (w0 < -kEdgeSlack || w1 < -kEdgeSlack || w2x < -kEdgeSlack) continue;
            float key = w0 * a.key + w1 * b.key + w2x * c.key;
            // A larger key is nearer. On a tie the pixel already there stays, so the first of two
            // coplanar surfaces wins.
            if (key <= drow[x]) continue;
            float r = w0 * ar + w1 * br + w2x * cr, g = w0 * ag + w1 * bg + w2x * cg, bl = w0 * ab + w1 * bb + w2x * cb;
            float alpha = opaque ? 1.0f : std::clamp(w0 * aa + w1 * ba + w2x * ca, 0.0f, 1.0f);
            // Only practically opaque pixels record their depth. Blended ones leave it alone, so a
            // later surface behind them can still draw over them, and translucent triangles depend
            // on drawing order.
            if (alpha >= 0.999f) {
                drow[x] = key;
                row[x] = (Uint32(std::clamp(r + 0.5f, 0.0f, 255.0f)) << rs) | (Uint32(std::clamp(g + 0.5f, 0.0f, 255.0f)) << gs) |
                         (Uint32(std::clamp(bl + 0.5f, 0.0f, 255.0f)) << bs);
                continue;
            }
            if (alpha <= 0) continue;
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
