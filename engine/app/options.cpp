// The command line, parsed apart from the session so the parser's header stays out of the rest.
#include "engine/app/app.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kes {

// The fallback order is the setup's name, then the last path component of argv0, then "game".
// "/usr/games/racer" gives "racer"; a null or empty argv0, or one ending in a slash, gives "game".
std::string programName(const GameSetup& setup, const char* argv0) {
    if (!setup.program.empty()) return setup.program;
    std::string name = argv0 && *argv0 ? std::filesystem::path(argv0).filename().string() : std::string();
    return name.empty() ? std::string("game") : name;
}

// CLI11 writes most options straight into `o`; the size, seed, frame time and thread count go into
// locals first and are copied over after their own checks. On a status of 2, `o` may therefore be
// partly filled and should not be used.
std::optional<int> parseOptions(int argc, char** argv, const GameSetup& setup, Options& o) {
    const std::string prog = programName(setup, argc > 0 ? argv[0] : nullptr);
    const char* name = prog.c_str();
    CLI::App cli{setup.summary.empty() ? setup.title : setup.title + ": " + setup.summary, prog};
    cli.set_help_flag();  // added last, so the players' options lead the help
    // Players' options first; the ones for scripts, tests and tools in a group of their own.
    const std::string play = "Playing", tools = "Automation, tests and tools";
    auto* full = cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (F11 toggles)")->group(play);
    // Giving both window flags is a parse error, so the rest of the program never has to choose
    // between them.
    cli.add_flag("--windowed", o.windowed, "Start in a window")->group(play)->excludes(full);
    std::string size;
    cli.add_option("--size", size, "Window size in pixels (default 1280x720)")->type_name("WxH")->group(play);
    cli.add_flag("--nosound", o.noSound, "Play without sound")->group(play);
    cli.add_option("--data-dir", o.dataDir, "Where progress, settings, the log and screenshots live")
        ->type_name("DIR")
        ->group(play);
    cli.add_flag("--headless", o.headless, "No window and no audio device; draw off-screen")->group(tools);
    cli.add_option("--script", o.script, "Run FILE and exit when it ends")->type_name("FILE")->group(tools);
    // A local value plus the option's count keeps "not given" apart from an explicit seed of 0.
    uint64_t seed = 0;
    auto* seedOpt = cli.add_option("--seed", seed, "Seed of the random generator (default: from the clock)")->group(tools);
    std::string frameTime;
    cli.add_option("--frame-time", frameTime, "Length of one headless frame in seconds (0.0001 to 1)")
        ->type_name("S")
        ->group(tools);
    cli.add_option("--renderer", o.renderer, "Window drawing: gpu (when the system has an accelerated renderer) or software (default: the settings' choice, gpu at first)")
        ->check(CLI::IsMember({"gpu", "software"}))
        ->group(tools);
    std::string threads;
    cli.add_option("--threads", threads, "Threads that draw a frame, 1 to 8 (default: the machine's cores, up to 8)")
        ->type_name("N")
        ->group(tools);
    cli.add_option("--record", o.record, "Write what the player does as a script that replays it")
        ->type_name("FILE")
        ->group(tools);
    cli.add_option("--scene", o.scene, "Start in this scene (name or number), for testing and tools")->group(tools);
    cli.add_option("--font", o.font, "Draw texts with this font file instead of the game's own choice")
        ->type_name("FILE")
        ->group(tools);
    cli.add_option("--check-run", o.checkRun,
                   "Re-simulate the best run kept for WORLD:VEHICLE (or the run log FILE) on a scratch store and "
                   "compare its poses")
        ->group(tools);
    cli.add_flag("--developer", o.developer, "Show the developers' debug controls (they can wipe the saved progress)")
        ->group(tools);
    cli.add_option("--log-level", o.logLevel, "Debug log lines shown on stderr: info, warning, error or none")
        ->check(CLI::IsMember({"info", "warning", "warn", "error", "none", "off"}))
        ->group(tools);
    cli.set_help_flag("-h,--help", "Print this help and exit");
    cli.set_version_flag("--version", setup.title + " " + setup.version);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit() prints the help, the version or the error message and returns 0 only for the
        // first two. The library's various error codes are folded into 2, the status the checks
        // below use as well.
        int rc = cli.exit(e);
        return rc == 0 ? 0 : 2;
    }
    if (seedOpt->count()) o.seed = seed;
    if (!frameTime.empty()) {
        // NaN passes every range test and stops game time; only a finite number in range is a frame length.
        char* end = nullptr;
        const double v = std::strtod(frameTime.c_str(), &end);
        // strtod stops at the first character it cannot use, so the end pointer must reach the end
        // of the text: "0.02s" is refused although 0.02 was read.
        if (end != frameTime.c_str() + frameTime.size() || !std::isfinite(v) || v < 0.0001 || v > 1.0) {
            std::fprintf(stderr, "%s: --frame-time takes seconds from 0.0001 to 1, got '%s'\n", name,
                         shownText(frameTime, 80).c_str());
            return 2;
        }
        o.frameTime = float(v);
    }
    if (!threads.empty()) {
        // Exactly one character is accepted, which leaves nothing to overflow: "4" becomes 4,
        // while "0", "9", "04" and "16" are refused.
        const bool digits = threads.size() == 1 && threads[0] >= '1' && threads[0] <= '8';
        if (!digits) {
            std::fprintf(stderr, "%s: --threads takes a whole number from 1 to 8, got '%s'\n", name,
                         shownText(threads, 80).c_str());
            return 2;
        }
        o.threads = threads[0] - '0';
    }
    // Recorded apart from the numbers, because a given 1280x720 is otherwise indistinguishable
    // from the defaults.
    o.sizeGiven = !size.empty();
    if (!size.empty()) {
        // Reads one side as plain digits, with no sign or space allowed. Five characters reach at
        // most 99999, so the sum cannot overflow an int before the range test. `out` changes even
        // when the result is false, which is why the callers pass locals.
        auto side = [](std::string_view s, int& out) {
            if (s.empty() || s.size() > 5) return false;
            out = 0;
            for (char c : s) {
                if (c < '0' || c > '9') return false;
                out = out * 10 + (c - '0');
            }
            return out >= 64 && out <= 8192;
        };
        // The split is at the first x: "1280x720" gives 1280 and 720. A second x lands in the
        // height and fails as a non-digit, and a missing side is an empty text, which also fails.
        const size_t x = size.find_first_of("xX");
        int w = 0, h = 0;
        if (x == std::string::npos || !side(std::string_view(size).substr(0, x), w) ||
            !side(std::string_view(size).substr(x + 1), h)) {
            std::fprintf(stderr, "%s: --size takes WxH with each side 64 to 8192, got '%s'\n", name,
                         shownText(size, 80).c_str());
            return 2;
        }
        o.width = w;
        o.height = h;
    }
    // A headless run has no window to play in, so it must have a script or a run to check.
    if (o.headless && o.script.empty() && o.checkRun.empty()) {
        std::fprintf(stderr, "%s: --headless needs --script FILE\n", name);
        return 2;
    }
    return std::nullopt;
}

}  // namespace kes
