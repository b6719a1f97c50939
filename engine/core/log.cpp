/*
 * Fans each written line out to stderr, an optional append-mode file and two in-memory lists. Only
 * stderr is filtered by level; the file and both lists take everything. One list keeps the last
 * 200 lines for recent(), the other fills until mark() empties it, dropping its oldest line beyond
 * 100000, and containsSinceMark() searches that one.
 */
#include "engine/core/log.h"

#include <ctime>

namespace kes {

namespace {
constexpr size_t kRecentLines = 200;
constexpr size_t kMarkedLines = 100000;
const char* levelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        default: return "";
    }
}
}  // namespace

Log::Log() = default;

Log::~Log() {
    if (file_) std::fclose(file_);
}

bool Log::openFile(const std::string& path) {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

void Log::write(LogLevel level, std::string_view text) {
    // fprintf needs a terminated string, which a string_view does not promise, so the text is
    // copied first.
    std::string line = text.data() ? std::string(text) : std::string();
    if (level >= consoleLevel_ && level != LogLevel::None)
        std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
    if (file_) {
        std::time_t now = std::time(nullptr);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
        std::fprintf(file_, "%s [%s] %s\n", stamp, levelName(level), line.c_str());
        std::fflush(file_);
    }
    // Info lines are stored bare; a warning "disk full" is stored, and later searched, as
    // "warning: disk full".
    std::string entry = level == LogLevel::Info ? line : std::string(levelName(level)) + ": " + line;
    recent_.push_back(entry);
    if (recent_.size() > kRecentLines) recent_.pop_front();
    sinceMark_.push_back(std::move(entry));
    if (sinceMark_.size() > kMarkedLines) sinceMark_.pop_front();
}

std::vector<std::string> Log::recent(size_t count) const {
    // Clamped so the start iterator cannot fall before the first entry: asking for 50 with 30 held
    // returns 30.
    size_t n = std::min(count, recent_.size());
    return {recent_.end() - long(n), recent_.end()};
}

bool Log::containsSinceMark(std::string_view text) const {
    for (auto& l : sinceMark_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

std::optional<LogLevel> Log::parseLevel(std::string_view n) {
    if (n == "info") return LogLevel::Info;
    if (n == "warning" || n == "warn") return LogLevel::Warning;
    if (n == "error") return LogLevel::Error;
    if (n == "none" || n == "off") return LogLevel::None;
    return std::nullopt;
}

}  // namespace kes
