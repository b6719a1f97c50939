/*
 * Pure lookups from a stored level to an inclusive range of template indices and to a set of
 * hazard flags. Levels are tested from the lowest up, so the first match wins.
 */
#include "track/tile_rules.h"

namespace kestrava {

TemplateChoice templateChoice(int level, bool openingTile, bool firstTileDone) {
    if (openingTile || level <= 1) return {0, 3};
    if (level == 2) return firstTileDone ? TemplateChoice{0, 3} : TemplateChoice{kSpecialTemplate, kSpecialTemplate, true};
    struct Band {
        int upTo, lo, hi;
    };
    static constexpr Band bands[] = {{10, 0, 8},   {20, 0, 13},  {30, 10, 19}, {40, 15, 24}, {50, 20, 29},
                                     {60, 25, 39}, {70, 30, 44}, {80, 35, 48}};
    // Level 25 passes the bounds 10 and 20 and takes 10..19; a level above 80 matches no band and
    // gets 0..50.
    for (const Band& b : bands)
        if (level <= b.upTo) return {b.lo, b.hi};
    return {0, 50};
}

HazardModes hazardModesFor(int level, HazardModes m) {
    if (level <= 8) {
        // Up to level 14 only `stone` is written; the other three flags keep the caller's values.
        m.stone = false;
    } else if (level <= 14) {
        m.stone = true;
    } else if (level <= 24) {
        m = {true, true, false, false};
    } else if (level <= 34) {
        m = {true, false, true, false};
    } else if (level <= 44) {
        m = {true, false, false, true};
    } else if (level <= 49) {
        m = {true, true, true, true};
    } else {
        m = {false, true, true, true};
    }
    return m;
}

}  // namespace kestrava
