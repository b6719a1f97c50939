// The generator's choice tables: which templates a tile may come from and
// which set pieces it shows, by the environment's stored level.
#pragma once

namespace kestrava {

/// Template indices lo..hi inclusive; `special` is the level-2 showpiece.
struct TemplateChoice {
    int lo = 0, hi = 3;
    bool special = false;
};

/// The choice for a new tile. `openingTile`: no tile is alive yet;
/// `firstTileDone`: the level-2 showpiece was laid in this run.
TemplateChoice templateChoice(int level, bool openingTile, bool firstTileDone);

/// The index of the level-2 showpiece tile.
inline constexpr int kSpecialTemplate = 31;

struct HazardModes {
    bool stone = false, mountain = false, blade = false, spaceship = false;
    bool operator==(const HazardModes&) const = default;
};

/// The modes for the next tile; rows that leave a mode unchanged keep `m`'s value.
HazardModes hazardModesFor(int level, HazardModes m);

}  // namespace kestrava
