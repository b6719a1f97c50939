// The frame tick and the rules of a run: level progress, air time, flips, the zoom.
#include "engine/render/camera.h"
#include "gameflow/GameManager.h"
#include "gameflow/controls.h"
#include "gameflow/links.h"
#include "runstate/keys.h"

namespace kestrava {

using namespace flow;

// Gives 0 when there is no car, so callers needn't check.
float GameManager::vehicleX() const {
    GameObject* car = CurrrentCar.get();
    return car ? car->transform().position().x : 0.0f;
}

// Panels and one-shot requests come first and are handled whatever is on screen; the rules of the
// run follow only while GamePlayPanel is shown. Request flags are cleared as they are taken, so
// each request is served once.
void GameManager::update() {
    if (_instance.get() != this) return;
    const int n = EnvirenmentNo;

    refreshMenuShop();
    refreshGamePlayShop();
    if (isShown(LowCashText) || isShown(LowCashTextGamePlay)) invokeOnce("closetext", 2);

    if (teleportbool) {
        teleportbool = false;
        setShown(TeleportPanel, true);
        // A static body holds the car still until TeleportFun runs.
        if (auto* body = bodyOf(CurrrentCar.get())) body->setBodyType(kes::BodyType2D::Static);
        invoke("TeleportFun", 2);
    }

    // runLevelProgress() raises this flag later in the tick, so the pickups appear on the next
    // one. With the car at x = 1000 they are created at 1400 and 1500.
    if (SpawnGem) {
        SpawnGem = false;
        float x = vehicleX();
        if (!Gem.empty()) kes::engine().instantiate(Gem, {x + 400, 500, 0});
        if (!MagnetTemplate.empty()) kes::engine().instantiate(MagnetTemplate, {x + 500, 500, 0});
    }

    // Must stay ahead of the failure block below: it clears Level_fail, which would otherwise be
    // acted on in the same tick.
    if (ReviveGame) revive();

    if (isShown(MAinMenuPanel)) showBalances(coinsscrore, gemsscrore);

    if (isShown(TrackGenerator))
        if (GameObject* probe = RayCastPoint.get()) {
            kes::Vec3 p = probe->transform().position();
            auto hit = kes::Physics2D::raycast({p.x, p.y}, {0, -1}, kes::Physics2D::kUnlimitedDistance, whatIsGround);
            // A miss or a zero distance leaves dis at its last good value.
            if (hit && hit.distance > 0) dis = hit.distance;
        }

    if (isShown(UpdatePanel)) refreshUpgradePanel();
    if (isShown(EnvSelectionPanel)) refreshEnvironmentPanel();
    if (isShown(CarSelectionPanel)) refreshVehiclePanel();

    // Level_fail stays true for many frames; OneTime lets the sound, the text and the delayed
    // panel through once, until revive() clears both.
    if (Level_fail && !OneTime) {
        OneTime = true;
        if (links::vehicleFuel() > 1) playOnOwnSource(CarDestroySound);
        kes::debugLog().info("(" + realText(carpos.x) + ", " + realText(carpos.y) + ", " + realText(carpos.z) + ")");
        setShown(LevelFailText, true);
        invoke("ShowRevivePanel", 3);
    }

    if (isShown(LoadingPanel)) invokeOnce("CloseLoading", 1);

    if (!isShown(GamePlayPanel)) return;

    setText(CurrentLevelText, std::to_string(readKey(levelKey(n))));

    runAntiGravity();
    setShown(TeleportingBtn, TeleportAbility);
    runMagnet();
    runBoost();

    if (GameObject* gauge = objectOf(FuelSlider)) {
        if (kes::Tween* pulse = fuelPulse_.of(*gauge)) links::setAnimationEnabled(*pulse, LowFuelInidication);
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
    // Shown as one and a half times the body's speed, rounded down: 10.5 gives 15.
    if (auto* body = carBody())
        setText(SpeedText, std::to_string(int(std::floor(body->velocity().length() * 1.5f))));

    // Goes before the distance text, since reaching a level changes DistanceMultiPlyer and the
    // start position that text is worked out from.
    runLevelProgress(n);
    setText(DistanceMultyplyeText,
            std::to_string(int64_t(std::floor(float(DistanceMultiPlyer) - links::vehicleDistanceCovered()))));

    // Sets InAir, elapsed and transition, which runCameraZoom() reads next, so the order matters.
    runAirTime();
    runCameraZoom();
    runFlips();
}

void GameManager::playCoinSound() {
    kes::AudioSource* src = CoinCollectAudioSource.get();
    // Skipped while the source is still playing, so quick pickups don't pile up sounds.
    if (src && CoinCollect && !src->isPlaying()) src->playOneShot(CoinCollect);
}

// The key is read several times a frame, so its string is rebuilt only when n changes. The
// returned reference shows the new key after a call with another n; don't hold on to it.
const std::string& GameManager::levelKey(int n) {
    if (n != levelKeyOf_) levelKey_ = keys::level(n), levelKeyOf_ = n;
    return levelKey_;
}

void GameManager::runLevelProgress(int n) {
    if (readKey(levelKey(n)) <= 0) return;
    const float covered = links::vehicleDistanceCovered();
    if (kes::Slider* bar = DistanceSlider.get()) {
        bar->setRange(0, float(DistanceMultiPlyer));
        bar->setValue(covered);
    }
    if (!(covered > float(DistanceMultiPlyer))) return;

    // Taken before DistanceMultiPlyer grows, so it is a tenth of the distance just finished: 1200
    // pays 120.
    const int bonus = DistanceMultiPlyer / 10;
    // At the top level the run keeps going but no level is added.
    if (readKey(levelKey(n)) >= stored::kMaxLevel) return;
    addPoints(Total_Level_Achieve_Score, bonus);
    addPoints(Coin_Score, bonus);
    if (GameObject* car = CurrrentCar.get()) links::setVehicleStartPosition(car->transform().position());
    const int L = readKey(levelKey(n)) + 1;
    writeKey(keys::level(n), L);
    // Widened to 64 bits before the addition, so the sum can't overflow before clampTo() limits
    // it.
    writeKey(keys::distance(n),
             stored::clampTo(keys::distance(n), int64_t(readKey(keys::distance(n))) + DistanceMultiPlyer));
    setShown(NextLevelAchieveText, true);
    // The target grows with the level: with DM at 500, reaching level 3 asks for 1500.
    DistanceMultiPlyer = DM * L;
    SpawnGem = true;
    playCoinSound();
    setText(NextLevelAchieveText, "Level " + std::to_string(L) + " Reached");
    showLevelAhead(L);
    invoke("HideNextLevelAchieveText", 4);
}

// Airborne needs both tyres off the ground and the body touching nothing; losing any of these ends
// the jump and resets its count.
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
    // Pays once for each whole second, on the full time so far: about 25 points after one second,
    // 50 after two and 75 after three, 150 in all.
    if (Air_Score < float(InAirAdder + 1)) return;
    InAirAdder += 1;
    if (GameObject* pulse = kes::engine().findWithTag("score")) links::restartAnimation(*pulse);
    playCoinSound();
    setShown(InAirText, true);
    const int p = int(std::floor(Air_Score * 25));
    setText(InAirScoreText, std::to_string(p));
    addPoints(Total_InAirScore, p);
    addPoints(Coin_Score, p);
    // Written only over a 0, so a value already stored there is never put back to 2.
    if (readKey(keys::ach(8)) == 0 && Air_Score >= 15) writeKey(keys::ach(8), 2);
}

void GameManager::runCameraZoom() {
    if (!transition) return;
    // runAirTime() zeroes elapsed every frame, so this is one frame's share: 0.02 s over a
    // duration of 4 closes 0.005 of the remaining gap. The zoom therefore eases in.
    elapsed += duration > 0 ? frameTime() / duration : 1.0f;
    if (kes::Camera* cam = kes::Camera::main())
        cam->orthographicSize = kes::lerp(cam->orthographicSize, InAir ? 60.0f : 40.0f, kes::clamp01(elapsed));
    if (elapsed > 1) transition = false;
}

void GameManager::runFlips() {
    // restvalue is false once neither pedal is pressed, and that ends the combo; the counts
    // restart on the next tick.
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
        // Three back flips in one combo pay 100 + 200 + 300 = 600.
        addPoints(Total_Flip_Score, int64_t(count) * worth);
        addPoints(Coin_Score, int64_t(count) * worth);
        playCoinSound();
        if (readKey(keys::ach(9)) == 0 && count >= 10) writeKey(keys::ach(9), 2);
    };
    if (links::vehicleBackFlip()) flip(backFlip, "Back Flip", "back flip", 100, BackFlipText, FrontFlipText);
    if (links::vehicleFrontFlip()) flip(frontFlip, "Front Flip", "front flip", 150, FrontFlipText, BackFlipText);
    if (!links::vehicleRacePress() && !links::vehicleBrakePress()) restvalue = false;
    if (isShown(FrontFlipText) || isShown(BackFlipText)) startRoutineOnce("HideFlipText", hideFlipTextOnRelease(2));
}

kes::Routine GameManager::HideFlipText(float t) {
    co_await kes::wait(t);
    // Looks once only: if a pedal is held at that moment, the labels stay up.
    if (!restvalue) {
        setShown(FrontFlipText, false);
        setShown(BackFlipText, false);
    }
}

void GameManager::StartHideFlipText(float t) { startRoutine(HideFlipText(t)); }

// The one routine a shown label starts stands for the HideFlipText(t) each of its frames used to
// start: after the first wait it looks again whenever scaled time moves, as the later ones fired.
kes::Routine GameManager::hideFlipTextOnRelease(float t) {
    co_await kes::wait(t);
    while (restvalue) {
        const double at = kes::gameTime().time;
        do co_await kes::nextFrame();
        while (kes::gameTime().time <= at);
    }
    setShown(FrontFlipText, false);
    setShown(BackFlipText, false);
}

}  // namespace kestrava
