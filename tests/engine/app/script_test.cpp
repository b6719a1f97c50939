/*
 * Checks the script language from single words up to whole files, without running a script.
 * splitWords cuts a line into words, parseScript turns the lines into checked verbs with their
 * values, and the first bad line ends the parse with a message naming file and line. The value
 * tests cover what a comparison does when a script runs: lookupPath finds a value in the state's
 * JSON, parseValue reads the expected one, and compareValues judges the two. The last test covers
 * how arbitrary bytes are made printable.
 */
#include <gtest/gtest.h>

#include "engine/app/script.h"

using namespace kes;
using nlohmann::json;

namespace {

TEST(ScriptParse, WordsQuotesAndComments) {
    std::vector<std::string> w;
    std::vector<bool> q;
    // A quoted text is one word, spaces included, and its quotes are dropped. The second list
    // records which words were quoted, so that a quoted "12" can later stay a text. The comment
    // after # yields no word, leaving four.
    ASSERT_TRUE(splitWords(R"(expect objects.InstructionText.text == "Level 2 500 Meters Ahead"  # note)", w, q));
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[3], "Level 2 500 Meters Ahead");
    EXPECT_TRUE(q[3]);
    EXPECT_FALSE(q[0]);
    EXPECT_FALSE(splitWords("btn \"open", w, q));
    // The lists still hold words from the earlier calls, so this also shows that splitWords
    // empties them first.
    ASSERT_TRUE(splitWords("   # only a comment", w, q));
    EXPECT_TRUE(w.empty());
}

TEST(ScriptParse, BadLinesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"frames 10\nfly away\n", "s.kes:2: unknown verb 'fly'"},
        {"frames -1\n", "s.kes:1: frame count must be a whole number from 0 to 10000000"},
        {"frames 99999999999999999999\n", "s.kes:1: frame count must be a whole number from 0 to 10000000"},
        {"seconds nan\n", "s.kes:1: seconds must be a number of seconds"},
        {"tap 1e999 0\n", "s.kes:1: X must be a number, got '1e999'"},
        {"store set score 9223372036854775808\n", "s.kes:1: store values are 32-bit"},
        {"frames\n", "s.kes:1: 'frames' takes 1 argument(s), got 0"},
        {"expect a.b === 1\n", "s.kes:1: unknown comparison '==='"},
        {"expect a.b == banana\n", "s.kes:1: value must be"},
        {"until a == 1 within x\n", "s.kes:1: within must be"},
        {"tap 10\n", "s.kes:1: 'tap' takes 2"},
        {"tap -3\n", "s.kes:1: 'tap' takes 2"},
        {"pointer sideways 1 2\n", "s.kes:1: 'pointer' takes down, move or up"},
        {"store set score 99999999999\n", "s.kes:1: store values are 32-bit"},
        {"\n\nbtn \"unclosed\n", "s.kes:3: unterminated quote"},
        {"touch down 12 1 2\n", "s.kes:1: finger ID must be 0 to 9"},
        {"touch down 1 2\n", "s.kes:1: 'touch down' takes ID X Y"},
        {"touch up 1 5 5\n", "s.kes:1: 'touch up' takes only the finger ID"},
        {"mouse down 3 1 1\n", "s.kes:1: mouse BUTTON must be 0"},
        {"mouse move 5\n", "s.kes:1: 'mouse move' takes X Y"},
        {"pad button A hold\n", "s.kes:1: 'pad button' takes down, up or tap"},
        {"pad axis Horizontal left\n", "s.kes:1: VALUE must be a number"},
        {"pad spin\n", "s.kes:1: 'pad' takes button NAME"},
    };
    for (const Case& c : cases) {
        Script s;
        auto e = parseScript("s.kes", c.text, s);
        ASSERT_TRUE(e.has_value()) << c.text;
        // rfind with position 0 can match only at the start, so this is a prefix test. The cases
        // may give just the opening of a long message.
        EXPECT_EQ(e->message.rfind(c.message, 0), 0u) << e->message;
    }
    Script ok;
    EXPECT_FALSE(parseScript("dir/ok.kes",
                             "# hi\n\nframes 3\nuntil x.y ~= 1.5 within 2\ncall Foo.Bar 1 \"a b\" true\n"
                             "touch down 2 10 20\ntouch move 2 30 20\ntouch up 2\nmouse down 1 5 5\nmouse move 6 6\n"
                             "mouse up 1\npad button A tap\npad axis Horizontal -0.5\ntap PlayBtn\n",
                             ok));
    EXPECT_EQ(ok.lines.size(), 12u);
    EXPECT_EQ(ok.lines[0].line, 3);
    EXPECT_EQ(ok.folder, "dir");
}

// A game verb's first function gets the arguments without the verb and returns an empty string to
// accept them, or the message to report. The parser puts the file and line in front of that
// message.
TEST(ScriptParse, GameVerbsAreCheckedAtReadTimeAndNeverReplaceBuiltInOnes) {
    GameVerbs verbs;
    std::vector<std::string> seen;
    verbs["honk"] = {[&](const std::vector<std::string>& a) {
                         seen = a;
                         return a.size() == 1 ? std::string() : std::string("'honk' takes one word");
                     },
                     nullptr};
    // If this entry were asked, its non-empty answer would make `frames 2` an error. The clean
    // parse below proves that the built-in verb wins.
    verbs["frames"] = {[](const std::vector<std::string>&) { return std::string("never asked"); }, nullptr};
    Script s;
    EXPECT_FALSE(parseScript("s.kes", "honk \"twice now\"\nframes 2\n", s, &verbs));
    EXPECT_EQ(seen, std::vector<std::string>{"twice now"});
    ASSERT_EQ(s.lines.size(), 2u);
    auto e = parseScript("s.kes", "frames 1\nhonk a b\n", s, &verbs);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->message, "s.kes:2: 'honk' takes one word");
    // Without the game's verbs the same line is an unknown verb.
    e = parseScript("s.kes", "honk a\n", s);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->message, "s.kes:1: unknown verb 'honk'");
}

// `==` treats 1 and 1.0 as equal but never turns the text "5" into a number. `~=` allows a small
// difference: 0.0004 passes and 0.002 does not. Ordering against null is false rather than an
// error.
TEST(ScriptValues, ComparisonsFollowTheContract) {
    struct Case {
        json found;
        const char* op;
        json expected;
        bool holds;
    };
    const Case cases[] = {
        {1, "==", 1.0, true},       {1.0004, "~=", 1, true},   {1.002, "~=", 1, false}, {2, ">", 1, true},
        {2, "<=", 2, true},         {"a", "==", "a", true},    {"a", "!=", "b", true},  {true, "==", true, true},
        {nullptr, "==", nullptr, true}, {nullptr, ">", 0, false}, {"5", "==", 5, false}, {false, "!=", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareValues(c.found, c.op, c.expected), c.holds) << c.found << " " << c.op << " " << c.expected;
}

TEST(ScriptValues, PathsReadObjectsArraysAndMissingAsNull) {
    json state = {{"store", {{"score", 5}}},
                  {"objects", {{"Vehicle", {{"position", {250.0, 398.2, 1.0}}}}, {"v1.2", {{"active", true}}}}}};
    EXPECT_EQ(lookupPath(state, "store.score"), 5);
    EXPECT_EQ(lookupPath(state, "objects.Vehicle.position.1"), 398.2);
    // The key itself contains a dot, so cutting the path at each dot would look for `v1` and then
    // `2`. The lookup has to try longer names as well.
    EXPECT_EQ(lookupPath(state, "objects.v1.2.active"), true);
    // The position has three elements, so index 7 is past the end and reads as null instead of
    // throwing.
    EXPECT_TRUE(lookupPath(state, "objects.Vehicle.position.7").is_null());
    EXPECT_TRUE(lookupPath(state, "nothing.here").is_null());
    EXPECT_TRUE(lookupPath(state, "store.score.deeper").is_null());
}

TEST(ScriptValues, ParseValueKinds) {
    json v;
    ASSERT_TRUE(parseValue("12", false, v));
    EXPECT_TRUE(v.is_number_integer());
    ASSERT_TRUE(parseValue("-0.5", false, v));
    EXPECT_EQ(v, -0.5);
    ASSERT_TRUE(parseValue("12", true, v));
    EXPECT_EQ(v, "12");
    EXPECT_FALSE(parseValue("twelve", false, v));
}

TEST(ScriptParse, NumbersAreParsedOnceAndKeptWithTheLine) {
    Script s;
    ASSERT_FALSE(parseScript("s.kes", "frames 12\nseconds 0.5\nstore set k -7\ncall Op 1e3 \"t\" true\n", s));
    ASSERT_EQ(s.lines.size(), 4u);
    // Values are indexed like the words of the line, the verb being 0, so the first argument is at
    // 1 and the -7 of `store set k -7` is at 3.
    EXPECT_EQ(s.lines[0].values[1], 12);
    EXPECT_EQ(s.lines[1].values[1], 0.5);
    EXPECT_EQ(s.lines[2].values[3], -7);
    EXPECT_TRUE(s.lines[2].values[2].is_null());  // a key is a word, not a value
    EXPECT_EQ(s.lines[3].values[2], 1000.0);
    EXPECT_EQ(s.lines[3].values[3], "t");
    EXPECT_EQ(s.lines[3].values[4], true);
}

TEST(ScriptParse, TextsAreShownEscapedAndCut) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // Control characters and bytes that are not valid UTF-8 appear as \x and two hex digits, and a
    // text longer than the limit is cut to 300 characters plus three dots. The string with a zero
    // byte needs its length given, or it would end at the zero.
    const Case cases[] = {
        {"plain", "plain"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"tab\there\n", "tab\\x09here\\x0a"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},     // well-formed UTF-8 stays
        {"\xc0\xaf", "\\xc0\\xaf"},         // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"}, // a surrogate
        {"\xe2\x82", "\\xe2\\x82"},         // cut short
        {std::string(1000, 'x'), std::string(300, 'x') + "..."},
    };
    for (const Case& c : cases) EXPECT_EQ(shownText(c.text), c.shown) << c.text;
}

}  // namespace
