/*
 * Exercises SettingsStore, which keeps integer settings and binary values in an SQLite file or in
 * memory, together with the data folder and instance lock helpers. A shared fixture gives each
 * test its own temporary folder, database path and log; parameterised fixtures on top of it repeat
 * checks for both kinds of store and for several kinds of file damage. Many disk tests write in an
 * inner scope, let the store close, then open the same path again, because closing saves pending
 * changes and the second open shows what reached the file. Raw SQLite calls plant or inspect files
 * independently of the store.
 */
#include "engine/store/settings_store.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>

#include "engine/store/data_dir.h"

using namespace kes;
namespace fs = std::filesystem;

namespace {

// Reads through stream buffer iterators, which skip no whitespace, so the result can be compared
// byte for byte. A file that cannot be opened reads as an empty string.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole content. The stream closes on return, so a store opened right afterwards sees
// the complete file.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Finds damaged databases that were set aside, by the ".corrupt-" in their names. Companion "-wal"
// and "-shm" files are left out so that one moved database counts once. The result is sorted
// because directory iteration has no fixed order and a caller takes the last entry as the newest.
std::vector<fs::path> asideFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos &&
            e.path().filename().string().find("-wal") == std::string::npos &&
            e.path().filename().string().find("-shm") == std::string::npos)
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Runs SQL on the file directly, as another program (or another version of the game) would.
void sql(const fs::path& db, const std::string& text) {
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(c, text.c_str(), nullptr, nullptr, &err);
    // The text is copied before sqlite3_free releases it. The connection is also closed before the
    // result is asserted, so failing SQL does not leave a handle open on the file. A failed ASSERT
    // here ends this helper, not the calling test.
    std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(c);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The members outlive a test's local stores: those are destroyed when the test body ends, before
// TearDown removes the folder and before the log goes away.
class StoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Process id plus a random number keeps test processes running side by side out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("kes-store-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(dir);
        path = (dir / "settings.db").string();
        // Silences the console only; tests still search the messages through the log object.
        log.setConsoleLevel(LogLevel::None);
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::unique_ptr<SettingsStore> open() { return SettingsStore::open(path, log); }

    fs::path dir;
    // Read by open() at each call, so a test can assign another location before opening.
    std::string path;
    Log log;
};

// The same behaviour is asked of a store on disk and one in memory.
class StoreKinds : public StoreFile, public ::testing::WithParamInterface<bool> {
protected:
    std::unique_ptr<SettingsStore> make() { return GetParam() ? SettingsStore::openInMemory(log) : open(); }
};

// Separates "absent" from "stored as 0": a default applies to a missing key alone. Overwriting 10
// with -4 before the commit must leave just the last value.
TEST_P(StoreKinds, AbsentKeysReadZeroOrTheDefaultUntilWritten) {
    auto store = make();
    EXPECT_EQ(store->inMemory(), GetParam());
    EXPECT_EQ(store->getInt("score"), 0);
    EXPECT_EQ(store->getInt("music", 1), 1);
    EXPECT_FALSE(store->hasKey("Score"));

    store->setInt("music", 0);
    store->setInt("Score", 0);
    EXPECT_EQ(store->getInt("music", 1), 0) << "a stored 0 is not absent";
    EXPECT_TRUE(store->hasKey("Score"));
    EXPECT_FALSE(store->hasKey("score")) << "keys are case-sensitive";

    store->setInt("score", 10);
    store->setInt("score", -4);
    store->commit();
    EXPECT_EQ(store->getInt("score", 99), -4);
    // Keys come back in byte order, so "Score" precedes "music": 'S' is 0x53 and 'm' is 0x6D.
    EXPECT_EQ(store->all(), (std::vector<std::pair<std::string, int>>{{"Score", 0}, {"music", 0}, {"score", -4}}));
    EXPECT_EQ(store->lastError(), "");
}

// When the clear happens, env1 and car0 are already committed while score is still pending, and
// both sorts must vanish. The key written afterwards must survive the next commit.
TEST_P(StoreKinds, DeleteAllForgetsEveryKeyAtOnce) {
    auto store = make();
    store->setInt("env1", 2);
    store->setInt("car0", 2);
    store->commit();
    store->setInt("score", 500);
    store->deleteAll();
    EXPECT_FALSE(store->hasKey("env1"));
    EXPECT_EQ(store->getInt("score"), 0);
    EXPECT_TRUE(store->all().empty());
    store->setInt("env1", 2);
    store->commit();
    EXPECT_EQ(store->all(), (std::vector<std::pair<std::string, int>>{{"env1", 2}}));
}

TEST_P(StoreKinds, TheChangeStampMovesWithEveryChangedValueAndNeverRepeatsAcrossStores) {
    auto store = make();
    auto other = make();
    EXPECT_NE(store->changeStamp(), other->changeStamp());
    // One action and whether it should move the stamp. The steps run in order on one store and
    // depend on what came before: score goes to 5, stays 5, then becomes 6, so the second step is
    // a write that changes nothing.
    struct Step {
        const char* what;
        std::function<void(SettingsStore&)> act;
        bool moves;
    };
    const Step steps[] = {
        {"a new key", [](SettingsStore& s) { s.setInt("score", 5); }, true},
        {"the same value again", [](SettingsStore& s) { s.setInt("score", 5); }, false},
        {"a new value", [](SettingsStore& s) { s.setInt("score", 6); }, true},
        {"a commit", [](SettingsStore& s) { s.commit(); }, false},
        {"a read", [](SettingsStore& s) { (void)s.getInt("score"); }, false},
        {"a clear", [](SettingsStore& s) { s.deleteAll(); }, true},
    };
    // Starts with the stamps of both stores, so a moved stamp fails the insert below if it equals
    // an earlier one of this store or the initial one of the other.
    std::set<uint64_t> seen{store->changeStamp(), other->changeStamp()};
    for (const Step& step : steps) {
        const uint64_t before = store->changeStamp();
        step.act(*store);
        EXPECT_EQ(store->changeStamp() != before, step.moves) << step.what;
        if (step.moves) {
            EXPECT_TRUE(seen.insert(store->changeStamp()).second) << step.what << " repeated a stamp";
        }
    }
}

// GoogleTest expands parameterised tests when it registers them at run time, so StoreKinds tests
// defined further down also run with both values.
INSTANTIATE_TEST_SUITE_P(Store, StoreKinds, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InMemory" : "OnDisk"; });

TEST_F(StoreFile, ReopenKeepsEveryKeyAndValueExactly) {
    // Covers the integer limits, an empty key, quotes that would break SQL built by joining
    // strings, an embedded NUL and multi-byte UTF-8. The NUL key needs its explicit length, 3 + 1
    // + 6 = 10; built from the bare literal it would end at "nul".
    const std::vector<std::pair<std::string, int>> cases = {
        {"score", INT_MAX},
        {"gems", INT_MIN},
        {"LevelAchieveOfEnv12", -1},
        {"", 7},
        {"x'); DROP TABLE settings; --", 3},
        {"car13farward", 10},
        {std::string("nul\0inside", 10), 5},
        {"Überholspur \xF0\x9F\x9A\x97", 42},
    };
    {
        auto store = open();
        for (auto& [k, v] : cases) store->setInt(k, v);
        store->commit();
        store->setInt("restart", 1);  // never committed by hand: closing the store saves it
    }
    auto store = open();
    EXPECT_EQ(store->lastError(), "");
    // 12345 is not among the expected values, so a lost key cannot pass by returning the default.
    for (auto& [k, v] : cases) EXPECT_EQ(store->getInt(k, 12345), v) << "key '" << k << "'";
    EXPECT_EQ(store->getInt("restart"), 1);
    EXPECT_EQ(store->all().size(), cases.size() + 1);
}

// The first commit puts score and env3 in the file. The second must then apply the clear before
// the newer env1, or the old rows would return or env1 would be lost.
TEST_F(StoreFile, DeleteAllEmptiesTheFileAtTheNextCommit) {
    {
        auto store = open();
        store->setInt("score", 900);
        store->setInt("env3", 2);
        store->commit();
        store->deleteAll();
        store->setInt("env1", 2);
        store->commit();
    }
    auto store = open();
    EXPECT_EQ(store->all(), (std::vector<std::pair<std::string, int>>{{"env1", 2}}));
}

TEST_F(StoreFile, AsAnEngineSystemItCommitsOnceAtTheEndOfEachFrame) {
    Engine engine;
    auto store = open();
    engine.addSystem(store.get());
    store->setInt("score", 1);
    store->setInt("gems", 2);
    EXPECT_TRUE(store->hasPendingChanges());
    {
        auto other = open();  // another reader of the file sees nothing before the frame ends
        EXPECT_FALSE(other->hasKey("score"));
    }
    engine.frame(1.0f / 60.0f);
    EXPECT_FALSE(store->hasPendingChanges());
    auto other = open();
    EXPECT_EQ(other->getInt("score"), 1);
    EXPECT_EQ(other->getInt("gems"), 2);
    // The engine was handed a raw pointer and is declared before the store, so the store is
    // destroyed first and has to be unregistered while it still exists.
    engine.removeSystem(store.get());
}

TEST_F(StoreFile, AFreshFileGetsTheCurrentSchemaVersion) {
    // The returned store is a temporary and closes at the end of this statement, leaving a
    // finished file for the raw connection.
    open();
    sqlite3* c = nullptr;
    // Without the create flag this fails if the store made no file, instead of quietly producing
    // an empty one.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &c, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(c, "PRAGMA user_version", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), SettingsStore::kSchemaVersion);
    sqlite3_finalize(st);
    sqlite3_close(c);
}

TEST_F(StoreFile, ValuesThatAreNotThirtyTwoBitIntegersAreSkippedWithAWarning) {
    open();
    // SQLite accepts all four rows: 1099511627776 is 2^40, which fits its 64-bit integers but not
    // an int, and column affinity leaves 'two' as text and 1.5 as a real. That makes three values
    // to skip and one to keep.
    sql(path, "INSERT INTO settings VALUES('score', 40), ('huge', 1099511627776), ('word', 'two'), ('real', 1.5)");
    auto store = open();
    EXPECT_EQ(store->all(), (std::vector<std::pair<std::string, int>>{{"score", 40}}));
    EXPECT_TRUE(log.containsSinceMark("ignored 3 values"));
    EXPECT_FALSE(store->inMemory());
}

// A child writes frame after frame (every key holds the frame number) and is killed at a random moment.
// After each kill the file must open cleanly, hold one whole frame (never a mix of two), and that frame
// must be at least the last one the child saw committed.
TEST_F(StoreFile, SurvivesSigkillAtAnyMomentLosingAtMostTheFrameInFlight) {
    // Many keys per frame, so that a partly applied frame would show up as differing numbers.
    constexpr int kKeys = 150;
    // The seed is printed with any failure. It repeats the kill delays, but not how the two
    // processes are scheduled.
    const unsigned seed = std::random_device{}();
    std::mt19937 pick(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    int lastFrame = 0;
    for (int round = 0; round < 8; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // No store is open in the parent at this point, since each round's store ends with its
        // loop body. That matters because SQLite connections must not be carried across a fork.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            Log childLog;
            childLog.setConsoleLevel(LogLevel::None);
            auto store = SettingsStore::open(path, childLog);
            // _exit leaves without running the parent's inherited exit handlers or the test
            // framework. Codes 3 and 4 appear in the WIFSIGNALED check below if the child stops by
            // itself.
            if (store->inMemory() || !store->lastError().empty()) _exit(3);
            for (int f = store->getInt("frame") + 1;; ++f) {
                for (int k = 0; k < kKeys; ++k) store->setInt("key" + std::to_string(k), f);
                store->setInt("frame", f);
                store->endFrame();
                // The number is sent after endFrame returns, so whatever the parent reads is a
                // frame the child had finished saving.
                if (write(fds[1], &f, sizeof f) != sizeof f) _exit(4);
            }
        }
        // The parent must drop its own copy of the write end, otherwise the draining read after
        // the kill would never see end of file and would block.
        close(fds[1]);
        // Round 0 may kill the child while it is still opening the file.
        auto delay = std::chrono::microseconds(round == 0 ? pick() % 3000 : pick() % 150000);
        auto until = std::chrono::steady_clock::now() + delay;
        // Starts from the previous round's frame, because a child killed before its first save
        // must still leave that one intact.
        int reported = lastFrame, f = 0;
        pollfd pfd{fds[0], POLLIN, 0};
        while (std::chrono::steady_clock::now() < until) {
            if (poll(&pfd, 1, 1) > 0 && read(fds[0], &f, sizeof f) == sizeof f) reported = f;
        }
        // Numbers may still sit in the pipe after the kill, so they are drained before judging the
        // file; skipping that would make the lower bound too low and the upper bound wrongly
        // strict.
        kill(pid, SIGKILL);
        while (read(fds[0], &f, sizeof f) == sizeof f) reported = f;
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);

        log.mark();
        auto store = open();
        ASSERT_EQ(store->lastError(), "") << "round " << round;
        ASSERT_FALSE(store->inMemory());
        int frame = store->getInt("frame");
        EXPECT_GE(frame, reported) << "a committed frame was lost in round " << round;
        // One more than reported is allowed: the child can die between saving a frame and sending
        // its number. With 41 reported, the file may hold 41 or 42.
        EXPECT_LE(frame, reported + 1) << "round " << round;
        // With frame 0 nothing was ever saved and the keys do not exist, so the loop is skipped.
        for (int k = 0; k < kKeys && frame > 0; ++k)
            ASSERT_EQ(store->getInt("key" + std::to_string(k), -1), frame) << "key" << k << ", round " << round;
        lastFrame = frame;
    }
    EXPECT_GT(lastFrame, 0) << "the child never got to commit; the test proved nothing";
}

// A named way to damage a file. The function receives the bytes of a good database and returns
// what to plant; some variants ignore the input.
struct Damage {
    const char* name;
    std::string (*bytes)(const std::string& goodFile);
};

class CorruptFile : public StoreFile, public ::testing::WithParamInterface<Damage> {};

TEST_P(CorruptFile, IsMovedAsideNeverOverwrittenAndTheStoreStartsEmpty) {
    {
        auto store = open();
        // Enough rows to put real content beyond the first 4096 bytes, which the page-damaging
        // variants rely on.
        for (int i = 0; i < 400; ++i) store->setInt("filler" + std::to_string(i), i);
    }
    // Folds any write-ahead log into the main file, because readBytes looks at that file alone.
    sql(path, "PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string bad = GetParam().bytes(readBytes(path));
    std::vector<fs::path> moved;
    // Twice within the same second: the second damaged file must not replace the first one's copy.
    for (int time = 0; time < 2; ++time) {
        writeBytes(path, bad);
        // A leftover log from the previous store must not be applied to the planted bytes.
        fs::remove(path + "-wal");
        log.mark();
        auto store = open();
        EXPECT_FALSE(store->inMemory());
        EXPECT_TRUE(store->all().empty());
        moved = asideFiles(dir);
        ASSERT_EQ(moved.size(), size_t(time + 1));
        // Relies on aside names sorting in the order they were created; a new naming scheme has to
        // keep that.
        const fs::path& latest = moved.back();
        EXPECT_EQ(readBytes(latest), bad) << "the damaged file is kept as it was";
        EXPECT_TRUE(log.containsSinceMark(path)) << store->lastError();
        EXPECT_TRUE(log.containsSinceMark(latest.string())) << store->lastError();
        EXPECT_NE(store->lastError().find(latest.string()), std::string::npos);
        // Saved when the store closes at the end of the pass. The first pass's file is then
        // overwritten by the damaged bytes, so the final check reads what the second pass wrote.
        store->setInt("score", 5);
    }
    auto store = open();
    EXPECT_EQ(store->lastError(), "");
    EXPECT_EQ(store->getInt("score"), 5) << "the fresh file works";
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
std::string garbage(const std::string&) {
    std::mt19937 r(7);
    std::string s(8192, '\0');
    for (char& c : s) c = char(r());
    return s;
}
// Six bytes that match the start of SQLite's header string but stop well short of its 100-byte
// header.
std::string tooShort(const std::string&) { return "SQLite"; }
std::string damagedPages(const std::string& good) {
    std::string s = good;
    // The first 4096 bytes, SQLite's default page size, stay intact, so the header looks valid and
    // the damage lies in later pages.
    for (size_t i = 4096; i < s.size(); i += 3) s[i] = char(0xA5);
    return s;
}
std::string damagedFirstPage(const std::string& good) {
    std::string s = good;
    // Keeps the 100-byte file header and ruins the rest of the first page, where the schema is
    // stored. Byte 100 becomes 100 * 31 = 3100, which is 28 modulo 256 and not a valid SQLite page
    // type.
    for (size_t i = 100; i < 4096 && i < s.size(); ++i) s[i] = char(i * 31);
    return s;
}

INSTANTIATE_TEST_SUITE_P(Store, CorruptFile,
                         ::testing::Values(Damage{"GarbageBytes", garbage}, Damage{"ShortFile", tooShort},
                                           Damage{"DamagedPages", damagedPages},
                                           Damage{"DamagedFirstPage", damagedFirstPage}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFile, AFileFromANewerVersionIsReadButNeverWritten) {
    sql(path,
        "CREATE TABLE settings(key TEXT PRIMARY KEY, value INTEGER, changed INTEGER);"
        "INSERT INTO settings VALUES('score', 777, 0);"
        "PRAGMA user_version = " +
            std::to_string(SettingsStore::kSchemaVersion + 1));
    // Taken before the store opens and compared after it has closed, so the save on closing is
    // covered as well as the explicit commit.
    const std::string before = readBytes(path);
    {
        auto store = open();
        EXPECT_TRUE(store->inMemory());
        EXPECT_NE(store->lastError().find("newer"), std::string::npos) << store->lastError();
        EXPECT_TRUE(log.containsSinceMark(path));
        EXPECT_EQ(store->getInt("score"), 777) << "the player's progress is still shown";
        store->setInt("score", 1);
        store->deleteAll();
        store->setInt("gems", 3);
        store->commit();
        EXPECT_EQ(store->getInt("gems"), 3) << "the session keeps working in memory";
    }
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(asideFiles(dir).empty());
}

TEST_F(StoreFile, ALockedFileKeepsChangesAndRetriesLoggingOnce) {
    auto store = open();
    store->setInt("score", 10);
    store->commit();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would hold no lock until its first
    // statement and the commits below would succeed.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    log.mark();
    store->setInt("score", 20);
    for (int frame = 0; frame < 3; ++frame) store->commit();
    EXPECT_TRUE(store->hasPendingChanges());
    EXPECT_NE(store->lastError(), "");
    EXPECT_EQ(store->getInt("score"), 20) << "reads still see the change";
    int lines = 0;
    for (auto& l : log.recent())
        if (l.find("cannot save settings") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1) << "one line per distinct failure, not one per frame";

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    store->commit();
    EXPECT_FALSE(store->hasPendingChanges());
    // Closed before reopening, so the value must come from the file rather than from this store's
    // memory.
    store.reset();
    EXPECT_EQ(open()->getInt("score"), 20);
}

TEST_F(StoreFile, WithNoUsableFolderItRunsInMemoryAndSaysSo) {
    writeBytes(dir / "plain-file", "x");
    // A path that runs through a regular file can neither exist nor be created.
    path = (dir / "plain-file" / "settings.db").string();
    auto store = open();
    EXPECT_TRUE(store->inMemory());
    EXPECT_NE(store->lastError().find(path), std::string::npos);
    EXPECT_NE(store->lastError().find("in memory"), std::string::npos);
    store->setInt("score", 3);
    store->commit();
    EXPECT_EQ(store->getInt("score"), 3);
}

TEST_F(StoreFile, ADamagedFileInAReadOnlyFolderStaysAndTheStoreRunsInMemory) {
    writeBytes(path, "definitely not a database, but somebody's file");
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    // A user such as root can write despite the mode bits, which would make the folder usable and
    // the test meaningless.
    if (access(dir.c_str(), W_OK) == 0) {
        fs::permissions(dir, fs::perms::owner_all);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    auto store = open();
    // Write permission returns before the checks, so TearDown can delete the folder whatever they
    // find.
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_TRUE(store->inMemory());
    EXPECT_NE(store->lastError().find(path), std::string::npos);
    EXPECT_EQ(readBytes(path), "definitely not a database, but somebody's file");
}

TEST_F(StoreFile, EnsureDirMakesNestedFoldersAndRefusesAFileInTheWay) {
    std::string error;
    EXPECT_TRUE(ensureDir((dir / "a" / "b" / "c").string(), error)) << error;
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    EXPECT_TRUE(ensureDir((dir / "a").string(), error)) << "an existing folder is fine";
    writeBytes(dir / "file", "x");
    EXPECT_FALSE(ensureDir((dir / "file").string(), error));
    EXPECT_NE(error, "");
    // Cleared so that the next check proves the second refusal sets its own message.
    error.clear();
    EXPECT_FALSE(ensureDir((dir / "file" / "sub").string(), error));
    EXPECT_NE(error, "");
}

TEST_F(StoreFile, DefaultDataDirIsAFolderUnderTheUsersDataHome) {
    // Copied into strings, because setenv may invalidate what getenv returned.
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    std::string oldXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    // HOME is redirected too, so a result built from it would also land in the temporary folder.
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    std::string d = defaultDataDir("kestrava");
    // Restored before the checks, since the environment is shared by later tests in this process.
    oldHome.empty() ? unsetenv("HOME") : setenv("HOME", oldHome.c_str(), 1);
    oldXdg.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    EXPECT_EQ(d, (dir / "data" / "kestrava").string()) << "one level under the data home, lower case";
    std::string error;
    EXPECT_TRUE(ensureDir(d, error)) << error;
}

TEST_F(StoreFile, AnOlderBuildsDoubledFolderMovesToTheOneFolderAndASecondCopyFindsItHeld) {
    std::string oldXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    const fs::path home = dir / "xdg";
    fs::create_directories(home / "Kestrava" / "Kestrava");
    std::ofstream(home / "Kestrava" / "Kestrava" / "settings.db") << "x";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    std::string d = defaultDataDir("kestrava", "Kestrava/Kestrava");
    oldXdg.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    EXPECT_EQ(d, (home / "kestrava").string());
    EXPECT_TRUE(fs::exists(home / "kestrava" / "settings.db")) << "the old progress came along";
    // The old and new folder names differ only in case, so this check needs a case-sensitive file
    // system.
    EXPECT_FALSE(fs::exists(home / "Kestrava"));

    InstanceLock first(d, "kestrava");
    EXPECT_TRUE(first.owned());
    {
        // Both locks live in one process, so the locking method must conflict there too. POSIX
        // fcntl record locks would not, as they belong to the process.
        InstanceLock second(d, "kestrava");
        EXPECT_FALSE(second.owned());
    }
}

}  // namespace

// Nothing is committed here, so the lookups have to reflect pending writes, erases and the clear.
// An absent binary value reads as a null pointer.
TEST_P(StoreKinds, BinaryValuesLiveBesideTheKeysAndAClearTakesBoth) {
    auto store = GetParam() ? open() : SettingsStore::openInMemory(log);
    EXPECT_EQ(store->getBlob("log"), nullptr);
    store->setBlob("log", {1, 2, 3});
    // An empty value still counts as stored: it is listed by blobKeys until it is erased.
    store->setBlob("empty", {});
    store->setInt("log", 7);
    ASSERT_NE(store->getBlob("log"), nullptr);
    EXPECT_EQ(*store->getBlob("log"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(store->getInt("log"), 7) << "a binary value and a key of the same name are two things";
    EXPECT_EQ(store->blobKeys(), (std::vector<std::string>{"empty", "log"}));
    EXPECT_EQ(store->all().size(), 1u) << "binary values are not among the keys";
    store->eraseBlob("empty");
    EXPECT_EQ(store->getBlob("empty"), nullptr);
    store->deleteAll();
    EXPECT_EQ(store->getBlob("log"), nullptr);
    EXPECT_TRUE(store->blobKeys().empty());
}

TEST_F(StoreFile, BinaryValuesSurviveAReopenAndAnEraseIsKept) {
    // 70000 bytes exceed SQLite's largest page size, 65536, so the value must span several pages.
    // Multiplying by 7 runs through all 256 byte values before the pattern repeats.
    std::vector<uint8_t> big(70000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    {
        auto store = open();
        store->setBlob("big", big);
        store->setBlob("gone", {9});
        store->setInt("score", 5);
        store->commit();
        EXPECT_FALSE(store->hasPendingChanges());
        store->setBlob("big", big);
        EXPECT_FALSE(store->hasPendingChanges()) << "writing the same bytes again changes nothing";
        // Left uncommitted on purpose, so closing the store has to carry the erase to the file.
        store->eraseBlob("gone");
        EXPECT_TRUE(store->hasPendingChanges());
    }
    auto store = open();
    ASSERT_NE(store->getBlob("big"), nullptr);
    EXPECT_EQ(*store->getBlob("big"), big);
    EXPECT_EQ(store->getBlob("gone"), nullptr);
    EXPECT_EQ(store->getInt("score"), 5);
}

TEST_F(StoreFile, AFileOfTheFirstSchemaIsUpgradedKeepingEveryKey) {
    sql(path,
        "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
        "INSERT INTO settings VALUES('score', 321);"
        "PRAGMA user_version = 1");
    {
        auto store = open();
        EXPECT_FALSE(store->inMemory()) << store->lastError();
        EXPECT_EQ(store->getInt("score"), 321);
        // The planted file has no table for binary values, so reading this back after a reopen
        // shows that the upgrade made room for them on disk.
        store->setBlob("records", {4, 5});
    }
    auto store = open();
    ASSERT_NE(store->getBlob("records"), nullptr);
    EXPECT_EQ(*store->getBlob("records"), (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(store->getInt("score"), 321);
}
