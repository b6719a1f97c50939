/*
 * Reads and writes the records of each world and vehicle pair as binary values in the settings
 * store. A pair has two entries, its best numbers and the log of its longest run, under keys built
 * from the same pair name. At the end of a run storeRunEnd reads the old record, compares, and
 * writes what was beaten. The four numbers are kept independently, so a stored record can mix
 * values from several runs.
 */
#include "records/RecordBook.h"

#include "engine/core/log.h"
#include "engine/store/settings_store.h"

namespace kestrava::records {

namespace {
// This text is part of the stored keys; changing it would leave existing records unfound.
std::string pairName(int world, int vehicle) { return "env" + std::to_string(world) + "/car" + std::to_string(vehicle); }

void refuse(kes::Log* log, const std::string& key, const std::string& why) {
    if (log) log->warning("refused the stored " + key + ": " + why + "; it is ignored");
}
}  // namespace

Beaten beats(const RunRecord& run, const RunRecord& best) {
    return {run.distance > best.distance, run.airTime > best.airTime, run.combo > best.combo, run.score > best.score};
}

// With a best of distance 500 and score 900, a run of 450 and 1000 gives 500 and 1000.
RunRecord merged(const RunRecord& best, const RunRecord& run) {
    const Beaten b = beats(run, best);
    RunRecord out = best;
    if (b.distance) out.distance = run.distance;
    if (b.airTime) out.airTime = run.airTime;
    if (b.combo) out.combo = run.combo;
    if (b.score) out.score = run.score;
    return out;
}

std::string recordKey(int world, int vehicle) { return "records/" + pairName(world, vehicle); }
std::string logKey(int world, int vehicle) { return "runlog/" + pairName(world, vehicle); }

// Tests presence without decoding, so a damaged entry still counts here while readRecord returns
// zeros for it.
bool hasRecord(const kes::SettingsStore& store, int world, int vehicle) {
    return store.getBlob(recordKey(world, vehicle)) != nullptr;
}

RunRecord readRecord(const kes::SettingsStore& store, int world, int vehicle, kes::Log* log) {
    const std::string key = recordKey(world, vehicle);
    const auto* bytes = store.getBlob(key);
    if (!bytes) return {};
    std::string why;
    if (auto r = decodeRecord(*bytes, why)) return *r;
    refuse(log, key, why);
    return {};
}

std::optional<RunLog> readBestLog(const kes::SettingsStore& store, int world, int vehicle, kes::Log* log) {
    const std::string key = logKey(world, vehicle);
    const auto* bytes = store.getBlob(key);
    if (!bytes) return std::nullopt;
    std::string why;
    auto decoded = decodeRunLog(*bytes, why);
    if (!decoded) refuse(log, key, why);
    return decoded;
}

// A damaged record reads as zeros, so the first run with a number above zero replaces it.
Beaten storeRunEnd(kes::SettingsStore& store, const RunLog& run, kes::Log* log) {
    const RunRecord best = readRecord(store, run.world, run.vehicle, log);
    const Beaten b = beats(run.summary, best);
    if (!b.any()) return b;
    store.setBlob(recordKey(run.world, run.vehicle), encodeRecord(merged(best, run.summary)));
    // The log follows distance alone: a run that beats just the score updates the record but
    // leaves the older log in place.
    if (b.distance) store.setBlob(logKey(run.world, run.vehicle), encodeRunLog(run));
    return b;
}

bool ghostShown(const kes::SettingsStore& store) {
    const auto* bytes = store.getBlob(kSettingsKey);
    // Bit 0 set means hidden. The emptiness test must come before the first byte is read.
    return !bytes || bytes->empty() || ((*bytes)[0] & 1) == 0;
}

void setGhostShown(kes::SettingsStore& store, bool shown) {
    store.setBlob(kSettingsKey, {uint8_t(shown ? 0 : 1)});
}

}  // namespace kestrava::records
