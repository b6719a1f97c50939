/*
 * Lays a tile whenever the car passes the newest one's placement point, and removes the oldest
 * once more than kMaxTiles are held. Laying draws a template index for the stored level, lets in a
 * spare built earlier or else clones the template, then refills the spares, places fuel, applies
 * materials and shows hazards. The mode flags, first_tile and GenerateFuel carry over from one
 * tile to the next. Spares live outside the scene and are known by their tickets, so this class
 * must drop those it no longer wants.
 */
#include "track/MyTerrain2DGenerator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "engine/render/renderer.h"
#include "engine/store/settings_store.h"
#include "runstate/RunState.h"
#include "runstate/keys.h"
#include "runstate/stored.h"

namespace kestrava {

namespace {

kes::Renderer* rendererOf(kes::GameObject* o) { return o ? o->getComponent<kes::Renderer>() : nullptr; }

// Does nothing when either side is null, so a missing child or an unassigned material leaves the
// look as it was.
void give(kes::Renderer* r, const kes::MaterialPtr& m) {
    if (r && m) r->setSharedMaterial(m);
}

// Environments count from 1 and the list from 0: environment 1 reads list[0], and 0 or a number
// past the end gives null.
kes::MaterialPtr entry(const std::vector<kes::MaterialPtr>& list, int environment) {
    if (environment < 1 || environment > int(list.size())) return nullptr;
    return list[size_t(environment - 1)];
}

}  // namespace

void MyTerrain2DGenerator::awake() { _instance = this; }

// The mode flags are cleared before the first tile because laying it reads them. The fuel and tile
// flags are reset afterwards, so whatever that first tile did to them does not reach the second.
void MyTerrain2DGenerator::start() {
    MountainMode = BladeMode = StoneMode = SpaceShipMode = false;
    GenerateNextTerrain2D();
    run::Car::FuelLevel = catalogue::kFullTank;
    GenerateFuel = false;
    first_tile = false;
    changemat_tele = false;
}

int MyTerrain2DGenerator::currentLevel() {
    auto& e = kes::engine();
    if (!e.hasStore()) return 0;
    return stored::read(e.store(), keys::level(run::Game::EnvirenmentNo));
}

kes::MaterialPtr MyTerrain2DGenerator::groundMaterial() const { return entry(TerrainMat, run::Game::EnvirenmentNo); }
kes::MaterialPtr MyTerrain2DGenerator::capMaterial() const { return entry(CapMat, run::Game::EnvirenmentNo); }

void MyTerrain2DGenerator::GenerateNextTerrain2D() {
    auto& e = kes::engine();
    const int level = currentLevel();
    TemplateChoice choice = templateChoice(level, _createdTerrains.empty(), first_tile);
    if (choice.special) first_tile = true;
    // The upper bound is left out of the draw, hence the + 1: a choice of 3 to 6 asks for range(3,
    // 7). A single candidate is taken without using the random generator.
    RandomNumber = choice.lo == choice.hi ? choice.lo : e.random().range(choice.lo, choice.hi + 1);

    // takeSpare and the cloning below index the template list unchecked and rely on this test.
    if (RandomNumber < 0 || RandomNumber >= int(TerrainTemplate.size())) {
        e.log().info("Tile template " + std::to_string(RandomNumber) + " is not assigned.");
        return;
    }
    kes::GameObject* tile = takeSpare(RandomNumber);
    if (!tile) tile = e.instantiate(TerrainTemplate[size_t(RandomNumber)], _nextTerrainPos);
    // Runs before the null check, so the spares are brought up to date even when no tile could be
    // made.
    refreshSpares(level);
    if (!tile) return;
    newTerrainObj = tile;
    _createdTerrains.push_back(tile);

    // The first tile gets no can, whatever fuel level is left over, since start fills the tank
    // only after laying it. Once set, GenerateFuel holds back further cans until it is cleared
    // elsewhere.
    if (run::Car::FuelLevel < catalogue::kFullTank / 2 && _createdTerrains.size() > 1 && !GenerateFuel) {
        GenerateFuel = true;
        // Child 0 of the holder is the can itself; the draw gives 1 or 2, the children that mark
        // where it may stand.
        size_t k = size_t(e.random().range(1, 3));
        kes::GameObject* holder = tile->child(tile_child::kFuelHolder);
        kes::GameObject* can = holder ? holder->child(0) : nullptr;
        kes::GameObject* spot = holder ? holder->child(k) : nullptr;
        if (can) {
            can->setActive(true);
            if (spot) can->transform().setPosition(spot->transform().position());
        }
        e.log().info("abc");
    }

    // Works on newTerrainObj, so it must come after that handle is set to this tile.
    Changmat();

    HazardModes m = hazardModesFor(level, {StoneMode, MountainMode, BladeMode, SpaceShipMode});
    StoneMode = m.stone, MountainMode = m.mountain, BladeMode = m.blade, SpaceShipMode = m.spaceship;

    if (StoneMode)
        if (auto* stones = tile->child(tile_child::kStoneSet)) stones->setActive(true);
    // A hazard shows only if its mode is on and the slot carries the matching tag; otherwise the
    // slot stays as the template has it.
    if (kes::GameObject* slot = tile->child(tile_child::kHazardSlot)) {
        if (MountainMode && slot->compareTag("Ground")) {
            slot->setActive(true);
            give(rendererOf(slot), groundMaterial());
        }
        if (BladeMode && slot->compareTag("blade")) slot->setActive(true);
        if (SpaceShipMode && slot->compareTag("spaceship")) slot->setActive(true);
    }
}

kes::GameObject* MyTerrain2DGenerator::takeSpare(int index) {
    auto it = std::find_if(spares_.begin(), spares_.end(), [&](const Spare& s) { return s.index == index; });
    if (it == spares_.end()) return nullptr;
    if (it->name != TerrainTemplate[size_t(index)].name) sparesStale_ = true;  // the scene assigned another template
    // A spare that is not ready yet stays in the list for a later draw, and the caller clones the
    // template instead. Stale spares are left for refreshSpares to sort out.
    if (sparesStale_ || !kes::engine().parkedReady(it->ticket)) return nullptr;
    kes::GameObject* tile = kes::engine().unpark(it->ticket, _nextTerrainPos);
    spares_.erase(it);
    sparesTaken_ = index;
    return tile;
}

void MyTerrain2DGenerator::refreshSpares(int level) {
    auto& e = kes::engine();
    // Asks about the tile after this one, so the "no tiles yet" argument is false even while the
    // first tile is being laid.
    TemplateChoice band = templateChoice(level, false, first_tile);
    // An empty band: no spare fits it, so the existing ones are dropped and none are built.
    if (!useSpares) band = {0, -1};
    const int taken = std::exchange(sparesTaken_, -1);
    if (!sparesStale_ && band.lo == sparesBand_.lo && band.hi == sparesBand_.hi) {
        // The same band: only the spare just used needs building again.
        if (taken >= 0)
            if (uint64_t ticket = e.park(TerrainTemplate[size_t(taken)]))
                spares_.push_back({taken, TerrainTemplate[size_t(taken)].name, ticket});
        return;
    }
    sparesBand_ = band;
    sparesStale_ = false;
    auto wanted = [&](const Spare& s) {
        return s.index >= band.lo && s.index <= band.hi && s.index < int(TerrainTemplate.size()) &&
               TerrainTemplate[size_t(s.index)].name == s.name;
    };
    // Spares that still fit the new band are kept. Going from 2-4 to 3-5 drops 2, keeps 3 and 4,
    // and the loop below parks only 5.
    std::erase_if(spares_, [&](const Spare& s) {
        if (wanted(s)) return false;
        e.dropParked(s.ticket);
        return true;
    });
    for (int i = std::max(0, band.lo); i <= band.hi && i < int(TerrainTemplate.size()); ++i) {
        const kes::TemplateRef& t = TerrainTemplate[size_t(i)];
        // An unknown template is left to the fresh build, which says so when it is drawn.
        if (!e.hasTemplate(t.name)) continue;
        if (std::none_of(spares_.begin(), spares_.end(), [&](const Spare& s) { return s.index == i; }))
            if (uint64_t ticket = e.park(t)) spares_.push_back({i, t.name, ticket});
    }
}

// Destroying the scene's objects does not reach parked spares, so their tickets are handed back
// here while the engine still exists.
void MyTerrain2DGenerator::onDestroy() {
    if (!kes::Engine::exists()) return;
    for (const Spare& s : spares_) kes::engine().dropParked(s.ticket);
    spares_.clear();
}

void MyTerrain2DGenerator::Changmat() {
    kes::GameObject* tile = newTerrainObj.get();
    if (!tile) return;
    give(rendererOf(tile), groundMaterial());
    give(rendererOf(tile->child(tile_child::kCap)), capMaterial());
}

// Hidden hazard slots are skipped.
void MyTerrain2DGenerator::redressAll() {
    for (auto& ref : _createdTerrains) {
        kes::GameObject* tile = ref.get();
        if (!tile) continue;
        give(rendererOf(tile), groundMaterial());
        give(rendererOf(tile->child(tile_child::kCap)), capMaterial());
        kes::GameObject* slot = tile->child(tile_child::kHazardSlot);
        if (slot && slot->activeSelf()) give(rendererOf(slot), groundMaterial());
    }
}

void MyTerrain2DGenerator::update() {
    Player = run::currentCar();
    kes::GameObject* car = Player.get();
    if (!car || car->isDestroyed()) return;

    // _nextTerrainPos is the newest tile's place, not a free one, so it moves before laying. With
    // it at 1000, a car at 1001 brings a tile at 2000, almost a full pitch ahead.
    if (car->transform().position().x > _nextTerrainPos.x) {
        _nextTerrainPos.x += kTilePitch;
        _nextTerrainPos.y = 0;
        GenerateNextTerrain2D();
    }
    // Tiles destroyed by someone else leave empty handles; they count until they are the oldest.
    if (_createdTerrains.size() > kMaxTiles) {
        if (kes::GameObject* oldest = _createdTerrains.front().get()) kes::engine().destroy(oldest);
        _createdTerrains.erase(_createdTerrains.begin());
    }
    // A request made while there is no car stays pending, because update returns before reaching
    // this.
    if (changemat_tele) {
        changemat_tele = false;
        redressAll();
    }
}

void MyTerrain2DGenerator::dumpState(nlohmann::json& j) const {
    nlohmann::json names = nlohmann::json::array();
    for (auto& t : TerrainTemplate) names.push_back(t.name);
    j["TerrainTemplate"] = std::move(names);
    auto matNames = [](const std::vector<kes::MaterialPtr>& list) {
        nlohmann::json a = nlohmann::json::array();
        // Unassigned materials are written as null, so positions still match the environment
        // numbers.
        for (auto& m : list) a.push_back(m ? nlohmann::json(m->name()) : nlohmann::json(nullptr));
        return a;
    };
    j["TerrainMat"] = matNames(TerrainMat);
    j["CapMat"] = matNames(CapMat);
    nlohmann::json tiles = nlohmann::json::array();
    for (auto& ref : _createdTerrains)
        if (auto* t = ref.get()) tiles.push_back({{"name", t->name}, {"x", t->transform().position().x}});
    j["liveTiles"] = std::move(tiles);
}

void MyTerrain2DGenerator::reflect(kes::ClassBuilder<MyTerrain2DGenerator>& c) {
    using G = MyTerrain2DGenerator;
    c.global("GenerateFuel", &GenerateFuel);
    c.field("Player", &G::Player)
        .field("_nextTerrainPos", &G::_nextTerrainPos)
        .field("newTerrainObj", &G::newTerrainObj)
        .field("_createdTerrains", &G::_createdTerrains)
        .field("RandomNumber", &G::RandomNumber)
        .field("first_tile", &G::first_tile)
        .field("changemat_tele", &G::changemat_tele)
        .field("MountainMode", &G::MountainMode)
        .field("BladeMode", &G::BladeMode)
        .field("StoneMode", &G::StoneMode)
        .field("SpaceShipMode", &G::SpaceShipMode);
    c.op("GenerateNextTerrain2D", &G::GenerateNextTerrain2D).op("Changmat", &G::Changmat);
    c.instance([] { return _instance.get(); });
}

}  // namespace kestrava
