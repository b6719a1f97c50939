/*
 * Three small components that act on engine events and share no state with one another. A trigger
 * clones a template when a "Player" object enters it, a frame tick files one delayed removal, and
 * the debug ops raise mode flags on the live generator or empty the settings store. The trigger
 * and the ops look up their targets at the time of the call and change nothing when these are
 * absent.
 */
#include "track/TrackCompanions.h"

#include <nlohmann/json.hpp>

#include "engine/physics2d/physics2d.h"
#include "engine/store/settings_store.h"
#include "track/MyTerrain2DGenerator.h"

namespace kestrava {

void NextTileGenerator::onTriggerEnter2D(kes::Collider2D& other) {
    if (!other.gameObject().compareTag("Player")) return;
    kes::GameObject* marker = tile.get();
    if (!marker) {
        kes::debugLog().info("NextTileGenerator has no marker.");
        return;
    }
    // The clone takes the marker's x and y but a z of 0, so a marker at (4, 2, -3) yields a clone
    // at (4, 2, 0).
    kes::Vec3 p = marker->transform().position();
    kes::engine().instantiate(hoard, {p.x, p.y, 0});
}

void NextTileGenerator::reflect(kes::ClassBuilder<NextTileGenerator>& c) { c.field("tile", &NextTileGenerator::tile); }

void DestroyTile::update() {
    // The platform keeps the first removal request; later ones would only queue duplicates.
    if (requested_) return;
    requested_ = true;
    kes::engine().destroy(&gameObject(), kLifetime);
}

namespace {
MyTerrain2DGenerator* generator() {
    MyTerrain2DGenerator* g = MyTerrain2DGenerator::Instance();
    if (!g) kes::debugLog().info("No track generator.");
    return g;
}
}  // namespace

void Testing::stone() {
    if (auto* g = generator()) g->StoneMode = true;
}
void Testing::mountain() {
    if (auto* g = generator()) g->MountainMode = true;
}
void Testing::blade() {
    if (auto* g = generator()) g->BladeMode = true;
}
void Testing::mezile() {
    if (auto* g = generator()) g->SpaceShipMode = true;
}
void Testing::clear() {
    if (kes::engine().hasStore()) kes::engine().store().deleteAll();
}

void Testing::reflect(kes::ClassBuilder<Testing>& c) {
    c.op("stone", &Testing::stone)
        .op("mountain", &Testing::mountain)
        .op("blade", &Testing::blade)
        .op("mezile", &Testing::mezile)
        .op("clear", &Testing::clear);
}

}  // namespace kestrava
