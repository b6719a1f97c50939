/*
 * Holds the table of worlds and hands out only the rows that pass its checks. The first call to
 * environments() runs the raw table through checkedEnvironments(), logs the faults and keeps the
 * good rows for the rest of the program; environment() searches that kept list. The checks take
 * any table and need no engine, so an edited one can be tried through validateEnvironments()
 * alone.
 */
#include "gameflow/catalogue.h"

#include <cmath>
#include <set>

#include "engine/core/engine.h"

namespace kestrava {

namespace {

// Jupiter and Pluto are labelled with their real gravity but simulated at a
// value that still drives; Uranus and Venus share a label on purpose.
const std::vector<EnvironmentEntry>& rawTable() {
    static const std::vector<EnvironmentEntry> table = {
        {1, "Earth", "9.81", 9.81f, 500, false, 0, 0},
        {2, "Desert", "9", 9.0f, 800, true, 100000, 100},
        {3, "Snow", "9.1", 9.1f, 1000, true, 200000, 200},
        {4, "Jupiter", "24.79", 13.79f, 1200, true, 300000, 300},
        {5, "Mars", "3.71", 3.0f, 1500, true, 400000, 400},
        {6, "Mercury", "3.7", 3.0f, 1800, true, 500000, 500},
        {7, "Moon", "1.62", 1.62f, 2000, true, 600000, 600},
        {8, "Neptune", "11.1", 11.0f, 2500, true, 700000, 700},
        {9, "Saturn", "10.24", 10.0f, 3000, true, 800000, 800},
        {10, "Uranus", "8.87", 8.0f, 5000, true, 900000, 900},
        {11, "Venus", "8.87", 8.87f, 5500, true, 1000000, 1000},
        {12, "Pluto", "0.62", 2.0f, 6000, true, 1100000, 1100},
    };
    return table;
}

std::string label(const EnvironmentEntry& e) {
    return (e.name.empty() ? std::string("entry") : e.name) + " (" + std::to_string(e.number) + ")";
}

// Every check runs even after one fails, so a bad row reports all its faults at once.
void checkEntry(const EnvironmentEntry& e, std::set<int>& seen, std::vector<std::string>& out) {
    auto fault = [&](const char* field, const std::string& why) { out.push_back(label(e) + ": " + field + " " + why); };
    if (e.number < 1) fault("number", "must be 1 or more");
    // A row claims its number even if it fails another check, so a later row with the same number
    // is left out too.
    if (!seen.insert(e.number).second) fault("number", "is used twice");
    if (e.name.empty()) fault("name", "is empty");
    if (e.gravityLabel.empty()) fault("gravityLabel", "is empty");
    // NaN compares false with everything and would slip past the <= test, hence isfinite().
    if (!std::isfinite(e.gravity) || e.gravity <= 0) fault("gravity", "must be above 0");
    if (e.baseDistance <= 0) fault("baseDistance", "must be above 0");
    // Prices count only for priced rows, which lets Earth keep its zeros.
    if (e.priced && e.coinPrice <= 0) fault("coinPrice", "must be above 0");
    if (e.priced && e.gemPrice <= 0) fault("gemPrice", "must be above 0");
}

}  // namespace

std::vector<std::string> validateEnvironments(const std::vector<EnvironmentEntry>& table) {
    std::vector<std::string> errors;
    checkedEnvironments(table, errors);
    return errors;
}

std::vector<EnvironmentEntry> checkedEnvironments(const std::vector<EnvironmentEntry>& table,
                                                  std::vector<std::string>& errors) {
    std::vector<EnvironmentEntry> good;
    std::set<int> seen;
    for (const auto& e : table) {
        // Only growth during this row counts, so errors may already hold entries: from 2 to 3
        // drops the row, 2 to 2 keeps it.
        size_t before = errors.size();
        checkEntry(e, seen, errors);
        if (errors.size() == before) good.push_back(e);
    }
    return good;
}

const std::vector<EnvironmentEntry>& environments() {
    static const std::vector<EnvironmentEntry> table = [] {
        std::vector<std::string> errors;
        auto good = checkedEnvironments(rawTable(), errors);
        // The table may be read before an engine exists; the faults then go unlogged, but the bad
        // rows are still left out.
        if (kes::Engine::exists())
            for (auto& e : errors) kes::debugLog().error("environment catalogue: " + e);
        return good;
    }();
    return table;
}

// Searches by number rather than by position, because a row left out shifts those after it. The
// pointer stays valid, as the list is never changed once built.
const EnvironmentEntry* environment(int number) {
    for (const auto& e : environments())
        if (e.number == number) return &e;
    return nullptr;
}

const PriceList& prices() {
    static const PriceList list;
    return list;
}

}  // namespace kestrava
