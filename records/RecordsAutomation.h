// The records' part of the automation contract: the `replay` script verb and
// the `records` and `replay` entries of the state dump.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kes {
class Engine;
}

namespace kestrava {

/// Checks the words of `replay start|pause|resume|stop | speed 1|2|4 | seek SECONDS`: what is wrong, or empty.
std::string checkReplayVerb(const std::vector<std::string>& args);
/// Runs them on the scene's replay: what was wrong (nothing to replay), or empty.
std::string runReplayVerb(const std::vector<std::string>& args);

/// The --check-run tool: re-simulates the best run of WORLD:VEHICLE kept under `dataDir`, or the run log in the file
/// `which` names, and prints the verdict; 0 when it matches, 1 when it diverges, 2 when there is no such run or the
/// words are wrong.
int checkKeptRun(const std::string& which, const std::string& dataDir,
                 const std::function<void(kes::Engine&)>& registerContent);

/// Per world and vehicle that has records: distance, air time, combo, score and whether the best log is kept;
/// also the ghost switch and the run that just ended with what it beat.
nlohmann::json recordsState();
/// Whether a run can be replayed, and whether a replay plays, paused, its speed, time and length.
nlohmann::json replayState();

}  // namespace kestrava
