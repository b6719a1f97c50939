// Cameras: what part of the world is drawn where on the screen.
//
// Coordinates: screen points are pixels with the origin at the top left (as
// pointers report them); viewport points run 0..1 from the bottom left of the
// camera's rectangle; z of a screen or viewport point is the depth in world
// units in front of the camera, which looks along its local +z.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/painter.h"

namespace kes {

class Camera : public Component {
public:
    static constexpr const char* kClassName = "Camera";

    /// Half the view height in world units.
    float orthographicSize = 5;
    /// False for a perspective camera with `fieldOfView`.
    bool orthographic = true;
    /// Vertical field of view in degrees (perspective only).
    float fieldOfView = 60;
    /// Colour the camera's rectangle is cleared to before drawing.
    Color backgroundColor = Color::hex(0x31425a);
    /// When false the camera draws over what earlier cameras drew.
    bool clearBackground = true;
    /// Cameras draw in increasing depth order.
    float depth = 0;
    /// Rectangle of the screen drawn into, 0..1 from the bottom left.
    RectF viewportRect{0, 0, 1, 1};
    /// A rectangle narrower than this width-to-height ratio (0: none) is drawn
    /// as `narrowView` says.
    float minAspect = 0;
    enum class NarrowView {
        Letterbox,  ///< a band of `minAspect` across its middle, black above and below
        Widen,      ///< the whole rectangle, seeing as wide as at `minAspect`, and taller
    };
    NarrowView narrowView = NarrowView::Letterbox;
    /// Bit per object layer drawn by this camera.
    uint32_t cullingMask = 0xffffffffu;

    /// The first enabled camera on an object tagged "MainCamera", or null.
    static Camera* main();
    /// Screen size used when no render system exists (tests, tools).
    static void setFallbackScreenSize(int w, int h);
    /// The size in pixels of the whole drawing target.
    static Vec2 screenSize();

    /// The camera's rectangle on the screen, in pixels from the top left.
    RectF pixelRect() const;
    float aspect() const;

    Vec3 worldToScreenPoint(Vec3 world) const;
    Vec3 screenToWorldPoint(Vec3 screen) const;
    Vec3 worldToViewportPoint(Vec3 world) const;
    Vec3 viewportToWorldPoint(Vec3 viewport) const;
    Vec3 screenToViewportPoint(Vec3 screen) const;
    Vec3 viewportToScreenPoint(Vec3 viewport) const;
    /// A ray from the camera through a screen point: origin and unit direction.
    void screenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const;

    /// Pixels per world unit at the focus depth (orthographic: everywhere).
    float pixelsPerUnit(float depthUnits = 10) const;

    void dumpState(nlohmann::json& j) const;
    static void reflect(ClassBuilder<Camera>& c);
};

/// The projection of one camera for one frame, cheap to apply per vertex.
struct View {
    Vec3 position;
    Quat inverseRotation;
    RectF rect;
    float scale = 1;  ///< pixels per world unit (orthographic)
    bool orthographic = true;
    float focal = 1;  ///< perspective: pixels per unit at depth 1

    static View of(const Camera& cam);
    /// Screen pixel of a world point; `depth` receives its distance along the view axis.
    Vec2 toScreen(Vec3 world, float* depth = nullptr) const {
        Vec3 l = inverseRotation.rotate(world - position);
        if (depth) *depth = l.z;
        Vec2 c = rect.center();
        if (orthographic) return {c.x + l.x * scale, c.y - l.y * scale};
        float z = std::max(l.z, 1e-3f);
        return {c.x + l.x * focal / z, c.y - l.y * focal / z};
    }
    /// Pixel length of a world length at a world point.
    float lengthAt(float worldLength, Vec3 world) const {
        if (orthographic) return worldLength * scale;
        float z = std::max(inverseRotation.rotate(world - position).z, 1e-3f);
        return worldLength * focal / z;
    }
};

}  // namespace kes
