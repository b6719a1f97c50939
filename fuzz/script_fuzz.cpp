// Any bytes as a script: parsing never crashes, and what parsed is usable.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kes::Script script;
    if (auto e = kes::parseScript("fuzz.kes", text, script)) {
        (void)kes::shownText(e->message);
        return 0;
    }
    // Every value a runner would read is there, of the kind its verb needs.
    for (const kes::ScriptLine& l : script.lines) {
        if (l.values.size() != l.words.size()) __builtin_trap();
        for (const auto& v : l.values) (void)v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        const std::string& verb = l.words[0];
        if (verb == "frames" && !l.values[1].is_number_integer()) __builtin_trap();
        if (verb == "seconds" && !l.values[1].is_number()) __builtin_trap();
        if ((verb == "expect" || verb == "until") && kes::compareValues(l.values[3], l.words[2], l.values[3]) &&
            l.words[2] == "!=")
            __builtin_trap();
    }
    return 0;
}
