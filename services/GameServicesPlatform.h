// The local game-services platform: what a phone's sign-in, achievements and
// leaderboards service does, run on this device for its players. A player is
// a profile name; signing in takes a moment and fails while the device is
// offline. Reports made while nobody is signed in are kept and delivered at
// the next sign-in, as real platforms do. Its data lives in a file of its
// own beside the settings store and never in the game's keys.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/ServicesFile.h"

namespace kestrava {

/// One achievement as the platform's console lists it.
struct AchievementDef {
    std::string id, title, about;
};

/// One line of a leaderboard screen.
struct LeaderboardRow {
    int rank = 0;
    std::string player;
    int64_t best = 0, latest = 0;
    bool local = false;
};

/// A pop-up notice the platform puts over the game.
struct ServicesNotice {
    std::string title, text;
    bool top = false;  ///< where the sign-in asked for notices; the bottom otherwise
    int session = 0;   ///< the sign-in it belongs to; a sign-out takes it off the screen
};

class GameServicesPlatform {
public:
    /// Holds this game's console entries from the start.
    GameServicesPlatform();
    static GameServicesPlatform& get();

    /// The platform's data file; kept next to the settings store.
    static constexpr const char* kFileName = "game_services.json";
    /// Seconds a sign-in takes.
    static constexpr float kDefaultSignInDelay = 0.8f;
    static constexpr const char* kDefaultProfile = "Driver";

    // --- configuration (the console entries of the game)
    void configure(std::vector<AchievementDef> achievements, std::string leaderboardId, std::string leaderboardTitle);
    const std::vector<AchievementDef>& achievements() const { return achievements_; }
    const AchievementDef* achievement(const std::string& id) const;
    const std::string& leaderboardId() const { return leaderboardId_; }
    const std::string& leaderboardTitle() const { return leaderboardTitle_; }

    /// Reads the data at `path` ("" for memory only); what was in memory is replaced.
    void attach(const std::string& path);
    bool attached() const { return attached_; }
    const std::string& path() const { return file_.path(); }

    // --- the device's switches
    void setOffline(bool on) { offline_ = on; }
    bool offline() const { return offline_; }
    void setSignInDelay(float seconds) { signInDelay_ = seconds < 0 ? 0 : seconds; }
    /// The name the next sign-in uses; each name is a player of its own on this device.
    /// Empty or blank names are refused (false).
    bool setProfileName(const std::string& name);
    const std::string& profileName() const { return profile_; }

    // --- what the game calls
    /// Default client configuration, initialise, make it the active social platform.
    void initialize();
    bool initialized() const { return initialized_; }
    /// Starts a sign-in of the profile; `done` gets the outcome once it is known, from tick().
    void authenticate(const std::function<void(bool)>& done);
    bool authenticated() const { return !player_.empty(); }
    bool signingIn() const { return signingIn_; }
    /// The signed-in player, "" when nobody is.
    const std::string& player() const { return player_; }
    void signOut();
    void setPopupsAtTop() { popupsAtTop_ = true; }
    bool popupsAtTop() const { return popupsAtTop_; }
    /// Counts sign-outs: notices of an earlier session are no longer shown.
    int session() const { return session_; }

    enum class Screen { None, Leaderboard, Achievements };
    void showLeaderboardUI(const std::string& leaderboardId);
    void showAchievementsUI();
    Screen screen() const { return screen_; }
    void closeScreen() { screen_ = Screen::None; }

    void reportProgress(const std::string& achievementId, double progress, const std::function<void(bool)>& done);
    void incrementAchievement(const std::string& achievementId, int steps, const std::function<void(bool)>& done);
    void reportScore(int64_t score, const std::string& leaderboardId, const std::function<void(bool)>& done);

    /// Advances a sign-in in progress by `seconds` and writes changed data (once a frame, from the stage).
    void tick(float seconds);
    void flush() { save(); }

    // --- what the screens and the state dump read
    /// The leaderboard, best first, ranks shared by equal bests.
    std::vector<LeaderboardRow> leaderboard(const std::string& leaderboardId) const;
    /// When `player` unlocked `id` (seconds since 1970), if they did.
    std::optional<int64_t> unlockedAt(const std::string& player, const std::string& id) const;
    /// The signed-in player's unlocked achievements, id to date.
    std::map<std::string, int64_t> unlocked() const;
    struct PendingUnlock {
        std::string id;
        int64_t at = 0;
    };
    const std::vector<PendingUnlock>& pendingUnlocks() const { return pendingUnlocks_; }
    /// Notices waiting to be shown; the stage takes them in order.
    std::deque<ServicesNotice>& notices() { return notices_; }
    /// The latest notices posted, shown or not, oldest first (the state dump, tests).
    const std::deque<ServicesNotice>& posted() const { return posted_; }
    void forgetPosted() { posted_.clear(); }

    /// Wall-clock seconds since 1970 (dates of unlocks); tests set their own.
    std::function<int64_t()> clock;

    /// Counters of what reached the platform (the state dump, tests).
    std::vector<std::string> reportedAchievements;
    int64_t lastScore = 0;
    uint64_t scoreReports = 0;
    int signInAttempts = 0;

    /// A fresh process: nothing configured, attached, signed in or switched.
    void reset();

private:
    struct Score {
        int64_t best = 0, latest = 0;
    };
    void finishSignIn();
    void unlockFor(const std::string& player, const std::string& id, int64_t at, bool notify);
    void postScore(std::map<std::string, Score>& board, const std::string& who, int64_t score);
    void notify(const std::string& title, const std::string& text);
    void load();
    void save();
    int64_t now() const;

    std::vector<AchievementDef> achievements_;
    std::string leaderboardId_, leaderboardTitle_;

    ServicesFile file_;
    bool attached_ = false;
    bool changed_ = false;  ///< since the last save
    std::string profile_ = kDefaultProfile;
    // player -> achievement id -> date
    std::map<std::string, std::map<std::string, int64_t>> unlocks_;
    // leaderboard id -> player -> score
    std::map<std::string, std::map<std::string, Score>> boards_;
    std::vector<PendingUnlock> pendingUnlocks_;
    // leaderboard id -> what was posted while signed out
    std::map<std::string, Score> pendingScores_;

    bool offline_ = false;
    float signInDelay_ = kDefaultSignInDelay;
    bool initialized_ = false, popupsAtTop_ = false;
    bool signingIn_ = false;
    float signInLeft_ = 0;
    std::vector<std::function<void(bool)>> waiting_;
    std::string player_;
    int session_ = 0;
    Screen screen_ = Screen::None;
    std::deque<ServicesNotice> notices_, posted_;
};

}  // namespace kestrava
