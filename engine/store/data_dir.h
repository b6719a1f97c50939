// Where the game keeps its files (settings store, log, screenshots).
#pragma once

#include <string>

namespace kes {

/// The per-user data folder (SDL's preference path for Kestrava), without a trailing separator;
/// $HOME/.local/share/kestrava when SDL cannot give one.
std::string defaultDataDir();

/// Makes `dir` and its parents if needed. False, with the reason in `error`, when it cannot be a folder.
bool ensureDir(const std::string& dir, std::string& error);

}  // namespace kes
