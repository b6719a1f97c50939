/*
 * Finds the range a store key's family allows and clamps values into it. read() lets small values
 * through without looking at the key and otherwise asks rangeOf(), which tries the fixed names and
 * then the numbered families. Writes computed from wider sums use the same ranges through
 * clampTo().
 */
#include "runstate/stored.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "runstate/catalogue_counts.h"
#include "runstate/keys.h"

namespace kestrava::stored {

namespace {

// "LevelAchieveOfEnv12": the prefix, a decimal number without leading zeros, then `suffix`.
bool numbered(std::string_view key, std::string_view prefix, std::string_view suffix, int lo, int hi) {
    // The strict size test leaves at least one character between prefix and suffix, so the length
    // passed to substr cannot wrap.
    if (key.size() <= prefix.size() + suffix.size() || !key.starts_with(prefix) || !key.ends_with(suffix))
        return false;
    std::string_view digits = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    // Three digits at most keep n far from overflow, and refusing leading zeros gives each number
    // one spelling: "car3engine" matches, "car03engine" does not.
    if (digits.empty() || digits.size() > 3 || (digits[0] == '0' && digits.size() > 1)) return false;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return n >= lo && n <= hi;
}

struct Family {
    std::string_view name;
    Range range;
};

constexpr Family kFixed[] = {
    {keys::kScore, {0, kMaxCount}},     {keys::kGems, {0, kMaxCount}},
    {keys::kTutorial, {0, kMaxCount}},  {keys::kBostcount, {0, kMaxCount}},
    {keys::kTotalstar, {0, kMaxCount}}, {keys::kLevelunlock, {0, kMaxCount}},
    {keys::kArcheryScore, {0, kMaxCount}},
};

void warnOnce(std::string_view key, int value, Range r) {
    // One warning per key and value: a bad key read every frame says so once.
    static std::unordered_map<std::string, int> warned;
    // try_emplace leaves an existing entry alone, so the stored value is the one last warned
    // about; a key whose bad value changes warns again.
    auto [it, fresh] = warned.try_emplace(std::string(key), value);
    if (!fresh && it->second == value) return;
    it->second = value;
    if (!kes::Engine::exists()) return;
    kes::debugLog().warning("stored value " + std::string(key) + " = " + std::to_string(value) + " is outside " +
                            std::to_string(r.lo) + ".." + std::to_string(r.hi) + "; using " +
                            std::to_string(std::clamp(value, r.lo, r.hi)));
}

}  // namespace

std::optional<Range> rangeOf(std::string_view key) {
    for (const Family& f : kFixed)
        if (key == f.name) return f.range;
    // The part suffix is what separates upgrade levels from unlock states: "car3" matches no part
    // and stays without a range.
    for (auto part : keys::kParts)
        if (numbered(key, keys::kCarPrefix, part, 0, catalogue::kVehicles - 1)) return Range{0, kMaxUpgradeLevel};
    if (numbered(key, keys::kLevelPrefix, "", 1, catalogue::kWorlds)) return Range{0, kMaxLevel};
    if (numbered(key, keys::kDistancePrefix, "", 1, catalogue::kWorlds)) return Range{0, kMaxCount};
    return std::nullopt;
}

// Every family's range holds 0..kMaxUpgradeLevel, so most reads never look at their key.
constexpr Range kInEveryRange{0, kMaxUpgradeLevel};

int read(const kes::SettingsStore& store, std::string_view key, int absent) {
    const int v = store.getInt(key, absent);
    // A new family whose range does not cover 0..10 would slip past its clamp here unless
    // kInEveryRange is narrowed too.
    if (v >= kInEveryRange.lo && v <= kInEveryRange.hi) return v;
    if (auto r = rangeOf(key); r && (v < r->lo || v > r->hi)) {
        warnOnce(key, v, *r);
        return std::clamp(v, r->lo, r->hi);
    }
    return v;
}

int read(std::string_view key, int absent) { return read(kes::engine().store(), key, absent); }

int clampTo(std::string_view key, int64_t value) {
    // A key without a range still gets the limits of int, so the cast below cannot cut the value.
    Range r = rangeOf(key).value_or(Range{INT32_MIN, INT32_MAX});
    return int(std::clamp<int64_t>(value, r.lo, r.hi));
}

void addToCount(kes::SettingsStore& store, std::string_view key, int by) {
    // The sum is made in 64 bits: a count at 2147483647 plus 1 is clamped back instead of
    // overflowing.
    store.setInt(key, clampTo(key, int64_t(read(store, key)) + by));
}

}  // namespace kestrava::stored
