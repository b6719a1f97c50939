// The real executable, driven from outside through the automation contract.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string err;
};

class ExecutableTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kes-exe-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p;
    }
    Outcome run(const std::string& args) {
        std::string cmd = KES_EXECUTABLE;
        cmd += ' ';
        cmd += args;
        cmd += " 2>";
        cmd += (dir / "err.txt").string();
        cmd += " >";
        cmd += (dir / "out.txt").string();
        Outcome r;
        int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream f(dir / "err.txt");
        std::stringstream ss;
        ss << f.rdbuf();
        r.err = ss.str();
        return r;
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

TEST_F(ExecutableTest, BadCommandLineIsExitTwo) {
    for (const char* args : {"--headless", "--size 10x10 --headless --script x", "--no-such-option",
                             "--frame-time 0 --headless --script x", "--log-level loud"})
        EXPECT_EQ(run(args).status, 2) << args;
    EXPECT_EQ(run("--help").status, 0);
    EXPECT_EQ(run("--version").status, 0);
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
    fs::rename(dir / "one.json", dir / "first.json");
    ASSERT_EQ(script(s).status, 0);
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

}  // namespace
