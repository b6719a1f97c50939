#include "services/GameServicesPlatform.h"

#include "engine/core/engine.h"

namespace kestrava {

namespace {
void note(const std::string& text) {
    if (kes::Engine::exists()) kes::debugLog().info("[game services] " + text);
}
}  // namespace

GameServicesPlatform& GameServicesPlatform::get() {
    static GameServicesPlatform platform;
    return platform;
}

void GameServicesPlatform::initialize() { initialized_ = true; }

void GameServicesPlatform::authenticate(const std::function<void(bool)>& done) {
    ++signInAttempts;
    note("sign-in failed: no game-services platform on this device");
    if (done) done(false);
}

void GameServicesPlatform::showLeaderboardUI(const std::string& leaderboardId) {
    note("leaderboard " + leaderboardId + " not shown: not signed in");
}

void GameServicesPlatform::showAchievementsUI() { note("achievements not shown: not signed in"); }

void GameServicesPlatform::reportProgress(const std::string& achievementId, double, const std::function<void(bool)>& done) {
    reportedAchievements.push_back(achievementId);
    note("achievement " + achievementId + " reported while signed out; dropped");
    if (done) done(false);
}

void GameServicesPlatform::incrementAchievement(const std::string& achievementId, int steps,
                                                const std::function<void(bool)>& done) {
    note("achievement " + achievementId + " +" + std::to_string(steps) + " reported while signed out; dropped");
    if (done) done(false);
}

void GameServicesPlatform::reportScore(int64_t score, const std::string&, const std::function<void(bool)>& done) {
    // Every frame posts the balance, so this one stays out of the log.
    lastScore = score;
    ++scoreReports;
    if (done) done(false);
}

}  // namespace kestrava
