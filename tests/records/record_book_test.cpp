/*
 * Run ends are fed to storeRunEnd over an in-memory settings store, and what it left there is read
 * back through readRecord, readBestLog and the raw blobs. The table test keeps one store for its
 * whole list, so a row's expectation depends on the rows before it and their order matters.
 * Damaged blobs are then planted under the same keys to show that a refused entry counts as no
 * entry. The last test covers the ghost switch, which lives in the same store but outside the keys
 * that all() lists.
 */
#include "records/RecordBook.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "tests/records/runs.h"

namespace kestrava {
namespace {

using records::Beaten;

// In the table the run's log is kept exactly where distance is beaten; a better jump alone leaves
// the older log. A value must exceed the stored one to count, and a pair without records starts
// from zero, so {10, 0, 0, 0} on a new vehicle beats distance only.
struct RunEnd {
    const char* what;
    int world, vehicle;
    RunRecord run;
    Beaten beaten;
    RunRecord stored;  ///< the records of that world and vehicle afterwards
    bool logKept;      ///< the run's own log is now the kept one
};

// One player's runs, in order: each beats what it beats and leaves the rest.
const RunEnd kRuns[] = {
    {"a first run sets every record", 1, 0, {120, 1.5f, 2, 300}, {true, true, true, true}, {120, 1.5f, 2, 300}, true},
    {"a shorter run with a longer jump", 1, 0, {80, 2.5f, 1, 100}, {false, true, false, false}, {120, 2.5f, 2, 300}, false},
    {"a tie beats nothing", 1, 0, {120, 2.5f, 2, 300}, {}, {120, 2.5f, 2, 300}, false},
    {"a longer run keeps its log", 1, 0, {400, 0.5f, 0, 50}, {true, false, false, false}, {400, 2.5f, 2, 300}, true},
    {"another vehicle has records of its own", 1, 3, {10, 0, 0, 0}, {true, false, false, false}, {10, 0, 0, 0}, true},
    {"another world too", 2, 0, {5, 0.2f, 4, 9}, {true, true, true, true}, {5, 0.2f, 4, 9}, true},
    {"the first pair is untouched by them", 1, 0, {399, 2.4f, 2, 299}, {}, {400, 2.5f, 2, 300}, false},
};

TEST(RecordBook, ARunEndWritesOnlyTheRecordsItBeats) {
    kes::Log log;
    auto store = kes::SettingsStore::openInMemory(log);
    for (const RunEnd& c : kRuns) {
        SCOPED_TRACE(c.what);
        // The drive is the same for each row of a pair; only the summary set next tells the
        // encoded logs apart. The tie row differs from the kept log just in air time, 2.5 against
        // 1.5.
        RunLog run = testing::hillRun(3, c.world, c.vehicle);
        run.summary = c.run;
        // Copied before the run is stored, because storeRunEnd may replace the blob behind the
        // returned pointer. It is empty when a pair has no log yet, and is compared only in rows
        // that keep the older log.
        const auto before = store->getBlob(records::logKey(c.world, c.vehicle))
                                ? *store->getBlob(records::logKey(c.world, c.vehicle))
                                : std::vector<uint8_t>{};
        // Clears what the previous row left pending, so hasPendingChanges below speaks for this
        // storeRunEnd alone. The check also requires storeRunEnd to leave the commit to its
        // caller.
        store->commit();
        EXPECT_EQ(records::storeRunEnd(*store, run, &log), c.beaten);
        EXPECT_EQ(store->hasPendingChanges(), c.beaten.any()) << "written once, and only when beaten";
        const RunRecord r = records::readRecord(*store, c.world, c.vehicle);
        EXPECT_EQ(r.distance, c.stored.distance);
        EXPECT_EQ(r.airTime, c.stored.airTime);
        EXPECT_EQ(r.combo, c.stored.combo);
        EXPECT_EQ(r.score, c.stored.score);
        const auto* kept = store->getBlob(records::logKey(c.world, c.vehicle));
        // Has to stop the test on null, since the next line dereferences it. Even rows that beat
        // nothing must find a log, left by the first run of their pair.
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(*kept == encodeRunLog(run), c.logKept);
        if (!c.logKept) EXPECT_EQ(*kept, before) << "the older best log stays";
    }
    EXPECT_EQ(store->all().size(), 0u) << "no game key was written";
}

TEST(RecordBook, DamagedEntriesAreRefusedWithAWarningAndReplacedByTheNextRun) {
    kes::Log log;
    log.setConsoleLevel(kes::LogLevel::None);
    auto store = kes::SettingsStore::openInMemory(log);
    store->setBlob(records::recordKey(1, 0), {'K', 'R', 'R', 1, 0, 0});
    store->setBlob(records::logKey(1, 0), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The warnings looked for below must come from the two reads that follow the mark.
    log.mark();
    EXPECT_EQ(records::readRecord(*store, 1, 0, &log).distance, 0);
    EXPECT_FALSE(records::readBestLog(*store, 1, 0, &log));
    EXPECT_TRUE(log.containsSinceMark("refused the stored records/env1/car0"));
    EXPECT_TRUE(log.containsSinceMark("refused the stored runlog/env1/car0"));
    // The default world 1 and vehicle 0 are the pair whose entries were damaged above.
    RunLog run = testing::hillRun(2);
    run.summary = {50, 1, 1, 10};
    // The refused record reads as distance 0, so 50 beats it and both damaged blobs are
    // overwritten.
    EXPECT_TRUE(records::storeRunEnd(*store, run, &log).distance);
    EXPECT_EQ(records::readRecord(*store, 1, 0).distance, 50);
    ASSERT_TRUE(records::readBestLog(*store, 1, 0));
}

TEST(RecordBook, TheGhostShowsUntilTheSwitchHidesIt) {
    kes::Log log;
    auto store = kes::SettingsStore::openInMemory(log);
    // Nothing has been written yet, so this pins the default: shown.
    EXPECT_TRUE(records::ghostShown(*store));
    records::setGhostShown(*store, false);
    EXPECT_FALSE(records::ghostShown(*store));
    records::setGhostShown(*store, true);
    EXPECT_TRUE(records::ghostShown(*store));
    EXPECT_EQ(store->all().size(), 0u) << "the switch is not among the game's keys";
}

}  // namespace
}  // namespace kestrava
