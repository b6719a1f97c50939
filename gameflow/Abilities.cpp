// Abilities: anti-gravity, magnet, boost and teleport during a run.
#include "gameflow/GameManager.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "gameflow/controls.h"
#include "gameflow/links.h"
#include "runstate/keys.h"

namespace kestrava {

using namespace flow;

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

}  // namespace kestrava
