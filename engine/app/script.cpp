/*
 * Reads script text into checked lines and supplies the value rules used when they run.
 * loadScript() reads the file and passes its text to parseScript(), which splits each line with
 * splitWords() and has validate() check the words and store converted values beside them. The
 * first bad line stops parsing with a "path:line: message" error, so mistakes are found before
 * anything is played. lookupPath() and compareValues() serve conditions at run time, and
 * shownText() escapes text for messages.
 */
#include "engine/app/script.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kes {

namespace {

// Digits only (an optional sign first): no spaces, no hex, no "inf".
bool plainNumber(const std::string& w) {
    // This filter runs before strtod and strtoll because they accept more than a script should,
    // such as leading spaces, and strtod also takes hex and "inf". It checks characters, not their
    // order: "1-2" passes here and is refused by the callers.
    if (w.empty() || w.size() > 64) return false;
    for (char c : w)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return false;
    return true;
}

bool isNumber(const std::string& w, double* out = nullptr) {
    if (!plainNumber(w)) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(w.c_str(), &end);
    // The whole word must be consumed, so "1-2", where strtod stops after the 1, is no number.
    // "1e999" overflows and is refused, while a value so small that it becomes 0 is accepted as 0.
    if (end != w.c_str() + w.size() || !std::isfinite(v) || (errno == ERANGE && v != 0)) return false;
    if (out) *out = v;
    return true;
}

bool isInteger(const std::string& w, long long* out = nullptr) {
    if (!plainNumber(w)) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(w.c_str(), &end, 10);
    // strtoll stops at a dot or an exponent, so "1.5" and "1e3" are not integers. Out-of-range
    // input would come back clamped to the limit, hence the ERANGE check.
    if (end != w.c_str() + w.size() || errno == ERANGE) return false;
    if (out) *out = v;
    return true;
}

std::string err(const std::string& path, int line, const std::string& what) {
    return path + ":" + std::to_string(line) + ": " + what;
}

std::string q(const std::string& w) { return quotedWord(w); }

// Checks one command's words and keeps the values it parsed in `l.values`;
// returns what is wrong or an empty string.
std::string validate(ScriptLine& l, const GameVerbs* verbs) {
    const auto& w = l.words;
    const std::string& verb = w[0];
    // Counts the arguments without the verb, so w[n] is the last word.
    size_t n = w.size() - 1;
    // One slot for each word, null until a check fills it. The runner can index values and words
    // alike.
    l.values.assign(w.size(), nullptr);
    // The helpers below return an empty text when all is well and the complaint otherwise. They
    // read w[i] directly, so the word count has to be checked before they are called.
    auto need = [&](size_t k) -> std::string {
        return n == k ? "" : wrongArgumentCount(verb, k, n);
    };
    auto number = [&](size_t i, const char* what) -> std::string {
        double v;
        if (!isNumber(w[i], &v)) return std::string(what) + " must be a number, got " + q(w[i]);
        l.values[i] = v;
        return "";
    };
    auto seconds = [&](size_t i, const char* what) -> std::string {
        double v;
        // Negative times are refused, and the upper bound keeps a typing slip from becoming an
        // endless wait.
        if (!isNumber(w[i], &v) || v < 0 || v > kMaxSeconds)
            return std::string(what) + " must be a number of seconds from 0 to " + std::to_string(int(kMaxSeconds)) +
                   ", got " + q(w[i]);
        l.values[i] = v;
        return "";
    };
    auto value = [&](size_t i) -> std::string {
        return parseValue(w[i], l.quoted[i], l.values[i])
                   ? ""
                   : "value must be a number, true, false, null or a quoted text, got " + q(w[i]);
    };
    // Checks the operator in w[2] and converts the value in w[3]. The path in w[1] isn't checked,
    // since what exists is known only while the game runs.
    auto condition = [&]() -> std::string {
        if (!isComparisonOp(w[2])) return "unknown comparison " + q(w[2]) + " (use == != < <= > >= ~=)";
        return value(3);
    };

    if (verb == "frames") {
        if (auto e = need(1); !e.empty()) return e;
        long long v;
        // The count must be a whole number in digits: "1e3" is refused although it equals 1000.
        if (!isInteger(w[1], &v) || v < 0 || v > kMaxFrames)
            return "frame count must be a whole number from 0 to " + std::to_string(kMaxFrames) + ", got " + q(w[1]);
        l.values[1] = v;
        return "";
    }
    if (verb == "seconds") {
        if (auto e = need(1); !e.empty()) return e;
        return seconds(1, "seconds");
    }
    if (verb == "expect") {
        if (auto e = need(3); !e.empty()) return e;
        return condition();
    }
    if (verb == "until") {
        // Three arguments are the plain form and five include "within S"; four would be "within"
        // without its number.
        if (n != 3 && n != 5) return "'until' takes PATH OP VALUE [within S]";
        if (auto e = condition(); !e.empty()) return e;
        if (n == 5) {
            if (w[4] != "within") return "expected 'within', got " + q(w[4]);
            return seconds(5, "within");
        }
        return "";
    }
    if (verb == "btn") return need(1);
    if (verb == "call") {
        if (n < 1) return "'call' needs an operation name";
        for (size_t i = 2; i < w.size(); ++i)
            if (auto e = value(i); !e.empty()) return "argument " + std::to_string(i - 1) + ": " + e;
        return "";
    }
    if (verb == "tap") {
        // One word that is no number names an interface control.
        if (n == 1 && !std::isdigit(static_cast<unsigned char>(w[1][0])) && w[1][0] != '-' && w[1][0] != '+' &&
            w[1][0] != '.')
            return "";
        if (auto e = need(2); !e.empty()) return e;
        if (auto e = number(1, "X"); !e.empty()) return e;
        return number(2, "Y");
    }
    if (verb == "pointer") {
        if (n < 1) return "'pointer' takes down X Y, move X Y or up";
        if (w[1] == "up") return n == 1 ? "" : "'pointer up' takes no position";
        if (w[1] != "down" && w[1] != "move") return "'pointer' takes down, move or up, got " + q(w[1]);
        if (n != 3) return "'pointer " + w[1] + "' takes X Y";
        if (auto e = number(2, "X"); !e.empty()) return e;
        return number(3, "Y");
    }
    if (verb == "touch") {
        if (n < 2) return "'touch' takes down ID X Y, move ID X Y or up ID";
        long long id;
        // The range matches what the recorder writes. The finger number is checked before the
        // action word, so a line wrong in both reports the number first.
        if (!isInteger(w[2], &id) || id < 0 || id > 9) return "finger ID must be 0 to 9, got " + q(w[2]);
        l.values[2] = id;
        if (w[1] == "up") return n == 2 ? "" : "'touch up' takes only the finger ID";
        if (w[1] != "down" && w[1] != "move") return "'touch' takes down, move or up, got '" + w[1] + "'";
        if (n != 4) return "'touch " + w[1] + "' takes ID X Y";
        if (auto e = number(3, "X"); !e.empty()) return e;
        return number(4, "Y");
    }
    if (verb == "mouse") {
        if (n < 1) return "'mouse' takes down BUTTON X Y, move X Y or up BUTTON";
        if (w[1] == "move") {
            if (n != 3) return "'mouse move' takes X Y";
            if (auto e = number(2, "X"); !e.empty()) return e;
            return number(3, "Y");
        }
        if (w[1] != "down" && w[1] != "up") return "'mouse' takes down, move or up, got '" + w[1] + "'";
        // The count is tested first because w[2] may not exist.
        if (n < 2 || (w[2] != "0" && w[2] != "1" && w[2] != "2"))
            return "mouse BUTTON must be 0 (primary), 1 (secondary) or 2 (middle)";
        // The word is known to be a single digit here, so subtracting '0' gives its value: '2'
        // becomes 2.
        l.values[2] = w[2][0] - '0';
        if (w[1] == "up") return n == 2 ? "" : "'mouse up' takes only the BUTTON";
        if (n != 4) return "'mouse down' takes BUTTON X Y";
        if (auto e = number(3, "X"); !e.empty()) return e;
        return number(4, "Y");
    }
    if (verb == "pad") {
        // Each test of w[1] is guarded by n >= 1, so a bare "pad" reaches the usage message at the
        // end.
        if (n >= 1 && w[1] == "button") {
            if (n != 3) return "'pad button' takes NAME down|up|tap";
            if (w[3] != "down" && w[3] != "up" && w[3] != "tap") return "'pad button' takes down, up or tap, got '" + w[3] + "'";
            return "";
        }
        if (n >= 1 && w[1] == "axis") {
            if (n != 3) return "'pad axis' takes NAME VALUE";
            return number(3, "VALUE");
        }
        return "'pad' takes button NAME down|up|tap or axis NAME VALUE";
    }
    if (verb == "key") {
        // Only the form is checked. Whether the key name exists is found out when the line runs
        // and the input system looks it up.
        if (auto e = need(2); !e.empty()) return e;
        if (w[1] != "down" && w[1] != "up" && w[1] != "tap") return "'key' takes down, up or tap, got " + q(w[1]);
        return "";
    }
    if (verb == "window") {
        if (auto e = need(1); !e.empty()) return e;
        if (w[1] != "blur" && w[1] != "focus" && w[1] != "minimise" && w[1] != "restore")
            return "'window' takes blur, focus, minimise or restore, got " + q(w[1]);
        return "";
    }
    if (verb == "store") {
        if (n >= 1 && w[1] == "clear") return n == 1 ? "" : "'store clear' takes nothing more";
        if (n >= 1 && w[1] == "set") {
            if (n != 3) return "'store set' takes KEY VALUE";
            long long v;
            // The store holds ints, so a value that would be cut off later is refused here.
            if (!isInteger(w[3], &v) || v < INT32_MIN || v > INT32_MAX)
                return "store values are 32-bit whole numbers, got " + q(w[3]);
            l.values[3] = v;
            return "";
        }
        return "'store' takes set KEY VALUE or clear";
    }
    if (verb == "screenshot" || verb == "dump" || verb == "expect-log") return need(1);
    // The game's verbs come last, so none of them can change a built-in one.
    if (verbs)
        if (auto it = verbs->find(verb); it != verbs->end())
            return it->second.check ? it->second.check({w.begin() + 1, w.end()}) : "";
    return "unknown verb " + q(verb);
}

}  // namespace

// The cut at 80 characters keeps one huge word from hiding the rest of the message.
std::string quotedWord(const std::string& word) { return "'" + shownText(word, 80) + "'"; }

std::string wrongArgumentCount(const std::string& verb, size_t wanted, size_t got) {
    return quotedWord(verb) + " takes " + std::to_string(wanted) + " argument(s), got " + std::to_string(got);
}

// Splits one line into words and notes which were quoted, so that parseValue() can tell the text
// "5" from the number 5. Returns false only for a quote that is never closed; the words found
// before it stay in the output.
bool splitWords(const std::string& text, std::vector<std::string>& words, std::vector<bool>& quoted) {
    words.clear();
    quoted.clear();
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // Carriage returns count as blanks, so files with Windows line ends parse the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # starts a comment only where a word would begin. "a#b" stays one word, and # inside
        // quotes is plain text.
        if (c == '#') break;
        if (c == '"') {
            std::string w;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                // A backslash escapes only a quote or another backslash. In "a\nb" it is kept, and
                // the word has four characters.
                if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                    w += text[i + 1];
                    i += 2;
                    continue;
                }
                if (text[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                w += text[i++];
            }
            if (!closed) return false;
            // Pushed even when empty, so "" is a real, empty argument.
            words.push_back(w);
            quoted.push_back(true);
            continue;
        }
        // Quotes have no meaning in the middle of a bare word: ab"c d" becomes the two words ab"c
        // and d".
        std::string w;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') w += text[i++];
        words.push_back(w);
        quoted.push_back(false);
    }
    return true;
}

std::optional<ScriptError> parseScript(const std::string& path, const std::string& text, Script& out,
                                       const GameVerbs* verbs) {
    out.path = path;
    // Kept so that files named in the script can be found relative to it; empty when the path has
    // no folder part.
    out.folder = std::filesystem::path(path).parent_path().string();
    out.lines.clear();
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines are counted too, so the number in a message matches what a text
        // editor shows.
        ++lineNo;
        ScriptLine l;
        l.line = lineNo;
        if (!splitWords(raw, l.words, l.quoted)) return ScriptError{shownText(err(path, lineNo, "unterminated quote"), 400)};
        // Must come before validate(), which reads the first word without checking that there is
        // one.
        if (l.words.empty()) continue;
        // Escaped as a whole: every verb's message is safe to print, whatever words it quotes.
        if (std::string what = validate(l, verbs); !what.empty())
            return ScriptError{shownText(err(path, lineNo, what), 400)};
        out.lines.push_back(std::move(l));
    }
    return std::nullopt;
}

std::optional<ScriptError> loadScript(const std::string& path, Script& out, const GameVerbs* verbs) {
    namespace fs = std::filesystem;
    const std::string shown = shownText(path);
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return ScriptError{shown + ":0: cannot read the script file: no such file"};
    if (fs::is_directory(st)) return ScriptError{shown + ":0: cannot read the script file: it is a folder"};
    // Pipes and devices have no dependable size, and reading one could block.
    if (!fs::is_regular_file(st)) return ScriptError{shown + ":0: cannot read the script file: not a regular file"};
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return ScriptError{shown + ":0: cannot read the script file"};
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxScriptBytes)
        return ScriptError{shown + ":0: the script file is " + std::to_string(size) + " bytes, more than the " +
                           std::to_string(kMaxScriptBytes) + " a script may have"};
    // Binary mode keeps the bytes as they are on disk. With line-end translation the count read
    // could differ from the size and fail the check below.
    std::ifstream f(path, std::ios::binary);
    if (!f) return ScriptError{shown + ":0: cannot read the script file"};
    std::string text(size, '\0');
    f.read(text.data(), std::streamsize(size));
    // Fewer bytes than expected, for example because the file shrank after its size was taken, is
    // an error; a half-read script is not run.
    if (f.gcount() != std::streamsize(size)) return ScriptError{shown + ":0: cannot read the script file"};
    return parseScript(path, text, out, verbs);
}

// Makes text printable on one line: ordinary ASCII and well-formed UTF-8 pass through, while
// control characters and broken bytes become \x escapes, so a line feed shows as \x0a.
std::string shownText(std::string_view text, size_t max) {
    std::string out;
    auto hex = [&](unsigned char c) {
        static const char* digits = "0123456789abcdef";
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    };
    size_t i = 0;
    while (i < text.size()) {
        // Tested before each character, so a sequence or escape is never cut in half and the
        // result may run slightly past max. With max 5, "abcdefgh" gives "abcde...", while a text
        // of exactly five stays whole.
        if (out.size() >= max) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence stays as it is; anything else is escaped byte by byte.
        size_t len = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        bool ok = len > 0 && i + len <= text.size();
        // Each following byte must have 10 as its top two bits. The length check above comes
        // first, so a sequence cut off by the end of the text is not read past.
        for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        if (ok && len >= 3) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            if (c == 0xe0) ok = c1 >= 0xa0;               // overlong
            if (c == 0xed) ok = c1 < 0xa0;                // surrogates
            if (c == 0xf0) ok = c1 >= 0x90;               // overlong
            if (c == 0xf4) ok = c1 < 0x90;                // past U+10FFFF
        }
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            hex(c);
            // Advances by one byte only, so a valid character right after a broken one is still
            // recognised.
            ++i;
        }
    }
    return out;
}

// Converts a script word to a typed value and returns false, leaving out unchanged, when an
// unquoted word is none of the known forms. Quoting comes first, so "true" in quotes is a text and
// not a boolean.
bool parseValue(const std::string& word, bool quoted, nlohmann::json& out) {
    if (quoted) {
        out = word;
        return true;
    }
    if (word == "true" || word == "false") {
        out = word == "true";
        return true;
    }
    if (word == "null") {
        out = nullptr;
        return true;
    }
    long long i;
    // Integers are tried before doubles, so 3 is stored as a whole number. One too large for a
    // long long fails here and is taken as a double below.
    if (isInteger(word, &i)) {
        out = i;
        return true;
    }
    double d;
    if (isNumber(word, &d)) {
        out = d;
        return true;
    }
    return false;
}

// This list must match the operators handled in compareValues(), where an unknown one just yields
// false.
bool isComparisonOp(const std::string& op) {
    return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=" || op == "~=";
}

bool compareValues(const nlohmann::json& found, const std::string& op, const nlohmann::json& expected) {
    // Integers and doubles are compared as doubles, so 3 equals 3.0.
    if (found.is_number() && expected.is_number()) {
        double a = found.get<double>(), b = expected.get<double>();
        if (op == "==") return a == b;
        if (op == "!=") return a != b;
        if (op == "<") return a < b;
        if (op == "<=") return a <= b;
        if (op == ">") return a > b;
        if (op == ">=") return a >= b;
        // The tolerance is absolute, whatever the size of the numbers: 1.0005 ~= 1 holds and 1.002
        // ~= 1 does not.
        if (op == "~=") return std::fabs(a - b) <= 0.001;
        return false;
    }
    // For values that aren't both numbers ~= means plain equality. A number never equals a text,
    // so 5 and "5" differ.
    if (op == "==" || op == "~=") return found == expected;
    if (op == "!=") return found != expected;
    if (found.is_string() && expected.is_string()) {
        const auto& a = found.get_ref<const std::string&>();
        const auto& b = expected.get_ref<const std::string&>();
        // Texts are ordered byte by byte, not by numeric value: "10" < "9" holds.
        if (op == "<") return a < b;
        if (op == "<=") return a <= b;
        if (op == ">") return a > b;
        if (op == ">=") return a >= b;
    }
    return false;  // ordering between a number and a text, or with null, never holds
}

// Follows a dotted path through objects and arrays and returns a copy of what it reaches. A path
// that leads nowhere gives null, so a condition "== null" holds for a missing entry as well as for
// a null one.
nlohmann::json lookupPath(const nlohmann::json& state, const std::string& path) {
    const nlohmann::json* cur = &state;
    size_t start = 0;
    // The <= lets an empty path, or one ending in a dot, still look up an empty last segment
    // instead of skipping it.
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string seg = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (cur->is_object()) {
            // The part up to the next dot is tried first; longer names are considered only when no
            // such key exists.
            auto it = cur->find(seg);
            // Object names may hold dots ("v1.2"): try the longest key that matches.
            if (it == cur->end()) {
                bool found = false;
                size_t end = path.size();
                // Starts with the whole rest of the path and drops one dotted part at a time. For
                // "objects.v1.2.x" the key "v1" is missing, so "v1.2.x" is tried, then "v1.2"; if
                // that matches, the walk goes on with "x".
                while (!found && end > start) {
                    std::string longer = path.substr(start, end - start);
                    auto jt = cur->find(longer);
                    if (jt != cur->end()) {
                        cur = &*jt;
                        found = true;
                        // Moves dot to the end of the longer key, so the next segment starts after
                        // it. A key that used up the path ends the walk.
                        dot = end == path.size() ? std::string::npos : end;
                        break;
                    }
                    size_t prev = path.rfind('.', end - 1);
                    // No dot is left within this part, so the only shorter candidate is the
                    // segment that already failed.
                    if (prev == std::string::npos || prev < start) break;
                    end = prev;
                }
                if (!found) return nullptr;
            } else {
                cur = &*it;
            }
        } else if (cur->is_array()) {
            long long idx;
            // Array segments must be whole numbers counted from 0. A name, a negative index or one
            // past the end gives null rather than an error.
            if (!isInteger(seg, &idx) || idx < 0 || size_t(idx) >= cur->size()) return nullptr;
            cur = &(*cur)[size_t(idx)];
        } else {
            // A number, text, boolean or null has nothing inside it, so a path that continues
            // below one finds nothing.
            return nullptr;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return *cur;
}

}  // namespace kes
