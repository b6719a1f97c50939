// The game-services link: signs the player in when its scene starts and
// offers the leaderboard and achievement screens and the progress reports.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/engine.h"

namespace kestrava {

/// Platform identifiers of the twenty achievements (index n - 1) and the one leaderboard.
extern const char* const kAchievementIds[20];
extern const char* const kLeaderboardId;

class playServicesScript : public kes::Component {
public:
    static constexpr const char* kClassName = "playServicesScript";

    void start() { signin(); }
    void signin() { signInSequence(); }
    /// What `signin` does; the automation signs in through it too.
    static void signInSequence();

    static void showLeaderboard();
    static void showAchievement();
    static void UnlockAchievement(std::string id);
    static void IncrementAchievement(std::string id, int stepsToIncrement);
    static void AddScoreToLeaderboard(const std::string& leaderboardId, int64_t score);

    static void reflect(kes::ClassBuilder<playServicesScript>& c);
};

/// Reports each achievement once, as stored progress earns it, and posts the
/// coin balance to the leaderboard every frame.
class AchievementUnlock : public kes::Component {
public:
    static constexpr const char* kClassName = "AchievementUnlock";

    void update();
    /// One pass of the twenty rules.
    void UnlockAchievement();

    static void reflect(kes::ClassBuilder<AchievementUnlock>& c);

private:
    // The rules read only the store: while it has not changed they would find what they found last time.
    uint64_t seenStamp_ = 0;
    int score_ = 0;
};

}  // namespace kestrava
