#include "engine/store/data_dir.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kes {

std::string defaultDataDir() {
    if (char* pref = SDL_GetPrefPath("Kestrava", "Kestrava")) {
        std::string dir(pref);
        SDL_free(pref);
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        if (!dir.empty()) return dir;
    }
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/kestrava";
    // No home at all (a bare service account): next to where we were started.
    return "kestrava-data";
}

bool ensureDir(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    if (dir.empty()) {
        error = "no folder name given";
        return false;
    }
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    if (!fs::is_directory(dir, ec)) {
        error = "a file of that name is in the way";
        return false;
    }
    return true;
}

}  // namespace kes
