// The game controller: stored progress, start-up, the run rules, the run's
// end, the garage, abilities and the interface commands. One per scene.
//
// Class-wide fields (static) survive a scene reload; instance fields are the
// scene's and start afresh with it. Scene references are filled by the scene
// builder in content/ and never set by this code, except CurrrentCar and
// TelePortal, which hold clones made at run time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "runstate/RunState.h"
#include "engine/physics2d/physics2d.h"
#include "engine/ui/tween.h"
#include "runstate/cached_part.h"

namespace kes {
class Text;
class Button;
class Slider;
class Image;
class AudioSource;
class AudioClip;
}  // namespace kes

namespace kestrava {

using kes::GameObject;
using kes::Ref;
using kes::TemplateRef;

class GameManager : public run::Controller {
public:
    static constexpr const char* kClassName = "GameManager";

    // --- class-wide state, in declaration order (held in the run state, below the game folders)
    static inline Ref<run::Controller>& _instance = run::Game::controller;
    static inline int& EnvirenmentNo = run::Game::EnvirenmentNo;
    static inline int& Car_number = run::Game::Car_number;
    static inline int& Coin_Score = run::Game::Coin_Score;
    static inline int& Total_Coin_Score = run::Game::Total_Coin_Score;
    static inline bool& Level_fail = run::Game::Level_fail;
    static inline bool& CoinCollectSound = run::Game::CoinCollectSound;
    static inline bool& LowFuelInidication = run::Game::LowFuelInidication;
    static inline float& GravityScale = run::Game::GravityScale;
    static inline bool& ReviveGame = run::Game::ReviveGame;
    static inline float& DiamondCount = run::Game::DiamondCount;
    static inline bool& BostStart = run::Game::BostStart;
    static inline kes::Vec3& carpos = run::Game::carpos;
    static inline bool& MagnetStart = run::Game::MagnetStart;
    static inline bool& StartMagnetEffect = run::Game::StartMagnetEffect;
    static inline bool& SpawnGem = run::Game::SpawnGem;
    static inline bool& abc = run::Game::abc;
    static inline bool& VideoReward = run::Game::VideoReward;
    static inline bool& revivevideo = run::Game::revivevideo;

    /// The live controller: GameManager is the only kind of run::Controller.
    static GameManager* Instance() { return static_cast<GameManager*>(_instance.get()); }

    // --- instance fields (scene data unless noted)
    Ref<GameObject> MAinMenuPanel, LevelFAilPanel, LoadingPanel;
    std::vector<TemplateRef> Vehicles;
    Ref<kes::Text> GamePlayScoreText;
    Ref<kes::Slider> FuelSlider;
    int DistanceMultiPlyer = 0;
    int DM = 0;
    Ref<kes::Text> NextLevelAchieveText;
    Ref<kes::Slider> DistanceSlider;
    Ref<kes::Text> DistanceMultyplyeText, InstructionText;
    std::vector<Ref<GameObject>> Cars;
    Ref<kes::Text> SpeedText;
    Ref<GameObject> GamePlayPanel;
    bool InAir = false;
    Ref<kes::Text> FrontFlipText, BackFlipText, InAirText, InAirScoreText;
    bool AddInAirScore = false;
    int InAirAdder = 0;
    float Air_Score = 0;
    int Total_InAirScore = 0;
    int frontFlip = 0, backFlip = 0;
    bool restvalue = false;
    int Total_Flip_Score = 0;
    int Total_Level_Achieve_Score = 0, All_Scores_Sum = 0;
    bool OneTime = false;
    Ref<kes::Text> LevelFailInAirScoreText, TotalFlipScoreText, TotalCoinsScoreText, LevelAchieveBonusText,
        GrandTotalText;
    Ref<kes::Button> EnvNextBtn, EnvUnlockBtnCoin, EnvUnlockBtnGem;
    Ref<kes::Text> EnvPurchaseAmountCoinText, EnvPurchaseAmountGemText;
    Ref<kes::Button> VehicleNextBtn, VehicleUnlockBtnCoin, VehicleUnlockBtnGem;
    Ref<kes::Text> VehiclePriceCoinText, VehiclePriceGemText;
    int EnvPrice = 0, EnvGems = 0, CarPrice = 0, CarGems = 0;
    Ref<GameObject> EnvSelectionPanel, CarSelectionPanel, UpdateBtn, UpdatePanel;
    Ref<kes::Text> EngineUpdatePriceText, FarwardUpdatePriceText, SuspentionUpdatePriceText, TyreUpdatePriceText;
    Ref<kes::Text> EngineLevelAchieveText, SuspebsionLevelAchieveText, TyreLevelAchieveText, FarwardLevelAchieveText;
    Ref<kes::Button> UpdateEngineBtn, UpdateTyresBtn, UpdateSuspentionBtn, UpdatefarwardBtn;
    std::shared_ptr<const kes::AudioClip> CoinCollect;
    Ref<kes::AudioSource> CoinCollectAudioSource;
    Ref<GameObject> LowFuelAlertText, CarInWaterSound;
    Ref<GameObject> TrackGenerator;
    Ref<GameObject> RayCastPoint;
    float dis = 0;
    uint32_t whatIsGround = 0;
    Ref<kes::Text> coinsscrore, gemsscrore;
    std::string planetName;
    Ref<kes::Text> PlanetNameText, PlanetGrivityText;
    std::vector<kes::Color> TracksColor;
    float duration = 1, elapsed = 0;
    bool transition = false;
    Ref<kes::Text> LevelFailText;
    Ref<GameObject> RevivePanel;
    Ref<GameObject> SoundOffBtn, SoundOnBtn, BackGroundMusic;
    std::shared_ptr<const kes::AudioClip> BtnSound;
    Ref<kes::Image> BostFillImage;
    Ref<kes::Button> BostBtn;
    Ref<kes::Text> planetText;
    Ref<GameObject> TutorialPanel;
    Ref<kes::Image> MagnetImag;
    float MagnetTime = 0;
    TemplateRef Gem, MagnetTemplate;
    Ref<GameObject> CurrrentCar;  // set at run time
    Ref<kes::Button> TeleportingBtn;
    Ref<GameObject> TeleportPanel;
    bool teleportbool = false;
    TemplateRef teleportalTemplate;
    Ref<GameObject> TelePortal;  // set at run time
    Ref<GameObject> AbilityPanel, AbilityPanelGamePlay;
    bool AntiGravityAbility = false, MagnetAbility = false, BoostAbility = false, TeleportAbility = false;
    Ref<kes::Button> AntiGravityAbilityBtn, MagnetAbilityBtn, BoostAbilityBtn, TeleportAbilityBtnOFMenuPanel,
        TeleportAbilityBtnOFGamePanel, GameAddAntiGravityAbilityBtn, GameAddMagnetAbilityBtn, GameAddBoostAbilityBtn,
        GameAddFuelBtn;
    Ref<kes::Text> LowCashText, LowCashTextGamePlay;
    Ref<GameObject> GamePlayAntigravityBtn;
    bool AntiGravityStart = false;
    Ref<kes::Slider> AntiGravitySlider;
    float antigravitytime = 0;
    Ref<GameObject> Drawmanag;
    std::shared_ptr<const kes::AudioClip> CarDestroySound;
    Ref<kes::Text> AbiltyPanelCoinText1, AbiltyPanelGemText1, AbiltyPanelCoinText2, AbiltyPanelgemText2;
    std::shared_ptr<const kes::AudioClip> BostSound;
    Ref<kes::Text> CurrentLevelText;
    int currentenv = 0, j = 0;
    std::vector<Ref<GameObject>> adsfeature;
    Ref<GameObject> Cameraa;

    // --- what the subsystems below ask of the controller
    GameObject* currentCar() const override { return CurrrentCar.get(); }
    std::optional<kes::Color> trackColor(int world) const override {
        if (world < 1 || size_t(world) > TracksColor.size()) return std::nullopt;
        return TracksColor[size_t(world - 1)];
    }
    void portalEntered() override { teleportbool = true; }

    // --- hooks
    void awake();
    void start();
    void update();

    // --- operations bound to controls, delayed calls and other components
    void SoundCheck();
    void GameStart();
    void ActiveCar();
    void CloseLoading();
    void CloseTutorial();
    void closetext();
    void HideInstructionText();
    void HideNextLevelAchieveText();
    void BottonSound();
    void ShowBannerTop();
    void ShowBannerBottom();
    void HideBannerTop();
    void HideBannerBottom();
    void ShowInterstial();
    void ShowVideoAd();

    void GetEnvirementInfo(int number);
    void UnlockEnvCoins();
    void UnlockEnvGems();

    kes::Routine HideFlipText(float t);

    void ShowRevivePanel();
    void LevelFail();
    kes::Routine AddScore();

    void UnlockVehicle();
    void UnlockVehicleGems();
    void BuyEngineUpdate();
    void BuySuspensionUpdate();
    void BuytyreUpdate();
    void BuyFarwardUpdate();

    void ClickOnBostBtn();
    void NextBtn();
    void TeleportFun();
    void oooo(int i);
    void AfterTelePort();

    void BtnClick(std::string btn);
    void RaceDown();
    void RaceUp();
    void BrakeDown();
    void BrakeUp();
    void bannerad(std::string id);

    /// Starts the routines by name (delayed calls, automation `call`).
    void StartAddScore();
    void StartHideFlipText(float t);

    static void reflect(kes::ClassBuilder<GameManager>& c);

private:
    /// keys::level(n), made once per environment rather than on every frame tick.
    const std::string& levelKey(int n);
    std::string levelKey_;
    int levelKeyOf_ = -1;
    // Read on every frame tick.
    CachedPart<kes::Tween> fuelPulse_;
    CachedPart<kes::Rigidbody2D> carBody_;
    kes::Rigidbody2D* carBody() { return CurrrentCar.get() ? carBody_.of(*CurrrentCar.get()) : nullptr; }
    void refreshMenuShop();
    void refreshGamePlayShop();
    void refreshUpgradePanel();
    void refreshEnvironmentPanel();
    void refreshVehiclePanel();
    void revive();
    void runAntiGravity();
    void runMagnet();
    void runBoost();
    void runLevelProgress(int n);
    void runAirTime();
    void runCameraZoom();
    void runFlips();
    kes::Routine hideFlipTextOnRelease(float t);
    void playCoinSound();
    void playOnOwnSource(const std::shared_ptr<const kes::AudioClip>& clip);
    void selectVehicle(int number);
    void buyUpgrade(std::string_view part);
    /// The ability shops' words and the in-run ability switches; false for any other word.
    bool abilityCommand(std::string_view word);
    void switchSound(bool off);
    /// "restart" and "home": the loading cover, then the scene again.
    void reloadBehindLoading();
    void clearRunState(bool keepSelection);
    void showPromotions();
    /// Seeds world n's level and distance mark for a run; the stored level.
    int seedLevelMark(int n);
    /// The instruction line for the level after `level`, hidden 4 s later.
    void showLevelAhead(int level);
    GameObject* spawnVehicle(kes::Vec3 at);
    float vehicleX() const;
};

}  // namespace kestrava
