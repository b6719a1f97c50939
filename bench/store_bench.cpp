// The settings store in a busy frame: the achievement checker and the panels read, the run rules write.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/settings_store.h"

namespace {

namespace fs = std::filesystem;

// The game's own key families, so the cache holds a realistic number of keys.
std::vector<std::string> gameKeys() {
    // These 12 keys, 36 for the levels, 70 for the cars and 20 for the achievements make 138
    // distinct keys. Case matters: "score" and "Score" are two of them.
    std::vector<std::string> keys = {"score", "gems", "restart", "tutorial", "sound", "music", "bostcount",
                                     "antigravitysuit", "teleach", "totalstar", "levelunlock", "Score"};
    for (int n = 1; n <= 12; ++n)
        for (const char* p : {"env", "LevelAchieveOfEnv", "DistanceCoveredOFEnv"}) keys.push_back(p + std::to_string(n));
    for (int n = 0; n <= 13; ++n) {
        keys.push_back("car" + std::to_string(n));
        for (const char* part : {"engine", "suspension", "tyres", "farward"})
            keys.push_back("car" + std::to_string(n) + part);
    }
    for (int n = 1; n <= 20; ++n) keys.push_back("ach" + std::to_string(n));
    return keys;
}

struct Folder {
    // The process id keeps two runs at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("kes-store-bench-" + std::to_string(getpid()));
    Folder() { fs::create_directories(dir); }
    ~Folder() {
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the program.
        fs::remove_all(dir, ec);
    }
};

void frame(benchmark::State& state, kes::SettingsStore& store, const std::vector<std::string>& keys) {
    int round = 0;
    for (auto _ : state) {
        ++round;
        long sum = 0;
        // With 138 keys, 500 reads visit each one three or four times.
        for (int i = 0; i < 500; ++i) sum += store.getInt(keys[size_t(i) % keys.size()]);
        benchmark::DoNotOptimize(sum);
        // Steps of 7 share no factor with 138, so the 50 writes hit 50 different keys. The value
        // grows with the round, so from one round to the next each of them really changes.
        for (int i = 0; i < 50; ++i) store.setInt(keys[size_t(i * 7) % keys.size()], round + i);
        store.endFrame();
    }
}

void BM_StoreFrame500Reads50WritesCommitted(benchmark::State& state) {
    // Declared before the store, so the store is gone before its folder is removed.
    Folder folder;
    kes::Log log;
    auto keys = gameKeys();
    auto store = kes::SettingsStore::open((folder.dir / "settings.db").string(), log);
    for (auto& k : keys) store->setInt(k, 1);
    // The keys are stored before timing starts, so the loop measures updates rather than first
    // inserts.
    store->commit();
    frame(state, *store, keys);
    state.SetLabel(store->inMemory() ? "in memory (file unusable)" : "on disk, WAL");
}
BENCHMARK(BM_StoreFrame500Reads50WritesCommitted)->Unit(benchmark::kMicrosecond);

// The same frame without the disk: what the cache and the change set cost alone.
void BM_StoreFrame500Reads50WritesInMemory(benchmark::State& state) {
    kes::Log log;
    auto keys = gameKeys();
    auto store = kes::SettingsStore::openInMemory(log);
    for (auto& k : keys) store->setInt(k, 1);
    frame(state, *store, keys);
}
BENCHMARK(BM_StoreFrame500Reads50WritesInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
