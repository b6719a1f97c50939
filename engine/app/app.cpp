#include "engine/app/app.h"

#include <SDL.h>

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

namespace {

struct SdlGuard {
    bool ok = false;
    ~SdlGuard() {
        if (ok) SDL_Quit();
    }
};

}  // namespace

namespace {
int runSession(const Options& opt, Script& script, const GameSetup& setup, const std::string& prog);
}

int runApp(int argc, char** argv, const GameSetup& setup) {
    const std::string prog = programName(setup, argc > 0 ? argv[0] : nullptr);
    const char* name = prog.c_str();
    Options opt;
    if (auto rc = parseOptions(argc, argv, setup, opt)) return *rc;

    // A game whose tables are broken would start without a track or with a body the physics refuses.
    if (setup.checkData)
        if (auto faults = setup.checkData(); !faults.empty()) {
            for (const std::string& f : faults) std::fprintf(stderr, "%s: bad game data: %s\n", name, shownText(f).c_str());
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
        std::fprintf(stderr, "%s: cannot start the display: %s\n", name, SDL_GetError());
        if (!opt.headless)
            std::fprintf(stderr, "No display? Play a script without a window:\n  %s --headless --script FILE\n", name);
        return 2;
    }
    sdl.ok = true;
    // After SDL, whose own handlers only queue a quit event a headless run never reads.
    catchStopSignals();

    if (!opt.checkRun.empty()) {
        if (!setup.checkRun) {
            std::fprintf(stderr, "%s: this build cannot check runs\n", name);
            return 2;
        }
        return setup.checkRun(opt.checkRun, opt.dataDir.empty() ? defaultDataDir(prog, setup.oldDataFolder) : opt.dataDir, setup);
    }
    return runSession(opt, script, setup, prog);
}

namespace {

// game.log becomes game.log.1, .1 becomes .2 ..., the oldest goes: the last few sessions stay.
void rotateLogs(const std::string& file, int keep) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove(file + "." + std::to_string(keep), ec);
    for (int i = keep - 1; i >= 1; --i) fs::rename(file + "." + std::to_string(i), file + "." + std::to_string(i + 1), ec);
    fs::rename(file, file + ".1", ec);
}

int runSession(const Options& opt, Script& script, const GameSetup& setup, const std::string& prog) {
    const char* name = prog.c_str();
    std::string dataDir = opt.dataDir.empty() ? defaultDataDir(prog, setup.oldDataFolder) : opt.dataDir;
    std::string dirError;
    if (!ensureDir(dataDir, dirError)) {
        std::fprintf(stderr, "%s: cannot use the data folder %s: %s\n", name, dataDir.c_str(), dirError.c_str());
        return 2;
    }

    // A second copy of the game on the same folder only reads it: two writers would mix their purchases.
    InstanceLock instance(dataDir, prog);
    const std::string logFile = (std::filesystem::path(dataDir) / (prog + (instance.owned() ? ".log" : "-2.log"))).string();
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
        startNotice = setup.title + " is already running on this data folder: this copy will not save progress";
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

    // Without a face every text of the game would be missing: say so and stop.
    FontFaces faces;
    std::string fontError;
    FontSources sources;
    sources.preferred = opt.font;
    if (!findFontFaces(sources, faces, fontError)) {
        std::fprintf(stderr, "%s: %s\n", name, fontError.c_str());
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
    rc.screenshotPrefix = prog;
    std::string renderError;
    auto render = RenderSystem::create(engine, rc, renderError);
    if (!render) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n", name, renderError.c_str());
        if (!opt.headless)
            std::fprintf(stderr, "No display? Play a script without a window:\n  %s --headless --script FILE\n", name);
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
        recorder = std::make_unique<Recorder>(opt.record, seed, opt.frameTime, engine, setup.title, prog);
        if (!recorder->ok()) {
            std::fprintf(stderr, "%s: cannot write the recording %s\n", name, opt.record.c_str());
            return 2;
        }
    }

    engine.setDeveloperMode(opt.developer);
    if (setup.registerContent) setup.registerContent(engine);
    // Headless, a clip is made only if something plays it.
    if (!opt.headless && !opt.noSound) Synth::prepareInBackground();
    for (auto& [name, section] : setup.stateSections) setStateSection(name, section);
    if (engine.sceneCount() == 0) {
        std::fprintf(stderr, "%s: the game registered no scenes\n", name);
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
            std::fprintf(stderr, "%s: no scene '%s'\n", name, opt.scene.c_str());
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
                std::fprintf(stderr, "%s: stopped by signal %d after frame %lld\n", name, sig,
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
