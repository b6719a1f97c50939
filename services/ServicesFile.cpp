/*
 * Keeps one JSON document in memory and on disk for a local service. open() loads it, replace()
 * swaps in a new version and marks it changed, and flush() writes it out, so nothing reaches the
 * disk until flush() is called. With an empty path the same calls work in memory alone.
 */
#include "services/ServicesFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/store/settings_store.h"

namespace kestrava {

namespace fs = std::filesystem;

void servicesLog(const std::string& text, bool error) {
    if (!kes::Engine::exists()) return;
    if (error)
        kes::debugLog().error(text);
    else
        kes::debugLog().info(text);
}

// Unsaved changes to the previous document are dropped, so flush() first if they matter.
void ServicesFile::open(const std::string& path) {
    path_ = path;
    doc_ = nlohmann::json::object();
    dirty_ = failing_ = false;
    if (path_.empty()) return;
    std::error_code ec;
    if (!fs::exists(path_, ec)) return;
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json read = nlohmann::json::parse(text.str(), nullptr, false);
    // An empty file, a top-level array or a file that cannot be opened ends up below too, not just
    // broken JSON.
    if (in && !read.is_discarded() && read.is_object()) {
        doc_ = std::move(read);
        return;
    }
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string aside = path_ + ".damaged-" + std::to_string(stamp);
    fs::rename(path_, aside, ec);
    servicesLog("cannot read " + path_ + " (not a valid document); " +
                    (ec ? "it could not be moved aside (" + ec.message() + "), starting empty"
                        : "moved aside as " + aside + ", starting empty"),
                true);
}

void ServicesFile::replace(nlohmann::json doc) {
    // Compared by content, so handing in an equal document causes no write.
    if (doc == doc_) return;
    doc_ = std::move(doc);
    dirty_ = true;
}

void ServicesFile::flush() {
    if (!dirty_) return;
    if (path_.empty()) {
        dirty_ = false;
        return;
    }
    // A folder that refused the last write is tried again every few seconds, not every frame.
    const auto now = std::chrono::steady_clock::now();
    if (failing_ && now < retryAt_) return;
    const std::string temp = path_ + ".tmp";
    std::error_code ec;
    {
        // The block closes the stream before the rename; the check after flush() catches a full
        // disk.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << doc_.dump(1) << "\n";
        out.flush();
        if (!out) ec = std::make_error_code(std::errc::io_error);
    }
    if (!ec) fs::rename(temp, path_, ec);
    if (ec) {
        if (!failing_) servicesLog("cannot write " + path_ + ": " + ec.message() + "; will try again", true);
        failing_ = true;
        // After a failure at 10 s, calls before 12 s return early and the document stays dirty.
        retryAt_ = now + std::chrono::seconds(2);
        return;
    }
    dirty_ = failing_ = false;
}

std::string ServicesFile::besideStore(const std::string& fileName) {
    if (!kes::Engine::exists() || !kes::engine().hasStore()) return {};
    const kes::SettingsStore& store = kes::engine().store();
    if (store.path().empty()) return {};
    // A store at data/settings.json gives data/game_services.json.
    return (fs::path(store.path()).parent_path() / fileName).string();
}

}  // namespace kestrava
