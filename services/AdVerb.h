// The `ad` automation verb: scripts set whether a local ad network has an
// ad ready and how its next rewarded video ends.
#pragma once

#include <string>
#include <vector>

namespace kestrava {

/// The script's grammar of the verb, checked when a script is read: NETWORK
/// ready yes|no or NETWORK result finished|skipped|failed. What is wrong, or an empty text.
std::string checkAdVerb(const std::vector<std::string>& args);

/// Handles {NETWORK, "ready", "yes"|"no"}, {NETWORK, "result",
/// "finished"|"skipped"|"failed"} and {NETWORK, "offline", "yes"|"no"}, NETWORK
/// being "primary" or "secondary"; returns what was wrong, or an empty text.
std::string handleAdVerb(const std::vector<std::string>& args);

}  // namespace kestrava
