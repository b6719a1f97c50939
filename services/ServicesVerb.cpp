/*
 * Turns word lists into calls on the game-services platform and the live TimedRewards component.
 * Each verb is a pair: the check function judges the words without side effects, and the handle
 * function runs it first, so its later indexing and number conversion rely on words already
 * accepted. Errors come back as text for the caller to show or log.
 */
#include "services/ServicesVerb.h"

#include <cmath>
#include <cstdlib>

#include "services/GameServicesPlatform.h"
#include "services/TimedRewards.h"
#include "services/playServicesScript.h"

namespace kestrava {

namespace {

constexpr const char* kServicesUsage = "usage: services signin | signout | offline yes|no | name TEXT | delay SECONDS";
constexpr const char* kRewardUsage = "usage: reward advance SECONDS | claim";

bool number(const std::string& w, double& out) {
    char* end = nullptr;
    out = std::strtod(w.c_str(), &end);
    // The whole word must be consumed: "1.5" passes, while "1.5s" stops before the s and is
    // refused. The last test refuses "inf" and "nan", which strtod itself accepts.
    return !w.empty() && end == w.c_str() + w.size() && std::isfinite(out);
}

}  // namespace

std::string checkServicesVerb(const std::vector<std::string>& args) {
    if (args.empty()) return kServicesUsage;
    const std::string& what = args[0];
    if (what == "signin" || what == "signout") return args.size() == 1 ? "" : "'services " + what + "' takes nothing more";
    if (args.size() != 2) return kServicesUsage;
    if (what == "offline") return args[1] == "yes" || args[1] == "no" ? "" : "'services offline' takes yes or no";
    if (what == "name") {
        // Finding no character other than space and tab also covers an empty name.
        return args[1].find_first_not_of(" \t") == std::string::npos ? "'services name' needs a name that is not blank"
                                                                      : "";
    }
    if (what == "delay") {
        double s = 0;
        return number(args[1], s) && s >= 0 ? "" : "'services delay' takes a number of seconds >= 0";
    }
    return "unknown services setting '" + what + "'; " + kServicesUsage;
}

std::string handleServicesVerb(const std::vector<std::string>& args) {
    if (std::string e = checkServicesVerb(args); !e.empty()) return e;
    auto& platform = GameServicesPlatform::get();
    const std::string& what = args[0];
    if (what == "signin")
        playServicesScript::signInSequence();
    else if (what == "signout")
        platform.signOut();
    else if (what == "offline")
        platform.setOffline(args[1] == "yes");
    else if (what == "name")
        platform.setProfileName(args[1]);
    else if (what == "delay")
        platform.setSignInDelay(float(std::strtod(args[1].c_str(), nullptr)));
    return {};
}

std::string checkRewardVerb(const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "claim") return "";
    if (args.size() == 2 && args[0] == "advance") {
        double s = 0;
        return number(args[1], s) ? "" : "'reward advance' takes a number of seconds, got '" + args[1] + "'";
    }
    return kRewardUsage;
}

std::string handleRewardVerb(const std::vector<std::string>& args) {
    if (std::string e = checkRewardVerb(args); !e.empty()) return e;
    if (args[0] == "advance") {
        // Offsets add up, so advancing 60 twice moves the clock by 120. Fractions round to the
        // nearest second, halves away from zero: 1.5 gives 2 and -1.5 gives -2.
        TimedRewards::clockOffset += int64_t(std::llround(std::strtod(args[1].c_str(), nullptr)));
        return {};
    }
    TimedRewards* rewards = TimedRewards::Instance();
    if (!rewards) return "no timed-reward component in this scene";
    // Claim returns nothing: a gift that is not ready is only logged, and the verb still answers
    // with an empty text.
    rewards->Claim();
    return {};
}

}  // namespace kestrava
