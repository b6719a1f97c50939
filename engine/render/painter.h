// Immediate drawing of shapes and text in screen pixels (origin top left).
// Filled shapes get a one-pixel feathered rim, so edges stay smooth.
//
// Triangles are rasterised straight into a 32-bit surface when one is given:
// SDL's software path blends each triangle through a temporary surface the
// size of its bounding box, which made a feathered frame take 80 ms. Without
// a surface they go through SDL_RenderGeometry. Text always goes through SDL.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/text_cache.h"

namespace kes {

/// Axis-aligned rectangle in pixels.
struct RectF {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    bool operator==(const RectF&) const = default;
};

/// Horizontal and vertical placement of text in its box.
enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

/// How a piece of text looks.
struct TextStyle {
    float size = 24;          ///< em size in pixels
    bool bold = false;
    Color color{};
    float outline = 0;        ///< outline thickness in pixels, 0 for none
    Color outlineColor{0, 0, 0, 1};
    Vec2 shadow{};            ///< drop shadow offset in pixels, zero for none
    Color shadowColor{0, 0, 0, 0.35f};
    TextAlign align = TextAlign::MiddleCenter;
    bool wrap = false;        ///< break lines at the box width
};

class Painter {
public:
    /// `target` is the surface `renderer` draws into (format RGB888), or null.
    Painter(SDL_Renderer* renderer, TextCache* text, int width, int height, SDL_Surface* target = nullptr);
    ~Painter() { flush(); }

    int width() const { return width_; }
    int height() const { return height_; }
    SDL_Renderer* sdl() const { return renderer_; }

    /// Restricts drawing to `r` (nullptr for the whole target).
    void setClip(const RectF* r);
    void clear(Color c);

    /// Triangles with per-vertex colour; `indices` of size `count` (a multiple of 3).
    void mesh(const Vec2* points, const Color* colors, int pointCount, const int* indices, int count);
    /// A convex polygon; `colors` may be null for one colour.
    void fillConvex(const Vec2* points, int n, Color color, const Color* colors = nullptr, bool feather = true);
    /// Any simple polygon, given as triangles over its points (see triangulate), with a feathered outline.
    void fillPolygon(const std::vector<Vec2>& points, const std::vector<int>& triangles, Color color, bool feather = true);
    /// A soft one-pixel rim outside a closed outline (colours per point or one colour).
    void featherOutline(const Vec2* points, int n, const Color* colors, Color color);
    /// Line through points with a width and colour per point (mitred joins).
    void polyline(const Vec2* points, int n, const float* widths, const Color* colors, bool closed);
    void polyline(const std::vector<Vec2>& points, float width, Color color, bool closed);
    void fillCircle(Vec2 center, float radius, Color color);
    void ring(Vec2 center, float radius, float width, Color color);
    /// Rounded rectangle with a vertical gradient from `top` to `bottom`.
    void fillRoundedRect(const RectF& r, float radius, Color top, Color bottom);
    void fillRoundedRect(const RectF& r, float radius, Color c) { fillRoundedRect(r, radius, c, c); }
    void strokeRoundedRect(const RectF& r, float radius, float width, Color c);
    /// Text inside a box; returns false when no font is available.
    bool text(const std::string& s, const RectF& box, const TextStyle& style);
    /// Size in pixels a single text would take.
    Vec2 measureText(const std::string& s, float size, bool bold);

    /// Sends the batched triangles to SDL.
    void flush();

    /// A corner of a depth-tested triangle: pixel, nearness (grows towards the
    /// viewer and runs linearly across the screen, as 1/depth does) and colour.
    struct DepthVertex {
        Vec2 p;
        float key = 0;
        Color c;
    };
    /// Forgets what depth-tested drawing covered so far (each camera starts afresh).
    void resetDepth() { depthValid_ = false; }
    /// A triangle that shows only where it is nearer than the depth-tested
    /// triangles drawn before it; a translucent one blends and hides nothing.
    /// Without a target surface it is drawn in order, untested.
    void depthTriangle(const DepthVertex& a, const DepthVertex& b, const DepthVertex& c);

    /// Outline of a rounded rectangle, clockwise on screen, starting top left.
    static std::vector<Vec2> roundedRectPoints(const RectF& r, float radius);
    /// Points of a circle with a segment count that suits its size in pixels.
    static int circleSegments(float radiusPx);

private:
    /// Rows of a stripe as a shift: 16 rows a stripe (see flush).
    static constexpr int kStripeShift = 4;
    void tri(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c);
    void clippedTri(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c);
    void feather(const Vec2* points, int n, const Color* colors, Color color, bool closedCcw);
    /// Blends a text's coverage, tinted `c`, over the box (dx, dy, dw, dh) of the target surface.
    void blendCoverage(const TextCache::Entry& t, float dx, float dy, float dw, float dh, Color c);
    /// Rasterises the rows of stripe `stripe` of `stripes` (see flush).
    void raster(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int stripe = 0, int stripes = 1);
    /// The same, set up afresh on every row: what the stepping rasteriser is checked against.
    void rasterReference(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int stripe, int stripes);

    SDL_Renderer* renderer_;
    SDL_Surface* target_;
    TextCache* text_;
    int clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;
    int width_, height_;
    RectF clip_;
    std::vector<SDL_Vertex> verts_;
    std::vector<Vec2> scratch_;
    std::vector<int> textColumns_;
    /// Rasterises the rows of stripe `stripe` of `stripes` of one depth-tested triangle.
    void rasterDepth(const DepthVertex& a, const DepthVertex& b, const DepthVertex& c, int stripe, int stripes);
    void flushDepth();
    std::vector<DepthVertex> depthVerts_;
    std::vector<float> depth_;
    bool depthValid_ = false;
};

/// At most `n` threads rasterise a batch of triangles (1: the drawing thread
/// alone). The picture is the same either way; the default is the machine's cores, up to 8.
void setRasterThreads(int n);
/// Threads that rasterise a large batch now.
int rasterThreads();
/// Draws with the plain rasteriser that sets every row up afresh (slower;
/// tests compare the stepping one against it).
void setReferenceRaster(bool on);
bool referenceRaster();

/// Triangles (index triples) of a simple polygon by ear clipping; either winding.
std::vector<int> triangulate(const std::vector<Vec2>& polygon);

/// Converts a colour to SDL's bytes.
inline SDL_Color toSdl(Color c) { return {c.r8(), c.g8(), c.b8(), c.a8()}; }

}  // namespace kes
