/*
 * Turns mouse strokes into solid, fading paths in the level. PathDrawer collects world points from
 * press to release, creates a path once there are two, and refills its lines and collider as
 * points are added. Each path carries a DestroyPath that ages it, fades it and removes it. The
 * static IntantDestroy flag clears all paths at once: the paths read it in update, and PathDrawer
 * lowers it afterwards.
 */
#include "presentation/PathDrawing.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "presentation/InterfacePressGuard.h"
#include "runstate/RunState.h"
#include "runstate/layers.h"

namespace kestrava {

using namespace kes;

void DestroyPath::update() {
    if (IntantDestroy) {
        engine().destroy(&gameObject());
        return;
    }
    age += gameTime().deltaTime;
    if (age < lifeTime) return;
    // With lifeTime 4 and fadeTime 2, an age of 5 gives 0.5, and at 6 the path is destroyed. A
    // fadeTime of zero gives 1 at once, which avoids dividing by zero and skips the fade.
    const float fade = fadeTime > 0 ? (age - lifeTime) / fadeTime : 1;
    if (fade >= 1) {
        engine().destroy(&gameObject());
        return;
    }
    // The core and its dark edge fade together; the surface stays solid until it is gone.
    for (auto* line : gameObject().getComponentsInChildren<LineRenderer>()) {
        line->startColor.a = 1 - fade;
        line->endColor.a = 1 - fade;
    }
}

void DestroyPath::reflect(ClassBuilder<DestroyPath>& c) {
    c.global("IntantDestroy", &IntantDestroy);
    c.field("lifeTime", &DestroyPath::lifeTime);
    c.field("fadeTime", &DestroyPath::fadeTime);
    c.field("age", &DestroyPath::age);
}

namespace {
void fillLine(LineRenderer& line, const std::vector<Vec2>& points, float z) {
    line.positions.clear();
    for (Vec2 p : points) line.positions.push_back({p.x, p.y, z});
}
}  // namespace

GameObject& makeDrawnPath(Engine& engine, const std::vector<Vec2>& points, float width, Color fill, Color edge,
                          float friction) {
    auto& path = engine.createObject("DrawnPath");
    path.layer = kTrackLayer;
    auto& edgeLine = path.addComponent<LineRenderer>();
    // The edge shows because it is wider and sorted below the core: a width of 0.2 gives 0.29,
    // leaving 0.045 on each side. The core is a child object, so the searches that refill and fade
    // the lines reach both.
    edgeLine.setWidth(width * 1.45f, width * 1.45f);
    edgeLine.startColor = edgeLine.endColor = edge;
    edgeLine.sortingOrder = 40;
    auto& core = engine.createObject("DrawnPathCore", &path);
    auto& coreLine = core.addComponent<LineRenderer>();
    coreLine.setWidth(width, width);
    coreLine.startColor = fill;
    coreLine.endColor = Color::lerp(fill, Color{1, 1, 1, 1}, 0.35f);
    coreLine.sortingOrder = 41;
    auto& body = path.addComponent<EdgeCollider2D>();
    body.setFriction(friction);
    path.addComponent<DestroyPath>();
    setDrawnPathPoints(path, points);
    return path;
}

void setDrawnPathPoints(GameObject& path, const std::vector<Vec2>& points) {
    for (auto* line : path.getComponentsInChildren<LineRenderer>(true)) fillLine(*line, points, -0.5f);
    if (auto* body = path.getComponent<EdgeCollider2D>()) {
        if (points.size() >= 2) {
            // Solid from above only, whichever way it was drawn: a wheel that
            // meets its underside or end passes in and rolls up onto its top,
            // so a stroke across the road is a ramp, not a wall.
            std::vector<Vec2> solid = points;
            // Points are put in order of rising x because the one-sided surface takes its solid
            // side from their direction. The lines keep the drawn order.
            if (solid.front().x > solid.back().x) std::reverse(solid.begin(), solid.end());
            body->setPoints(std::move(solid));
            body->setOneSided(true);
            body->setEnabled(true);
        } else {
            body->setEnabled(false);
        }
    }
}

bool PathDrawer::pressAllowed() const {
    if (run::Game::Level_fail || gameTime().timeScale <= 0) return false;
    // When a guard exists its answer is final; the direct question to the interface below serves
    // scenes without one.
    if (auto* guard = InterfacePressGuard::Instance()) return guard->candraw;
    auto* ui = UISystem::current();
    auto* in = InputSystem::current();
    return !(ui && in && ui->overInterface(in->mousePosition()));
}

void PathDrawer::beginStroke(Vec2 world) {
    points_.assign(1, world);
    drawing = true;
}

void PathDrawer::extendStroke(Vec2 world) {
    if (!points_.empty() && (world - points_.back()).length() < minPointSpacing) return;
    points_.push_back(world);
    // A single point makes no path, so a click without movement leaves nothing behind.
    if (points_.size() < 2) return;
    if (!current_) {
        // Paths that have already faded away are dropped first, so they do not count towards the
        // limit. With maxPaths 3 and three still alive, the oldest is destroyed to make room for
        // the new one.
        std::erase_if(paths_, [](const Ref<GameObject>& r) { return !r; });
        while (int(paths_.size()) >= maxPaths && !paths_.empty()) {
            if (auto* old = paths_.front().get()) engine().destroy(old);
            paths_.erase(paths_.begin());
        }
        current_ = &makeDrawnPath(engine(), points_, lineWidth, pathColor, edgeColor, friction);
        paths_.push_back(current_);
        ++pathsDrawn;
    } else if (auto* path = current_.get()) {
        setDrawnPathPoints(*path, points_);
    }
    // Reaching the limit clears drawing, so the rest of this press adds nothing and a new press is
    // needed to go on.
    if (int(points_.size()) >= maxPoints) endStroke();
}

void PathDrawer::endStroke() {
    drawing = false;
    // This lets go of the path without destroying it; it stays in paths_ and ages by itself.
    current_.reset();
    points_.clear();
}

void PathDrawer::onDisable() { endStroke(); }

void PathDrawer::lateUpdate() {
    // Leave the flag up for one whole frame so every path's frame tick has seen it.
    if (DestroyPath::IntantDestroy) {
        // If the flag is first seen here in frame 10, the paths act on it in the update of frame
        // 11, and it is lowered in the lateUpdate of frame 11. No stroke can begin or grow in
        // between.
        if (!clearSeen_) {
            clearSeen_ = true;
            clearSeenFrame_ = gameTime().frameCount;
            endStroke();
        } else if (gameTime().frameCount > clearSeenFrame_) {
            DestroyPath::IntantDestroy = false;
            clearSeen_ = false;
        }
        return;
    }
    auto* in = InputSystem::current();
    auto* cam = Camera::main();
    if (!in || !cam) return;
    const Vec2 px = in->mousePosition();
    // A camera at z -10 gives a depth of 10, which puts the point on the z = 0 plane when it looks
    // along z.
    const float depth = -cam->transform().position().z;
    const Vec2 world = cam->screenToWorldPoint({px.x, px.y, depth}).xy();
    if (in->getMouseButtonDown(0)) {
        endStroke();
        if (pressAllowed()) beginStroke(world);
    } else if (drawing && in->getMouseButton(0)) {
        if (run::Game::Level_fail)
            endStroke();
        else
            extendStroke(world);
    }
    if (drawing && in->getMouseButtonUp(0)) {
        // The release position is added before the stroke ends, so the path reaches the pointer
        // unless that point is closer than minPointSpacing.
        extendStroke(world);
        endStroke();
    }
}

void PathDrawer::reflect(ClassBuilder<PathDrawer>& c) {
    c.field("lineWidth", &PathDrawer::lineWidth);
    c.field("minPointSpacing", &PathDrawer::minPointSpacing);
    c.field("maxPoints", &PathDrawer::maxPoints);
    c.field("maxPaths", &PathDrawer::maxPaths);
    c.field("drawing", &PathDrawer::drawing);
    c.field("pathsDrawn", &PathDrawer::pathsDrawn);
}

}  // namespace kestrava
