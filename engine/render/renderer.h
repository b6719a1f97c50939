// Drawables: components that draw shapes for the cameras.
//
// Every renderer draws with the colour of its material (by property name)
// times its own tint. Renderers are drawn by sorting layer, then sorting
// order, then creation order, with alpha blending.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/painter.h"

namespace kes {

class Transform;

/// Local 2D points of one renderer mapped to screen pixels.
struct LocalToScreen {
    LocalToScreen(const Transform& t, const View& v);
    Vec2 operator()(Vec2 local) const {
        if (affine_) return origin_ + ex_ * local.x + ey_ * local.y;
        return view_->toScreen(o_ + ax_ * local.x + ay_ * local.y);
    }
    /// Approximate pixels per local unit (mean of the two axes).
    float unitPixels() const { return unit_; }

private:
    const View* view_;
    Vec3 o_, ax_, ay_;
    Vec2 origin_, ex_, ey_;
    bool affine_;
    float unit_;
};

class Renderer : public Component {
public:
    /// Shared material; null draws with the default white one.
    MaterialPtr sharedMaterial() const { return material_ ? material_ : Materials::defaultMaterial(); }
    void setSharedMaterial(MaterialPtr m) { material_ = std::move(m); }
    /// This renderer's own material, copied from the shared one on first use.
    MaterialPtr material();
    /// Which material colour this renderer uses.
    std::string colorProperty = "_Color";
    /// Tint multiplied with the material colour.
    Color color{};
    int sortingLayer = 0;
    int sortingOrder = 0;

    /// Material colour times tint.
    Color drawColor() const { return sharedMaterial()->getColor(colorProperty) * color; }
    virtual void draw(Painter& p, const View& view) = 0;
    /// World-space box around what this renderer draws; false when it has no extent.
    virtual bool worldBounds(Vec2& min, Vec2& max) const {
        (void)min, (void)max;
        return false;
    }

private:
    MaterialPtr material_;
    bool ownMaterial_ = false;
};

/// Filled polygon or triangle mesh with per-vertex colour and an optional outline.
class MeshRenderer : public Renderer {
public:
    static constexpr const char* kClassName = "MeshRenderer";

    /// Points in local space.
    std::vector<Vec2> vertices;
    /// Per-vertex colours (empty: all white), multiplied with drawColor().
    std::vector<Color> colors;
    /// Index triples into vertices.
    std::vector<int> triangles;
    /// Outline width in world units (0: none) and its colour.
    float outlineWidth = 0;
    Color outlineColor{0.1f, 0.1f, 0.12f, 1};
    /// Open line drawn as the outline instead of the polygon's edge (a terrain's top).
    std::vector<Vec2> outlinePath;
    /// Smooth the polygon's edge (set by setPolygon).
    bool featherEdge = false;

    /// A filled simple polygon (concave is fine), triangulated now.
    void setPolygon(std::vector<Vec2> points);
    /// Colours each vertex between `top` and `bottom` by its height.
    void setVerticalGradient(Color top, Color bottom);
    void draw(Painter& p, const View& view) override;
    bool worldBounds(Vec2& min, Vec2& max) const override;

private:
    std::vector<Vec2> screen_;
    std::vector<Color> screenColors_;
};

/// Filled circle (an ellipse under uneven scale is drawn round).
class CircleRenderer : public Renderer {
public:
    static constexpr const char* kClassName = "CircleRenderer";
    float radius = 0.5f;
    float outlineWidth = 0;
    Color outlineColor{0.1f, 0.1f, 0.12f, 1};
    void draw(Painter& p, const View& view) override;
    bool worldBounds(Vec2& min, Vec2& max) const override;
};

/// Box with rounded corners, centred on its object.
class RoundedBoxRenderer : public Renderer {
public:
    static constexpr const char* kClassName = "RoundedBoxRenderer";
    Vec2 size{1, 1};
    float cornerRadius = 0.2f;
    float outlineWidth = 0;
    Color outlineColor{0.1f, 0.1f, 0.12f, 1};
    /// Colour of the lower edge; equal to the top for a flat fill.
    Color bottomTint{1, 1, 1, 1};
    void draw(Painter& p, const View& view) override;
    bool worldBounds(Vec2& min, Vec2& max) const override;
};

/// A line through points with a width tapering from start to end.
class LineRenderer : public Renderer {
public:
    static constexpr const char* kClassName = "LineRenderer";
    std::vector<Vec3> positions;
    float startWidth = 0.1f, endWidth = 0.1f;
    Color startColor{}, endColor{};
    /// Points in world space; false reads them in the object's local space.
    bool useWorldSpace = true;
    bool loop = false;

    int positionCount() const { return int(positions.size()); }
    void setPositionCount(int n) { positions.resize(size_t(std::max(0, n))); }
    /// Sets point i; an index out of range is ignored.
    void setPosition(int i, Vec3 p) {
        if (i >= 0 && i < int(positions.size())) positions[size_t(i)] = p;
    }
    Vec3 getPosition(int i) const { return i >= 0 && i < int(positions.size()) ? positions[size_t(i)] : Vec3{}; }
    void setWidth(float start, float end) { startWidth = start, endWidth = end; }
    void draw(Painter& p, const View& view) override;
};

/// A fading ribbon behind a moving object.
class TrailRenderer : public Renderer {
public:
    static constexpr const char* kClassName = "TrailRenderer";
    /// How long a point of the trail lasts, seconds of scaled time; 0 hides the trail.
    float time = 0.5f;
    float startWidth = 0.3f, endWidth = 0;
    Color startColor{}, endColor{1, 1, 1, 0};
    /// New points are added once the object moved this far (world units).
    float minVertexDistance = 0.1f;
    bool emitting = true;

    void clear() { points_.clear(); }
    size_t pointCount() const { return points_.size(); }
    void lateUpdate();
    void draw(Painter& p, const View& view) override;

private:
    struct Point {
        Vec3 pos;
        double born;
    };
    std::deque<Point> points_;
};

/// Text placed in the world, upright on the screen.
class TextMesh : public Renderer {
public:
    static constexpr const char* kClassName = "TextMesh";
    std::string text;
    /// Em height of the letters in world units.
    float characterSize = 1;
    /// Where the object's position sits on the text.
    TextAlign anchor = TextAlign::MiddleCenter;
    bool bold = true;
    /// Outline in em fractions (0 for none) and colour; its alpha follows the text's.
    float outline = 0.06f;
    Color outlineColor{0, 0, 0, 0.8f};
    void draw(Painter& p, const View& view) override;
    void dumpState(nlohmann::json& j) const;
};

/// A backdrop of vertical colour bands: a quad of `size` centred on the
/// object, or the whole camera view when `fillView` is set.
class GradientQuad : public Renderer {
public:
    static constexpr const char* kClassName = "GradientQuad";
    Vec2 size{10, 10};
    bool fillView = false;
    /// Colour stops from top (position 0) to bottom (position 1).
    std::vector<std::pair<float, Color>> stops{{0, Color::hex(0x4aa3ff)}, {1, Color::hex(0xcdeeff)}};
    void setColors(Color top, Color bottom) { stops = {{0, top}, {1, bottom}}; }
    /// The gradient's colour at t in 0..1 (top to bottom).
    Color sample(float t) const;
    void draw(Painter& p, const View& view) override;
};

}  // namespace kes
