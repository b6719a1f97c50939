/*
 * Turns the script words for pressing and releasing a pedal into operations on the game
 * controller. One factory makes both verbs, which differ in their name and in which operation they
 * take from the pedal table.
 */
#include "content/pedal_verbs.h"

#include <nlohmann/json.hpp>

#include "engine/app/runner.h"

namespace kestrava::content {

namespace {

struct Pedal {
    const char* name;
    const char* down;  ///< the controller's operation when it is pressed
    const char* up;
};
constexpr Pedal kPedals[] = {{"throttle", "RaceDown", "RaceUp"}, {"brake", "BrakeDown", "BrakeUp"}};

const Pedal* findPedal(const std::string& name) {
    for (const Pedal& p : kPedals)
        if (name == p.name) return &p;
    return nullptr;
}

kes::GameVerb pedalVerb(const std::string& verb, bool down, const std::string& controllerClass) {
    kes::GameVerb v;
    // An empty string means the words are accepted.
    v.check = [verb](const std::vector<std::string>& w) -> std::string {
        if (w.size() != 1) return kes::wrongArgumentCount(verb, 1, w.size());
        if (!findPedal(w[0])) return "pedal must be throttle or brake, got " + kes::quotedWord(w[0]);
        return "";
    };
    v.run = [down, controllerClass](const std::vector<std::string>& w) -> kes::VerbFailure {
        // The pedal is looked up again because run receives the bare words, not the result of
        // check. at() throws on an empty list.
        const Pedal* p = findPedal(w.at(0));
        if (!p) return "pedal must be throttle or brake, got " + kes::quotedWord(w.at(0));
        int status = 0;
        // callOperation fills status, so it has to finish before the result pair is built.
        std::string e = kes::callOperation(kes::Engine::current(), controllerClass, down ? p->down : p->up, {}, status);
        return {e, status};
    };
    return v;
}

}  // namespace

void addPedalVerbs(kes::GameVerbs& verbs, const std::string& controllerClass) {
    verbs["press"] = pedalVerb("press", true, controllerClass);
    verbs["release"] = pedalVerb("release", false, controllerClass);
}

}  // namespace kestrava::content
