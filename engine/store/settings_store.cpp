#include "engine/store/settings_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/store/data_dir.h"

namespace kes {

namespace {

namespace fs = std::filesystem;

// A frame waits at most this long for another process holding the file; the commit is retried next frame.
constexpr int kBusyTimeoutMs = 50;
constexpr const char* kInMemoryNote = "; progress is kept in memory only this session";

// Step k brings a file from version k to k + 1. Append, never edit: players hold files of every version.
constexpr const char* kUpgrades[] = {
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS blobs(key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID",
};
static_assert(std::size(kUpgrades) == SettingsStore::kSchemaVersion);

// Result of opening that is not an SQLite error: the file belongs to a newer build.
constexpr int kNewerSchema = -1;

// Only proven damage moves a file aside; a lock or an I/O hiccup leaves the player's file where it is.
bool isDamaged(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// What the first page of the file says, read without SQLite so nothing is written to a file we may refuse.
struct Header {
    enum Kind { Missing, Empty, Sqlite, Foreign, Unreadable } kind = Missing;
    int version = 0;
    std::string problem;
};

Header readHeader(const std::string& path) {
    Header h;
    std::error_code ec;
    if (!fs::exists(path, ec)) return h;
    std::ifstream in(path, std::ios::binary);
    if (!in) return {Header::Unreadable, 0, std::strerror(errno)};
    unsigned char bytes[100] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    auto got = in.gcount();
    if (in.bad() || (!in && !in.eof())) return {Header::Unreadable, 0, "read error"};
    if (got == 0) {
        // A directory also reads as nothing; only a real empty file counts as a fresh store.
        if (fs::is_regular_file(path, ec)) return {Header::Empty, 0, ""};
        return {Header::Unreadable, 0, "not a regular file"};
    }
    if (got < 100 || std::memcmp(bytes, "SQLite format 3", 16) != 0)
        return {Header::Foreign, 0, "not an SQLite database"};
    h.kind = Header::Sqlite;
    h.version = int(uint32_t(bytes[60]) << 24 | uint32_t(bytes[61]) << 16 | uint32_t(bytes[62]) << 8 | bytes[63]);
    return h;
}

// SQLite's check report spans many lines; the log gets the start of it on one.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    if (text.size() > 160) {
        text.resize(160);
        text += "...";
    }
    return text;
}

// A file name as the path of a file: URI, every byte but the plain ones escaped.
std::string uriPath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string message(sqlite3* db, int rc) {
    std::string m = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return m.empty() ? sqlite3_errstr(rc) : m;
}

// Runs a statement that returns at most one integer; rc of the failure, or SQLITE_OK.
int queryInt(sqlite3* db, const char* sql, int& out, std::string& why) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            out = sqlite3_column_int(st, 0);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) why = message(db, rc);
    sqlite3_finalize(st);
    return rc;
}

int exec(sqlite3* db, const char* sql, std::string& why) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) why = message(db, rc);
    return rc;
}

}  // namespace

struct SettingsStore::Db {
    sqlite3* conn = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* clear = nullptr;
    sqlite3_stmt* putBlob = nullptr;
    sqlite3_stmt* dropBlob = nullptr;
    sqlite3_stmt* clearBlobs = nullptr;

    ~Db() {
        for (sqlite3_stmt* st : {begin, commit, rollback, put, clear, putBlob, dropBlob, clearBlobs}) sqlite3_finalize(st);
        sqlite3_close_v2(conn);
    }

    int prepare(const char* sql, sqlite3_stmt*& st) { return sqlite3_prepare_v3(conn, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr); }

    /// Steps a statement that returns no rows and resets it.
    int run(sqlite3_stmt* st) {
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
};

namespace {
// Shared by every store, so a stamp never repeats across stores.
std::atomic<uint64_t> lastStamp{0};
}  // namespace

SettingsStore::SettingsStore(std::string path, Log& log) : path_(std::move(path)), log_(log), stamp_(++lastStamp) {}

SettingsStore::~SettingsStore() { commit(); }

std::unique_ptr<SettingsStore> SettingsStore::openInMemory(Log& log) {
    return std::unique_ptr<SettingsStore>(new SettingsStore("", log));
}

std::unique_ptr<SettingsStore> SettingsStore::openReadOnly(const std::string& path, Log& log) {
    std::unique_ptr<SettingsStore> store(new SettingsStore(path, log));
    store->loadReadOnly();
    return store;
}

std::unique_ptr<SettingsStore> SettingsStore::open(const std::string& path, Log& log) {
    std::unique_ptr<SettingsStore> store(new SettingsStore(path, log));
    store->openFile();
    return store;
}

void SettingsStore::reportError(const std::string& text) {
    lastError_ = text;
    log_.error(text);
}

void SettingsStore::openFile() {
    fs::path file(path_);
    std::string folderError;
    if (file.has_parent_path() && !ensureDir(file.parent_path().string(), folderError)) {
        reportError("cannot make the folder of the settings store " + path_ + ": " + folderError + kInMemoryNote);
        return;
    }

    Header h = readHeader(path_);
    if (h.kind == Header::Unreadable || h.kind == Header::Foreign) {
        if (!moveAside(h.problem)) return;
    } else if (h.kind == Header::Sqlite && h.version > kSchemaVersion) {
        loadNewer(h.version);
        return;
    }

    for (int attempt = 0;; ++attempt) {
        std::string why;
        int version = 0;
        int rc = connect(why, version);
        if (rc == SQLITE_OK) return;
        db_.reset();
        values_.clear();
        if (rc == kNewerSchema) {
            loadNewer(version);
            return;
        }
        std::error_code ec;
        if (attempt == 0 && isDamaged(rc) && fs::exists(path_, ec)) {
            if (!moveAside(why)) return;
            continue;
        }
        // A file we may read but not write (a read-only folder or disk): its progress is still shown.
        if (fs::exists(path_, ec) && loadReadOnly()) {
            reportError("the settings store " + path_ + " cannot be written (" + why + "); its values are read" +
                        kInMemoryNote);
            return;
        }
        reportError("cannot open the settings store " + path_ + ": " + why + kInMemoryNote);
        return;
    }
}

int SettingsStore::connect(std::string& why, int& version) {
    db_ = std::make_unique<Db>();
    int rc = sqlite3_open_v2(path_.c_str(), &db_->conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = message(db_->conn, rc);
        return rc;
    }
    sqlite3_extended_result_codes(db_->conn, 1);
    sqlite3_busy_timeout(db_->conn, kBusyTimeoutMs);
    sqlite3* c = db_->conn;

    if ((rc = queryInt(c, "PRAGMA user_version", version, why)) != SQLITE_OK) return rc;
    if (version > kSchemaVersion) return kNewerSchema;

    // Damage inside an otherwise valid file shows here, not at the first read of some page mid-game.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(c, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
        auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        rc = verdict && std::strcmp(verdict, "ok") == 0 ? SQLITE_OK : SQLITE_CORRUPT;
        if (rc != SQLITE_OK) why = verdict ? oneLine(verdict) : "integrity check failed";
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
    } else {
        why = message(c, rc);
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_OK) return rc;

    // WAL: a commit appends to the log and never rewrites pages in place, so a kill mid-write cannot tear the file.
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(c, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
        auto* name = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
        if (!name || std::strcmp(name, "wal") != 0)
            log_.warning("settings store " + path_ + " runs without write-ahead log (journal mode " +
                         (name ? name : "unknown") + ")");
    }
    sqlite3_finalize(mode);
    // NORMAL in WAL mode: a killed process keeps every committed frame (the log is in the OS cache); only a power
    // cut can drop the last few commits, and none of them half. FULL would cost an fsync every frame.
    if ((rc = exec(c, "PRAGMA synchronous=NORMAL", why)) != SQLITE_OK) return rc;

    // Upgrade inside one write transaction so another process cannot upgrade the same file halfway with us.
    if ((rc = exec(c, "BEGIN IMMEDIATE", why)) != SQLITE_OK) return rc;
    if ((rc = queryInt(c, "PRAGMA user_version", version, why)) == SQLITE_OK) {
        if (version > kSchemaVersion) {
            exec(c, "ROLLBACK", why);
            return kNewerSchema;
        }
        for (int v = version; v < kSchemaVersion && rc == SQLITE_OK; ++v) rc = exec(c, kUpgrades[v], why);
        if (rc == SQLITE_OK && version != kSchemaVersion)
            rc = exec(c, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), why);
        if (rc == SQLITE_OK) rc = exec(c, "COMMIT", why);
    }
    if (rc != SQLITE_OK) {
        std::string ignored;
        exec(c, "ROLLBACK", ignored);
        return rc;
    }

    Db& d = *db_;
    if ((rc = d.prepare("BEGIN IMMEDIATE", d.begin)) != SQLITE_OK ||
        (rc = d.prepare("COMMIT", d.commit)) != SQLITE_OK || (rc = d.prepare("ROLLBACK", d.rollback)) != SQLITE_OK ||
        (rc = d.prepare("INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)", d.put)) != SQLITE_OK ||
        (rc = d.prepare("DELETE FROM settings", d.clear)) != SQLITE_OK ||
        (rc = d.prepare("INSERT OR REPLACE INTO blobs(key, value) VALUES(?1, ?2)", d.putBlob)) != SQLITE_OK ||
        (rc = d.prepare("DELETE FROM blobs WHERE key = ?1", d.dropBlob)) != SQLITE_OK ||
        (rc = d.prepare("DELETE FROM blobs", d.clearBlobs)) != SQLITE_OK) {
        why = message(c, rc);
        return rc;
    }
    if ((rc = loadRows(c, why)) != SQLITE_OK) return rc;
    if ((rc = loadBlobs(c, why)) != SQLITE_OK) return rc;
    log_.info("settings store " + path_ + " opened with " + std::to_string(values_.size()) + " keys");
    return SQLITE_OK;
}

int SettingsStore::loadRows(sqlite3* conn, std::string& why) {
    values_.clear();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn, "SELECT key, value FROM settings", -1, &st, nullptr);
    int skipped = 0;
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string key(text ? text : "", size_t(sqlite3_column_bytes(st, 0)));
        sqlite3_int64 v = sqlite3_column_int64(st, 1);
        if (sqlite3_column_type(st, 1) != SQLITE_INTEGER || v < INT_MIN || v > INT_MAX) {
            ++skipped;
            continue;
        }
        values_[std::move(key)] = int(v);
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    if (rc != SQLITE_OK) why = message(conn, rc);
    sqlite3_finalize(st);
    if (skipped)
        log_.warning("settings store " + path_ + ": ignored " + std::to_string(skipped) +
                     " values that are not 32-bit integers");
    return rc;
}

int SettingsStore::loadBlobs(sqlite3* conn, std::string& why) {
    blobs_.clear();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn, "SELECT key, value FROM blobs", -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string key(text ? text : "", size_t(sqlite3_column_bytes(st, 0)));
        auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, 1));
        const int n = sqlite3_column_bytes(st, 1);
        blobs_[std::move(key)] = bytes ? std::vector<uint8_t>(bytes, bytes + n) : std::vector<uint8_t>{};
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    if (rc != SQLITE_OK) why = message(conn, rc);
    sqlite3_finalize(st);
    return rc;
}

bool SettingsStore::loadReadOnly() {
    // In a folder that cannot be written SQLite cannot make the write-ahead log's index, so a file in that mode
    // does not open the usual way; opened as a file nobody changes, what its last clean close left is read.
    for (bool immutable : {false, true}) {
        sqlite3* conn = nullptr;
        std::string why;
        bool ok = false;
        const std::string name = immutable ? "file:" + uriPath(path_) + "?immutable=1" : path_;
        const int flags = SQLITE_OPEN_READONLY | (immutable ? SQLITE_OPEN_URI : 0);
        if (sqlite3_open_v2(name.c_str(), &conn, flags, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(conn, kBusyTimeoutMs);
            ok = loadRows(conn, why) == SQLITE_OK;
            if (!ok) values_.clear();
            if (!ok || loadBlobs(conn, why) != SQLITE_OK) blobs_.clear();
        }
        sqlite3_close_v2(conn);
        if (ok) return true;
    }
    return false;
}

void SettingsStore::loadNewer(int version) {
    // Read-only, so the newer build's file stays exactly as it left it.
    sqlite3* conn = nullptr;
    std::string why;
    if (sqlite3_open_v2(path_.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(conn, kBusyTimeoutMs);
        if (loadRows(conn, why) != SQLITE_OK) values_.clear();
        if (loadBlobs(conn, why) != SQLITE_OK) blobs_.clear();
    }
    sqlite3_close_v2(conn);
    reportError("the settings store " + path_ + " was written by a newer version of the game (schema " +
                std::to_string(version) + ", this one knows " + std::to_string(kSchemaVersion) +
                "); it is left untouched" + kInMemoryNote);
}

bool SettingsStore::moveAside(const std::string& why) {
    std::string stamp = path_ + ".corrupt-" + timestamp();
    std::string target = stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
        target = stamp + "-" + std::to_string(n);
    fs::rename(path_, target, ec);
    if (ec) {
        reportError("the settings store " + path_ + " is unreadable (" + why + ") and could not be moved aside to " +
                    target + ": " + ec.message() + kInMemoryNote);
        return false;
    }
    // Its journals go with it: left behind, SQLite would replay them into the fresh file.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::string side = path_ + suffix;
        if (!fs::exists(side, ec)) continue;
        fs::rename(side, target + suffix, ec);
        if (ec && fs::exists(side)) {
            reportError("the settings store " + path_ + " was moved aside to " + target + " but its " + side +
                        " could not follow: " + ec.message() + kInMemoryNote);
            return false;
        }
    }
    reportError("the settings store " + path_ + " is unreadable (" + why + "); moved it aside to " + target +
                " and started with empty settings");
    return true;
}

int SettingsStore::getInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

bool SettingsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void SettingsStore::setInt(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), value).first;
    } else if (it->second == value) {
        return;
    } else {
        it->second = value;
    }
    stamp_ = ++lastStamp;
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void SettingsStore::deleteAll() {
    stamp_ = ++lastStamp;
    values_.clear();
    dirty_.clear();
    blobs_.clear();
    dirtyBlobs_.clear();
    clearPending_ = true;
}

const std::vector<uint8_t>* SettingsStore::getBlob(std::string_view key) const {
    auto it = blobs_.find(key);
    return it == blobs_.end() ? nullptr : &it->second;
}

void SettingsStore::setBlob(std::string_view key, std::vector<uint8_t> value) {
    auto it = blobs_.find(key);
    if (it == blobs_.end())
        blobs_.emplace(std::string(key), std::move(value));
    else if (it->second == value)
        return;
    else
        it->second = std::move(value);
    if (dirtyBlobs_.find(key) == dirtyBlobs_.end()) dirtyBlobs_.emplace(key);
}

void SettingsStore::eraseBlob(std::string_view key) {
    auto it = blobs_.find(key);
    if (it == blobs_.end()) return;
    blobs_.erase(it);
    if (dirtyBlobs_.find(key) == dirtyBlobs_.end()) dirtyBlobs_.emplace(key);
}

std::vector<std::string> SettingsStore::blobKeys() const {
    std::vector<std::string> out;
    for (auto& [k, v] : blobs_) out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::pair<std::string, int>> SettingsStore::all() const {
    std::vector<std::pair<std::string, int>> out(values_.begin(), values_.end());
    std::sort(out.begin(), out.end());
    return out;
}

void SettingsStore::commit() {
    if (!hasPendingChanges()) return;
    if (!db_) {
        dirty_.clear();
        dirtyBlobs_.clear();
        clearPending_ = false;
        return;
    }
    Db& d = *db_;
    int rc = d.run(d.begin);
    if (rc == SQLITE_OK && clearPending_) rc = d.run(d.clear);
    if (rc == SQLITE_OK && clearPending_) rc = d.run(d.clearBlobs);
    for (auto it = dirty_.begin(); rc == SQLITE_OK && it != dirty_.end(); ++it) {
        sqlite3_bind_text(d.put, 1, it->data(), int(it->size()), SQLITE_STATIC);
        sqlite3_bind_int(d.put, 2, values_.find(*it)->second);
        rc = d.run(d.put);
    }
    sqlite3_clear_bindings(d.put);
    for (auto it = dirtyBlobs_.begin(); rc == SQLITE_OK && it != dirtyBlobs_.end(); ++it) {
        auto blob = blobs_.find(*it);
        sqlite3_stmt* st = blob == blobs_.end() ? d.dropBlob : d.putBlob;
        sqlite3_bind_text(st, 1, it->data(), int(it->size()), SQLITE_STATIC);
        if (blob != blobs_.end())
            sqlite3_bind_blob(st, 2, blob->second.empty() ? "" : static_cast<const void*>(blob->second.data()),
                              int(blob->second.size()), SQLITE_STATIC);
        rc = d.run(st);
        sqlite3_clear_bindings(st);
    }
    if (rc == SQLITE_OK) rc = d.run(d.commit);
    if (rc == SQLITE_OK) {
        dirty_.clear();
        dirtyBlobs_.clear();
        clearPending_ = false;
        reportedCommitErrors_.clear();
        return;
    }
    std::string why = message(d.conn, rc);
    if (!sqlite3_get_autocommit(d.conn)) d.run(d.rollback);
    // Every frame retries; the log gets each distinct failure once, not sixty times a second.
    if (reportedCommitErrors_.insert(why).second)
        reportError("cannot save settings to " + path_ + ": " + why + "; the changes are kept and retried");
    else
        lastError_ = "cannot save settings to " + path_ + ": " + why;
}

}  // namespace kes
