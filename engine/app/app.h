// The application: command line, window or headless loop, script runner,
// state dump and session recording. The game hands in a GameSetup.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/script.h"
#include "engine/core/engine.h"
#include "engine/render/icon.h"

namespace kes {

struct Options {
    bool headless = false;
    std::string script;
    std::string dataDir;
    std::optional<uint64_t> seed;
    float frameTime = 1.0f / 60.0f;
    int width = 1280, height = 720;
    int threads = 0;  ///< drawing threads; 0 for the machine's default
    std::string renderer;  ///< window drawing: "gpu" or "software"; empty: the one in the settings
    bool fullscreen = false;
    bool sizeGiven = false;  ///< --size was on the command line
    bool windowed = false;  ///< --windowed: a window even if fullscreen was chosen before
    bool noSound = false;   ///< --nosound: the silent audio backend
    std::string font;       ///< --font FILE: tried before the game's own choice
    std::string record;
    std::string logLevel = "warning";
    bool developer = false;  ///< show debug controls (never on for players)
    std::string scene;  ///< start in this scene (name or number) instead of the first
    std::string checkRun;  ///< WORLD:VEHICLE (or a run log file) whose run is re-simulated and checked, instead of playing
};

/// What the game tells the platform about itself.
struct GameSetup {
    /// The name players see: the window's title, --help, --version and the log's first line.
    std::string title = "Game";
    /// The command's own name: the start of its error lines and of the files it keeps
    /// (log, lock, screenshots), and the data folder's name. Empty: the name it was run by.
    std::string program;
    std::string summary;  ///< what the game is, after the title in --help
    std::string version = "0.0.0";
    /// A data folder an older build used under the XDG data home (as "Company/Product"),
    /// moved to the program's own folder on first start; empty for none.
    std::string oldDataFolder;
    /// Registers scenes and templates; called once before the first scene loads.
    std::function<void(Engine&)> registerContent;
    int firstScene = 0;
    /// The class that `call NAME` and `btn` address.
    std::string controllerClass;
    std::string commandOperation;  ///< the dispatcher `btn WORD` calls
    /// Checks the game's data tables before anything starts; every line it
    /// returns is a fault (naming the item and the field) and stops the game
    /// with exit status 2.
    std::function<std::vector<std::string>()> checkData;
    /// Draws the window's icon; unset: the system's default.
    IconPainter icon;
    /// The game's own script verbs, by name (checked when the script is read, run in order).
    GameVerbs verbs;
    /// Re-simulates the run kept for `which` (WORLD:VEHICLE) in the settings store under `dataDir` and says whether
    /// it matches; the exit status (0 match, 1 diverged, 2 nothing to check). Unset: --check-run fails with 2.
    std::function<int(const std::string& which, const std::string& dataDir, const GameSetup& setup)> checkRun;
    /// Top-level entries the game adds to the state dump, by name.
    std::map<std::string, std::function<nlohmann::json()>> stateSections;
};

/// Parses the command line; returns an exit status to stop with (help,
/// version, bad options) or nullopt to go on.
std::optional<int> parseOptions(int argc, char** argv, const GameSetup& setup, Options& out);

/// `setup.program`, or the last part of the name the process was run by (`argv0`).
std::string programName(const GameSetup& setup, const char* argv0);

/// SIGTERM or SIGINT received by this process (its number), or 0. The first
/// one ends the session like the window's close button; a second one ends
/// the process at once.
int stopSignal();
/// Catches SIGTERM and SIGINT for stopSignal(); runApp does this itself.
void catchStopSignals();

/// The whole program: returns the process exit status.
int runApp(int argc, char** argv, const GameSetup& setup);

/// Adds `section` to every state object under `name` (the game's own entries; the run's setup sets them).
void setStateSection(const std::string& name, std::function<nlohmann::json()> section);
void clearStateSections();

/// The state object of the automation contract.
nlohmann::json buildState(Engine& engine);
/// The same state, but with only the objects a lookup of `path` can reach: what
/// `expect` and `until` read every frame without dumping the whole scene.
nlohmann::json buildStateFor(Engine& engine, std::string_view path);

}  // namespace kes
