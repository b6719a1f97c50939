// The one way the game reads its stored progress. A stored value can be
// anything a file or a script put there; each key family has the range the
// game can reach, and a value outside it is used clamped, with one warning
// naming the key. Nothing is written back: the key keeps its value until
// the game writes it anyway.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kes {
class SettingsStore;
}

namespace kestrava::stored {

struct Range {
    int lo = 0, hi = 0;
};

/// Upgrade levels of one part ("car3engine"): 0 never shown, 1 base, 10 the top.
inline constexpr int kMaxUpgradeLevel = 10;
/// Levels per environment; high enough for every level band and achievement.
inline constexpr int kMaxLevel = 100000;
/// Counts and balances: whatever a 32-bit store value holds above 0.
inline constexpr int kMaxCount = INT32_MAX;

/// The range of `key`'s family; none for keys every value of which means
/// something (unlock states, achievements, the sound switches).
std::optional<Range> rangeOf(std::string_view key);

/// The value under `key` (`absent` when missing), clamped into its range.
int read(const kes::SettingsStore& store, std::string_view key, int absent = 0);
/// The same on the running game's store.
int read(std::string_view key, int absent = 0);

/// `value` clamped into `key`'s range, for writes computed from wider sums.
int clampTo(std::string_view key, int64_t value);

/// Adds points to a run score, stopping at 0 and at the top of an int instead of wrapping.
inline void addPoints(int& total, int64_t points) {
    const int64_t sum = int64_t(total) + points;
    total = int(sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : sum);
}

/// Adds `by` to a count, stopping at the top of its range instead of wrapping.
void addToCount(kes::SettingsStore& store, std::string_view key, int by = 1);

}  // namespace kestrava::stored
