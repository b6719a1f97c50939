// The `services` and `reward` automation verbs: scripts sign the local
// player in and out, switch the device offline, rename the profile, move the
// timed-reward clock and claim its gift.
#pragma once

#include <string>
#include <vector>

namespace kestrava {

/// {"signin"}, {"signout"}, {"offline", "yes"|"no"}, {"name", TEXT}, {"delay", SECONDS}; returns what is
/// wrong, or an empty text. `check...` looks at the words only; `handle...` also acts.
std::string checkServicesVerb(const std::vector<std::string>& args);
std::string handleServicesVerb(const std::vector<std::string>& args);

/// {"advance", SECONDS} (negative sets the clock back) and {"claim"}.
std::string checkRewardVerb(const std::vector<std::string>& args);
std::string handleRewardVerb(const std::vector<std::string>& args);

}  // namespace kestrava
