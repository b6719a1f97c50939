// A run played by the real game is kept as the best run; re-simulated from
// its start and inputs on a scratch store (--check-run, in a process of its
// own) it matches its poses, and a log whose poses were changed is caught.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"
#include "records/RecordBook.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;

// The status stays -1 when the process could not be started or did not exit normally, which no
// expected exit code equals.
struct Output {
    int status = -1;
    std::string text;
};

// Runs the game executable through the shell and returns its exit code with everything it printed.
// The pipe is read to its end before pclose, which waits for the child; closing early could break
// the child's writes and change its status.
Output run(const std::string& args) {
    Output out;
    // Standard error is merged into the pipe, so failure messages in the tests show it too.
    FILE* p = popen((std::string(KES_EXECUTABLE) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return out;
    std::array<char, 256> buf{};
    while (fgets(buf.data(), int(buf.size()), p)) out.text += buf.data();
    const int raw = pclose(p);
    // WEXITSTATUS has a meaning only after a normal exit; a process ended by a signal gives -1.
    out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// Each test gets its own directory. The play step leaves the kept run in data/settings.db there,
// and a later --check-run process finds it through the same --data-dir, so the two share nothing
// but that file.
class Resimulate : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The process id and a random number keep test processes running side by side out of each
        // other's directories.
        dir = fs::temp_directory_path() / ("kes-resim-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec, so teardown does not throw.
        fs::remove_all(dir, ec);
    }
    /// Plays `body` after the taps from the main menu into a run on Earth, to the run-over panel.
    void play(const std::string& body) {
        // The stream is a temporary that is closed at the end of this statement, so the script is
        // complete on disk before the game starts. The closing lines wait for the fail, leave the
        // revive panel and require a kept log for world 1 and vehicle 0.
        std::ofstream(dir / "run.kes") << "seconds 1.5\ntap 640 405\nframes 2\ntap 1060 613\nframes 2\n"
                                          "tap 810 644\nframes 2\ntap 640 650\nframes 2\n"
                                       << body
                                       << "until classes.GameManager.Level_fail == true within 130\nseconds 3.5\n"
                                          "btn reviveclose\nseconds 1\nexpect records.env1.car0.log == true\n";
        const Output o = run("--headless --seed 7 --script " + (dir / "run.kes").string() + " --data-dir " + data());
        // A fatal failure here returns from play() only; the calling test goes on to its own
        // checks.
        ASSERT_EQ(o.status, 0) << o.text;
    }
    std::string data() const { return (dir / "data").string(); }

    fs::path dir;
};

TEST_F(Resimulate, AKeptRunMatchesItsPosesAndAChangedOneIsCaughtWhereItChanged) {
    play("seconds 1\npress throttle\nseconds 4\npress brake\nseconds 1\nrelease brake\nseconds 2\nrelease throttle\n");
    // The argument is WORLD:VEHICLE, so 1:0 is the pair that play() drove.
    Output o = run("--check-run 1:0 --data-dir " + data());
    EXPECT_EQ(o.status, 0) << o.text;
    EXPECT_NE(o.text.find("match"), std::string::npos) << o.text;

    {
        kes::Log log;
        // The block ends the store's life before the next process opens the same database.
        auto store = kes::SettingsStore::open((dir / "data" / "settings.db").string(), log);
        auto kept = records::readBestLog(*store, 1, 0);
        ASSERT_TRUE(kept);
        // Samples are taken ten a second, so lifting the poses from index 30 on must be reported
        // at 30 / 10 = 3.0 s. Inputs and frame times stay as they were, so the re-simulated drive
        // itself is unchanged.
        for (size_t i = 30; i < kept->samples.size(); ++i) kept->samples[i].y += 3;
        // Encoding the log anew keeps it readable, so the pose comparison has to catch the change
        // and not the decoder.
        store->setBlob(records::logKey(1, 0), encodeRunLog(*kept));
    }
    o = run("--check-run 1:0 --data-dir " + data());
    // Exit code 1 means a divergence, 0 a match, and 2 a command line that cannot be carried out.
    EXPECT_EQ(o.status, 1) << o.text;
    EXPECT_NE(o.text.find("diverged at 3.0 s"), std::string::npos) << o.text;
}

TEST_F(Resimulate, ARestartedRunWithARevivePlaysTheSameAgain) {
    // The first run fails and is restarted, and the second fails and is revived after a finished
    // ad. Waiting for Level_fail to turn false matters: otherwise the wait for true that play()
    // appends could be met by the fail before the revive.
    play("seconds 1\nuntil classes.GameManager.Level_fail == true within 130\nseconds 3.5\nbtn reviveclose\n"
         "seconds 1\nbtn restart\nseconds 1.5\npress throttle\nseconds 5\nrelease throttle\n"
         "until classes.GameManager.Level_fail == true within 130\nseconds 3.5\nad primary ready yes\n"
         "ad primary result finished\nbtn revive\nuntil classes.GameManager.Level_fail == false within 20\n"
         "press throttle\nseconds 2\nrelease throttle\n");
    const Output o = run("--check-run 1:0 --data-dir " + data());
    EXPECT_EQ(o.status, 0) << o.text;
    EXPECT_NE(o.text.find("match"), std::string::npos) << o.text;
}

TEST_F(Resimulate, NothingToCheckOrABadPairIsABadCommandLine) {
    // SetUp made an empty data directory and nothing was played, so there is no kept run for a
    // valid pair.
    EXPECT_EQ(run("--check-run 1:0 --data-dir " + data()).status, 2);
    // Vehicle 0 is valid, so world 13 is what makes the pair bad, and the message must show the
    // expected form.
    const Output bad = run("--check-run 13:0 --data-dir " + data());
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.text.find("WORLD:VEHICLE"), std::string::npos) << bad.text;
}

}  // namespace
}  // namespace kestrava
