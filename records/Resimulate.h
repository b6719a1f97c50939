// Re-simulates a logged run from what it started from (the stored values,
// the random generator, the physics clock) and its inputs, frame by frame, in
// an engine and store of its own, and compares the poses with the logged ones.
//
// Class-wide fields are shared by every engine of a process, so a check runs
// where no game is being played: its own process (--check-run) or a test.
#pragma once

#include <functional>
#include <string>

#include "engine/core/engine.h"
#include "records/RunLog.h"

namespace kestrava {

class GameManager;

struct ResimResult {
    bool matches = false;
    size_t compared = 0;      ///< samples compared
    float worstError = 0;     ///< largest distance between a logged and a re-simulated position, units
    float divergedAt = -1;    ///< run time of the first sample beyond the tolerance, -1 if none
    std::string message;      ///< one line for players and logs
};

/// Position error a sample may show and still count as the same run: quantisation and interpolation.
inline constexpr float kResimTolerance = 0.25f;

/// `registerContent` registers the game's scenes (scene 0 is the game scene).
ResimResult resimulate(const RunLog& log, const std::function<void(kes::Engine&)>& registerContent,
                       float tolerance = kResimTolerance);

/// Starts a run from the main menu as the menu's start button does: the world and vehicle chosen, the menus
/// hidden, the driving interface shown, then `GameStart`.
void startRunFromMenu(GameManager& gm, int world, int vehicle);

/// Class-wide flags kept in RunLog::carried, set back before a re-simulated run starts.
uint16_t carriedFlags();
void restoreCarriedFlags(uint16_t bits);

}  // namespace kestrava
