#include "content/track_content.h"

#include "content/tiles.h"
#include "content/worlds.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/renderer.h"
#include "track/MyTerrain2DGenerator.h"
#include "track/TerrainRenderer.h"
#include "runstate/layers.h"

namespace kestrava::content {

namespace {
kes::Color darker(kes::Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// The start of the track: a rock ledge under the start point (x 250) at the
// height a run clones the vehicle (its body at y 410), so every vehicle
// starts a few units above it on its wheels, sloping down onto the opening
// tile, which is level at y 380 up to x 350 whichever it is; and behind it a
// rock face, so reversing from the start meets a wall instead of the end of
// the track. It belongs to the generator, so it outlives the opening tile.
void buildTrackStart(kes::Engine& engine, kes::GameObject& generator) {
    auto& o = engine.createObject("TrackStart", &generator);
    o.layer = kTrackLayer;
    const std::vector<kes::Vec2> surface = {{352, kJoinHeight - 1}, {270, kStartLedgeHeight},
                                            {96, kStartLedgeHeight},  {95, 472},
                                            {88, 480},                {-400, 480}};
    auto& edge = o.addComponent<kes::EdgeCollider2D>();
    edge.setPoints(surface);
    edge.setFriction(1);
    std::vector<kes::Vec2> rock = surface;
    rock.insert(rock.end(), {{-400, kGroundBottom}, {352, kGroundBottom}});
    auto& look = o.addComponent<kes::MeshRenderer>();
    look.setPolygon(rock);
    look.setVerticalGradient(kes::Color::hex(0x8d8f96), kes::Color::hex(0x4a4c53));
    look.outlineWidth = 0.8f;
    look.outlineColor = kes::Color::hex(0x2f3136);
    look.sortingOrder = -27;  // over the ground and its cap
}
}  // namespace

kes::MaterialPtr trackGroundMaterial(int environment) {
    const WorldLook& w = worldLook(environment);
    auto m = kes::Materials::define("Materials/Ground" + w.name, w.ground);
    m->setColor(TerrainRenderer::kDeepProperty, w.groundDeep);
    return m;
}

kes::MaterialPtr trackCapMaterial(int environment) {
    const WorldLook& w = worldLook(environment);
    auto m = kes::Materials::define("Materials/Cap" + w.name, w.cap);
    m->setColor(TerrainRenderer::kDeepProperty, darker(w.cap, 0.8f));
    return m;
}

void registerTrackTemplates(kes::Engine& engine) {
    if (!engine.hasTemplate(tileTemplateName(0))) registerTileTemplates(engine);
}

kes::GameObject& buildTrackGenerator(kes::Engine& engine) {
    registerTrackTemplates(engine);
    auto& o = engine.createObject("TrackGenerator");
    auto& g = o.addComponent<MyTerrain2DGenerator>();
    for (int i = 0; i < kTileTemplateCount; ++i) g.TerrainTemplate.push_back({tileTemplateName(i)});
    for (int n = 1; n <= 12; ++n) {
        g.TerrainMat.push_back(trackGroundMaterial(n));
        g.CapMat.push_back(trackCapMaterial(n));
    }
    buildTrackStart(engine, o);
    o.setActive(false);
    return o;
}

}  // namespace kestrava::content
