// The records of every world and vehicle and the best run's log, kept in the
// settings database's table of binary values (never among the game's keys).
#pragma once

#include <optional>
#include <string>

#include "records/RunLog.h"

namespace kes {
class SettingsStore;
class Log;
}  // namespace kes

namespace kestrava::records {

/// Which numbers of a run beat the stored ones.
struct Beaten {
    bool distance = false, airTime = false, combo = false, score = false;
    bool any() const { return distance || airTime || combo || score; }
    bool operator==(const Beaten&) const = default;
};

/// What `run` beats in `best`: strictly more, so a tie is not a new best.
Beaten beats(const RunRecord& run, const RunRecord& best);
/// `best` with every beaten number taken from `run`.
RunRecord merged(const RunRecord& best, const RunRecord& run);

std::string recordKey(int world, int vehicle);
std::string logKey(int world, int vehicle);
inline constexpr const char* kSettingsKey = "records/settings";

/// The stored records of one world and vehicle; none (all zero) when absent. A damaged entry is refused with a
/// warning naming it and reads as none.
RunRecord readRecord(const kes::SettingsStore& store, int world, int vehicle, kes::Log* log = nullptr);
bool hasRecord(const kes::SettingsStore& store, int world, int vehicle);
/// The best run's log of one world and vehicle; nullopt when absent or damaged (with a warning).
std::optional<RunLog> readBestLog(const kes::SettingsStore& store, int world, int vehicle, kes::Log* log = nullptr);
/// At the end of a run: writes the beaten numbers (nothing when none is beaten) and, when the distance is beaten,
/// keeps the run's log in place of the older one. Returns what was beaten.
Beaten storeRunEnd(kes::SettingsStore& store, const RunLog& run, kes::Log* log = nullptr);

/// The settings switch that hides the ghost; shown when never set.
bool ghostShown(const kes::SettingsStore& store);
void setGhostShown(kes::SettingsStore& store, bool shown);

}  // namespace kestrava::records
