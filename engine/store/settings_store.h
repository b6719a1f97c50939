// The settings store: a persistent map from text keys to 32-bit signed
// integers, kept in an SQLite file. Reads come from a cache; writes are
// collected and committed together, once per frame.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

struct sqlite3;

namespace kes {

class SettingsStore : public EngineSystem {
public:
    /// Schema version this build writes; older files are upgraded step by step.
    static constexpr int kSchemaVersion = 2;

    /// Opens (creating) the database at `path`. Never fails: a corrupt or unreadable file is moved aside as
    /// "<name>.corrupt-YYYYMMDD-HHMMSS" and the store starts empty; a file from a newer version is left alone
    /// and its values are used in memory only; if no file can be written at all the store runs in memory.
    /// Every such case writes an error naming the paths to `log`.
    static std::unique_ptr<SettingsStore> open(const std::string& path, Log& log);
    /// A store that never touches the disk.
    static std::unique_ptr<SettingsStore> openInMemory(Log& log);
    /// The values of the file at `path`, read once and then kept in memory
    /// only: the file is never written (another copy of the game owns it).
    static std::unique_ptr<SettingsStore> openReadOnly(const std::string& path, Log& log);

    ~SettingsStore() override;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// The value under `key`, 0 when absent.
    int getInt(std::string_view key) const { return getInt(key, 0); }
    /// The value under `key`, `defaultValue` when absent.
    int getInt(std::string_view key, int defaultValue) const;
    /// Creates or overwrites `key`; durable at the next commit().
    void setInt(std::string_view key, int value);
    bool hasKey(std::string_view key) const;
    /// Changes whenever an integer value does, and differs between stores:
    /// a reader may keep what it read until this moves.
    uint64_t changeStamp() const { return stamp_; }
    /// Forgets every key and binary value; the file is cleared at the next commit().
    void deleteAll();

    /// Writes every change since the last commit in one transaction. On failure the changes are kept for the
    /// next commit and the error is logged once until a commit succeeds again.
    void commit();
    /// Registered as an engine system: one commit per frame, after everything the frame wrote.
    void endFrame() override { commit(); }

    /// Binary values in a table of their own, beside the integer keys: for data a
    /// game keeps that is not a number (records, logs). Cached like the keys and
    /// committed in the same transaction.
    /// The bytes under `key`, or null when absent.
    const std::vector<uint8_t>* getBlob(std::string_view key) const;
    /// Creates or overwrites `key`; durable at the next commit().
    void setBlob(std::string_view key, std::vector<uint8_t> value);
    /// Removes `key` if present.
    void eraseBlob(std::string_view key);
    /// Every binary key, sorted.
    std::vector<std::string> blobKeys() const;

    /// Every key with its value, sorted by key.
    std::vector<std::pair<std::string, int>> all() const;
    /// True while changes wait for a commit.
    bool hasPendingChanges() const { return clearPending_ || !dirty_.empty() || !dirtyBlobs_.empty(); }

    /// The database file ("" for openInMemory).
    const std::string& path() const { return path_; }
    /// True when nothing is written to disk (openInMemory, or a file that could not be used).
    bool inMemory() const { return db_ == nullptr; }
    /// The latest error text, empty if none happened.
    std::string lastError() const { return lastError_; }

private:
    struct Db;

    SettingsStore(std::string path, Log& log);
    void openFile();
    /// Opens, checks and upgrades the file; an SQLite result code (or a newer-schema marker) and the reason.
    int connect(std::string& why, int& version);
    int loadRows(sqlite3* conn, std::string& why);
    int loadBlobs(sqlite3* conn, std::string& why);
    /// Reads a newer build's file without writing it and keeps its values in memory.
    void loadNewer(int version);
    /// Reads the file's values into memory without writing it; false when it cannot be read.
    bool loadReadOnly();
    /// Renames the damaged file (and its journals) out of the way; false if it has to stay.
    bool moveAside(const std::string& why);
    void reportError(const std::string& text);

    std::string path_;
    Log& log_;
    std::unique_ptr<Db> db_;
    // Transparent hash and equality: a string_view looks a key up without building a string.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
    };
    std::unordered_map<std::string, int, KeyHash, std::equal_to<>> values_;
    std::unordered_set<std::string, KeyHash, std::equal_to<>> dirty_;
    std::unordered_map<std::string, std::vector<uint8_t>, KeyHash, std::equal_to<>> blobs_;
    std::unordered_set<std::string, KeyHash, std::equal_to<>> dirtyBlobs_;  // written or erased since the commit
    bool clearPending_ = false;
    uint64_t stamp_;
    std::string lastError_;
    std::set<std::string> reportedCommitErrors_;
};

}  // namespace kes
