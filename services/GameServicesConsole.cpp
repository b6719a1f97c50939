// What the game-services console holds for this game: the twenty
// achievements with the texts its screens show, and the one leaderboard.
#include "services/GameServicesConsole.h"

#include "services/playServicesScript.h"

namespace kestrava {

// The GameServicesPlatform constructor runs this on the object being built, so it must work
// through the reference passed in. Calling GameServicesPlatform::get() here would re-enter the
// static initialisation that is still under way.
void configureGameServicesConsole(GameServicesPlatform& platform) {
    struct Text {
        const char* title;
        const char* about;
    };
    // Each row belongs to the id at the same index of kAchievementIds: row 1, "Edge of the
    // System", gets kAchievementIds[1]. Reordering or inserting in one table alone would put texts
    // on the wrong achievements.
    static const Text texts[20] = {
        {"Red Planet", "Unlock Mars."},
        {"Edge of the System", "Unlock Pluto."},
        {"Millionaire", "Hold 1,000,000 coins at once."},
        {"Secret Road", "Not earnable in this version of the game."},
        {"Six Wheels", "Unlock the Desert 6x6."},
        {"Rally Ready", "Unlock the Rally Hatch."},
        {"Moonwalker", "Reach level 20 on the Moon."},
        {"Hang Time", "Stay in the air for 15 seconds in one jump."},
        {"Flip Master", "Do ten flips of one kind in one combo."},
        {"Centurion", "Reach level 100 in any world."},
        {"Gem Hoard", "Hold 100,000 gems at once."},
        {"Boost Addict", "Buy 100 boosts."},
        {"Storm Rider", "Reach level 50 on Jupiter."},
        {"Weightless", "Switch on anti-gravity in a run."},
        {"Explorer", "Unlock all twelve worlds."},
        {"Collector", "Unlock every vehicle."},
        {"Special Delivery", "Unlock the Delivery Van."},
        {"Snow Driver", "Unlock Snow."},
        {"Moon Shot", "Unlock the Moon."},
        {"Beam Me Up", "Use a teleport."},
    };
    std::vector<AchievementDef> defs;
    for (int i = 0; i < 20; ++i) defs.push_back({kAchievementIds[i], texts[i].title, texts[i].about});
    // The platform accepts scores for this one leaderboard id and refuses every other.
    platform.configure(std::move(defs), kLeaderboardId, "Coins");
}

}  // namespace kestrava
