#include "content/track_content.h"

#include "content/tiles.h"
#include "content/worlds.h"
#include "track/MyTerrain2DGenerator.h"
#include "track/TerrainRenderer.h"

namespace kestrava::content {

namespace {
kes::Color darker(kes::Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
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
    o.setActive(false);
    return o;
}

}  // namespace kestrava::content
