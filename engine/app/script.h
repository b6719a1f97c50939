// Automation scripts: one command per line, parsed whole before anything runs
// so a bad line near the end never leaves a half-played session.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kes {

struct ScriptLine {
    int line = 0;                    ///< 1-based line number in the file
    std::vector<std::string> words;  ///< quotes removed
    std::vector<bool> quoted;        ///< which words were written in double quotes
    /// The value of each word that is a number or an expect/call value, parsed
    /// once when the script is read; null for the other words.
    std::vector<nlohmann::json> values;
};

/// A script larger than this is refused before it is read.
inline constexpr std::uintmax_t kMaxScriptBytes = 16u << 20;
/// The most frames one `frames` line may ask for, and the most seconds one
/// `seconds` or `within` may wait: about a day of play.
inline constexpr long long kMaxFrames = 10'000'000;
inline constexpr double kMaxSeconds = 100'000;

struct Script {
    std::string path;    ///< as given on the command line
    std::string folder;  ///< relative FILE arguments resolve against this
    std::vector<ScriptLine> lines;
};

/// A parse or validation failure, already formatted as "FILE:LINE: what is wrong".
struct ScriptError {
    std::string message;
};

/// What a game verb's run says: an empty text when it did its work, else what
/// went wrong and the exit status the script stops with (2 unless said).
struct VerbFailure {
    std::string text;
    int status = 2;
    VerbFailure(std::string what = {}, int exitStatus = 2) : text(std::move(what)), status(exitStatus) {}
    VerbFailure(const char* what) : text(what) {}
};

/// A verb the game adds to the script language. Both functions get the words
/// after the verb; `check` returns what is wrong, or an empty text.
struct GameVerb {
    std::function<std::string(const std::vector<std::string>&)> check;  ///< at parse time, before anything runs
    std::function<VerbFailure(const std::vector<std::string>&)> run;
};
using GameVerbs = std::map<std::string, GameVerb>;

/// Splits one line into words; false on an unterminated quote.
bool splitWords(const std::string& text, std::vector<std::string>& words, std::vector<bool>& quoted);

/// Reads and checks a whole script; on failure returns the first error.
/// `verbs` are the game's own verbs, accepted besides the built-in ones.
std::optional<ScriptError> loadScript(const std::string& path, Script& out, const GameVerbs* verbs = nullptr);
std::optional<ScriptError> parseScript(const std::string& path, const std::string& text, Script& out,
                                       const GameVerbs* verbs = nullptr);

/// `text` as it may be shown on a terminal or in a message: invalid UTF-8,
/// control characters and NUL as \xNN, cut after about `max` bytes.
std::string shownText(std::string_view text, size_t max = 300);

/// A script's word inside a message: in single quotes, escaped and short.
std::string quotedWord(const std::string& word);
/// The message of a verb given the wrong number of words after it.
std::string wrongArgumentCount(const std::string& verb, size_t wanted, size_t got);

/// The value of an expect/until/call argument: number, true/false, null or a quoted text.
/// An unquoted word that is none of those is an error (returns false).
bool parseValue(const std::string& word, bool quoted, nlohmann::json& out);

/// Comparison of `expect`/`until`. Returns true when `found OP expected` holds.
bool compareValues(const nlohmann::json& found, const std::string& op, const nlohmann::json& expected);
bool isComparisonOp(const std::string& op);

/// Reads the dotted PATH out of a state object; absent reads as null.
nlohmann::json lookupPath(const nlohmann::json& state, const std::string& path);

}  // namespace kes
