// The real executable, driven from outside through the automation contract.
#include <gtest/gtest.h>

#include "engine/store/data_dir.h"
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/store/settings_store.h"

namespace fs = std::filesystem;

namespace {

// What one finished run left behind: its exit status, or -1 when the command did not exit
// normally, and its whole stderr.
struct Outcome {
    int status = -1;
    std::string err;
};

// Gives each test a folder of its own, where scripts, the data folder and the captured output
// live. The data folder lasts across the runs within one test, so a later run can check what an
// earlier one saved.
class ExecutableTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kes-exe-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));  // other checkouts run the same tests on this machine
        // Clears what an earlier process with the same pid may have left if it never reached
        // TearDown.
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Replaces an existing file, which the loops that reuse one script name rely on. The temporary
    // stream closes at the end of its statement, so the text is complete before a program reads
    // it.
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p;
    }
    // Blocks until the command ends. The parts are joined without quotes, so the shell splits args
    // at spaces and one string can carry several options. Both output files are overwritten by the
    // next run, so stdout has to be read from out.txt before then.
    Outcome run(const std::string& args, const std::string& command = KES_EXECUTABLE) {
        std::string cmd = command;
        cmd += ' ';
        cmd += args;
        cmd += " 2>";
        cmd += (dir / "err.txt").string();
        cmd += " >";
        cmd += (dir / "out.txt").string();
        Outcome r;
        int raw = std::system(cmd.c_str());
        // std::system returns a wait status, not an exit code. A program killed by a signal shows
        // up as -1 or as the shell's 128 plus the signal number, and neither matches the 0, 1 or 2
        // the tests expect.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream f(dir / "err.txt");
        std::stringstream ss;
        ss << f.rdbuf();
        r.err = ss.str();
        return r;
    }
    // The executable in a mount namespace of its own, after `setup` (shell commands) changed what it sees there:
    // a read-only folder bites root too, and a hidden folder hides for anyone. Null when this system cannot.
    std::optional<Outcome> runPrivately(const std::string& setup, const std::string& args) {
        // A trial run with a harmless command tells a system that forbids namespaces from a real
        // failure, so callers can skip.
        if (std::system("unshare -rm true >/dev/null 2>&1") != 0) return std::nullopt;
        // The whole line travels as the command, inside single quotes, so setup and args must hold
        // none themselves. exec replaces the inner shell, which makes the game's exit status the
        // one returned. The redirections follow the closing quote, so the outer shell opens the
        // output files before the mounts change.
        return run("", "unshare -rm sh -c '" + setup + " && exec " + KES_EXECUTABLE + " " + args + "'");
    }
    Outcome script(const fs::path& p) {
        return run("--headless --seed 3 --data-dir " + (dir / "data").string() + " --script " + p.string());
    }
};

TEST_F(ExecutableTest, ExitStatusesAndOneLineFailures) {
    struct Case {
        std::string text;
        int status;
        std::string line;  // what stderr must contain
    };
    const Case cases[] = {
        {"frames 2\nexpect frame == 2\n", 0, ""},
        {"frames 2\nexpect frame == 5\n", 1, "s.kes:2: expected frame == 5, found 2"},
        {"frames 1\nwobble\n", 2, "s.kes:2: unknown verb 'wobble'"},
        {"frames x\n", 2, "s.kes:1: frame count must be"},
        {"call Nobody.Nothing\n", 2, "s.kes:1: no operation Nobody.Nothing"},
        {"key down NotAKey\n", 2, "s.kes:1: unknown key name 'NotAKey'"},
        {"tap NoSuchControl\n", 1, "s.kes:1: expected an active interface control named \"NoSuchControl\", found none"},
        {"expect-log \"never written\"\n", 1, "s.kes:1: expected a log line containing"},
    };
    for (const Case& c : cases) {
        Outcome r = script(write("s.kes", c.text));
        EXPECT_EQ(r.status, c.status) << c.text << r.err;
        if (!c.line.empty()) {
            EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(script(dir / "missing.kes").status, 2);
}

// Only the statuses are compared here. Asking for help or the version is a success even though no
// script is given.
TEST_F(ExecutableTest, BadCommandLineIsExitTwo) {
    for (const char* args : {"--headless", "--size 10x10 --headless --script x", "--no-such-option",
                             "--frame-time 0 --headless --script x", "--log-level loud"})
        EXPECT_EQ(run(args).status, 2) << args;
    EXPECT_EQ(run("--help").status, 0);
    EXPECT_EQ(run("--version").status, 0);
}

TEST_F(ExecutableTest, HelpListsThePlayersOptionsBeforeTheAutomationOnes) {
    ASSERT_EQ(run("--help").status, 0);
    // Outcome carries only stderr, and the help goes to stdout, so it is read from the file.
    std::ifstream f(dir / "out.txt");
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string help = ss.str();
    // The first mention of this word divides the text. As find returns the first match, a player
    // option must appear above it, while an automation option must not be mentioned above it at
    // all.
    const size_t automation = help.find("Automation");
    ASSERT_NE(automation, std::string::npos) << help;
    for (const char* player : {"--fullscreen", "--windowed", "--size WxH", "--nosound", "--data-dir DIR"}) {
        EXPECT_NE(help.find(player), std::string::npos) << player;
        EXPECT_LT(help.find(player), automation) << player;
    }
    for (const char* tool : {"--headless", "--script", "--seed", "--frame-time", "--record", "--scene", "--font"})
        EXPECT_GT(help.find(tool), automation) << tool;
    EXPECT_EQ(run("--fullscreen --windowed").status, 2) << "one or the other";
}

// Builds its own command line because script() passes no log level, and the two messages are
// looked for at level info. A font path that does not exist must not stop the game while another
// font can be used.
TEST_F(ExecutableTest, NosoundPlaysSilentlyAndABadFontFallsBackToTheGamesOwn) {
    auto s = write("s.kes", "frames 3\n");
    Outcome r = run("--nosound --log-level info --font /nonexistent/font.ttf --headless --data-dir " +
                    (dir / "data").string() + " --script " + s.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("runs silently"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), std::string::npos) << r.err;
}

// Three runs share one folder: the first saves 3, the second runs while this test holds the lock,
// and the third reads what is really on disk.
TEST_F(ExecutableTest, ASecondCopyOnTheSameFolderShowsTheProgressButSavesNothing) {
    ASSERT_EQ(script(write("a.kes", "store set score 3\nframes 2\nexpect notice == null\n")).status, 0);
    {
        // A first copy holds the folder.
        kes::InstanceLock first((dir / "data").string(), "kestrava");
        ASSERT_TRUE(first.owned());
        // Within its own session the second copy sees its change, 500, although that value must
        // not reach the file.
        Outcome r = script(write("b.kes", "expect store.score == 3\nstore set score 500\nframes 2\n"
                                          "expect store.score == 500\nexpect notice == \"Kestrava is already running "
                                          "on this data folder: this copy will not save progress\"\n"));
        EXPECT_EQ(r.status, 0) << r.err;
    }
    // The lock object went out of scope with the block above, so this run has the folder to itself
    // again.
    Outcome r = script(write("c.kes", "expect store.score == 3\n"));
    EXPECT_EQ(r.status, 0) << "the second copy's purchase never reached the file: " << r.err;
}

// The first run has to save its score before the folder becomes read-only, so that there is
// progress to show.
TEST_F(ExecutableTest, AReadOnlyDataFolderShowsTheStoredProgressAndSaysItWillNotBeSaved) {
    ASSERT_EQ(script(write("a.kes", "store set score 3\nframes 2\n")).status, 0);
    const std::string data = (dir / "data").string();
    const auto s = write("b.kes", "expect store.score == 3\nstore set score 500\nframes 2\nexpect store.score == 500\n"
                                  "expect notice == \"Progress will not be saved: the data folder cannot be written\"\n");
    // Binding the folder onto itself makes it a mount point of its own, which the remount can then
    // make read-only without affecting its surroundings. The script and the captured output lie
    // beside the data folder and stay usable.
    auto r = runPrivately("mount --bind " + data + " " + data + " && mount -o remount,ro,bind " + data,
                          "--headless --seed 3 --data-dir " + data + " --script " + s.string());
    if (!r) GTEST_SKIP() << "no private mounts here (unshare -rm)";
    EXPECT_EQ(r->status, 0) << r->err;
    // Runs outside the private namespace, on the ordinary writable folder, and must still find 3
    // and not 500.
    Outcome after = script(write("c.kes", "expect store.score == 3\n"));
    EXPECT_EQ(after.status, 0) << "the read-only session wrote nothing: " << after.err;
}

TEST_F(ExecutableTest, WithNoUsableFontTheGameSaysSoAndExitsTwo) {
    // The game's own font hidden and fontconfig told of no fonts at all.
    write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    const auto s = write("s.kes", "frames 1\n");
    // The empty tmpfs covers the system fonts only inside the namespace. The fontconfig file lies
    // in the test's folder, so the mount does not hide it.
    auto r = runPrivately("mount -t tmpfs none /usr/share/fonts && export FONTCONFIG_FILE=" + (dir / "fonts.conf").string(),
                          "--headless --data-dir " + (dir / "data").string() + " --script " + s.string());
    if (!r) GTEST_SKIP() << "no private mounts here (unshare -rm)";
    EXPECT_EQ(r->status, 2) << r->err;
    EXPECT_NE(r->err.find("kestrava: no usable font: tried /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
              std::string::npos)
        << r->err;
    EXPECT_NE(r->err.find("install fonts-dejavu-core"), std::string::npos) << r->err;
}

TEST_F(ExecutableTest, TheLogKeepsTheLastFewSessions) {
    auto s = write("s.kes", "frames 1\n");
    // Six runs are the fewest that show the limit: five logs are kept, so the sixth run is the
    // first that has to drop one. Without a limit it would leave kestrava.log.5.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(script(s).status, 0);
    for (const char* f : {"kestrava.log", "kestrava.log.1", "kestrava.log.2", "kestrava.log.3", "kestrava.log.4"})
        EXPECT_TRUE(fs::exists(dir / "data" / f)) << f;
    EXPECT_FALSE(fs::exists(dir / "data" / "kestrava.log.5"));
}

TEST_F(ExecutableTest, FailedScriptKeepsWhatEarlierLinesStored) {
    auto first = write("a.kes", "store set score 41\nframes 2\nstore set gems 7\nexpect frame == 0\nstore set score 0\n");
    EXPECT_EQ(script(first).status, 1);
    auto second = write("b.kes", "expect store.score == 41\nexpect store.gems == 7\n");
    Outcome r = script(second);
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(ExecutableTest, RelativeFilesResolveAgainstTheScriptFolder) {
    auto s = write("sub/dir/s.kes", "frames 1\ndump out/state.json\n");
    // Made beforehand, so the test does not depend on dump creating folders. The path in the
    // script is relative to sub/dir, not to the directory the tests run in.
    fs::create_directories(dir / "sub/dir/out");
    ASSERT_EQ(script(s).status, 0);
    std::ifstream f(dir / "sub/dir/out/state.json");
    std::stringstream ss;
    ss << f.rdbuf();
    for (const char* key : {"\"frame\"", "\"time\"", "\"unscaledTime\"", "\"timeScale\"", "\"gravity\"", "\"scene\"",
                            "\"store\"", "\"classes\"", "\"instances\"", "\"objects\"", "\"log\""})
        EXPECT_NE(ss.str().find(key), std::string::npos) << key;
}

TEST_F(ExecutableTest, SameScriptAndSeedGiveTheSameState) {
    auto s = write("s.kes", "frames 30\ndump one.json\n");
    ASSERT_EQ(script(s).status, 0);
    // Both runs dump to the same name, so the first result is moved aside before the second
    // overwrites it. The data folder is not cleared, so the second run starts from the store the
    // first one left.
    fs::rename(dir / "one.json", dir / "first.json");
    ASSERT_EQ(script(s).status, 0);
    // Everything from the log key onwards is dropped, so a key dumped after it would not be
    // compared. If the key is absent, find gives npos and the whole text is kept.
    auto slurp = [](const fs::path& p) {
        std::ifstream f(p);
        std::stringstream ss;
        ss << f.rdbuf();
        std::string t = ss.str();
        // the log lines carry the data folder's own messages; compare the rest
        return t.substr(0, t.find("\"log\""));
    };
    EXPECT_EQ(slurp(dir / "first.json"), slurp(dir / "one.json"));
}

// Bad input from a script, the command line or the store: a clear message
// and the status the contract gives, never a crash, a hang or a bent balance.
TEST_F(ExecutableTest, BadInputGivesAClearMessageAndTheRightStatus) {
    // These taps are screen positions, so they depend on the layout at the default window size.
    // The case that uses them passes no --size.
    const std::string toUpgrades = "seconds 1.5\ntap 640 405\nframes 2\ntap 1060 613\nframes 2\ntap 470 644\nframes 2\n";
    const std::string toRun = "frames 2\ncall GetEnvirementInfo 1\ncall GameStart\nframes 30\n";
    // One bad input: what labels a failure, args is added after the fixed options, and an empty
    // line means only the status is checked.
    struct Case {
        const char* what;
        std::string text;
        std::string args;
        int status;
        std::string line;  // stderr contains it
    };
    // Strings holding a NUL are built with an explicit length, since a plain literal would end at
    // it. 9223372036854775808 is one past the largest signed 64-bit number; one less fits but
    // still exceeds the frame limit. Out-of-range levels are limited where they are used while the
    // stored value stays: 1000000000 is priced as 10 yet reads back unchanged. The last case would
    // reach 2147484000, above the int maximum of 2147483647, so the balance stays as it was.
    const Case cases[] = {
        {"frame count past 64 bits", "frames 9223372036854775808\n", "", 2,
         "s.kes:1: frame count must be a whole number from 0 to 10000000, got '9223372036854775808'"},
        {"frame count that would never end", "frames 9223372036854775807\n", "", 2, "s.kes:1: frame count must be"},
        {"seconds past a day", "seconds 1e300\n", "", 2, "s.kes:1: seconds must be a number of seconds"},
        {"invalid UTF-8 in an expected text", "expect store.score == \"\xff\"\n", "", 1,
         "s.kes:1: expected store.score == \"\\xff\", found null"},
        {"a NUL byte in a verb", std::string("fr\0mes 1\n", 9), "", 2, "s.kes:1: unknown verb 'fr\\x00mes'"},
        {"a long unknown verb is cut", std::string(1 << 20, 'a') + "\n", "", 2, "s.kes:1: unknown verb 'aaaa"},
        {"a number too big for an int argument", "call GetEnvirementInfo 1e10\n", "", 2,
         "GetEnvirementInfo argument 1 has the wrong type or is out of range"},
        {"a finger id with a NUL", std::string("touch up 1\0\n", 12), "", 2, "s.kes:1: finger ID must be 0 to 9, got '1\\x00'"},
        {"an axis far past its end", "frames 1\npad axis Horizontal 1e300\nframes 1\n", "", 0, ""},
        {"hex and inf are not numbers", "frames 1\ntap 0x10 inf\n", "", 2, "s.kes:2: X must be a number, got '0x10'"},
        {"frame time NaN", "frames 1\n", "--frame-time nan", 2, "--frame-time takes seconds from 0.0001 to 1"},
        {"frame time infinite", "frames 1\n", "--frame-time inf", 2, "--frame-time takes seconds"},
        {"size past an int", "frames 1\n", "--size 99999999999x720", 2, "--size takes WxH"},
        {"no drawing threads", "frames 1\n", "--threads 0", 2, "--threads takes a whole number from 1 to 8, got '0'"},
        {"more drawing threads than a frame uses", "frames 1\n", "--threads 12", 2, "--threads takes"},
        {"one drawing thread", "frames 1\nscreenshot one.png\n", "--threads 1", 0, ""},
        {"an upgrade level of 1e9 is priced as level 10",
         "store set car0engine 1000000000\n" + toUpgrades + "expect objects.EngineUpdatePriceText.text == \"40000\"\n"
         "expect objects.UpdateEngineBtn.interactable == false\nexpect store.car0engine == 1000000000\n",
         "", 0, "stored value car0engine = 1000000000 is outside 0..10; using 10"},
        {"buying past the top level takes no coins",
         "store set car0engine 2147483647\nstore set score 5000\nframes 2\ncall BuyEngineUpdate\n"
         "expect store.score == 5000\nexpect store.car0engine == 2147483647\n", "", 0, ""},
        {"a level of 5,000,000 levels up nothing",
         "store set LevelAchieveOfEnv1 5000000\n" + toRun +
             "expect store.LevelAchieveOfEnv1 == 5000000\nexpect instances.GameManager.DistanceMultiPlyer == 50000000\n"
             "expect objects.NextLevelAchieveText.active == false\n",
         "", 0, "LevelAchieveOfEnv1 = 5000000 is outside 0..100000; using 100000"},
        {"negative upgrade levels drive forwards",
         "store set car0engine -50\nstore set car0farward -50\n" + toRun +
             "press throttle\nseconds 2\nexpect objects.Vehicle.velocity.0 > 1\n",
         "", 0, "car0farward = -50 is outside 0..10; using 0"},
        {"boosts counted at the top stay there",
         "store set bostcount 2147483647\nstore set score 5000\nframes 2\nbtn boostability\n"
         "expect store.bostcount == 2147483647\nexpect store.score == 0\n", "", 0, ""},
        {"a reward that would overflow is refused",
         "store set score 2147483000\nseconds 4\nbtn watchvideoad\nuntil objects.AdFullscreen.active == false within 12\n"
         "frames 2\nexpect store.score == 2147483000\n",
         "", 0, "refused adding 1000 to score (2147483000): the balance would overflow"},
    };
    for (const Case& c : cases) {
        // Stored levels and balances from one case must not leak into the next. The program
        // therefore starts with its data folder missing.
        fs::remove_all(dir / "data");
        auto p = write("s.kes", c.text);
        // At level warning the notes about replaced values still reach stderr, where the cases
        // look for them.
        Outcome r = run("--headless --seed 3 --log-level warning --data-dir " + (dir / "data").string() +
                        " --script " + p.string() + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err.substr(0, 2000);
        if (!c.line.empty()) EXPECT_NE(r.err.find(c.line), std::string::npos) << c.what << "\n" << r.err.substr(0, 2000);
        // The long verb alone is 1048576 characters, so a message repeating it whole would fail
        // here.
        EXPECT_LT(r.err.size(), 4000u) << c.what << ": messages are cut";
    }
}

TEST_F(ExecutableTest, ScriptFilesThatAreNoScriptsAreRefused) {
    fs::create_directories(dir / "folder");
    {
        std::ofstream big(dir / "big.kes");
        const std::string line(1000, '#');
        // 17408 lines of 1001 bytes, newline included, make 17425408 bytes, about 16.6 MiB. The
        // enclosing block closes the stream, so the file is complete before it is used.
        for (int i = 0; i < 17 * 1024; ++i) big << line << '\n';
    }
    struct Case {
        fs::path file;
        std::string line;
    };
    const Case cases[] = {
        {"/dev/zero", "/dev/zero:0: cannot read the script file: not a regular file"},
        {dir / "folder", ":0: cannot read the script file: it is a folder"},
        {dir / "big.kes", "a script may have"},
        {dir / "missing.kes", ":0: cannot read the script file: no such file"},
    };
    for (const Case& c : cases) {
        Outcome r = script(c.file);
        EXPECT_EQ(r.status, 2) << c.file;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    }
}

TEST_F(ExecutableTest, ABadKeyInTheStoreDoesNotBreakLaterDumps) {
    // The key holds a byte that is not valid UTF-8 and a control character. The second run loads
    // it from the saved store, so its dump must cope with a key it did not create itself.
    ASSERT_EQ(script(write("a.kes", "store set \"bad\xff\x01key\" 1\ndump a.json\n")).status, 0);
    Outcome r = script(write("b.kes", "expect store.score == null\ndump b.json\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream f(dir / "b.json");
    std::stringstream ss;
    ss << f.rdbuf();
    // Looks only for the readable start of the key, leaving open how the other two bytes are
    // written, but the entry may not vanish.
    EXPECT_NE(ss.str().find("bad"), std::string::npos);
}

TEST_F(ExecutableTest, StopSignalsEndAHeadlessRunWithTheFramesWritesCommitted) {
    for (int sig : {SIGTERM, SIGINT}) {
        fs::remove_all(dir / "data");
        fs::remove(dir / "started.json");
        // The dump marks that both stores before it have run. The signal then arrives during the
        // ten million frames, so the last line, which would set the score to 0, must never be
        // reached.
        auto s = write("s.kes", "store set score 41\nframes 30\nstore set gems 7\ndump started.json\nframes 10000000\n"
                                "store set score 0\n");
        const std::string data = (dir / "data").string(), err = (dir / "err.txt").string();
        // Forks directly because the test needs the program's own pid to signal it, and run()
        // would block until the program ended.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Redirected before execl, so the program inherits the file as its stderr. The codes
            // 99 and 98 show that the child failed before the game began, and _exit keeps it from
            // running the test program's own exit handlers.
            if (std::freopen(err.c_str(), "w", stderr) == nullptr) _exit(99);
            // The path appears twice because the second one is argv[0]. The cast matters: a
            // variadic list must end in a real null pointer.
            execl(KES_EXECUTABLE, KES_EXECUTABLE, "--headless", "--seed", "3", "--data-dir", data.c_str(), "--script",
                  s.c_str(), static_cast<char*>(nullptr));
            _exit(98);
        }
        // Polls for up to 600 times 50 ms, or 30 seconds, instead of guessing how long the start
        // takes.
        for (int i = 0; i < 600 && !fs::exists(dir / "started.json"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well into the long line
        kill(pid, sig);
        int raw = 0;
        // Waits for the process to be gone, so the log is complete and the store is free before
        // either is opened below.
        waitpid(pid, &raw, 0);
        // The signal must lead to an orderly exit; a process killed by its default action would
        // fail here. The status is then 143 for SIGTERM (128 + 15) and 130 for SIGINT (128 + 2).
        ASSERT_TRUE(WIFEXITED(raw)) << "signal " << sig;
        EXPECT_EQ(WEXITSTATUS(raw), 128 + sig);
        std::ifstream f(err);
        std::stringstream ss;
        ss << f.rdbuf();
        EXPECT_NE(ss.str().find("stopped by signal " + std::to_string(sig)), std::string::npos) << ss.str();

        kes::Log log;
        auto store = kes::SettingsStore::open((dir / "data" / "settings.db").string(), log);
        // Makes sure the values below come from the file and not from a store held only in memory.
        EXPECT_FALSE(store->inMemory());
        EXPECT_EQ(store->getInt("score"), 41);
        EXPECT_EQ(store->getInt("gems"), 7);
        EXPECT_EQ(store->getInt("env1"), 2);  // written by the first frame's start hook
        // No name in the folder may contain this word, whether the child or the open above would
        // have made such a file.
        for (auto& e : fs::directory_iterator(dir / "data"))
            EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
    }
}

// Calls runApp inside the test process with a data check that reports two faults. Both must be
// printed, and registering content at all fails the test.
TEST(GameDataCheck, AFaultStopsTheGameBeforeItStarts) {
    kes::GameSetup setup;
    setup.registerContent = [](kes::Engine&) { ADD_FAILURE() << "the game started"; };
    setup.checkData = [] {
        return std::vector<std::string>{"vehicle 3 (Farm Tractor): field \"hull\" crosses itself",
                                        "tile 7 'Rollers': field 'stones[0]' must be [x, size]"};
    };
    const char* args[] = {"kestrava", "--headless", "--script", "never-read.kes"};
    ::testing::internal::CaptureStderr();
    // The count must match the four entries of args, and the cast is needed because runApp takes
    // char**. The script does not exist, so reading it first would put its name into the captured
    // text.
    const int status = kes::runApp(4, const_cast<char**>(args), setup);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("kestrava: bad game data: vehicle 3 (Farm Tractor): field \"hull\" crosses itself"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("field 'stones[0]'"), std::string::npos) << err;
    EXPECT_EQ(err.find("never-read.kes"), std::string::npos) << "checked before the script is read";
}

}  // namespace
