/*
 * Parses short scripts with the game's verb table and compares each refusal word for word, so the
 * file name, line number and accepted words are all held. A verb is then run directly on an engine
 * without a scene, to see how a missing controller is reported.
 */
#include <gtest/gtest.h>

#include "content/game_setup.h"
#include "engine/app/script.h"
#include "engine/core/engine.h"
#include "gameflow/GameManager.h"

namespace {

// The verbs the game adds to the script language read their words as the contract gives them.
TEST(GameVerbs, BadPedalAndAdLinesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"press clutch\n", "s.kes:1: pedal must be throttle or brake, got 'clutch'"},
        {"release\n", "s.kes:1: 'release' takes 1 argument(s), got 0"},
        {"press throttle brake\n", "s.kes:1: 'press' takes 1 argument(s), got 2"},
        {"ad tertiary ready yes\n", "s.kes:1: ad network must be primary or secondary, got 'tertiary'"},
        {"ad primary result maybe\n", "s.kes:1: 'ad ... result' takes finished, skipped or failed"},
        {"ad primary ready\n", "s.kes:1: 'ad' takes 3 argument(s), got 2"},
        {"ad primary ready perhaps\n", "s.kes:1: 'ad ... ready' takes yes or no"},
        {"ad secondary offline yes\n", "s.kes:1: 'ad NETWORK' takes ready or result, got 'offline'"},
    };
    const kes::GameVerbs& verbs = kestrava::gameSetup().verbs;
    for (const Case& c : cases) {
        kes::Script s;
        // An empty result means the script was accepted; a value carries the refusal, so it is
        // asserted before its message is read.
        auto e = kes::parseScript("s.kes", c.text, s, &verbs);
        ASSERT_TRUE(e.has_value()) << c.text;
        EXPECT_EQ(e->message, c.message);
    }
    kes::Script ok;
    EXPECT_FALSE(kes::parseScript("ok.kes",
                                  "press throttle\nrelease throttle\npress brake\nrelease brake\n"
                                  "ad primary ready no\nad secondary result skipped\n",
                                  ok, &verbs));
    // Four pedal lines and two ad lines, none dropped.
    EXPECT_EQ(ok.lines.size(), 6u);
}

TEST(GameVerbs, APedalWithoutALiveControllerFailsTheScriptWithStatusOne) {
    kes::Engine engine;
    (void)kes::detail::hookTableFor<kestrava::GameManager>();  // the class and its operations are known
    // at() throws if the verb is not registered. run() takes only the words after the verb, here
    // the pedal, and "press throttle" becomes the controller's RaceDown.
    const kes::GameVerb& press = kestrava::gameSetup().verbs.at("press");
    kes::VerbFailure f = press.run({"throttle"});
    EXPECT_EQ(f.text, "expected a live GameManager for RaceDown, found none");
    EXPECT_EQ(f.status, 1);
}

}  // namespace
