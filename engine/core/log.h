// The debug log: information, warning and error lines to stderr, a file and
// an in-memory list for the state dump.
#pragma once

#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

enum class LogLevel { Info = 0, Warning = 1, Error = 2, None = 3 };

class Log {
public:
    Log();
    ~Log();

    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }
    void write(LogLevel level, std::string_view text);

    /// Lines at or above this level also go to stderr.
    void setConsoleLevel(LogLevel l) { consoleLevel_ = l; }
    /// Appends every line to this file from now on; false if it cannot be opened.
    bool openFile(const std::string& path);
    /// The latest lines, oldest first.
    std::vector<std::string> recent(size_t count = 50) const;
    /// Every line since mark() (bounded), for expect-log.
    bool containsSinceMark(std::string_view text) const;
    void mark() { sinceMark_.clear(); }

    static std::optional<LogLevel> parseLevel(std::string_view name);

private:
    LogLevel consoleLevel_ = LogLevel::Warning;
    std::FILE* file_ = nullptr;
    std::deque<std::string> recent_;
    std::deque<std::string> sinceMark_;
};

}  // namespace kes
