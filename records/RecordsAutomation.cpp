/*
 * Text and JSON access to records and replays, for driving the game from commands. Replay commands
 * go through two steps: checkReplayVerb judges the words alone, then runReplayVerb acts on the
 * scene's ReplayPlayer; both return an empty string on success and a message otherwise.
 * checkKeptRun loads a run log from a file or the settings store, simulates it again and reports
 * the outcome as an exit code. recordsState and replayState only read, and describe the current
 * state as JSON.
 */
#include "records/RecordsAutomation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/store/settings_store.h"
#include "records/RecordBook.h"
#include "records/ReplayPlayer.h"
#include "records/Resimulate.h"
#include "records/RunRecorder.h"
#include "runstate/catalogue_counts.h"

namespace kestrava {

namespace {

constexpr const char* kUsage = "usage: replay start|pause|resume|stop | replay speed 1|2|4 | replay seek SECONDS";
using catalogue::kWorlds, catalogue::kVehicles;

// Accepts a word only if all of it is a finite number: "1.5" passes, while "1.5s", an empty word,
// "inf" and "nan" fail. out is written even on failure, so use it only after a true result.
bool number(const std::string& w, double& out) {
    char* end = nullptr;
    out = std::strtod(w.c_str(), &end);
    return !w.empty() && end == w.c_str() + w.size() && std::isfinite(out);
}

nlohmann::json recordJson(const RunRecord& r) {
    return {{"distance", kes::toJson(r.distance)},
            {"airTime", kes::toJson(r.airTime)},
            {"combo", r.combo},
            {"score", r.score}};
}

}  // namespace

// Needs no engine or scene, so a command can be judged before there is anything to run it on. Seek
// has no upper limit here.
std::string checkReplayVerb(const std::vector<std::string>& args) {
    if (args.empty()) return kUsage;
    const std::string& what = args[0];
    if (what == "start" || what == "pause" || what == "resume" || what == "stop")
        return args.size() == 1 ? "" : "'replay " + what + "' takes nothing more";
    double v = 0;
    if (what == "speed") {
        // The count is tested first, so args[1] is not touched when the word is missing. The
        // comparison is on the parsed number, so "2.0" passes as 2.
        if (args.size() != 2 || !number(args[1], v) || (v != 1 && v != 2 && v != 4))
            return "'replay speed' takes 1, 2 or 4";
        return "";
    }
    if (what == "seek") {
        if (args.size() != 2 || !number(args[1], v) || v < 0) return "'replay seek' takes a number of seconds >= 0";
        return "";
    }
    return "unknown replay command '" + what + "'; " + kUsage;
}

// Expects args that checkReplayVerb accepted: args[0] and, for speed and seek, args[1] are read
// without a check of their own.
std::string runReplayVerb(const std::vector<std::string>& args) {
    ReplayPlayer* replay = ReplayPlayer::Instance();
    if (!replay) return "expected a replay in this scene, found none";
    const std::string& what = args[0];
    // Start is handled before the playing test because it is the command that begins playback;
    // Play returning false is reported as having no ended run.
    if (what == "start") return replay->Play() ? "" : "expected a run that has ended to replay, found none";
    // Stop is let through when nothing plays, so stopping twice is not an error.
    if (!replay->playing && what != "stop") return "expected a replay playing for 'replay " + what + "', found none";
    if (what == "pause") replay->Pause();
    if (what == "resume") replay->Resume();
    if (what == "stop") replay->Close();
    if (what == "speed") replay->SetSpeed(std::atoi(args[1].c_str()));
    if (what == "seek") replay->Seek(float(std::strtod(args[1].c_str(), nullptr)));
    return {};
}

// Returns 0 when the new simulation matches the log, 1 when it differs, and 2 when there was no
// run to compare, be it a bad argument, a missing store or an unreadable log. Scripts can thus
// tell a mismatch from a failed lookup.
int checkKeptRun(const std::string& which, const std::string& dataDir,
                 const std::function<void(kes::Engine&)>& registerContent) {
    std::error_code ec;
    // A file is tried first, so a file actually named "3:2" wins over world 3, vehicle 2. The
    // error code overload makes a failed lookup count as no file instead of throwing.
    if (std::filesystem::is_regular_file(which, ec)) {
        std::ifstream in(which, std::ios::binary);
        // The parentheses around the first iterator keep this from being parsed as a function
        // declaration.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        std::string why;
        auto run = decodeRunLog(bytes, why);
        if (!run) {
            std::fprintf(stderr, "kestrava: %s is not a run log that can be checked: %s\n", which.c_str(), why.c_str());
            return 2;
        }
        const ResimResult r = resimulate(*run, registerContent);
        std::printf("run in %s: %s\n", which.c_str(), r.message.c_str());
        return r.matches ? 0 : 1;
    }
    int world = 0, vehicle = 0;
    char colon = 0, extra = 0;
    // The trailing %c catches leftovers: "3:2" converts three items, "3:2x" converts four and "3:"
    // only two, so exactly three is required. Worlds count from 1 and vehicles from 0, hence the
    // different bounds.
    if (std::sscanf(which.c_str(), "%d%c%d%c", &world, &colon, &vehicle, &extra) != 3 || colon != ':' || world < 1 ||
        world > kWorlds || vehicle < 0 || vehicle >= kVehicles) {
        // The ranges in this message are plain text and must be changed along with kWorlds and
        // kVehicles.
        std::fprintf(stderr, "kestrava: --check-run takes WORLD:VEHICLE (1..12:0..13), got '%s'\n", which.c_str());
        return 2;
    }
    kes::Log log;
    // Warnings stay visible so that readBestLog can say why it refused a damaged log; the message
    // further down says merely that none is kept.
    log.setConsoleLevel(kes::LogLevel::Warning);
    const std::string path = (std::filesystem::path(dataDir) / "settings.db").string();
    // Tested before opening, so a wrong data directory gets its own message rather than looking
    // like a store with no runs.
    if (!std::filesystem::exists(path)) {
        std::fprintf(stderr, "kestrava: no settings store at %s\n", path.c_str());
        return 2;
    }
    // Declared outside the block because the run must outlive the store, which is released before
    // the simulation starts.
    std::optional<RunLog> run;
    {
        auto store = kes::SettingsStore::open(path, log);
        run = records::readBestLog(*store, world, vehicle, &log);
    }
    if (!run) {
        std::fprintf(stderr, "kestrava: no run of world %d and vehicle %d is kept in %s\n", world, vehicle, path.c_str());
        return 2;
    }
    const ResimResult r = resimulate(*run, registerContent);
    std::printf("run of world %d, vehicle %d: %s\n", world, vehicle, r.message.c_str());
    return r.matches ? 0 : 1;
}

// Returns an empty object when there is no engine or store. Pairs without a record are left out,
// so a reader must test for a key such as "env3" before using it.
nlohmann::json recordsState() {
    nlohmann::json out = nlohmann::json::object();
    if (!kes::Engine::exists() || !kes::engine().hasStore()) return out;
    const kes::SettingsStore& store = kes::engine().store();
    out["ghostShown"] = records::ghostShown(store);
    for (int w = 1; w <= kWorlds; ++w)
        for (int v = 0; v < kVehicles; ++v) {
            if (!records::hasRecord(store, w, v)) continue;
            nlohmann::json r = recordJson(records::readRecord(store, w, v));
            // Tells whether a log entry exists, not whether it can be decoded.
            r["log"] = store.getBlob(records::logKey(w, v)) != nullptr;
            // Indexing creates the world's object on its first recorded vehicle, so worlds without
            // records do not appear.
            out["env" + std::to_string(w)]["car" + std::to_string(v)] = std::move(r);
        }
    // The last run comes from the recorder, not the store, so it is listed even when it beat
    // nothing.
    if (RunRecorder* rec = RunRecorder::Instance(); rec && rec->hasLastRun) {
        nlohmann::json last = recordJson(rec->run.summary);
        last["world"] = rec->run.world;
        last["vehicle"] = rec->run.vehicle;
        last["newBest"] = {{"distance", rec->beaten.distance},
                           {"airTime", rec->beaten.airTime},
                           {"combo", rec->beaten.combo},
                           {"score", rec->beaten.score}};
        last["samples"] = rec->run.samples.size();
        last["events"] = rec->run.events.size();
        out["lastRun"] = std::move(last);
    }
    return out;
}

// Gives JSON null when the scene has no replay player, which differs from a player that is present
// but idle, where "playing" is false.
nlohmann::json replayState() {
    ReplayPlayer* replay = ReplayPlayer::Instance();
    RunRecorder* rec = RunRecorder::Instance();
    if (!replay) return nullptr;
    // A replay needs a finished run, so this is false without a recorder or before the first run
    // ends.
    return {{"available", rec && rec->hasLastRun},
            {"playing", replay->playing},
            {"paused", replay->paused},
            {"speed", replay->speed},
            {"time", kes::toJson(replay->time)},
            {"length", kes::toJson(replay->length)},
            {"verdict", replay->verdict},
            {"verdictText", replay->verdictText}};
}

}  // namespace kestrava
