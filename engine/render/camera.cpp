/*
 * Converts points between world, screen pixels and viewport fractions. Each conversion starts from
 * pixelRect, which places the viewport on the current render target or, without a render system,
 * on the fallback size. pixelsPerUnit turns that rectangle into a scale, and View::of snapshots
 * both with the camera's pose. Screen y grows downward while world and viewport y grow upward, so
 * conversions flip it.
 */
#include "engine/render/camera.h"

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/render/render_system.h"

namespace kes {

namespace {
Vec2 gFallbackSize{1280, 720};
}

void Camera::setFallbackScreenSize(int w, int h) { gFallbackSize = {float(std::max(1, w)), float(std::max(1, h))}; }

Vec2 Camera::screenSize() {
    if (auto* r = RenderSystem::current()) return {float(r->width()), float(r->height())};
    return gFallbackSize;
}

Camera* Camera::main() {
    if (!Engine::exists()) return nullptr;
    const auto& cams = engine().tracked<Camera>();
    // The first match in tracked order wins; the depth field plays no part.
    for (Component* c : cams)
        if (c->isActiveAndEnabled() && !c->gameObject().isDestroyed() && c->gameObject().compareTag("MainCamera"))
            return static_cast<Camera*>(c);
    return nullptr;
}

RectF Camera::pixelRect() const {
    Vec2 s = screenSize();
    RectF v = viewportRect;
    // viewportRect measures y from the bottom: on a 720-pixel-high screen, y 0 and height 0.5 give
    // a top edge of 360, the lower half.
    RectF r{v.x * s.x, (1 - v.y - v.h) * s.y, v.w * s.x, v.h * s.y};
    if (narrowView == NarrowView::Letterbox && minAspect > 0 && r.h > 0 && r.w / r.h < minAspect) {
        // Shrinks the height and centres it: 600x1200 with minAspect 1 becomes 600x600, moved down
        // 300.
        const float h = r.w / minAspect;
        r.y += (r.h - h) / 2;
        r.h = h;
    }
    return r;
}

float Camera::aspect() const {
    RectF r = pixelRect();
    return r.h > 0 ? r.w / r.h : 1;
}

float Camera::pixelsPerUnit(float depthUnits) const {
    RectF r = pixelRect();
    // Widened, the view's width is what its height would be at `minAspect`.
    const bool widen = narrowView == NarrowView::Widen && minAspect > 0 && r.h > 0 && r.w / r.h < minAspect;
    // For 600x1200 with minAspect 1 the span is 600, not 1200, so the scale halves and twice as
    // much world fits across.
    const float span = widen ? r.w / minAspect : r.h;
    if (orthographic) return span / (2 * std::max(orthographicSize, 1e-6f));
    float t = std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
    return span / (2 * t * std::max(depthUnits, 1e-6f));
}

View View::of(const Camera& cam) {
    View v;
    v.position = cam.transform().position();
    v.inverseRotation = cam.transform().rotation().conjugate();
    v.rect = cam.pixelRect();
    v.orthographic = cam.orthographic;
    v.scale = cam.pixelsPerUnit();
    v.focal = cam.pixelsPerUnit(1);
    return v;
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    float depth = 0;
    Vec2 p = View::of(*this).toScreen(world, &depth);
    return {p.x, p.y, depth};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    View v = View::of(*this);
    Vec2 c = v.rect.center();
    // In perspective, pixels per unit fall with depth: a focal of 500 gives 250 at depth 2. The
    // floor avoids dividing by zero at depth 0.
    float k = orthographic ? v.scale : v.focal / std::max(screen.z, 1e-6f);
    Vec3 local{(screen.x - c.x) / k, (c.y - screen.y) / k, screen.z};
    return transform().position() + transform().rotation().rotate(local);
}

Vec3 Camera::screenToViewportPoint(Vec3 s) const {
    RectF r = pixelRect();
    return {(s.x - r.x) / r.w, 1 - (s.y - r.y) / r.h, s.z};
}

Vec3 Camera::viewportToScreenPoint(Vec3 v) const {
    RectF r = pixelRect();
    return {r.x + v.x * r.w, r.y + (1 - v.y) * r.h, v.z};
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const { return screenToViewportPoint(worldToScreenPoint(world)); }

Vec3 Camera::viewportToWorldPoint(Vec3 viewport) const { return screenToWorldPoint(viewportToScreenPoint(viewport)); }

void Camera::screenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const {
    if (orthographic) {
        origin = screenToWorldPoint({screen.x, screen.y, 0});
        direction = transform().forward();
    } else {
        origin = transform().position();
        // Depth 1 is arbitrary, since normalizing leaves the same direction for other positive
        // depths above the floor.
        direction = (screenToWorldPoint({screen.x, screen.y, 1}) - origin).normalized();
    }
}

void Camera::dumpState(nlohmann::json& j) const { j["orthographicSize"] = toJson(orthographicSize); }

void Camera::reflect(ClassBuilder<Camera>& c) {
    c.field("orthographicSize", &Camera::orthographicSize);
    c.field("depth", &Camera::depth);
}

}  // namespace kes
