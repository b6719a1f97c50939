// Plays a parsed script against a running game, frame by frame.
#pragma once

#include <functional>
#include <string>

#include "engine/app/app.h"
#include "engine/app/script.h"

namespace kes {

class InputSystem;
class Recorder;

/// Runs operation `op` of `className` on its live component, as `call` does: an empty text, or what
/// went wrong with the exit status in `status` (1 when no component lives, 2 for a bad name or arguments).
std::string callOperation(Engine& engine, const std::string& className, const std::string& op,
                          const std::vector<nlohmann::json>& args, int& status);

class ScriptRunner {
public:
    /// `step` runs one frame of the game (engine frame plus whatever the host
    /// does around it: drawing to a window, pacing).
    ScriptRunner(Engine& engine, const GameSetup& setup, const Options& options, std::function<void()> step);

    /// Runs every line; returns 0, 1 (a failed expect/until) or 2 (a bad
    /// line at run time). The one failure line goes to stderr.
    int run(const Script& script);

private:
    int runLine(const Script& script, const ScriptLine& l);
    int fail(const Script& script, const ScriptLine& l, int status, const std::string& what);
    void frames(long long n);
    std::string resolve(const Script& script, const std::string& file) const;

    Engine& engine_;
    const GameSetup& setup_;
    const Options& options_;
    std::function<void()> step_;
};

}  // namespace kes
