#include "gameflow/GameManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui.h"
#include "gameflow/catalogue.h"
#include "gameflow/config.h"
#include "gameflow/links.h"
#include "runstate/Wallet.h"
#include "runstate/keys.h"
#include "runstate/stored.h"

namespace kestrava {

namespace {

constexpr kes::Color kGreyed = kes::Color::bytes(73, 73, 73, 255);
constexpr kes::Color kWhite = kes::Color::bytes(255, 255, 255, 255);

kes::SettingsStore& store() { return kes::engine().store(); }
int readKey(std::string_view key) { return kestrava::stored::read(store(), key); }
void writeKey(std::string_view key, int value) { store().setInt(key, value); }
using Currency = kestrava::Wallet::Currency;
using kestrava::stored::addPoints;

GameObject* objectOf(const Ref<GameObject>& r) { return r.get(); }
template <class T>
GameObject* objectOf(const Ref<T>& r) {
    T* p = r.get();
    return p ? &p->gameObject() : nullptr;
}

// "show" and "hide" switch the object itself; "visible" is its own switch.
template <class R>
void setShown(const R& r, bool on) {
    if (GameObject* o = objectOf(r)) o->setActive(on);
}
template <class R>
bool isShown(const R& r) {
    GameObject* o = objectOf(r);
    return o && o->activeSelf();
}

void setText(const Ref<kes::Text>& t, std::string s) {
    if (kes::Text* p = t.get()) p->text = std::move(s);
}
void setInteractable(const Ref<kes::Button>& b, bool on) {
    if (kes::Button* p = b.get()) p->setInteractable(on);
}
// The icon of a shop button is the first child of its first child.
void tintIcon(const Ref<kes::Button>& b, kes::Color c) {
    GameObject* o = objectOf(b);
    GameObject* frame = o ? o->child(0) : nullptr;
    GameObject* icon = frame ? frame->child(0) : nullptr;
    if (!icon) return;
    if (auto* img = icon->getComponent<kes::Image>()) img->color = c;
}
void setShopButton(const Ref<kes::Button>& b, bool available) {
    setInteractable(b, available);
    tintIcon(b, available ? kWhite : kGreyed);
}

// Tally values are whole numbers held in floats; they print without decimals.
std::string realText(float v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9f) return std::to_string(int64_t(v));
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

void setWorldGravity(float magnitude) { kes::Physics2D::setGravity({0, -magnitude}); }

void pauseAudio(bool paused) {
    if (auto* a = kes::AudioSystem::current()) a->pauseAll(paused);
}

float frameTime() { return kes::gameTime().deltaTime; }

kes::Rigidbody2D* bodyOf(GameObject* car) { return car ? car->getComponent<kes::Rigidbody2D>() : nullptr; }

std::string aheadText(int nextLevel, int distance) {
    return "Level " + std::to_string(nextLevel) + " " + std::to_string(distance) + " Meters Ahead";
}

}  // namespace

// --- creation and start

void GameManager::awake() {
    GameManager* live = _instance.get();
    if (live && live != this) {
        kes::engine().destroy(&gameObject());
        return;
    }
    _instance = this;
}

void GameManager::start() {
    if (_instance.get() != this) return;  // a duplicate that is being removed
    kes::engine().setScreenNeverSleeps(true);

    if (!adsfeature.empty()) setShown(adsfeature[0], true);
    int r = kes::rng().range(1, 9);
    if (r < int(adsfeature.size())) setShown(adsfeature[size_t(r)], true);

    abc = false;
    revivevideo = false;
    VideoReward = false;
    ReviveGame = false;
    BostStart = false;
    DiamondCount = 0;
    planetName.clear();
    teleportbool = false;
    MagnetTime = 0;

    SoundCheck();

    carpos = {250, 400, 1};
    MagnetStart = false;
    StartMagnetEffect = false;
    SpawnGem = false;

    links::setVehicleDistanceCovered(0);
    links::setVehicleBoostLatch(false);

    setShown(Drawmanag, false);

    if (readKey("restart") == 0) {
        kes::gameTime().timeScale = 1;
        writeKey(keys::env(1), 2);
        writeKey(keys::car(0), 2);
        clearRunState(false);
    }
    if (readKey("restart") == 1) {
        kes::gameTime().timeScale = 1;
        writeKey("restart", 0);
        clearRunState(true);
        setShown(MAinMenuPanel, false);
        setShown(LoadingPanel, true);
        setShown(GamePlayPanel, true);
        GetEnvirementInfo(EnvirenmentNo);
        GameStart();
    }

    ShowBannerTop();
}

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
    DistanceMultiPlyer = 0;
    EnvirenmentNo = 1;
}

void GameManager::SoundCheck() {
    bool off = readKey("sound") != 0;
    setShown(SoundOffBtn, !off);
    setShown(SoundOnBtn, off);
    pauseAudio(off);
}

GameObject* GameManager::spawnVehicle(kes::Vec3 at) {
    if (Car_number < 0 || Car_number >= int(Vehicles.size())) {
        kes::debugLog().info("No vehicle template for vehicle " + std::to_string(Car_number) + ".");
        return nullptr;
    }
    GameObject* car = kes::engine().instantiate(Vehicles[size_t(Car_number)], at);
    if (!car) return nullptr;
    car->name = "Vehicle";
    CurrrentCar = car;
    car->setActive(true);
    if (auto* body = bodyOf(car)) body->setVelocity({0, 0});
    return car;
}

void GameManager::GameStart() {
    const int n = EnvirenmentNo;
    links::recordRunStart();
    setShown(BackGroundMusic, false);
    setWorldGravity(GravityScale);
    setShown(Drawmanag, true);
    if (GameObject* cam = Cameraa.get())
        if (GameObject* backdrop = cam->child(size_t(std::max(0, n - 1)))) backdrop->setActive(true);

    DM = DistanceMultiPlyer;
    if (readKey(keys::level(n)) <= 0) writeKey(keys::level(n), 1);
    const int L = readKey(keys::level(n));
    writeKey(keys::distance(n), L * DM - DM);
    links::setVehicleDistanceCovered(float(readKey(keys::distance(n))));
    DistanceMultiPlyer = DM * L;

    ActiveCar();
    setShown(TrackGenerator, true);

    setShown(InstructionText, true);
    setText(InstructionText, aheadText(L + 1, DistanceMultiPlyer));
    invoke("HideInstructionText", 4);
    setText(planetText, planetName);

    int shown = readKey("tutorial");
    if (shown <= 3) {
        writeKey("tutorial", shown + 1);
        setShown(TutorialPanel, true);
        invoke("CloseTutorial", 18);
    }
    if (BoostAbility) {
        BoostAbility = false;
        DiamondCount = 10;
    }
    if (MagnetAbility) {
        MagnetAbility = false;
        MagnetStart = true;
    }
}

void GameManager::ActiveCar() {
    if (GameObject* car = spawnVehicle({250, 400 - (dis - 10), 1})) {
        links::setVehicleStartPosition(car->transform().position());
        links::recordRunSpawn(car->transform().position());
    }
}

void GameManager::CloseLoading() {
    setShown(LoadingPanel, false);
    HideBannerBottom();
    HideBannerTop();
}

void GameManager::CloseTutorial() { setShown(TutorialPanel, false); }

void GameManager::closetext() {
    setShown(LowCashText, false);
    setShown(LowCashTextGamePlay, false);
}

void GameManager::HideInstructionText() { setShown(InstructionText, false); }
void GameManager::HideNextLevelAchieveText() { setShown(NextLevelAchieveText, false); }

void GameManager::playOnOwnSource(const std::shared_ptr<const kes::AudioClip>& clip) {
    if (!clip) return;
    if (auto* src = getComponent<kes::AudioSource>()) src->playOneShot(clip);
}

void GameManager::BottonSound() { playOnOwnSource(BtnSound); }

void GameManager::ShowBannerTop() { links::showBannerTop(); }
void GameManager::ShowBannerBottom() { links::showBannerBottom(); }
void GameManager::HideBannerTop() { links::hideBannerTop(); }
void GameManager::HideBannerBottom() { links::hideBannerBottom(); }
void GameManager::ShowInterstial() { links::showInterstitial(); }
void GameManager::ShowVideoAd() { links::showVideoOrInterstitial(); }

// --- environments

void GameManager::GetEnvirementInfo(int number) {
    const EnvironmentEntry* e = environment(number);
    if (!e) {
        kes::debugLog().info("No environment " + std::to_string(number) + ".");
        return;
    }
    EnvirenmentNo = number;
    DistanceMultiPlyer = e->baseDistance;
    GravityScale = e->gravity;
    if (e->priced) {
        EnvPrice = e->coinPrice;
        EnvGems = e->gemPrice;
    }
    setText(PlanetGrivityText, e->gravityLabel);
    planetName = e->name;
}

void GameManager::refreshEnvironmentPanel() {
    setText(PlanetNameText, planetName);
    if (readKey(keys::env(EnvirenmentNo)) == 2) {
        setShown(EnvUnlockBtnCoin, false);
        setShown(EnvUnlockBtnGem, false);
        setShown(EnvNextBtn, true);
    } else {
        setShown(EnvUnlockBtnCoin, true);
        setShown(EnvUnlockBtnGem, true);
        setText(EnvPurchaseAmountCoinText, std::to_string(EnvPrice));
        setText(EnvPurchaseAmountGemText, std::to_string(EnvGems));
        setShown(EnvNextBtn, false);
    }
}

// Coins and gems buy a world the same way: pay first, then unlock.
static void unlockEnvWith(Currency currency, int price) {
    const int n = GameManager::EnvirenmentNo;
    if (n < 2 || n > 12) return;
    if (!Wallet(store()).pay(currency, price)) return;
    writeKey(keys::env(n), 2);
}

void GameManager::UnlockEnvCoins() { unlockEnvWith(Currency::Coins, EnvPrice); }

void GameManager::UnlockEnvGems() { unlockEnvWith(Currency::Gems, EnvGems); }

// --- the frame tick

float GameManager::vehicleX() const {
    GameObject* car = CurrrentCar.get();
    return car ? car->transform().position().x : 0.0f;
}

void GameManager::update() {
    if (_instance.get() != this) return;
    const int n = EnvirenmentNo;

    refreshMenuShop();
    refreshGamePlayShop();
    if (isShown(LowCashText) || isShown(LowCashTextGamePlay)) invoke("closetext", 2);

    if (teleportbool) {
        teleportbool = false;
        setShown(TeleportPanel, true);
        if (auto* body = bodyOf(CurrrentCar.get())) body->setBodyType(kes::BodyType2D::Static);
        invoke("TeleportFun", 2);
    }

    if (SpawnGem) {
        SpawnGem = false;
        float x = vehicleX();
        if (!Gem.empty()) kes::engine().instantiate(Gem, {x + 400, 500, 0});
        if (!MagnetTemplate.empty()) kes::engine().instantiate(MagnetTemplate, {x + 500, 500, 0});
    }

    if (ReviveGame) revive();

    if (isShown(MAinMenuPanel)) {
        setText(coinsscrore, std::to_string(readKey("score")));
        setText(gemsscrore, std::to_string(readKey("gems")));
    }

    if (isShown(TrackGenerator))
        if (GameObject* probe = RayCastPoint.get()) {
            kes::Vec3 p = probe->transform().position();
            auto hit = kes::Physics2D::raycast({p.x, p.y}, {0, -1}, kes::Physics2D::kUnlimitedDistance, whatIsGround);
            if (hit && hit.distance > 0) dis = hit.distance;
        }

    if (isShown(UpdatePanel)) refreshUpgradePanel();
    if (isShown(EnvSelectionPanel)) refreshEnvironmentPanel();
    if (isShown(CarSelectionPanel)) refreshVehiclePanel();

    if (Level_fail && !OneTime) {
        OneTime = true;
        if (links::vehicleFuel() > 1) playOnOwnSource(CarDestroySound);
        kes::debugLog().info("(" + realText(carpos.x) + ", " + realText(carpos.y) + ", " + realText(carpos.z) + ")");
        setShown(LevelFailText, true);
        invoke("ShowRevivePanel", 3);
    }

    if (isShown(LoadingPanel)) invoke("CloseLoading", 1);

    if (!isShown(GamePlayPanel)) return;

    setText(CurrentLevelText, std::to_string(readKey(keys::level(n))));

    runAntiGravity();
    setShown(TeleportingBtn, TeleportAbility);
    runMagnet();
    runBoost();

    if (GameObject* gauge = objectOf(FuelSlider)) {
        links::setAnimationEnabled(*gauge, LowFuelInidication);
        if (!LowFuelInidication) gauge->transform().setLocalScale({1, 1, 1});
    }
    setShown(LowFuelAlertText, LowFuelInidication);

    setShown(CarInWaterSound, links::vehicleInWater());

    if (CoinCollectSound) {
        CoinCollectSound = false;
        playCoinSound();
    }

    setText(GamePlayScoreText, std::to_string(Coin_Score));
    if (kes::Slider* fuel = FuelSlider.get()) fuel->setValue(links::vehicleFuel());
    if (auto* body = bodyOf(CurrrentCar.get()))
        setText(SpeedText, std::to_string(int(std::floor(body->velocity().length() * 1.5f))));

    runLevelProgress(n);
    setText(DistanceMultyplyeText,
            std::to_string(int64_t(std::floor(float(DistanceMultiPlyer) - links::vehicleDistanceCovered()))));

    runAirTime();
    runCameraZoom();
    runFlips();
}

void GameManager::playCoinSound() {
    kes::AudioSource* src = CoinCollectAudioSource.get();
    if (src && CoinCollect && !src->isPlaying()) src->playOneShot(CoinCollect);
}

void GameManager::runLevelProgress(int n) {
    if (readKey(keys::level(n)) <= 0) return;
    const float covered = links::vehicleDistanceCovered();
    if (kes::Slider* bar = DistanceSlider.get()) {
        bar->setRange(0, float(DistanceMultiPlyer));
        bar->setValue(covered);
    }
    if (!(covered > float(DistanceMultiPlyer))) return;

    const int bonus = DistanceMultiPlyer / 10;
    // At the top level the run keeps going but no level is added.
    if (readKey(keys::level(n)) >= stored::kMaxLevel) return;
    addPoints(Total_Level_Achieve_Score, bonus);
    addPoints(Coin_Score, bonus);
    if (GameObject* car = CurrrentCar.get()) links::setVehicleStartPosition(car->transform().position());
    const int L = readKey(keys::level(n)) + 1;
    writeKey(keys::level(n), L);
    writeKey(keys::distance(n), stored::clampTo(keys::distance(n), int64_t(readKey(keys::distance(n))) + DistanceMultiPlyer));
    setShown(NextLevelAchieveText, true);
    DistanceMultiPlyer = DM * L;
    SpawnGem = true;
    playCoinSound();
    setText(NextLevelAchieveText, "Level " + std::to_string(L) + " Reached");
    setShown(InstructionText, true);
    setText(InstructionText, aheadText(L + 1, DistanceMultiPlyer));
    invoke("HideInstructionText", 4);
    invoke("HideNextLevelAchieveText", 4);
}

void GameManager::runAirTime() {
    const bool airborne = links::frontTyreOffGround() && links::backTyreOffGround() && !links::vehicleBodyColide();
    if (!airborne) {
        InAir = false;
        AddInAirScore = false;
        InAirAdder = 0;
        Air_Score = 0;
        elapsed = 0;
        transition = true;
        setShown(InAirText, false);
        return;
    }
    InAir = true;
    Air_Score += frameTime();
    AddInAirScore = true;
    transition = true;
    elapsed = 0;
    if (Air_Score < float(InAirAdder + 1)) return;
    InAirAdder += 1;
    if (GameObject* pulse = kes::engine().findWithTag("score")) links::restartAnimation(*pulse);
    playCoinSound();
    setShown(InAirText, true);
    const int p = int(std::floor(Air_Score * 25));
    setText(InAirScoreText, std::to_string(p));
    addPoints(Total_InAirScore, p);
    addPoints(Coin_Score, p);
    if (readKey("ach8") == 0 && Air_Score >= 15) writeKey("ach8", 2);
}

void GameManager::runCameraZoom() {
    if (!transition) return;
    elapsed += duration > 0 ? frameTime() / duration : 1.0f;
    if (kes::Camera* cam = kes::Camera::main())
        cam->orthographicSize = kes::lerp(cam->orthographicSize, InAir ? 60.0f : 40.0f, kes::clamp01(elapsed));
    if (elapsed > 1) transition = false;
}

void GameManager::runFlips() {
    if (!restvalue) {
        restvalue = true;
        frontFlip = 0;
        backFlip = 0;
    }
    // A flip of one kind hides the other's text; the n-th flip of a combo pays n times its worth.
    auto flip = [this](int& count, const char* name, const char* logLine, int worth, Ref<kes::Text>& shownText,
                       Ref<kes::Text>& hiddenText) {
        count += 1;
        kes::debugLog().info(logLine);
        setShown(hiddenText, false);
        setShown(shownText, true);
        setText(shownText, std::string(name) + " " + std::to_string(count));
        addPoints(Total_Flip_Score, int64_t(count) * worth);
        addPoints(Coin_Score, int64_t(count) * worth);
        playCoinSound();
        if (readKey("ach9") == 0 && count >= 10) writeKey("ach9", 2);
    };
    if (links::vehicleBackFlip()) flip(backFlip, "Back Flip", "back flip", 100, BackFlipText, FrontFlipText);
    if (links::vehicleFrontFlip()) flip(frontFlip, "Front Flip", "front flip", 150, FrontFlipText, BackFlipText);
    if (!links::vehicleRacePress() && !links::vehicleBrakePress()) restvalue = false;
    if (isShown(FrontFlipText) || isShown(BackFlipText)) startRoutine(HideFlipText(2));
}

kes::Routine GameManager::HideFlipText(float t) {
    co_await kes::wait(t);
    if (!restvalue) {
        setShown(FrontFlipText, false);
        setShown(BackFlipText, false);
    }
}

void GameManager::StartHideFlipText(float t) { startRoutine(HideFlipText(t)); }

// --- run end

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
    Level_fail = false;
    OneTime = false;
    if (GameObject* old = CurrrentCar.get()) kes::engine().destroy(old);
    links::destroyDrawnPaths();
    spawnVehicle({carpos.x, carpos.y + 20, 1});
    links::setVehicleFuel(100);
    links::recordRevive();
    pauseAudio(readKey("sound") != 0);
}

void GameManager::LevelFail() {
    if (!adsfeature.empty()) setShown(adsfeature[0], true);
    int r = kes::rng().range(1, 9);
    if (r < int(adsfeature.size())) setShown(adsfeature[size_t(r)], true);
    setShown(LevelFailText, false);
    setShown(GamePlayPanel, false);
    setShown(LevelFAilPanel, true);
    All_Scores_Sum = 0;
    for (int part : {Total_Flip_Score, Total_Coin_Score, Total_InAirScore, Total_Level_Achieve_Score})
        addPoints(All_Scores_Sum, part);
    StartAddScore();
    Wallet(store()).add(Currency::Coins, All_Scores_Sum);
    links::recordRunEnd();
    ShowInterstial();
    ShowBannerTop();
}

void GameManager::StartAddScore() { startRoutine(AddScore()); }

kes::Routine GameManager::AddScore() {
    float air = 0, bonus = 0, coins = 0, flips = 0;
    duration = 4;
    float t = 0;
    // Counted on the fixed step, not the frame time: the time scale is 0 here.
    do {
        const float k = kes::clamp01(t / duration);
        air = std::trunc(kes::lerp(air, float(Total_InAirScore), k));
        bonus = std::trunc(kes::lerp(bonus, float(Total_Level_Achieve_Score), k));
        coins = std::trunc(kes::lerp(coins, float(Total_Coin_Score), k));
        flips = std::trunc(kes::lerp(flips, float(Total_Flip_Score), k));
        const float grand = std::trunc(kes::lerp(flips, float(All_Scores_Sum), k));
        setText(LevelFailInAirScoreText, realText(air));
        setText(LevelAchieveBonusText, realText(bonus));
        setText(TotalCoinsScoreText, realText(coins));
        setText(TotalFlipScoreText, realText(flips));
        setText(GrandTotalText, realText(grand));
        co_await kes::nextFrame();
        t += kes::gameTime().fixedDeltaTime;
    } while (t < duration);
    setText(LevelFailInAirScoreText, std::to_string(Total_InAirScore));
    setText(LevelAchieveBonusText, std::to_string(Total_Level_Achieve_Score));
    setText(TotalCoinsScoreText, std::to_string(Total_Coin_Score));
    setText(TotalFlipScoreText, std::to_string(Total_Flip_Score));
    setText(GrandTotalText, std::to_string(All_Scores_Sum));
}

// --- garage

void GameManager::selectVehicle(int number) {
    Car_number = number;
    for (auto& preview : Cars) setShown(preview, false);
    if (Car_number >= 0 && Car_number < int(Cars.size())) setShown(Cars[size_t(Car_number)], true);
    CarPrice = Car_number * prices().vehicleCoinStep;
    CarGems = Car_number * prices().vehicleGemStep;
}

void GameManager::refreshVehiclePanel() {
    if (readKey(keys::car(Car_number)) == 2) {
        setShown(VehicleUnlockBtnCoin, false);
        setShown(VehicleUnlockBtnGem, false);
        setShown(VehicleNextBtn, true);
        setShown(UpdateBtn, true);
    } else {
        setShown(VehicleUnlockBtnCoin, true);
        setShown(VehicleUnlockBtnGem, true);
        setShown(VehicleNextBtn, false);
        setText(VehiclePriceCoinText, std::to_string(CarPrice));
        setText(VehiclePriceGemText, std::to_string(CarGems));
        setShown(UpdateBtn, false);
    }
}

// Coins and gems buy a vehicle the same way: price by number, pay first, then unlock.
static void unlockVehicleWith(Currency currency, int step, int& price) {
    const int n = GameManager::Car_number;
    if (n < 1 || n > 13) return;
    price = n * step;
    if (!Wallet(store()).pay(currency, price)) return;
    writeKey(keys::car(n), 2);
}

void GameManager::UnlockVehicle() { unlockVehicleWith(Currency::Coins, prices().vehicleCoinStep, CarPrice); }

void GameManager::UnlockVehicleGems() { unlockVehicleWith(Currency::Gems, prices().vehicleGemStep, CarGems); }

void GameManager::refreshUpgradePanel() {
    const int c = Car_number;
    for (auto part : keys::kParts)
        if (readKey(keys::upgrade(c, part)) == 0) writeKey(keys::upgrade(c, part), 1);
    const int engineLevel = readKey(keys::upgrade(c, "engine"));
    const int suspensionLevel = readKey(keys::upgrade(c, "suspension"));
    const int tyresLevel = readKey(keys::upgrade(c, "tyres"));
    const int farwardLevel = readKey(keys::upgrade(c, "farward"));
    const int top = prices().maxUpgradeLevel, step = prices().upgradeStep;
    setInteractable(UpdateEngineBtn, engineLevel < top);
    setInteractable(UpdateSuspentionBtn, suspensionLevel < top);
    setInteractable(UpdateTyresBtn, tyresLevel < top);
    setInteractable(UpdatefarwardBtn, farwardLevel < top);
    setText(EngineUpdatePriceText, std::to_string(engineLevel * step));
    setText(FarwardUpdatePriceText, std::to_string(farwardLevel * step));
    setText(SuspentionUpdatePriceText, std::to_string(suspensionLevel * step));
    setText(TyreUpdatePriceText, std::to_string(tyresLevel * step));
    setText(EngineLevelAchieveText, std::to_string(engineLevel));
    setText(SuspebsionLevelAchieveText, std::to_string(suspensionLevel));
    setText(TyreLevelAchieveText, std::to_string(tyresLevel));
    setText(FarwardLevelAchieveText, std::to_string(farwardLevel));
}

// The purchase itself has no level limit; the panel's disabled buttons give it.
void GameManager::buyUpgrade(std::string_view part) {
    const std::string key = keys::upgrade(Car_number, part);
    const int level = readKey(key);
    // Past the top a level would only be clamped back on the next read: the coins would buy nothing.
    if (level >= stored::kMaxUpgradeLevel) return;
    if (!Wallet(store()).pay(Currency::Coins, int64_t(level) * prices().upgradeStep)) return;
    writeKey(key, level + 1);
}

void GameManager::BuyEngineUpdate() { buyUpgrade("engine"); }
void GameManager::BuySuspensionUpdate() { buyUpgrade("suspension"); }
void GameManager::BuytyreUpdate() { buyUpgrade("tyres"); }
void GameManager::BuyFarwardUpdate() { buyUpgrade("farward"); }

// --- abilities

void GameManager::refreshMenuShop() {
    if (!isShown(AbilityPanel)) return;
    setText(AbiltyPanelCoinText1, std::to_string(readKey("score")));
    setText(AbiltyPanelGemText1, std::to_string(readKey("gems")));
}

void GameManager::refreshGamePlayShop() {
    if (!isShown(AbilityPanelGamePlay)) return;
    setText(AbiltyPanelCoinText2, std::to_string(readKey("score")));
    setText(AbiltyPanelgemText2, std::to_string(readKey("gems")));
    setShopButton(TeleportAbilityBtnOFGamePanel, !TeleportAbility && !abc);
    setShopButton(GameAddFuelBtn, links::vehicleFuel() < 20);
    setShopButton(GameAddMagnetAbilityBtn, MagnetTime < 0.01f);
    setShopButton(GameAddBoostAbilityBtn, DiamondCount < 10);
    setShopButton(GameAddAntiGravityAbilityBtn, EnvirenmentNo > 3 && !AntiGravityAbility);
}

bool GameManager::pay(Wallet::Currency currency, int price, const Ref<kes::Text>& lowCash) {
    if (!Wallet(store()).pay(currency, price)) {
        setShown(lowCash, true);
        return false;
    }
    return true;
}

void GameManager::runAntiGravity() {
    setShown(GamePlayAntigravityBtn, AntiGravityAbility && !AntiGravityStart);
    if (AntiGravityStart) {
        antigravitytime -= frameTime() * 0.06f;
        if (kes::Slider* bar = AntiGravitySlider.get()) bar->setValue(antigravitytime);
        kes::Physics2D::setGravity({0, -9.81f});
    }
    if (antigravitytime < 0.1f && AntiGravityStart) {
        AntiGravityAbility = false;
        AntiGravityStart = false;
        setShown(AntiGravitySlider, false);
        setWorldGravity(GravityScale);
    }
}

void GameManager::runMagnet() {
    if (MagnetStart) {
        MagnetStart = false;
        MagnetTime = 1;
    }
    if (MagnetTime > 0.01f && MagnetTime < 1.01f) MagnetTime -= frameTime() * 0.06f;
    if (MagnetTime > 0.02f) {
        setShown(MagnetImag, true);
        if (kes::Image* bar = MagnetImag.get()) bar->setFill(MagnetTime);
        StartMagnetEffect = true;
    }
    if (MagnetTime < 0.01f) {
        setShown(MagnetImag, false);
        StartMagnetEffect = false;
    }
}

void GameManager::runBoost() {
    if (kes::Image* bar = BostFillImage.get()) bar->setFill(DiamondCount / 10);
    setInteractable(BostBtn, DiamondCount > 0.9f);
    if (!BostStart) return;
    DiamondCount -= frameTime() * 0.5f;
    if (BostStart && DiamondCount <= 0.1f) {
        DiamondCount = 0;
        BostStart = false;
        links::setVehicleBoostLatch(true);
        kes::debugLog().info("tttt");
    }
}

void GameManager::ClickOnBostBtn() {
    links::recordOperation("ClickOnBostBtn");
    setInteractable(BostBtn, false);
    BostStart = true;
    links::setVehicleBoostLatch(true);
    playOnOwnSource(BostSound);
}

void GameManager::NextBtn() { setInteractable(AntiGravityAbilityBtn, EnvirenmentNo > 3); }

void GameManager::TeleportFun() {
    setShown(TeleportPanel, false);
    if (GameObject* portal = TelePortal.get()) kes::engine().destroy(portal);
    if (auto* body = bodyOf(CurrrentCar.get())) body->setBodyType(kes::BodyType2D::Dynamic);
    currentenv = EnvirenmentNo;
    oooo(EnvirenmentNo);
    GetEnvirementInfo(j);
    AfterTelePort();
    links::requestTrackMaterials();
    links::requestWaterMaterials();
}

// Destinations are the eight worlds between Snow and Pluto, never the one left.
void GameManager::oooo(int i) {
    int avoid = i;
    j = kes::rng().range(4, 12);
    while (j == avoid) {
        avoid = currentenv;
        j = kes::rng().range(4, 12);
    }
}

void GameManager::AfterTelePort() {
    const int n = EnvirenmentNo;
    setWorldGravity(GravityScale);
    if (GameObject* car = CurrrentCar.get()) links::setVehicleStartPosition(car->transform().position());
    kes::Camera* main = kes::Camera::main();
    GameObject* cam = main ? &main->gameObject() : Cameraa.get();
    if (cam) {
        for (size_t k = 0; k < 12; ++k)
            if (GameObject* backdrop = cam->child(k)) backdrop->setActive(false);
        if (GameObject* backdrop = cam->child(size_t(std::max(0, n - 1)))) backdrop->setActive(true);
    }
    DM = DistanceMultiPlyer;
    if (readKey(keys::level(n)) <= 0) writeKey(keys::level(n), 1);
    const int L = readKey(keys::level(n));
    writeKey(keys::distance(n), L * DM - DM);
    links::setVehicleDistanceCovered(float(readKey(keys::distance(n))));
    DistanceMultiPlyer = DM * L;
    setShown(InstructionText, true);
    setText(InstructionText, aheadText(L + 1, DistanceMultiPlyer));
    invoke("HideInstructionText", 4);
    setText(planetText, planetName);
}

// --- commands

void GameManager::BtnClick(std::string btn) {
    const PriceList& price = prices();
    links::recordCommand(btn);
    if (btn == "left") {
        if (Cars.empty()) return;
        int next = Car_number - 1;
        selectVehicle(next < 0 ? int(Cars.size()) - 1 : next);
    } else if (btn == "right") {
        if (Cars.empty()) return;
        int next = Car_number + 1;
        selectVehicle(next > int(Cars.size()) - 1 ? 0 : next);
    } else if (btn == "closeability") {
        kes::gameTime().timeScale = 1;
    } else if (btn == "addability") {
        kes::gameTime().timeScale = 0;
    } else if (btn == "magnetability") {
        if (pay(Currency::Coins, price.magnetCoins, LowCashText)) {
            MagnetAbility = true;
            setShopButton(MagnetAbilityBtn, false);
        }
    } else if (btn == "boostability") {
        if (pay(Currency::Coins, price.boostCoins, LowCashText)) {
            BoostAbility = true;
            setShopButton(BoostAbilityBtn, false);
            stored::addToCount(store(), keys::kBostcount);
        }
    } else if (btn == "antigravityability") {
        if (pay(Currency::Gems, price.antiGravityGems, LowCashText)) {
            AntiGravityAbility = true;
            setShown(GamePlayAntigravityBtn, true);
            setShopButton(AntiGravityAbilityBtn, false);
        }
    } else if (btn == "teleportability") {
        // The in-run shop's teleport button says this word too; its message must show where the player is.
        if (pay(Currency::Gems, price.teleportGems, isShown(AbilityPanelGamePlay) ? LowCashTextGamePlay : LowCashText)) {
            TeleportAbility = true;
            setShopButton(TeleportAbilityBtnOFMenuPanel, false);
        }
    } else if (btn == "addmagnetability") {
        if (pay(Currency::Coins, price.magnetCoins, LowCashTextGamePlay)) {
            MagnetStart = true;
            setShopButton(GameAddMagnetAbilityBtn, false);
        }
    } else if (btn == "addboostability") {
        if (pay(Currency::Coins, price.boostCoins, LowCashTextGamePlay)) {
            DiamondCount = 10;
            setShopButton(GameAddBoostAbilityBtn, false);
            stored::addToCount(store(), keys::kBostcount);
        }
    } else if (btn == "addntigravityability") {
        if (pay(Currency::Gems, price.antiGravityGems, LowCashTextGamePlay)) {
            AntiGravityAbility = true;
            setShown(GamePlayAntigravityBtn, true);
            setShopButton(GameAddAntiGravityAbilityBtn, false);
        }
    } else if (btn == "addfuel") {
        if (pay(Currency::Coins, price.fuelCoins, LowCashTextGamePlay)) {
            links::setVehicleFuel(100);
            setShopButton(GameAddFuelBtn, false);
        }
    } else if (btn == "GamePlayAntiGravityBtn") {
        setShown(GamePlayAntigravityBtn, false);
        AntiGravityStart = true;
        antigravitytime = 1;
        setShown(AntiGravitySlider, true);
        writeKey("antigravitysuit", 1);
    } else if (btn == "teleporting") {
        TeleportAbility = false;
        abc = true;
        if (!teleportalTemplate.empty())
            TelePortal = kes::engine().instantiate(teleportalTemplate, {vehicleX() + 200, 500, 0});
        setShown(TeleportingBtn, false);
        writeKey("teleach", 2);
    } else if (btn == "soundoff") {
        setShown(SoundOffBtn, false);
        setShown(SoundOnBtn, true);
        writeKey("sound", 1);
        SoundCheck();
    } else if (btn == "soundon") {
        setShown(SoundOffBtn, true);
        setShown(SoundOnBtn, false);
        writeKey("sound", 0);
        SoundCheck();
    } else if (btn == "pause") {
        kes::gameTime().timeScale = 0;
        pauseAudio(true);
    } else if (btn == "resume") {
        kes::gameTime().timeScale = 1;
        pauseAudio(readKey("sound") != 0);
    } else if (btn == "restart") {
        setShown(LoadingPanel, true);
        writeKey("restart", 1);
        kes::engine().reloadScene();
    } else if (btn == "home") {
        setShown(LoadingPanel, true);
        kes::engine().reloadScene();
    } else if (btn == "revive") {
        links::showRewardedVideoAd();
        revivevideo = true;
    } else if (btn == "reviveclose") {
        setShown(RevivePanel, false);
        LevelFail();
    } else if (btn == "watchvideoad") {
        links::showRewardedVideoAd();
        VideoReward = true;
    } else if (btn == "share") {
        kes::engine().share(std::string(config::kShareTitle), std::string(config::kStorePageUrl));
    } else if (btn == "rateus") {
        kes::engine().openUrl(std::string(config::kStorePageUrl));
    } else if (btn == "leaderbord") {
        links::showLeaderboard();
    } else if (btn == "achievements") {
        links::showAchievements();
    } else if (btn == "yes") {
        kes::engine().quit();
    }
}

void GameManager::RaceDown() {
    links::recordPedal(links::Pedal::ThrottleDown);
    links::setVehicleRacePress(true);
}
void GameManager::RaceUp() {
    links::recordPedal(links::Pedal::ThrottleUp);
    links::setVehicleRacePress(false);
}
void GameManager::BrakeDown() {
    links::recordPedal(links::Pedal::BrakeDown);
    links::setVehicleBrakePress(true);
}
void GameManager::BrakeUp() {
    links::recordPedal(links::Pedal::BrakeUp);
    links::setVehicleBrakePress(false);
}

void GameManager::bannerad(std::string id) {
    for (const auto& promo : config::kPromotions)
        if (promo.id == id) {
            kes::engine().openUrl(std::string(promo.url));
            return;
        }
    kes::debugLog().info("No promotion named " + id + ".");
}

// --- reflection

void GameManager::reflect(kes::ClassBuilder<GameManager>& c) {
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
    c.op("HideFlipText", &GameManager::StartHideFlipText);
    c.op("ShowRevivePanel", &GameManager::ShowRevivePanel);
    c.op("LevelFail", &GameManager::LevelFail);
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
    c.instance([] { return GameManager::_instance.get(); });
}

}  // namespace kestrava
