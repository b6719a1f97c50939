// Values and paths of expect/until/call: parse, look up and compare anything.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/app/script.h"

namespace {

const nlohmann::json& state() {
    static const nlohmann::json s = nlohmann::json::parse(R"({
      "frame": 120, "time": 2.0, "gravity": [0, -9.81],
      "store": {"env1": 2, "score": 0, "car0engine": 1},
      "classes": {"GameManager": {"Level_fail": false, "EnvirenmentNo": 1}},
      "objects": {"v1.2": {"active": true, "position": [250.0, 398.2, 1.0]},
                  "InstructionText": {"text": "Level 2 500 Meters Ahead"}}
    })");
    return s;
}

}  // namespace

// Input: a path, a newline, an operator, a newline, a value word (quoted when it starts with a quote).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t a = text.find('\n');
    const size_t b = a == std::string::npos ? std::string::npos : text.find('\n', a + 1);
    const std::string path = text.substr(0, a);
    const std::string op = a == std::string::npos ? "==" : text.substr(a + 1, b == std::string::npos ? b : b - a - 1);
    std::string word = b == std::string::npos ? text : text.substr(b + 1);
    const bool quoted = !word.empty() && word[0] == '"';
    if (quoted) word.erase(0, 1);

    nlohmann::json value;
    const bool ok = kes::parseValue(word, quoted, value);
    const nlohmann::json found = kes::lookupPath(state(), path);
    if (ok && kes::isComparisonOp(op)) {
        const bool eq = kes::compareValues(found, "==", value), ne = kes::compareValues(found, "!=", value);
        if (eq == ne) __builtin_trap();  // exactly one of == and != holds
        (void)kes::compareValues(found, op, value);
    }
    (void)kes::shownText(found.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    std::vector<std::string> words;
    std::vector<bool> q;
    (void)kes::splitWords(text, words, q);
    return 0;
}
