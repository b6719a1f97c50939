// Writes the seed corpus of every fuzz target into DIR/<target>/: the
// scenario scripts, the game's own tables and a few values and paths.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "content/tiles.h"
#include "content/vehicles.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // Exactly one argument is accepted, so a missing or extra one returns 2 before anything is
    // written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: kes_fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path dir(argv[1]);
    // The folders must exist first, because an ofstream does not create them and would fail
    // without a message.
    for (const char* t : {"script", "value", "vehicles", "tiles"}) fs::create_directories(dir / t);
    // Only the top level of the scenarios folder is read, and overwriting lets a second run into
    // the same DIR succeed.
    for (const auto& e : fs::directory_iterator(fs::path(KES_SOURCE_DIR) / "tests" / "scenarios"))
        if (e.path().extension() == ".kes") fs::copy_file(e.path(), dir / "script" / e.path().filename(), fs::copy_options::overwrite_existing);
    std::ofstream(dir / "vehicles" / "table.json") << kestrava::content::kVehicleTableJson;
    const auto& tiles = kestrava::content::builtinTileDescriptions();
    std::ofstream(dir / "tiles" / "all.json") << tiles.dump();
    // Every tenth tile also goes out alone, still wrapped in an array: 25 tiles would give one0,
    // one10 and one20.
    for (size_t i = 0; i < tiles.size(); i += 10) std::ofstream(dir / "tiles" / ("one" + std::to_string(i) + ".json")) << nlohmann::json::array({tiles[i]}).dump();
    // Each seed is path, operator and value on three lines, the split value_fuzz.cpp makes; a
    // leading quote alone marks the value as quoted.
    const char* values[] = {"store.score\n==\n0", "objects.v1.2.position.1\n~=\n398.2", "gravity.1\n<\n-1e3",
                            "classes.GameManager.Level_fail\n!=\ntrue", "objects.InstructionText.text\n>=\n\"Level",
                            "frame\n<=\n12.5e1", "nothing.here\n==\nnull"};
    int n = 0;
    for (const char* v : values) std::ofstream(dir / "value" / ("v" + std::to_string(n++) + ".txt")) << v;
    return 0;
}
