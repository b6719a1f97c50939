/*
 * Executes a parsed script line by line against a live engine. run() hands each line to runLine(),
 * which reads the words for names and the already converted values for numbers, then injects
 * input, steps frames, calls component operations or checks state. Time advances only through the
 * step_ callback, so a verb that doesn't call it takes effect in whatever frame a later line runs.
 * A status of 0 means go on; any other comes with one message on stderr and ends the run. The code
 * relies on parsing having checked word counts and value types.
 */
#include "engine/app/runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/app/screenshot.h"
#include "engine/core/reflect.h"
#include "engine/input/input.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"

namespace kes {

namespace {

// A value as a message shows it: texts escaped, never a throw on bad UTF-8.
std::string describe(const nlohmann::json& v) {
    // The text is cut at about 200 characters, so a long value can't swamp the failure message.
    if (v.is_string()) return "\"" + shownText(v.get_ref<const std::string&>(), 200) + "\"";
    // The replace handler puts a substitute character where a nested text is not valid UTF-8; the
    // default handler would throw.
    return shownText(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 200);
}

// A pointer position far off any screen is still a position, never an overflow.
float pixel(const nlohmann::json& v) { return float(std::clamp(v.get<double>(), -1e6, 1e6)); }

// The component an operation of `className` runs on: the class's own instance accessor, else
// the first live component of that class, active ones first.
Component* liveComponent(Engine& engine, const std::string& className) {
    // An accessor that yields null or a destroyed component doesn't end the search; the scan below
    // still runs.
    if (const ClassInfo* info = ClassRegistry::get().find(className); info && info->liveInstance)
        if (Component* c = info->liveInstance(); c && !c->destroyed_) return c;
    // Remembers the first inactive match while the scan goes on looking for an active one, so an
    // inactive component is used only when no active one exists.
    Component* inactive = nullptr;
    for (GameObject* o : engine.allObjects())
        for (auto& c : o->components())
            if (!c->destroyed_ && className == c->className()) {
                if (o->activeInHierarchy()) return c.get();
                if (!inactive) inactive = c.get();
            }
    return inactive;
}

}  // namespace

// Looks up the operation before the component, so a misspelt name is reported as status 2 even
// when no such component lives. On success it returns an empty text and sets status to 0; status
// is set on every path.
std::string callOperation(Engine& engine, const std::string& className, const std::string& op,
                          const std::vector<nlohmann::json>& args, int& status) {
    const ClassInfo* info = ClassRegistry::get().find(className);
    if (!info || info->ops.find(op) == info->ops.end()) {
        status = 2;
        return "no operation " + className + "." + op;
    }
    Component* c = liveComponent(engine, className);
    if (!c) {
        status = 1;
        return "expected a live " + className + " for " + op + ", found none";
    }
    // The operation reports through its returned text: empty means it worked, anything else is
    // treated as a bad call and gets the class and operation name in front.
    std::string e = info->ops.find(op)->second(*c, args);
    if (!e.empty()) {
        status = 2;
        return className + "." + op + " " + e;
    }
    status = 0;
    return {};
}

ScriptRunner::ScriptRunner(Engine& engine, const GameSetup& setup, const Options& options, std::function<void()> step)
    : engine_(engine), setup_(setup), options_(options), step_(std::move(step)) {}

int ScriptRunner::run(const Script& script) {
    // Sets the point from which expect-log searches, so messages logged before the script started
    // can't satisfy it.
    engine_.log().mark();
    for (const ScriptLine& l : script.lines) {
        int status = runLine(script, l);
        if (status != 0) return status;
        // Writes made by a verb outside a frame are kept as the line leaves them.
        if (engine_.hasStore()) engine_.store().commit();
        // A quit requested by the game ends the script early but successfully; the remaining lines
        // are not run.
        if (engine_.quitRequested()) break;
    }
    return 0;
}

// Prints "path:line: message" and hands back the given status, so callers can write "return
// fail(...)". Path and message are escaped, which keeps a line break inside either from splitting
// the report.
int ScriptRunner::fail(const Script& script, const ScriptLine& l, int status, const std::string& what) {
    const std::string text = shownText(script.path) + ":" + std::to_string(l.line) + ": " + shownText(what, 400);
    std::fprintf(stderr, "%s\n", text.c_str());
    return status;
}

// Checks for quit before each step, so a large count stops soon after the game asks to end.
void ScriptRunner::frames(long long n) {
    for (long long i = 0; i < n && !engine_.quitRequested(); ++i) step_();
}

// Relative output files land beside the script, not in the working directory: "out.png" in
// "tests/a.txt" becomes "tests/out.png". Absolute paths are kept.
std::string ScriptRunner::resolve(const Script& script, const std::string& file) const {
    std::filesystem::path p(file);
    if (p.is_absolute() || script.folder.empty()) return p.string();
    return (std::filesystem::path(script.folder) / p).string();
}

int ScriptRunner::runLine(const Script& script, const ScriptLine& l) {
    // words and values run in parallel: values[i] is the converted form of w[i], and null where
    // parsing stored nothing. That is why the branches below use get<>() without checking types.
    const auto& w = l.words;
    const std::string& verb = w[0];
    InputSystem* input = InputSystem::current();
    // Returns 0 when input exists, otherwise the failure status, already reported.
    auto needInput = [&]() { return input ? 0 : fail(script, l, 2, "this build has no input system"); };
    // "down", "up" or "tap" (down, a frame, up, a frame) of a key or pad button; false for an unknown name.
    auto pressOrTap = [&](bool (InputSystem::*inject)(std::string_view, bool), const std::string& name,
                          const std::string& how) {
        // For "down" and "up" no frame runs; the script decides how long the button stays held.
        if (how != "tap") return (input->*inject)(name, how == "down");
        if (!(input->*inject)(name, true)) return false;
        // The frame between press and release lets the game see the button held. The second frame
        // lets it see the release before the next line runs.
        step_();
        (input->*inject)(name, false);
        step_();
        return true;
    };

    if (verb == "frames") {
        frames(l.values[1].get<long long>());
        return 0;
    }
    if (verb == "seconds") {
        double s = l.values[1].get<double>();
        double end = engine_.time().unscaledTime + s;
        // Frames are whole: run until at least S seconds have passed.
        while (engine_.time().unscaledTime + 1e-6 < end && !engine_.quitRequested()) step_();
        return 0;
    }
    if (verb == "expect" || verb == "until") {
        const nlohmann::json& expected = l.values[3];
        const std::string& path = w[1];
        const std::string& op = w[2];
        // "expect" looks once at the present state and runs no frame, while "until" below keeps
        // stepping.
        if (verb == "expect") {
            nlohmann::json found = lookupPath(buildStateFor(engine_, path), path);
            if (compareValues(found, op, expected)) return 0;
            return fail(script, l, 1,
                        "expected " + path + " " + op + " " + describe(expected) + ", found " + describe(found));
        }
        // Six words means that "within S" was given: until, path, operator, value, within, S.
        // Otherwise the limit is 60 seconds.
        double within = w.size() == 6 ? l.values[5].get<double>() : 60.0;
        double end = engine_.time().unscaledTime + within;
        for (;;) {
            // The condition is tested before the deadline and before any step. One that already
            // holds costs no frame, "within 0" still gets one look, and a value reached on the
            // last frame counts.
            nlohmann::json found = lookupPath(buildStateFor(engine_, path), path);
            if (compareValues(found, op, expected)) return 0;
            if (stopSignal()) return 0;  // the run ends at the signal, not as a failed wait
            if (engine_.time().unscaledTime + 1e-6 >= end || engine_.quitRequested())
                return fail(script, l, 1,
                            "expected " + path + " " + op + " " + describe(expected) + " within " +
                                (w.size() == 6 ? w[5] : std::string("60")) + " s, found " + describe(found));
            step_();
        }
    }
    if (verb == "btn") {
        int status = 0;
        // The word is passed on as text even when it looks like a number, unlike the arguments of
        // "call".
        std::string e = callOperation(engine_, setup_.controllerClass, setup_.commandOperation, {nlohmann::json(w[1])}, status);
        return e.empty() ? 0 : fail(script, l, status, e);
    }
    if (verb == "call") {
        // Without a dot the operation belongs to the game's controller class. "call Door.open 3"
        // splits at the first dot into class Door and operation open, with the number 3 as its
        // argument.
        std::string cls = setup_.controllerClass, op = w[1];
        if (auto dot = op.find('.'); dot != std::string::npos) {
            cls = op.substr(0, dot);
            op = op.substr(dot + 1);
        }
        std::vector<nlohmann::json> args;
        // Arguments start at the third word and use the converted values, so 3 arrives as a number
        // and "3" in quotes as a text.
        for (size_t i = 2; i < w.size(); ++i) args.push_back(l.values[i]);
        int status = 0;
        std::string e = callOperation(engine_, cls, op, args, status);
        return e.empty() ? 0 : fail(script, l, status, e);
    }
    if (verb == "tap") {
        if (int e = needInput()) return e;
        Vec2 at;
        // Two words mean a control's name, three mean X and Y; parsing let no other count through.
        if (w.size() == 2) {
            GameObject* o = engine_.find(w[1]);
            UISystem* ui = UISystem::current();
            if (!o || !ui || !o->getComponent<RectTransform>())
                return fail(script, l, 1, "expected an active interface control named \"" + w[1] + "\", found none");
            // The position is taken when the line runs, so a control that has moved is still hit
            // at its present centre.
            at = ui->rectOf(*o).center();
        } else {
            at = {pixel(l.values[1]), pixel(l.values[2])};
        }
        input->injectPointerDown(InputSystem::kMousePointer, at);
        // Press and release fall in separate frames, so the game can see the pointer down before
        // it goes up.
        step_();
        input->injectPointerUp(InputSystem::kMousePointer);
        step_();
        return 0;
    }
    if (verb == "pointer") {
        // These verbs only change the pointer's state. The script needs a following "frames" or
        // similar line for the game to react.
        if (int e = needInput()) return e;
        if (w[1] == "up")
            input->injectPointerUp(InputSystem::kMousePointer);
        else if (w[1] == "down")
            input->injectPointerDown(InputSystem::kMousePointer, {pixel(l.values[2]), pixel(l.values[3])});
        else
            input->injectPointerMove(InputSystem::kMousePointer, {pixel(l.values[2]), pixel(l.values[3])});
        return 0;
    }
    if (verb == "touch") {
        if (int e = needInput()) return e;
        // Parsing limited the finger number to 0 to 9, so the narrowing to int loses nothing.
        int id = int(l.values[2].get<long long>());
        if (w[1] == "up")
            input->injectPointerUp(id);
        else if (w[1] == "down")
            input->injectPointerDown(id, {pixel(l.values[3]), pixel(l.values[4])});
        else
            input->injectPointerMove(id, {pixel(l.values[3]), pixel(l.values[4])});
        return 0;
    }
    if (verb == "mouse") {
        if (int e = needInput()) return e;
        if (w[1] == "move") {
            input->injectMouseMove({pixel(l.values[2]), pixel(l.values[3])});
            return 0;
        }
        int button = int(l.values[2].get<long long>());
        // "mouse up" carries no coordinates, so the release happens wherever the mouse was last
        // placed.
        Vec2 at = w[1] == "down" ? Vec2{pixel(l.values[3]), pixel(l.values[4])} : input->mousePosition();
        input->injectMouseButton(button, w[1] == "down", at);
        return 0;
    }
    if (verb == "pad") {
        if (int e = needInput()) return e;
        if (w[1] == "axis") {
            // Parsing checks only that the value is a number; the range is enforced here, so 2.5
            // acts as 1.
            if (!input->injectPadAxis(w[2], float(std::clamp(l.values[3].get<double>(), -1.0, 1.0))))
                return fail(script, l, 2, "unknown gamepad axis '" + w[2] + "' (Horizontal, Vertical, Throttle, Brake)");
            return 0;
        }
        if (pressOrTap(&InputSystem::injectPadButton, w[2], w[3])) return 0;
        return fail(script, l, 2,
                    "unknown gamepad button '" + w[2] + "' (A, B, X, Start, DpadLeft, DpadRight, DpadUp, DpadDown)");
    }
    if (verb == "key") {
        if (int e = needInput()) return e;
        // The words are swapped compared with "pad button": here the action comes before the name,
        // as in key tap "Space".
        if (pressOrTap(&InputSystem::injectKey, w[2], w[1])) return 0;
        return fail(script, l, 2, "unknown key name '" + shownText(w[2], 80) + "'");
    }
    if (verb == "window") {
        if (int e = needInput()) return e;
        if (w[1] == "blur" || w[1] == "focus") {
            // Held input is let go before the focus loss is announced, so nothing stays pressed
            // while the window is in the background.
            if (w[1] == "blur") input->releaseAll();
            input->injectWindowFocus(w[1] == "focus");
        } else {
            input->injectWindowMinimised(w[1] == "minimise");
        }
        return 0;
    }
    if (verb == "store") {
        if (!engine_.hasStore()) return fail(script, l, 2, "no settings store is open");
        if (w[1] == "clear")
            engine_.store().deleteAll();
        else
            engine_.store().setInt(w[2], int(l.values[3].get<long long>()));
        engine_.store().commit();
        return 0;
    }
    if (verb == "screenshot") {
        std::string error;
        if (!takeScreenshot(engine_, resolve(script, w[1]), error)) return fail(script, l, 2, error);
        return 0;
    }
    if (verb == "dump") {
        std::string file = resolve(script, w[1]);
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        if (!f) return fail(script, l, 2, "cannot write " + file);
        // Texts with invalid UTF-8 are written with substitute characters, as the default handler
        // would throw and abandon the dump.
        f << buildState(engine_).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return f ? 0 : fail(script, l, 2, "cannot write " + file);
    }
    if (verb == "expect-log") {
        if (engine_.log().containsSinceMark(w[1])) return 0;
        return fail(script, l, 1, "expected a log line containing \"" + shownText(w[1], 200) + "\", found none");
    }
    if (auto it = setup_.verbs.find(verb); it != setup_.verbs.end()) {
        // The game's handler gets the words after the verb, not the verb itself. An empty failure
        // text means success, and a verb registered without a run function does nothing.
        VerbFailure e = it->second.run ? it->second.run({w.begin() + 1, w.end()}) : VerbFailure();
        return e.text.empty() ? 0 : fail(script, l, e.status, e.text);
    }
    // Reached when the verb passed parsing but is not in this setup's table, for example when the
    // two were given different verbs.
    return fail(script, l, 2, "unknown verb '" + verb + "'");
}

}  // namespace kes
