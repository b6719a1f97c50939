#include "engine/app/app.h"

#include <SDL.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/app/player_settings.h"
#include "engine/app/recorder.h"
#include "engine/app/runner.h"
#include "engine/app/screenshot.h"
#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/input/input.h"
#include "engine/render/fonts.h"
#include "engine/render/render_system.h"
#include "engine/render/text_cache.h"
#include "engine/store/data_dir.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_system.h"

namespace kes {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void onStopSignal(int sig) {
    if (gStopSignal != 0) _exit(128 + sig);  // asked twice: do not wait for the frame to end
    gStopSignal = sig;
}

}  // namespace

int stopSignal() { return gStopSignal; }

void catchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

std::optional<int> parseOptions(int argc, char** argv, const GameSetup& setup, Options& o) {
    CLI::App cli{setup.title + ": a side-view physics driving game", "kestrava"};
    cli.set_help_flag();  // added last, so the players' options lead the help
    // Players' options first; the ones for scripts, tests and tools in a group of their own.
    const std::string play = "Playing", tools = "Automation, tests and tools";
    auto* full = cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (F11 toggles)")->group(play);
    cli.add_flag("--windowed", o.windowed, "Start in a window")->group(play)->excludes(full);
    std::string size;
    cli.add_option("--size", size, "Window size in pixels (default 1280x720)")->type_name("WxH")->group(play);
    cli.add_flag("--nosound", o.noSound, "Play without sound")->group(play);
    cli.add_option("--data-dir", o.dataDir, "Where progress, settings, the log and screenshots live")
        ->type_name("DIR")
        ->group(play);
    cli.add_flag("--headless", o.headless, "No window and no audio device; draw off-screen")->group(tools);
    cli.add_option("--script", o.script, "Run FILE and exit when it ends")->type_name("FILE")->group(tools);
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
        int rc = cli.exit(e);
        return rc == 0 ? 0 : 2;
    }
    if (seedOpt->count()) o.seed = seed;
    if (!frameTime.empty()) {
        // NaN passes every range test and stops game time; only a finite number in range is a frame length.
        char* end = nullptr;
        const double v = std::strtod(frameTime.c_str(), &end);
        if (end != frameTime.c_str() + frameTime.size() || !std::isfinite(v) || v < 0.0001 || v > 1.0) {
            std::fprintf(stderr, "kestrava: --frame-time takes seconds from 0.0001 to 1, got '%s'\n",
                         shownText(frameTime, 80).c_str());
            return 2;
        }
        o.frameTime = float(v);
    }
    if (!threads.empty()) {
        const bool digits = threads.size() == 1 && threads[0] >= '1' && threads[0] <= '8';
        if (!digits) {
            std::fprintf(stderr, "kestrava: --threads takes a whole number from 1 to 8, got '%s'\n",
                         shownText(threads, 80).c_str());
            return 2;
        }
        o.threads = threads[0] - '0';
    }
    o.sizeGiven = !size.empty();
    if (!size.empty()) {
        auto side = [](std::string_view s, int& out) {
            if (s.empty() || s.size() > 5) return false;
            out = 0;
            for (char c : s) {
                if (c < '0' || c > '9') return false;
                out = out * 10 + (c - '0');
            }
            return out >= 64 && out <= 8192;
        };
        const size_t x = size.find_first_of("xX");
        int w = 0, h = 0;
        if (x == std::string::npos || !side(std::string_view(size).substr(0, x), w) ||
            !side(std::string_view(size).substr(x + 1), h)) {
            std::fprintf(stderr, "kestrava: --size takes WxH with each side 64 to 8192, got '%s'\n",
                         shownText(size, 80).c_str());
            return 2;
        }
        o.width = w;
        o.height = h;
    }
    if (o.headless && o.script.empty() && o.checkRun.empty()) {
        std::fprintf(stderr, "kestrava: --headless needs --script FILE\n");
        return 2;
    }
    return std::nullopt;
}

namespace {

struct SdlGuard {
    bool ok = false;
    ~SdlGuard() {
        if (ok) SDL_Quit();
    }
};

}  // namespace

namespace {
int runSession(const Options& opt, Script& script, const GameSetup& setup);
}

int runApp(int argc, char** argv, const GameSetup& setup) {
    Options opt;
    if (auto rc = parseOptions(argc, argv, setup, opt)) return *rc;

    // A game whose tables are broken would start without a track or with a body the physics refuses.
    if (setup.checkData)
        if (auto faults = setup.checkData(); !faults.empty()) {
            for (const std::string& f : faults) std::fprintf(stderr, "kestrava: bad game data: %s\n", shownText(f).c_str());
            return 2;
        }

    // Read the script before anything else, so a bad one costs nothing.
    Script script;
    if (!opt.script.empty())
        if (auto e = loadScript(opt.script, script, &setup.verbs)) {
            std::fprintf(stderr, "%s\n", e->message.c_str());
            return 2;
        }

    if (opt.headless || !opt.checkRun.empty()) {
        // Never depend on what SDL would pick: no window, no sound device.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    SdlGuard sdl;
    Uint32 flags = SDL_INIT_VIDEO | SDL_INIT_EVENTS | (opt.headless ? 0 : SDL_INIT_GAMECONTROLLER);
    if (SDL_Init(flags) != 0) {
        std::fprintf(stderr, "kestrava: cannot start the display: %s\n", SDL_GetError());
        if (!opt.headless)
            std::fprintf(stderr, "No display? Play a script without a window:\n  kestrava --headless --script FILE\n");
        return 2;
    }
    sdl.ok = true;
    // After SDL, whose own handlers only queue a quit event a headless run never reads.
    catchStopSignals();

    if (!opt.checkRun.empty()) {
        if (!setup.checkRun) {
            std::fprintf(stderr, "kestrava: this build cannot check runs\n");
            return 2;
        }
        return setup.checkRun(opt.checkRun, opt.dataDir.empty() ? defaultDataDir() : opt.dataDir, setup);
    }
    return runSession(opt, script, setup);
}

namespace {

// kestrava.log becomes kestrava.log.1, .1 becomes .2 ..., the oldest goes: the last few sessions stay.
void rotateLogs(const std::string& file, int keep) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove(file + "." + std::to_string(keep), ec);
    for (int i = keep - 1; i >= 1; --i) fs::rename(file + "." + std::to_string(i), file + "." + std::to_string(i + 1), ec);
    fs::rename(file, file + ".1", ec);
}

int runSession(const Options& opt, Script& script, const GameSetup& setup) {
    std::string dataDir = opt.dataDir.empty() ? defaultDataDir() : opt.dataDir;
    std::string dirError;
    if (!ensureDir(dataDir, dirError)) {
        std::fprintf(stderr, "kestrava: cannot use the data folder %s: %s\n", dataDir.c_str(), dirError.c_str());
        return 2;
    }

    // A second copy of the game on the same folder only reads it: two writers would mix their purchases.
    InstanceLock instance(dataDir);
    const std::string logFile = (std::filesystem::path(dataDir) / (instance.owned() ? "kestrava.log" : "kestrava-2.log")).string();
    if (instance.owned()) rotateLogs(logFile, 4);

    Engine engine;
    engine.log().setConsoleLevel(Log::parseLevel(opt.logLevel).value_or(LogLevel::Warning));
    if (!engine.log().openFile(logFile))
        engine.log().warning("cannot write the log file in " + dataDir);
    uint64_t seed = opt.seed ? *opt.seed
                             : uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) & 0x7fffffff;
    engine.random().reseed(seed);
    engine.log().info(setup.title + " " + setup.version + ", seed " + std::to_string(seed));

    if (opt.threads > 0) setRasterThreads(opt.threads);
    engine.log().info("drawing on " + std::to_string(rasterThreads()) + " thread" + (rasterThreads() == 1 ? "" : "s"));

    const std::string storeFile = (std::filesystem::path(dataDir) / "settings.db").string();
    auto store = instance.owned() ? SettingsStore::open(storeFile, engine.log())
                                  : SettingsStore::openReadOnly(storeFile, engine.log());
    engine.setStore(store.get());
    std::string startNotice;
    if (!instance.owned()) {
        startNotice = "Kestrava is already running on this data folder: this copy will not save progress";
        engine.log().warning(startNotice + " (" + dataDir + ")");
    } else if (store->inMemory()) {
        startNotice = "Progress will not be saved: the data folder cannot be written";
    }

    InputSystem input(engine);
    input.setScreenSize(opt.width, opt.height);
    if (!engine.system<InputSystem>()) engine.addSystem(&input);
    UISystem& ui = UISystem::ensure(engine);  // after input, so the interface sees each frame's fresh pointers
    if (!startNotice.empty()) ui.showNotice(startNotice, 8);

    auto audio = AudioSystem::create(engine, opt.headless || opt.noSound);
    // Headless, a clip is made only if something plays it.
    if (!opt.headless && !opt.noSound) Synth::prepareInBackground();

    // Without a face every text of the game would be missing: say so and stop.
    FontFaces faces;
    std::string fontError;
    FontSources sources;
    sources.preferred = opt.font;
    if (!findFontFaces(sources, faces, fontError)) {
        std::fprintf(stderr, "kestrava: %s\n", fontError.c_str());
        return 2;
    }
    TextCache::setFontPaths(faces.regular, faces.bold);
    engine.log().info("font " + faces.regular + ", bold " + faces.bold);

    // A window opens as the player left it, unless the command line says otherwise.
    const PlayerSettings kept = PlayerSettings::read(*store);
    RenderConfig rc;
    rc.width = opt.width;
    rc.height = opt.height;
    if (!opt.headless && !opt.sizeGiven && kept.windowW) rc.width = kept.windowW, rc.height = kept.windowH;
    if (!opt.headless && kept.windowX != INT_MIN) rc.x = kept.windowX, rc.y = kept.windowY;
    rc.headless = opt.headless;
    rc.fullscreen = opt.fullscreen || (!opt.headless && kept.fullscreen && !opt.windowed);
    rc.vsync = kept.vsync;
    rc.pace = false;  // the frame cap paces the loop
    // The command line wins for this run; otherwise the settings panel's choice.
    rc.gpu = opt.renderer.empty() ? kept.gpu : opt.renderer == "gpu";
    rc.title = setup.title;
    std::string renderError;
    auto render = RenderSystem::create(engine, rc, renderError);
    if (!render) {
        std::fprintf(stderr, "kestrava: cannot open a window: %s\n", renderError.c_str());
        if (!opt.headless)
            std::fprintf(stderr, "No display? Play a script without a window:\n  kestrava --headless --script FILE\n");
        return 2;
    }
    // On a scaled display the window's points are not its pixels: pointers come in points.
    auto pointScale = [&] {
        SDL_Window* w = render->window();
        if (!w) return;
        int pw = 0, ph = 0, ww = 0, wh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        if (SDL_GetRenderer(w) && SDL_GetRendererOutputSize(SDL_GetRenderer(w), &pw, &ph) == 0 && ww > 0) {
            input.setPointScale(float(pw) / float(ww));
            input.setScreenSize(pw, ph);
        }
    };
    pointScale();
    if (SDL_Window* w = render->window(); w && setup.icon)
        if (SDL_Surface* icon = renderIcon(setup.icon, 64)) {
            SDL_SetWindowIcon(w, icon);
            SDL_FreeSurface(icon);
        }
    render->onScreenshot = [&ui](const std::string& path) {
        ui.showNotice("Screenshot saved: " + std::filesystem::path(path).filename().string());
    };
    render->setScreenshotFolder((std::filesystem::path(dataDir) / "screenshots").string());
    // Headless frames are drawn only when a screenshot asks, so long scripts stay fast.
    if (!opt.headless && !engine.system<RenderSystem>()) engine.addSystem(render.get());
    engine.addSystem(store.get());  // last: one commit after everything the frame wrote
    // Declared after every system, so it runs first on the way out: objects go
    // while audio, drawing and the store they use still exist.
    struct Teardown {
        Engine& engine;
        ~Teardown() { engine.destroyAllObjects(); }
    } teardown{engine};

    if (!opt.headless) {
        engine.urlOpener = [](const std::string& url) { SDL_OpenURL(url.c_str()); };
        engine.clipboardWriter = [](const std::string& text) { SDL_SetClipboardText(text.c_str()); };
        engine.screenSaverControl = [](bool never) { never ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver(); };
    }

    std::unique_ptr<Recorder> recorder;
    if (!opt.record.empty()) {
        recorder = std::make_unique<Recorder>(opt.record, seed, opt.frameTime, engine);
        if (!recorder->ok()) {
            std::fprintf(stderr, "kestrava: cannot write the recording %s\n", opt.record.c_str());
            return 2;
        }
    }

    engine.setDeveloperMode(opt.developer);
    if (setup.registerContent) setup.registerContent(engine);
    for (auto& [name, section] : setup.stateSections) setStateSection(name, section);
    if (engine.sceneCount() == 0) {
        std::fprintf(stderr, "kestrava: the game registered no scenes\n");
        return 2;
    }
    if (opt.scene.empty()) {
        engine.loadScene(setup.firstScene);
    } else {
        char* end = nullptr;
        long n = std::strtol(opt.scene.c_str(), &end, 10);
        if (end && *end == 0 && n >= 0 && n < engine.sceneCount())
            engine.loadScene(int(n));
        else
            engine.loadScene(opt.scene);
        if (engine.activeScene().number() < 0 || engine.activeScene().name() == "Empty") {
            std::fprintf(stderr, "kestrava: no scene '%s'\n", opt.scene.c_str());
            return 2;
        }
    }

    SettingsApplier settings(engine, audio.get(), render.get());
    bool windowOpen = !opt.headless;
    auto pumpEvents = [&]() {
        if (!windowOpen) return;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) engine.quit();
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) pointScale();
            input.handleEvent(e);
            render->handleEvent(e);
            if (e.type == SDL_WINDOWEVENT &&
                (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
                settings.windowChanged();
            if (recorder) recorder->observe(e);
        }
    };
    // Sound stops while the window is away and comes back with it.
    struct AwayAudio : EngineSystem {
        InputSystem& input;
        AudioSystem& audio;
        AwayAudio(InputSystem& i, AudioSystem& a) : input(i), audio(a) {}
        void beginFrame() override { audio.setAway(!input.appActive()); }
    } awayAudio{input, *audio};
    engine.addSystem(&awayAudio);
    struct RemoveAway {
        Engine& e;
        EngineSystem* s;
        ~RemoveAway() { e.removeSystem(s); }
    } removeAway{engine, &awayAudio};

    if (!opt.script.empty()) {
        // Scripted: every frame lasts exactly --frame-time, with or without a window.
        auto step = [&]() {
            pumpEvents();
            if (recorder) recorder->beginFrame();
            engine.frame(opt.frameTime);
            if (windowOpen) SDL_Delay(Uint32(opt.frameTime * 1000));
            if (stopSignal()) engine.quit();
        };
        ScriptRunner runner(engine, setup, opt, step);
        int status = runner.run(script);
        if (recorder) recorder->finish();
        if (int sig = stopSignal()) {
            // Every frame so far committed its writes; nothing of the next one began.
            store->commit();
            if (opt.headless) {
                std::fprintf(stderr, "kestrava: stopped by signal %d after frame %lld\n", sig,
                             static_cast<long long>(engine.time().frameCount));
                return 128 + sig;
            }
        }
        return status;
    }

    // Interactive: real frame times, paced by vsync or to 60 frames per second.
    // A recording session simulates fixed frames so its replay is exact.
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    // Every ten seconds the log says how smoothly the game ran, for bug reports.
    auto rateFrom = last;
    int framesSince = 0;
    float slowest = 0;
    while (!engine.quitRequested()) {
        pumpEvents();
        if (stopSignal()) engine.quit();  // as the close button does
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        ++framesSince;
        slowest = std::max(slowest, dt);
        if (float span = std::chrono::duration<float>(now - rateFrom).count(); span >= 10) {
            engine.log().info("frame rate " + std::to_string(int(framesSince / span + 0.5f)) + " fps, slowest frame " +
                              std::to_string(int(slowest * 1000 + 0.5f)) + " ms");
            rateFrom = now;
            framesSince = 0;
            slowest = 0;
        }
        if (recorder) {
            recorder->beginFrame();
            dt = opt.frameTime;
        }
        engine.frame(dt);
        auto spent = std::chrono::duration<float>(clock::now() - now).count();
        if (const float least = settings.minFrameSeconds(); spent < least) SDL_Delay(Uint32((least - spent) * 1000));
    }
    if (recorder) recorder->finish();
    store->commit();
    return 0;
}

}  // namespace

bool takeScreenshot(Engine& engine, const std::string& path, std::string& error) {
    RenderSystem* r = RenderSystem::current();
    if (!r) {
        error = "this build draws nothing: no screenshot";
        return false;
    }
    (void)engine;
    r->drawFrame();  // headless frames are drawn on demand
    return r->screenshot(path, error);
}

}  // namespace kes
