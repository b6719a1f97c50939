/*
 * Passes sign-in, screen and progress requests to GameServicesPlatform, and works out achievements
 * from values in the settings store. The achievement component compares the store's change stamp
 * each frame: after a change it runs the whole rule pass, otherwise it just posts the score it
 * read last. Each rule's stored state decides whether a report goes out, so repeated passes stay
 * quiet. The pass takes the stamp last, after its own writes, or it would set itself off again on
 * the next frame.
 */
#include "services/playServicesScript.h"

#include "engine/store/settings_store.h"
#include "runstate/catalogue_counts.h"
#include "runstate/keys.h"
#include "runstate/stored.h"
#include "services/GameServicesPlatform.h"

namespace kestrava {

const char* const kAchievementIds[20] = {
    "kestrava.ach.01", "kestrava.ach.02", "kestrava.ach.03", "kestrava.ach.04", "kestrava.ach.05",
    "kestrava.ach.06", "kestrava.ach.07", "kestrava.ach.08", "kestrava.ach.09", "kestrava.ach.10",
    "kestrava.ach.11", "kestrava.ach.12", "kestrava.ach.13", "kestrava.ach.14", "kestrava.ach.15",
    "kestrava.ach.16", "kestrava.ach.17", "kestrava.ach.18", "kestrava.ach.19", "kestrava.ach.20"};
const char* const kLeaderboardId = "kestrava.leaderboard.coins";

void playServicesScript::signInSequence() {
    auto& platform = GameServicesPlatform::get();
    platform.initialize();
    platform.authenticate([](bool success) {
        // The callback captures nothing and fetches the platform afresh, so it does not depend on
        // this call's locals still being alive when the answer comes.
        if (success) GameServicesPlatform::get().setPopupsAtTop();
    });
}

void playServicesScript::showLeaderboard() {
    auto& platform = GameServicesPlatform::get();
    if (platform.authenticated())
        platform.showLeaderboardUI(kLeaderboardId);
    else
        kes::debugLog().info("showLeaderboard: not signed in.");
}

void playServicesScript::showAchievement() {
    auto& platform = GameServicesPlatform::get();
    if (platform.authenticated())
        platform.showAchievementsUI();
    else
        kes::debugLog().info("showAchievement: not signed in.");
}

void playServicesScript::UnlockAchievement(std::string id) {
    GameServicesPlatform::get().reportProgress(id, 100.0, [](bool) {});
}

void playServicesScript::IncrementAchievement(std::string id, int stepsToIncrement) {
    GameServicesPlatform::get().incrementAchievement(id, stepsToIncrement, [](bool) {});
}

void playServicesScript::AddScoreToLeaderboard(const std::string& leaderboardId, int64_t score) {
    // The platform takes the score before the board, the reverse of this method's own order.
    GameServicesPlatform::get().reportScore(score, leaderboardId, [](bool) {});
}

void playServicesScript::reflect(kes::ClassBuilder<playServicesScript>& c) {
    c.op("signin", &playServicesScript::signin);
    c.global("signedIn", std::function<kes::Json()>([] { return kes::Json(GameServicesPlatform::get().authenticated()); }));
}

namespace {

// Both ends of the range are included, and the first value below 2 ends the search. An empty
// range, with from above to, gives true.
bool allAtLeastTwo(const kes::SettingsStore& s, std::string (*key)(int), int from, int to) {
    for (int n = from; n <= to; ++n)
        if (stored::read(s, key(n)) < 2) return false;
    return true;
}

const std::string& leaderboardId() {
    // Built once and kept, because passing the plain character pointer would create a temporary
    // string for each frame's score post.
    static const std::string id = kLeaderboardId;
    return id;
}

}  // namespace

void AchievementUnlock::update() {
    if (!kes::engine().hasStore()) return;
    if (kes::engine().store().changeStamp() != seenStamp_) {
        // The pass posts the fresh score itself, so returning here keeps update to one post a
        // frame.
        UnlockAchievement();
        return;
    }
    // The score is still posted every frame.
    playServicesScript::AddScoreToLeaderboard(leaderboardId(), score_);
}

void AchievementUnlock::UnlockAchievement() {
    // Checked again because this method is also registered as an operation and can run without
    // update.
    if (!kes::engine().hasStore()) return;
    kes::SettingsStore& s = kes::engine().store();
    score_ = stored::read(s, keys::kScore);
    playServicesScript::AddScoreToLeaderboard(leaderboardId(), score_);

    // Moves a rule from 0 to 2 and reports it. Any other stored value stops it, so an achievement
    // already at 2 or 3 is not reported again. The caller works out holds beforehand, so the scans
    // behind rules 10, 15 and 16 run on each pass even when those are long unlocked.
    auto condition = [&](int n, bool holds) {
        if (stored::read(s, keys::ach(n)) != 0 || !holds) return;
        s.setInt(keys::ach(n), 2);  // stored before it is reported
        playServicesScript::UnlockAchievement(kAchievementIds[n - 1]);
    };
    // For the rules with no test of their own here (4, 8 and 9): a stored 2 is the signal that the
    // achievement is earned, and moving it to 3 keeps the next pass from reporting it again. A 0
    // is left alone.
    auto flag = [&](int n) {
        if (stored::read(s, keys::ach(n)) != 2) return;
        s.setInt(keys::ach(n), 3);
        playServicesScript::UnlockAchievement(kAchievementIds[n - 1]);
    };
    // One world at the level is enough, unlike allAtLeastTwo, which needs the whole range.
    auto anyLevelAtLeast = [&](int level) {
        for (int n = 1; n <= catalogue::kWorlds; ++n)
            if (stored::read(s, keys::level(n)) >= level) return true;
        return false;
    };

    condition(1, stored::read(s, keys::env(5)) >= 2);
    condition(2, stored::read(s, keys::env(12)) >= 2);
    condition(3, stored::read(s, keys::kScore) >= 1000000);
    flag(4);
    condition(5, stored::read(s, keys::car(8)) >= 2);
    condition(6, stored::read(s, keys::car(12)) >= 2);
    condition(7, stored::read(s, keys::level(7)) >= 20);
    flag(8);
    flag(9);
    condition(10, anyLevelAtLeast(100));
    condition(11, stored::read(s, keys::kGems) >= 100000);
    condition(12, stored::read(s, keys::kBostcount) >= 100);
    condition(13, stored::read(s, keys::level(4)) >= 50);
    condition(14, stored::read(s, keys::kAntigravitysuit) >= 1);
    condition(15, allAtLeastTwo(
                      s, [](int n) { return keys::env(n); }, 1, catalogue::kWorlds));
    // The range stops at kVehicles - 1, so the number kVehicles itself is not required.
    condition(16, allAtLeastTwo(
                      s, [](int n) { return keys::car(n); }, 1, catalogue::kVehicles - 1));
    condition(17, stored::read(s, keys::car(5)) >= 2);
    condition(18, stored::read(s, keys::env(3)) >= 2);
    condition(19, stored::read(s, keys::env(7)) >= 2);
    condition(20, stored::read(s, keys::kTeleach) >= 2);
    // After its own writes: the next frame need not read again for them.
    seenStamp_ = s.changeStamp();
}

void AchievementUnlock::reflect(kes::ClassBuilder<AchievementUnlock>& c) {
    c.op("UnlockAchievement", &AchievementUnlock::UnlockAchievement);
}

}  // namespace kestrava
