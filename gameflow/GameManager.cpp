/*
 * Brings a scene's controller to life, resets run state and launches runs, and publishes the
 * class's fields and operations by name. awake claims the class-wide slot, then start uses the
 * stored restart key to choose between the menu defaults and an immediate run. Both a menu start
 * and a restart rely on GetEnvirementInfo having loaded the world before GameStart. GameStart then
 * seeds the level marks, spawns the vehicle and turns menu purchases into live effects.
 * seedLevelMark replaces the base distance with the level's target, so the world must be loaded
 * afresh before it runs again.
 */
#include "gameflow/GameManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "gameflow/controls.h"
#include "gameflow/links.h"
#include "runstate/keys.h"

namespace kestrava {

using namespace flow;

// --- creation and start

void GameManager::awake() {
    // The first controller keeps the slot. A second one destroys its own object and returns
    // without touching _instance, so the live one stays registered.
    GameManager* live = Instance();
    if (live && live != this) {
        kes::engine().destroy(&gameObject());
        return;
    }
    _instance = this;
}

void GameManager::start() {
    // The resets below write class-wide fields, so a duplicate that got this far would wipe the
    // live controller's state.
    if (_instance.get() != this) return;  // a duplicate that is being removed
    kes::engine().setScreenNeverSleeps(true);

    showPromotions();

    // Class-wide flags survive a scene reload, so a boost or ad request left from the previous run
    // would otherwise carry into this one.
    abc = false;
    revivevideo = false;
    VideoReward = false;
    ReviveGame = false;
    BostStart = false;
    DiamondCount = 0;
    // Cleared before the restart branch below, where GetEnvirementInfo fills it again for
    // GameStart to display.
    planetName.clear();
    teleportbool = false;
    MagnetTime = 0;

    // Applies the stored sound choice to the new scene. It also lifts the audio pause left behind
    // when the player paused and then went home or restarted.
    SoundCheck();

    carpos = {250, 400, 1};
    MagnetStart = false;
    StartMagnetEffect = false;
    SpawnGem = false;

    // A clean value for the menu; seedLevelMark replaces it with the stored level's mark once a
    // run starts.
    links::setVehicleDistanceCovered(0);
    links::setVehicleBoostLatch(false);

    setShown(Drawmanag, false);

    // This test has to come before the one for 1. The restart branch writes 0 to the key, so in
    // the opposite order both branches would run and the menu defaults would undo the restart.
    if (readKey(keys::kRestart) == 0) {
        // Leaving from the pause panel reloads the scene with the time scale still at 0, so each
        // branch sets it back to 1.
        kes::gameTime().timeScale = 1;
        // World 1 and vehicle 0 are marked on every menu start, so there is something to play
        // without buying. The 2 is the same value that buying a world stores.
        writeKey(keys::env(1), 2);
        writeKey(keys::car(0), 2);
        clearRunState(false);
    }
    if (readKey(keys::kRestart) == 1) {
        kes::gameTime().timeScale = 1;
        // The request is used up here, so the next reload through "home" reaches the menu.
        writeKey(keys::kRestart, 0);
        // Keeps EnvirenmentNo and Car_number, which came through the reload as class-wide values
        // and name what to play again.
        clearRunState(true);
        setShown(MAinMenuPanel, false);
        setShown(LoadingPanel, true);
        setShown(GamePlayPanel, true);
        // Needed although the world number survived: the base distance and planet name are
        // instance fields and were lost with the old scene. GameStart depends on both.
        GetEnvirementInfo(EnvirenmentNo);
        GameStart();
    }

    // Shown on either path, menu or restart; CloseLoading hides it again.
    ShowBannerTop();
}

// The first promotion tile and one drawn from the other eight.
void GameManager::showPromotions() {
    if (!adsfeature.empty()) setShown(adsfeature[0], true);
    int r = kes::rng().range(1, 9);
    // The draw gives 1 to 8, whatever the list holds. With five tiles a draw of 6 shows nothing
    // beyond the first tile.
    if (r < int(adsfeature.size())) setShown(adsfeature[size_t(r)], true);
}

// Zeroes the scores and run flags in either case. With keepSelection false it also drops the
// bought abilities and returns to world 1 and vehicle 0, as a fresh menu needs.
void GameManager::clearRunState(bool keepSelection) {
    Level_fail = false;
    InAir = false;
    AddInAirScore = false;
    restvalue = false;
    OneTime = false;
    CoinCollectSound = false;
    LowFuelInidication = false;
    Air_Score = 0;
    Total_InAirScore = 0;
    InAirAdder = 0;
    frontFlip = 0;
    backFlip = 0;
    Total_Flip_Score = 0;
    Total_Level_Achieve_Score = 0;
    Coin_Score = 0;
    Total_Coin_Score = 0;
    All_Scores_Sum = 0;
    if (keepSelection) return;
    AntiGravityAbility = false;
    MagnetAbility = false;
    BoostAbility = false;
    TeleportAbility = false;
    AntiGravityStart = false;
    Car_number = 0;
    // Stays 0 until GetEnvirementInfo loads a world. A run started before that would have a target
    // of 0 meters.
    DistanceMultiPlyer = 0;
    EnvirenmentNo = 1;
}

// Brings both switches and the audio into line with the stored key, where nonzero means off. It
// changes no setting itself, so it can be called at any time.
void GameManager::SoundCheck() {
    bool off = readKey(keys::kSound) != 0;
    setShown(SoundOffBtn, !off);
    setShown(SoundOnBtn, off);
    pauseAudio(off);
}

// Clones the selected vehicle at the given point and makes it the current one. Returns null if the
// number has no template or the clone fails, and CurrrentCar then keeps its earlier value.
GameObject* GameManager::spawnVehicle(kes::Vec3 at) {
    // Selection wraps by the length of Cars, but the templates are in Vehicles. If Cars held six
    // and Vehicles five, choosing vehicle 5 would be logged here instead of reading past the end.
    if (Car_number < 0 || Car_number >= int(Vehicles.size())) {
        kes::debugLog().info("No vehicle template for vehicle " + std::to_string(Car_number) + ".");
        return nullptr;
    }
    GameObject* car = kes::engine().instantiate(Vehicles[size_t(Car_number)], at);
    if (!car) return nullptr;
    car->name = "Vehicle";
    // The rest of the controller finds the vehicle through this reference, including currentCar(),
    // carBody() and the teleport steps.
    CurrrentCar = car;
    car->setActive(true);
    if (auto* body = bodyOf(car)) body->setVelocity({0, 0});
    return car;
}

// Starts a run in the world already loaded. DistanceMultiPlyer must still hold that world's base
// distance on entry, because seedLevelMark multiplies it by the level.
void GameManager::GameStart() {
    const int n = EnvirenmentNo;
    links::recordRunStart();
    setShown(BackGroundMusic, false);
    setWorldGravity(GravityScale);
    setShown(Drawmanag, true);
    // World n shows child n - 1. The max keeps a number below 1 at child 0, where the cast to
    // size_t would otherwise turn a negative index into a huge one.
    if (GameObject* cam = Cameraa.get())
        if (GameObject* backdrop = cam->child(size_t(std::max(0, n - 1)))) backdrop->setActive(true);

    // Comes before showLevelAhead, which prints the target distance computed here.
    const int L = seedLevelMark(n);
    // Spawned before the track generator is switched on, so whatever asks for the current vehicle
    // from then on finds it, unless the spawn failed.
    ActiveCar();
    setShown(TrackGenerator, true);
    showLevelAhead(L);
    setText(planetText, planetName);

    // Counts how often the tutorial has been shown. Starting from 0, the runs that read 0, 1, 2
    // and 3 show it; the fifth reads 4 and does not.
    int shown = readKey(keys::kTutorial);
    if (shown <= 3) {
        writeKey(keys::kTutorial, shown + 1);
        setShown(TutorialPanel, true);
        invoke("CloseTutorial", 18);
    }
    // A menu purchase is good for one run: the flag is cleared as it becomes a full charge of 10,
    // which the player still has to start with the boost button.
    if (BoostAbility) {
        BoostAbility = false;
        DiamondCount = 10;
    }
    // The magnet starts by itself, since runMagnet picks up MagnetStart and fills its timer.
    // Anti-gravity is not converted here because it waits for its own button.
    if (MagnetAbility) {
        MagnetAbility = false;
        MagnetStart = true;
    }
}

// A run, or a teleport, starts world n at its stored level from the spawn point.
int GameManager::seedLevelMark(int n) {
    // DM keeps the base distance, because DistanceMultiPlyer is about to become the level's
    // target. With base 500 and level 3, the mark is 3 * 500 - 500 = 1000 and the target 1500. A
    // second call without reloading the world would take 1500 as the base.
    DM = DistanceMultiPlyer;
    // A world with no level yet starts at 1, which puts its mark at 0. Level 0 would give a
    // negative mark of one whole base distance.
    if (readKey(keys::level(n)) <= 0) writeKey(keys::level(n), 1);
    const int L = readKey(keys::level(n));
    writeKey(keys::distance(n), L * DM - DM);
    // The vehicle's covered distance starts at the mark, so progress counts from the beginning of
    // the stored level and not from zero.
    links::setVehicleDistanceCovered(float(readKey(keys::distance(n))));
    DistanceMultiPlyer = DM * L;
    return L;
}

// Announces the level after the given one, together with the distance that reaches it. At level 3
// with a target of 1500 it reads "Level 4 1500 Meters Ahead".
void GameManager::showLevelAhead(int level) {
    setShown(InstructionText, true);
    setText(InstructionText,
            "Level " + std::to_string(level + 1) + " " + std::to_string(DistanceMultiPlyer) + " Meters Ahead");
    invoke("HideInstructionText", 4);
}

void GameManager::ActiveCar() {
    // The spawn height depends on dis: 10 gives 400, and 30 gives 380. If no vehicle could be
    // made, neither the start position nor the spawn is recorded.
    if (GameObject* car = spawnVehicle({250, 400 - (dis - 10), 1})) {
        links::setVehicleStartPosition(car->transform().position());
        links::recordRunSpawn(car->transform().position());
    }
}

// Ends the loading cover and takes down both banners, so neither stays over the run, whichever was
// showing.
void GameManager::CloseLoading() {
    setShown(LoadingPanel, false);
    HideBannerBottom();
    HideBannerTop();
}

// Run by name 18 seconds after GameStart opens the panel. The name must stay the same in the
// invoke call and in reflect.
void GameManager::CloseTutorial() { setShown(TutorialPanel, false); }

// Hides both low-cash lines, since abilityCommand may have shown either one, depending on the
// shop.
void GameManager::closetext() {
    setShown(LowCashText, false);
    setShown(LowCashTextGamePlay, false);
}

// showLevelAhead schedules this by name, so renaming it means changing that string and the entry
// in reflect as well.
void GameManager::HideInstructionText() { setShown(InstructionText, false); }
void GameManager::HideNextLevelAchieveText() { setShown(NextLevelAchieveText, false); }

// Plays through the AudioSource on the controller's own object. A missing clip or source means
// silence, not an error, so callers need no checks.
void GameManager::playOnOwnSource(const std::shared_ptr<const kes::AudioClip>& clip) {
    if (!clip) return;
    if (auto* src = getComponent<kes::AudioSource>()) src->playOneShot(clip);
}

void GameManager::BottonSound() { playOnOwnSource(BtnSound); }

// These forwarders give the ad calls operation names, so that controls and delayed calls can reach
// them through the controller.
void GameManager::ShowBannerTop() { links::showBannerTop(); }
void GameManager::ShowBannerBottom() { links::showBannerBottom(); }
void GameManager::HideBannerTop() { links::hideBannerTop(); }
void GameManager::HideBannerBottom() { links::hideBannerBottom(); }
void GameManager::ShowInterstial() { links::showInterstitial(); }
void GameManager::ShowVideoAd() { links::showVideoOrInterstitial(); }

// --- reflection

void GameManager::reflect(kes::ClassBuilder<GameManager>& c) {
    // The class-wide members are references into run::Game, so the addresses registered here are
    // those of the shared run state, not of copies. The strings are lookup names and must keep
    // their spelling, odd or not.
    c.global("_instance", &_instance);
    c.global("EnvirenmentNo", &EnvirenmentNo);
    c.global("Car_number", &Car_number);
    c.global("Coin_Score", &Coin_Score);
    c.global("Total_Coin_Score", &Total_Coin_Score);
    c.global("Level_fail", &Level_fail);
    c.global("CoinCollectSound", &CoinCollectSound);
    c.global("LowFuelInidication", &LowFuelInidication);
    c.global("GravityScale", &GravityScale);
    c.global("ReviveGame", &ReviveGame);
    c.global("DiamondCount", &DiamondCount);
    c.global("BostStart", &BostStart);
    c.global("carpos", &carpos);
    c.global("MagnetStart", &MagnetStart);
    c.global("StartMagnetEffect", &StartMagnetEffect);
    c.global("SpawnGem", &SpawnGem);
    c.global("abc", &abc);
    c.global("VideoReward", &VideoReward);
    c.global("revivevideo", &revivevideo);

    // Instance fields, registered by member pointer and so read from one particular controller.
    // The templates, audio clips and TracksColor are not in this list and cannot be reached by
    // name through it.
    c.field("MAinMenuPanel", &GameManager::MAinMenuPanel);
    c.field("LevelFAilPanel", &GameManager::LevelFAilPanel);
    c.field("LoadingPanel", &GameManager::LoadingPanel);
    c.field("GamePlayScoreText", &GameManager::GamePlayScoreText);
    c.field("FuelSlider", &GameManager::FuelSlider);
    c.field("DistanceMultiPlyer", &GameManager::DistanceMultiPlyer);
    c.field("DM", &GameManager::DM);
    c.field("NextLevelAchieveText", &GameManager::NextLevelAchieveText);
    c.field("DistanceSlider", &GameManager::DistanceSlider);
    c.field("DistanceMultyplyeText", &GameManager::DistanceMultyplyeText);
    c.field("InstructionText", &GameManager::InstructionText);
    c.field("Cars", &GameManager::Cars);
    c.field("SpeedText", &GameManager::SpeedText);
    c.field("GamePlayPanel", &GameManager::GamePlayPanel);
    c.field("InAir", &GameManager::InAir);
    c.field("FrontFlipText", &GameManager::FrontFlipText);
    c.field("BackFlipText", &GameManager::BackFlipText);
    c.field("InAirText", &GameManager::InAirText);
    c.field("InAirScoreText", &GameManager::InAirScoreText);
    c.field("AddInAirScore", &GameManager::AddInAirScore);
    c.field("InAirAdder", &GameManager::InAirAdder);
    c.field("Air_Score", &GameManager::Air_Score);
    c.field("Total_InAirScore", &GameManager::Total_InAirScore);
    c.field("frontFlip", &GameManager::frontFlip);
    c.field("backFlip", &GameManager::backFlip);
    c.field("restvalue", &GameManager::restvalue);
    c.field("Total_Flip_Score", &GameManager::Total_Flip_Score);
    c.field("Total_Level_Achieve_Score", &GameManager::Total_Level_Achieve_Score);
    c.field("All_Scores_Sum", &GameManager::All_Scores_Sum);
    c.field("OneTime", &GameManager::OneTime);
    c.field("LevelFailInAirScoreText", &GameManager::LevelFailInAirScoreText);
    c.field("TotalFlipScoreText", &GameManager::TotalFlipScoreText);
    c.field("TotalCoinsScoreText", &GameManager::TotalCoinsScoreText);
    c.field("LevelAchieveBonusText", &GameManager::LevelAchieveBonusText);
    c.field("GrandTotalText", &GameManager::GrandTotalText);
    c.field("EnvNextBtn", &GameManager::EnvNextBtn);
    c.field("EnvUnlockBtnCoin", &GameManager::EnvUnlockBtnCoin);
    c.field("EnvUnlockBtnGem", &GameManager::EnvUnlockBtnGem);
    c.field("EnvPurchaseAmountCoinText", &GameManager::EnvPurchaseAmountCoinText);
    c.field("EnvPurchaseAmountGemText", &GameManager::EnvPurchaseAmountGemText);
    c.field("VehicleNextBtn", &GameManager::VehicleNextBtn);
    c.field("VehicleUnlockBtnCoin", &GameManager::VehicleUnlockBtnCoin);
    c.field("VehicleUnlockBtnGem", &GameManager::VehicleUnlockBtnGem);
    c.field("VehiclePriceCoinText", &GameManager::VehiclePriceCoinText);
    c.field("VehiclePriceGemText", &GameManager::VehiclePriceGemText);
    c.field("EnvPrice", &GameManager::EnvPrice);
    c.field("EnvGems", &GameManager::EnvGems);
    c.field("CarPrice", &GameManager::CarPrice);
    c.field("CarGems", &GameManager::CarGems);
    c.field("EnvSelectionPanel", &GameManager::EnvSelectionPanel);
    c.field("CarSelectionPanel", &GameManager::CarSelectionPanel);
    c.field("UpdateBtn", &GameManager::UpdateBtn);
    c.field("UpdatePanel", &GameManager::UpdatePanel);
    c.field("EngineUpdatePriceText", &GameManager::EngineUpdatePriceText);
    c.field("FarwardUpdatePriceText", &GameManager::FarwardUpdatePriceText);
    c.field("SuspentionUpdatePriceText", &GameManager::SuspentionUpdatePriceText);
    c.field("TyreUpdatePriceText", &GameManager::TyreUpdatePriceText);
    c.field("EngineLevelAchieveText", &GameManager::EngineLevelAchieveText);
    c.field("SuspebsionLevelAchieveText", &GameManager::SuspebsionLevelAchieveText);
    c.field("TyreLevelAchieveText", &GameManager::TyreLevelAchieveText);
    c.field("FarwardLevelAchieveText", &GameManager::FarwardLevelAchieveText);
    c.field("UpdateEngineBtn", &GameManager::UpdateEngineBtn);
    c.field("UpdateTyresBtn", &GameManager::UpdateTyresBtn);
    c.field("UpdateSuspentionBtn", &GameManager::UpdateSuspentionBtn);
    c.field("UpdatefarwardBtn", &GameManager::UpdatefarwardBtn);
    c.field("CoinCollectAudioSource", &GameManager::CoinCollectAudioSource);
    c.field("LowFuelAlertText", &GameManager::LowFuelAlertText);
    c.field("CarInWaterSound", &GameManager::CarInWaterSound);
    c.field("TrackGenerator", &GameManager::TrackGenerator);
    c.field("RayCastPoint", &GameManager::RayCastPoint);
    c.field("dis", &GameManager::dis);
    c.field("whatIsGround", &GameManager::whatIsGround);
    c.field("coinsscrore", &GameManager::coinsscrore);
    c.field("gemsscrore", &GameManager::gemsscrore);
    c.field("planetName", &GameManager::planetName);
    c.field("PlanetNameText", &GameManager::PlanetNameText);
    c.field("PlanetGrivityText", &GameManager::PlanetGrivityText);
    c.field("duration", &GameManager::duration);
    c.field("elapsed", &GameManager::elapsed);
    c.field("transition", &GameManager::transition);
    c.field("LevelFailText", &GameManager::LevelFailText);
    c.field("RevivePanel", &GameManager::RevivePanel);
    c.field("SoundOffBtn", &GameManager::SoundOffBtn);
    c.field("SoundOnBtn", &GameManager::SoundOnBtn);
    c.field("BackGroundMusic", &GameManager::BackGroundMusic);
    c.field("BostFillImage", &GameManager::BostFillImage);
    c.field("BostBtn", &GameManager::BostBtn);
    c.field("planetText", &GameManager::planetText);
    c.field("TutorialPanel", &GameManager::TutorialPanel);
    c.field("MagnetImag", &GameManager::MagnetImag);
    c.field("MagnetTime", &GameManager::MagnetTime);
    c.field("CurrrentCar", &GameManager::CurrrentCar);
    c.field("TeleportingBtn", &GameManager::TeleportingBtn);
    c.field("TeleportPanel", &GameManager::TeleportPanel);
    c.field("teleportbool", &GameManager::teleportbool);
    c.field("TelePortal", &GameManager::TelePortal);
    c.field("AbilityPanel", &GameManager::AbilityPanel);
    c.field("AbilityPanelGamePlay", &GameManager::AbilityPanelGamePlay);
    c.field("AntiGravityAbility", &GameManager::AntiGravityAbility);
    c.field("MagnetAbility", &GameManager::MagnetAbility);
    c.field("BoostAbility", &GameManager::BoostAbility);
    c.field("TeleportAbility", &GameManager::TeleportAbility);
    c.field("AntiGravityAbilityBtn", &GameManager::AntiGravityAbilityBtn);
    c.field("MagnetAbilityBtn", &GameManager::MagnetAbilityBtn);
    c.field("BoostAbilityBtn", &GameManager::BoostAbilityBtn);
    c.field("TeleportAbilityBtnOFMenuPanel", &GameManager::TeleportAbilityBtnOFMenuPanel);
    c.field("TeleportAbilityBtnOFGamePanel", &GameManager::TeleportAbilityBtnOFGamePanel);
    c.field("GameAddAntiGravityAbilityBtn", &GameManager::GameAddAntiGravityAbilityBtn);
    c.field("GameAddMagnetAbilityBtn", &GameManager::GameAddMagnetAbilityBtn);
    c.field("GameAddBoostAbilityBtn", &GameManager::GameAddBoostAbilityBtn);
    c.field("GameAddFuelBtn", &GameManager::GameAddFuelBtn);
    c.field("LowCashText", &GameManager::LowCashText);
    c.field("LowCashTextGamePlay", &GameManager::LowCashTextGamePlay);
    c.field("GamePlayAntigravityBtn", &GameManager::GamePlayAntigravityBtn);
    c.field("AntiGravityStart", &GameManager::AntiGravityStart);
    c.field("AntiGravitySlider", &GameManager::AntiGravitySlider);
    c.field("antigravitytime", &GameManager::antigravitytime);
    c.field("Drawmanag", &GameManager::Drawmanag);
    c.field("AbiltyPanelCoinText1", &GameManager::AbiltyPanelCoinText1);
    c.field("AbiltyPanelGemText1", &GameManager::AbiltyPanelGemText1);
    c.field("AbiltyPanelCoinText2", &GameManager::AbiltyPanelCoinText2);
    c.field("AbiltyPanelgemText2", &GameManager::AbiltyPanelgemText2);
    c.field("CurrentLevelText", &GameManager::CurrentLevelText);
    c.field("currentenv", &GameManager::currentenv);
    c.field("j", &GameManager::j);
    c.field("adsfeature", &GameManager::adsfeature);
    c.field("Cameraa", &GameManager::Cameraa);

    // Operations callable by name. Strings passed to invoke, such as "CloseTutorial" and
    // "HideInstructionText", have to match an entry here.
    c.op("SoundCheck", &GameManager::SoundCheck);
    c.op("GameStart", &GameManager::GameStart);
    c.op("ActiveCar", &GameManager::ActiveCar);
    c.op("CloseLoading", &GameManager::CloseLoading);
    c.op("CloseTutorial", &GameManager::CloseTutorial);
    c.op("closetext", &GameManager::closetext);
    c.op("HideInstructionText", &GameManager::HideInstructionText);
    c.op("HideNextLevelAchieveText", &GameManager::HideNextLevelAchieveText);
    c.op("BottonSound", &GameManager::BottonSound);
    c.op("ShowBannerTop", &GameManager::ShowBannerTop);
    c.op("ShowBannerBottom", &GameManager::ShowBannerBottom);
    c.op("HideBannerTop", &GameManager::HideBannerTop);
    c.op("HideBannerBottom", &GameManager::HideBannerBottom);
    c.op("ShowInterstial", &GameManager::ShowInterstial);
    c.op("ShowVideoAd", &GameManager::ShowVideoAd);
    c.op("GetEnvirementInfo", &GameManager::GetEnvirementInfo);
    c.op("UnlockEnvCoins", &GameManager::UnlockEnvCoins);
    c.op("UnlockEnvGems", &GameManager::UnlockEnvGems);
    // Bound to the starter, not to the method of the same name: HideFlipText returns a routine
    // that has to be started, which StartHideFlipText does.
    c.op("HideFlipText", &GameManager::StartHideFlipText);
    c.op("ShowRevivePanel", &GameManager::ShowRevivePanel);
    c.op("LevelFail", &GameManager::LevelFail);
    // The same arrangement as HideFlipText: the public name leads to StartAddScore, which starts
    // the AddScore routine.
    c.op("AddScore", &GameManager::StartAddScore);
    c.op("UnlockVehicle", &GameManager::UnlockVehicle);
    c.op("UnlockVehicleGems", &GameManager::UnlockVehicleGems);
    c.op("BuyEngineUpdate", &GameManager::BuyEngineUpdate);
    c.op("BuySuspensionUpdate", &GameManager::BuySuspensionUpdate);
    c.op("BuytyreUpdate", &GameManager::BuytyreUpdate);
    c.op("BuyFarwardUpdate", &GameManager::BuyFarwardUpdate);
    c.op("ClickOnBostBtn", &GameManager::ClickOnBostBtn);
    c.op("NextBtn", &GameManager::NextBtn);
    c.op("TeleportFun", &GameManager::TeleportFun);
    c.op("oooo", &GameManager::oooo);
    c.op("AfterTelePort", &GameManager::AfterTelePort);
    c.op("BtnClick", &GameManager::BtnClick);
    c.op("RaceDown", &GameManager::RaceDown);
    c.op("RaceUp", &GameManager::RaceUp);
    c.op("BrakeDown", &GameManager::BrakeDown);
    c.op("BrakeUp", &GameManager::BrakeUp);
    c.op("bannerad", &GameManager::bannerad);
    // Looks up the controller at each request instead of storing a pointer, so after a scene
    // reload the names act on the new one.
    c.instance([] { return GameManager::Instance(); });
}

}  // namespace kestrava
