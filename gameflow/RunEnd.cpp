// The end of a run: the revive offer, the revive itself and the tally.
#include "gameflow/GameManager.h"
#include "gameflow/controls.h"
#include "gameflow/links.h"
#include "runstate/keys.h"

namespace kestrava {

using namespace flow;

// update() schedules this by name after a failure. The time scale stays at 0 until revive() sets
// it back to 1, so anything that runs behind the panel must not depend on scaled time.
void GameManager::ShowRevivePanel() {
    kes::gameTime().timeScale = 0;
    pauseAudio(true);
    setShown(LevelFailText, false);
    setShown(RevivePanel, true);
}

void GameManager::revive() {
    kes::gameTime().timeScale = 1;
    DiamondCount = 0;
    ReviveGame = false;
    setShown(LevelFailText, false);
    setShown(RevivePanel, false);
    // These two are cleared together. With Level_fail still set the failure would fire again, and
    // with OneTime still set the next failure would never bring up this offer.
    Level_fail = false;
    OneTime = false;
    if (GameObject* old = CurrrentCar.get()) kes::engine().destroy(old);
    links::destroyDrawnPaths();
    // The new car starts 20 units above carpos, so it drops in from y = 25 when carpos.y is 5.
    spawnVehicle({carpos.x, carpos.y + 20, 1});
    links::setVehicleFuel(catalogue::kFullTank);
    links::recordRevive();
    pauseAudio(readKey(keys::kSound) != 0);
}

void GameManager::LevelFail() {
    showPromotions();
    setShown(LevelFailText, false);
    setShown(GamePlayPanel, false);
    setShown(LevelFAilPanel, true);
    // The sum is rebuilt from zero, then paid in full at once, so the player's coins don't depend
    // on the count-up running to its end.
    All_Scores_Sum = 0;
    for (int part : {Total_Flip_Score, Total_Coin_Score, Total_InAirScore, Total_Level_Achieve_Score})
        addPoints(All_Scores_Sum, part);
    StartAddScore();
    Wallet::live().add(Currency::Coins, All_Scores_Sum);
    links::recordRunEnd();
    ShowInterstial();
    ShowBannerTop();
}

void GameManager::StartAddScore() { startRoutine(AddScore()); }

kes::Routine GameManager::AddScore() {
    float air = 0, bonus = 0, coins = 0, flips = 0;
    // This is the same field runCameraZoom() divides by, so the value set here also sets the pace
    // of the zoom.
    duration = 4;
    float t = 0;
    // Counted on the fixed step, not the frame time: the time scale is 0 here.
    do {
        const float k = kes::clamp01(t / duration);
        // Each pass moves from the value already shown, not from zero: at 40 of 100 with k = 0.5
        // it goes to 70. Truncating keeps the values whole for realText().
        air = std::trunc(kes::lerp(air, float(Total_InAirScore), k));
        bonus = std::trunc(kes::lerp(bonus, float(Total_Level_Achieve_Score), k));
        coins = std::trunc(kes::lerp(coins, float(Total_Coin_Score), k));
        flips = std::trunc(kes::lerp(flips, float(Total_Flip_Score), k));
        // The grand total starts from the flip counter on each pass: flips at 40, a sum of 1000
        // and k = 0.5 show 520.
        const float grand = std::trunc(kes::lerp(flips, float(All_Scores_Sum), k));
        setText(LevelFailInAirScoreText, realText(air));
        setText(LevelAchieveBonusText, realText(bonus));
        setText(TotalCoinsScoreText, realText(coins));
        setText(TotalFlipScoreText, realText(flips));
        setText(GrandTotalText, realText(grand));
        co_await kes::nextFrame();
        t += kes::gameTime().fixedDeltaTime;
    } while (t < duration);
    // The loop ends before k reaches 1, and truncation can hold a counter just short, as 99 + 0.9
    // falls back to 99. The exact totals are therefore written last.
    setText(LevelFailInAirScoreText, std::to_string(Total_InAirScore));
    setText(LevelAchieveBonusText, std::to_string(Total_Level_Achieve_Score));
    setText(TotalCoinsScoreText, std::to_string(Total_Coin_Score));
    setText(TotalFlipScoreText, std::to_string(Total_Flip_Score));
    setText(GrandTotalText, std::to_string(All_Scores_Sum));
}

}  // namespace kestrava
