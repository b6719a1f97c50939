// Paths the player draws on the playfield during a run. PathDrawer (on the
// Drawmanag object) turns a drag into a solid line on the track layer;
// DestroyPath on each drawn line fades it out and removes it, at once when
// the class-wide IntantDestroy is set (a revive clears the playfield).
#pragma once

#include "engine/core/engine.h"
#include "engine/render/renderer.h"
#include "runstate/RunState.h"

namespace kestrava {

class DestroyPath : public kes::Component {
public:
    static constexpr const char* kClassName = "DestroyPath";

    /// Every drawn path removes itself while this is set.
    static inline bool& IntantDestroy = run::World::IntantDestroy;

    /// Seconds the path stays solid and opaque.
    float lifeTime = 8;
    /// Seconds it then takes to fade away.
    float fadeTime = 2;
    /// Seconds since the path was drawn.
    float age = 0;

    void update();

    static void reflect(kes::ClassBuilder<DestroyPath>& c);
};

class PathDrawer : public kes::Component {
public:
    static constexpr const char* kClassName = "PathDrawer";

    /// Line width in world units.
    float lineWidth = 1.8f;
    /// A new point is added once the pointer moved this far in the world.
    float minPointSpacing = 2.0f;
    /// Longest path, in points; the stroke ends there.
    int maxPoints = 160;
    /// Most paths alive at once; a new one removes the oldest.
    int maxPaths = 6;
    kes::Color pathColor = kes::Color::hex(0xffd23f);
    kes::Color edgeColor = kes::Color::hex(0x3a2a10);
    /// Friction of the drawn surface.
    float friction = 0.9f;

    bool drawing = false;
    int pathsDrawn = 0;

    void onDisable();
    void lateUpdate();

    static void reflect(kes::ClassBuilder<PathDrawer>& c);

private:
    void beginStroke(kes::Vec2 world);
    void extendStroke(kes::Vec2 world);
    void endStroke();
    bool pressAllowed() const;

    kes::Ref<kes::GameObject> current_;
    std::vector<kes::Vec2> points_;
    std::vector<kes::Ref<kes::GameObject>> paths_;
    uint64_t clearSeenFrame_ = 0;
    bool clearSeen_ = false;
};

/// Builds one drawn path object from world points (at least two).
kes::GameObject& makeDrawnPath(kes::Engine& engine, const std::vector<kes::Vec2>& points, float width, kes::Color fill,
                               kes::Color edge, float friction);
/// Replaces the points of a drawn path made by makeDrawnPath.
void setDrawnPathPoints(kes::GameObject& path, const std::vector<kes::Vec2>& points);

}  // namespace kestrava
