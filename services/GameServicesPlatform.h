// Local stand-in for the game-services platform (sign-in, achievements,
// leaderboards). There is no such platform on this device, so the player is
// never signed in: the screens do not open, and reports are received and
// dropped, as the real platform does for a signed-out player.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrava {

class GameServicesPlatform {
public:
    static GameServicesPlatform& get();

    /// Default client configuration, initialise, make it the active social platform.
    void initialize();
    bool initialized() const { return initialized_; }
    /// Asks for sign-in; `done` receives false (nobody to sign in).
    void authenticate(const std::function<void(bool)>& done);
    bool authenticated() const { return false; }
    void setPopupsAtTop() { popupsAtTop_ = true; }

    void showLeaderboardUI(const std::string& leaderboardId);
    void showAchievementsUI();
    void reportProgress(const std::string& achievementId, double progress, const std::function<void(bool)>& done);
    void incrementAchievement(const std::string& achievementId, int steps, const std::function<void(bool)>& done);
    void reportScore(int64_t score, const std::string& leaderboardId, const std::function<void(bool)>& done);

    /// What reached the platform, newest last (the state dump, tests).
    std::vector<std::string> reportedAchievements;
    int64_t lastScore = 0;
    uint64_t scoreReports = 0;
    int signInAttempts = 0;

    void reset() { *this = GameServicesPlatform(); }

private:
    bool initialized_ = false, popupsAtTop_ = false;
};

}  // namespace kestrava
