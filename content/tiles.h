// The track tile templates: a compact description per template (a height
// profile and what lies on it), validated when loaded, and the builder that
// turns one into a tile with the child layout the track generator expects.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"

namespace kestrava::content {

/// Every tile starts and ends at this height, level, so any two tiles join.
inline constexpr float kJoinHeight = 380;
inline constexpr float kTileLength = 1000;
/// The surface stays between these heights (gems and portals drop from 500).
inline constexpr float kLowestSurface = 100;
inline constexpr float kHighestSurface = 460;
/// Spacing of the surface samples along x.
inline constexpr float kSampleStep = 5;
/// The bottom of the ground fill.
inline constexpr float kGroundBottom = -250;
/// Number of tile templates.
inline constexpr int kTileTemplateCount = 51;

/// A control point of the height profile: x along the tile and the height
/// relative to kJoinHeight; `slope` pins the tangent (a ramp lip), NaN lets
/// the curve choose one without overshoot.
struct ProfilePoint {
    float x = 0, dy = 0;
    float slope = std::numeric_limits<float>::quiet_NaN();
};

struct CoinRow {
    float x = 0;     ///< first coin
    int count = 1;
    int value = 1;   ///< 1, 2, 5 or 10
    float lift = 0;  ///< extra height at the middle of the row (an arc over a jump)
};

struct StoneSpot {
    float x = 0, size = 3;
};

struct HazardSpec {
    enum class Kind { None, Mountain, Blade, Spaceship };
    Kind kind = Kind::None;
    float x = 0;
    float width = 0, height = 0;  ///< mountains only
};

struct TileDesc {
    std::string name;
    bool mud = true;  ///< surface tagged "Ground"
    std::vector<ProfilePoint> profile;
    std::vector<CoinRow> coins;
    std::vector<float> diamonds;
    std::vector<StoneSpot> stones;
    float fuel[2] = {300, 700};
    std::optional<std::pair<float, float>> water;  ///< x range holding a dip that a pool fills
    HazardSpec hazard;

    /// Surface height (world units above the tile's placement point) at x.
    float height(float x) const;
    /// Slope dy/dx of the surface at x.
    float slope(float x) const;
    /// The surface sampled every kSampleStep from 0 to kTileLength.
    std::vector<kes::Vec2> surface() const;
    /// The pool filling the dip of `water` up to its lower rim, if any.
    struct Pool {
        float left = 0, right = 0, level = 0, depth = 0;
    };
    std::optional<Pool> pool() const;
    /// Recomputes the curve after `profile` changed (the parser calls it).
    void prepare();

private:
    std::vector<float> tangents_;
};

/// Reads tile descriptions; false with `error` naming the template and the
/// field at the first fault (and `out` left empty).
bool parseTileDescs(const nlohmann::json& j, std::vector<TileDesc>& out, std::string& error);
/// The game's built-in tile descriptions (kTileTemplateCount of them, in index order).
const nlohmann::json& builtinTileDescriptions();
/// The built-in tiles, parsed once; empty (with the error logged) if invalid.
const std::vector<TileDesc>& tileDescs();

/// Template name of tile index i ("Tile07").
std::string tileTemplateName(int index);
/// Builds a tile at the origin: ground renderer and surface collider on the
/// root, then fuel holder, cap, hazard slot and stone set as children 0..3.
kes::GameObject& buildTile(kes::Engine& engine, const TileDesc& desc, const std::string& name);
/// Registers every built-in tile as an object template under tileTemplateName(i).
void registerTileTemplates(kes::Engine& engine);

}  // namespace kestrava::content
