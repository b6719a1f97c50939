// The file a local platform service keeps its own data in, next to the
// settings store but apart from it: one JSON document, read once and
// rewritten whole through a temporary file, so a kill leaves the old or the
// new document and never half of one.
#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

namespace kestrava {

class ServicesFile {
public:
    /// Binds to `path` and reads it; "" keeps the document in memory only. A file that is not a JSON object is
    /// moved aside as "<name>.damaged-<seconds>" (logged) and the document starts empty.
    void open(const std::string& path);
    const std::string& path() const { return path_; }
    bool bound() const { return !path_.empty(); }

    /// The document as read (an empty object for a new or damaged file).
    const nlohmann::json& document() const { return doc_; }
    /// Replaces the document; written at the next flush().
    void replace(nlohmann::json doc);
    bool dirty() const { return dirty_; }
    /// Writes a changed document; on failure it stays dirty for the next try and the error is logged once.
    void flush();

    /// `fileName` in the folder of the engine's settings store; "" when there is no engine or the store
    /// has no file (a memory-only store keeps the services in memory too).
    static std::string besideStore(const std::string& fileName);

private:
    std::string path_;
    nlohmann::json doc_ = nlohmann::json::object();
    bool dirty_ = false;
    bool failing_ = false;
    std::chrono::steady_clock::time_point retryAt_{};  ///< no write before this after a failure
};

/// Writes one line to the engine's debug log, if an engine runs.
void servicesLog(const std::string& text, bool error = false);

}  // namespace kestrava
