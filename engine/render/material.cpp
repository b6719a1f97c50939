/*
 * Keeps one shared material per path in a process-wide map, filled on first request.
 */
#include "engine/render/material.h"

namespace kes {

Color Material::getColor(const std::string& property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color{} : it->second;
}

namespace {
std::map<std::string, MaterialPtr>& registry() {
    static std::map<std::string, MaterialPtr> r;
    return r;
}
}  // namespace

MaterialPtr Materials::load(const std::string& path) {
    auto& slot = registry()[path];
    if (!slot) slot = std::make_shared<Material>(path);
    return slot;
}

// Recolours an existing entry in place, so renderers already holding it change too; other named
// colours stay.
MaterialPtr Materials::define(const std::string& path, Color color) {
    auto m = load(path);
    m->setColor(color);
    return m;
}

MaterialPtr Materials::defaultMaterial() {
    static MaterialPtr m = std::make_shared<Material>("Default");
    return m;
}

}  // namespace kes
