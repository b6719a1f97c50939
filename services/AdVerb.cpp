/*
 * Checks and carries out the `ad` command, whose three words name a network, a setting and a
 * value. checkAdVerb() judges the words alone and touches no network, while handleAdVerb() parses
 * them and sets the switch on the chosen network. The check admits ready and result; the handler
 * takes offline as well. Both answer with an error text, and an empty one means success.
 */
#include "services/AdVerb.h"

#include "engine/app/script.h"
#include "services/AdNetworks.h"

namespace kestrava {

namespace {
constexpr const char* kUsage =
    "usage: ad primary|secondary ready yes|no | result finished|skipped|failed | offline yes|no";

/// Reads yes/no; false when the word is neither.
bool yesNo(const std::string& word, bool& out) {
    // On any other word `out` keeps its value, so callers must look at the return value first.
    if (word != "yes" && word != "no") return false;
    out = word == "yes";
    return true;
}
}  // namespace

// The count is tested first because the lines below index three words.
std::string checkAdVerb(const std::vector<std::string>& w) {
    if (w.size() != 3) return kes::wrongArgumentCount("ad", 3, w.size());
    if (w[0] != "primary" && w[0] != "secondary")
        return "ad network must be primary or secondary, got " + kes::quotedWord(w[0]);
    if (w[1] == "ready") return (w[2] == "yes" || w[2] == "no") ? "" : "'ad ... ready' takes yes or no";
    if (w[1] == "result")
        return (w[2] == "finished" || w[2] == "skipped" || w[2] == "failed")
                   ? ""
                   : "'ad ... result' takes finished, skipped or failed";
    return "'ad NETWORK' takes ready or result, got " + kes::quotedWord(w[1]);
}

// Validates everything again instead of relying on checkAdVerb() having run, and changes nothing
// unless all three words are understood.
std::string handleAdVerb(const std::vector<std::string>& args) {
    if (args.size() != 3) return kUsage;
    const std::string& network = args[0];
    const std::string& what = args[1];
    const std::string& value = args[2];
    if (network != "primary" && network != "secondary")
        return "unknown ad network '" + network + "' (primary or secondary)";
    const bool isPrimary = network == "primary";

    if (what == "ready" || what == "offline") {
        bool on = false;
        if (!yesNo(value, on)) return "ad " + network + " " + what + " takes yes or no, got '" + value + "'";
        if (what == "ready")
            isPrimary ? ads::primary().setReady(on) : ads::secondary().setReady(on);
        else
            isPrimary ? ads::primary().setOffline(on) : ads::secondary().setOffline(on);
        return {};
    }
    if (what == "result") {
        // Left unset here: each branch below either assigns it or returns, so it has a value by
        // the time it is used.
        ads::VideoResult r;
        if (value == "finished")
            r = ads::VideoResult::Finished;
        else if (value == "skipped")
            r = ads::VideoResult::Skipped;
        else if (value == "failed")
            r = ads::VideoResult::Failed;
        else
            return "ad " + network + " result takes finished, skipped or failed, got '" + value + "'";
        isPrimary ? ads::primary().setNextResult(r) : ads::secondary().setNextResult(r);
        return {};
    }
    return std::string("unknown ad setting '") + what + "'; " + kUsage;
}

}  // namespace kestrava
