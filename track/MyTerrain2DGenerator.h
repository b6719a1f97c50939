// The track generator: streams tiles ahead of the vehicle, picks them by the
// environment's stored level, dresses them in the world's materials and
// decides which of their hidden set pieces to show.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/render/material.h"
#include "runstate/RunState.h"
#include "track/tile_rules.h"

namespace kestrava {

/// Child indices every tile template follows.
namespace tile_child {
inline constexpr size_t kFuelHolder = 0;
inline constexpr size_t kCap = 1;
inline constexpr size_t kHazardSlot = 2;
inline constexpr size_t kStoneSet = 3;
}  // namespace tile_child

class MyTerrain2DGenerator : public kes::Component {
public:
    static constexpr const char* kClassName = "MyTerrain2DGenerator";

    /// Distance between the placement points of two neighbouring tiles.
    static constexpr float kTilePitch = 1000;
    /// Live tiles kept after each frame tick.
    static constexpr size_t kMaxTiles = 5;

    // --- fields, in declaration order (the first four are scene data)
    kes::Ref<kes::GameObject> Player;
    std::vector<kes::TemplateRef> TerrainTemplate;
    std::vector<kes::MaterialPtr> TerrainMat;
    std::vector<kes::MaterialPtr> CapMat;
    kes::Vec3 _nextTerrainPos{};
    kes::Ref<kes::GameObject> newTerrainObj;
    std::vector<kes::Ref<kes::GameObject>> _createdTerrains;
    int RandomNumber = 0;
    bool first_tile = false;
    bool changemat_tele = false;
    bool MountainMode = false;
    bool BladeMode = false;
    bool StoneMode = false;
    bool SpaceShipMode = false;

    // --- class-wide
    static inline kes::Ref<MyTerrain2DGenerator> _instance;
    static inline bool& GenerateFuel = run::World::GenerateFuel;
    static MyTerrain2DGenerator* Instance() { return _instance.get(); }
    /// Keep a spare of every template the level band can draw, built off the
    /// scene ahead of time, so laying a tile only lets one in (off to compare).
    static inline bool useSpares = true;

    void awake();
    void start();
    void update();
    void onDestroy();

    /// Lays one tile at _nextTerrainPos.
    void GenerateNextTerrain2D();
    /// Dresses the newest tile: ground and cap materials of the current world.
    void Changmat();

    /// The environment's stored level, read now.
    static int currentLevel();
    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<MyTerrain2DGenerator>& c);

private:
    kes::MaterialPtr groundMaterial() const;
    kes::MaterialPtr capMaterial() const;
    void redressAll();
    /// The drawn template's spare let in at _nextTerrainPos, or nullptr when none is ready.
    kes::GameObject* takeSpare(int index);
    /// Keeps one spare per template of the band the next tile draws from at `level`.
    void refreshSpares(int level);

    struct Spare {
        int index;
        std::string name;  // the template it was built from: the scene may assign another
        uint64_t ticket;
    };
    std::vector<Spare> spares_;  // outside the scene, so not a field anyone sees
    // The band the spares are kept for, and a spare taken since: the next refresh parks only that one.
    TemplateChoice sparesBand_{0, -1};
    int sparesTaken_ = -1;
    bool sparesStale_ = true;
};

}  // namespace kestrava
