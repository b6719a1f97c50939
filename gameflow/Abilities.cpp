// Abilities: anti-gravity, magnet, boost and teleport during a run.
#include <algorithm>

#include "engine/render/camera.h"
#include "gameflow/GameManager.h"
#include "gameflow/catalogue.h"
#include "gameflow/controls.h"
#include "gameflow/links.h"
#include "runstate/keys.h"

namespace kestrava {

using namespace flow;

namespace {

// Where a purchase's low-cash message shows.
enum class Shop { Menu, InRun, WhereOpen };

// One row per purchasable ability. Price and button are pointers to members, so the table needs no
// controller: abilityCommand resolves the price against prices() at the moment of purchase and the
// button against the controller it runs on.
struct AbilityOffer {
    std::string_view word;
    Shop shop;
    Currency currency;
    int PriceList::*price;
    Ref<kes::Button> GameManager::*button;  ///< tinted and disabled once bought
    void (*grant)(GameManager&);
};

// Shared by the two boost rows. It runs inside a grant, so a boost is counted after the payment
// has gone through and a refused purchase leaves the count alone.
void countBoost() { stored::addToCount(store(), keys::kBostcount); }
// Used by the menu row and the in-run row alike, because owning the ability does not start it. It
// waits until the player presses the button shown here.
void grantAntiGravity(GameManager& g) {
    g.AntiGravityAbility = true;
    setShown(g.GamePlayAntigravityBtn, true);
}

// The menu buys for the next run, the in-run shop for now; both pay first.
const AbilityOffer kOffers[] = {
    {"magnetability", Shop::Menu, Currency::Coins, &PriceList::magnetCoins, &GameManager::MagnetAbilityBtn,
     [](GameManager& g) { g.MagnetAbility = true; }},
    {"boostability", Shop::Menu, Currency::Coins, &PriceList::boostCoins, &GameManager::BoostAbilityBtn,
     [](GameManager& g) {
         // Only a pending flag: GameStart turns it into DiamondCount = 10 and clears it.
         g.BoostAbility = true;
         countBoost();
     }},
    {"antigravityability", Shop::Menu, Currency::Gems, &PriceList::antiGravityGems, &GameManager::AntiGravityAbilityBtn,
     grantAntiGravity},
    // The in-run shop's teleport button says this word too; its message must show where the player is.
    {"teleportability", Shop::WhereOpen, Currency::Gems, &PriceList::teleportGems,
     &GameManager::TeleportAbilityBtnOFMenuPanel, [](GameManager& g) { g.TeleportAbility = true; }},
    {"addmagnetability", Shop::InRun, Currency::Coins, &PriceList::magnetCoins, &GameManager::GameAddMagnetAbilityBtn,
     [](GameManager&) { GameManager::MagnetStart = true; }},
    {"addboostability", Shop::InRun, Currency::Coins, &PriceList::boostCoins, &GameManager::GameAddBoostAbilityBtn,
     [](GameManager&) {
         // Ten is a full charge, since runBoost draws DiamondCount / 10 as the fill. Buying with 4
         // left gives 10, not 14.
         GameManager::DiamondCount = 10;
         countBoost();
     }},
    {"addntigravityability", Shop::InRun, Currency::Gems, &PriceList::antiGravityGems,
     &GameManager::GameAddAntiGravityAbilityBtn, grantAntiGravity},
    {"addfuel", Shop::InRun, Currency::Coins, &PriceList::fuelCoins, &GameManager::GameAddFuelBtn,
     [](GameManager&) { links::setVehicleFuel(catalogue::kFullTank); }},
};

}  // namespace

// Returns true when the word belongs to abilities, even if the purchase was refused, so BtnClick
// stops there. False passes the word on to the general command table.
bool GameManager::abilityCommand(std::string_view word) {
    for (const AbilityOffer& offer : kOffers) {
        if (offer.word != word) continue;
        // The shop decides which of the two low-cash lines appears. A WhereOpen offer counts as
        // in-run only while AbilityPanelGamePlay is showing.
        const bool inRun =
            offer.shop == Shop::InRun || (offer.shop == Shop::WhereOpen && isShown(AbilityPanelGamePlay));
        // Payment comes before the grant, so a refused one changes no ability state and leaves the
        // button usable for another try.
        if (!Wallet::live().pay(offer.currency, prices().*offer.price)) {
            setShown(inRun ? LowCashTextGamePlay : LowCashText, true);
            return true;
        }
        offer.grant(*this);
        setShopButton(this->*offer.button, false);
        return true;
    }
    // Closing the ability panel restarts game time, which "addability" stopped by setting the
    // scale to 0.
    if (word == "closeability") {
        kes::gameTime().timeScale = 1;
    } else if (word == "addability") {
        kes::gameTime().timeScale = 0;
    } else if (word == "GamePlayAntiGravityBtn") {
        setShown(GamePlayAntigravityBtn, false);
        AntiGravityStart = true;
        // A full slider. runAntiGravity drains it from 1 to 0.1 at 0.06 per unit of frame time, so
        // 0.9 / 0.06 gives 15 units of effect.
        antigravitytime = 1;
        setShown(AntiGravitySlider, true);
        writeKey(keys::kAntigravitysuit, 1);
    } else if (word == "teleporting") {
        // Spent on use, so one purchase opens one portal. The portal is placed 200 units further
        // along x than the vehicle, at height 500.
        TeleportAbility = false;
        abc = true;
        if (!teleportalTemplate.empty())
            TelePortal = kes::engine().instantiate(teleportalTemplate, {vehicleX() + 200, 500, 0});
        setShown(TeleportingBtn, false);
        writeKey(keys::kTeleach, 2);
    } else {
        return false;
    }
    return true;
}

// Offers the button while the ability is owned but not running, then drains the timer and ends the
// effect. Ending clears both flags, so another use needs another purchase.
void GameManager::runAntiGravity() {
    setShown(GamePlayAntigravityBtn, AntiGravityAbility && !AntiGravityStart);
    if (AntiGravityStart) {
        antigravitytime -= frameTime() * 0.06f;
        if (kes::Slider* bar = AntiGravitySlider.get()) bar->setValue(antigravitytime);
        // Overrides the world's own gravity on each call while the effect lasts. The expiry branch
        // puts GravityScale back.
        kes::Physics2D::setGravity({0, -9.81f});
    }
    // The AntiGravityStart test matters because antigravitytime also rests near 0 when idle.
    // Without it, the world gravity would be set again on every call.
    if (antigravitytime < 0.1f && AntiGravityStart) {
        AntiGravityAbility = false;
        AntiGravityStart = false;
        setShown(AntiGravitySlider, false);
        setWorldGravity(GravityScale);
    }
}

void GameManager::runMagnet() {
    // MagnetStart is a one-shot request, raised by the in-run shop or by GameStart. Clearing it
    // here lets the timer run down, and a new request during the effect refills the timer to 1.
    if (MagnetStart) {
        MagnetStart = false;
        MagnetTime = 1;
    }
    // The timer falls from 1 to about 0.01 in 0.99 / 0.06 = 16.5 units of frame time. At 0, its
    // idle value, it is left alone.
    if (MagnetTime > 0.01f && MagnetTime < 1.01f) MagnetTime -= frameTime() * 0.06f;
    // Between 0.01 and 0.02 neither this branch nor the next runs, so the image and
    // StartMagnetEffect keep their last state until the timer drops below 0.01.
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
    // Starting needs more than 0.9 of the 10 units, which leaves at least (0.9 - 0.1) / 0.5 = 1.6
    // units of boost time.
    setInteractable(BostBtn, DiamondCount > 0.9f);
    if (!BostStart) return;
    // A full charge of 10 lasts (10 - 0.1) / 0.5 = 19.8 units of frame time. The small remainder
    // is then zeroed, so the bar ends empty.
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

// Makes the menu's anti-gravity offer available from world 4 upwards: world 3 disables the button,
// world 4 enables it.
void GameManager::NextBtn() { setInteractable(AntiGravityAbilityBtn, EnvirenmentNo > 3); }

// Moves the run to another world. The order is fixed: oooo picks j, GetEnvirementInfo loads that
// world's number, gravity and base distance, and AfterTelePort applies them.
void GameManager::TeleportFun() {
    setShown(TeleportPanel, false);
    if (GameObject* portal = TelePortal.get()) kes::engine().destroy(portal);
    if (auto* body = bodyOf(CurrrentCar.get())) body->setBodyType(kes::BodyType2D::Dynamic);
    // Saved before GetEnvirementInfo overwrites EnvirenmentNo. oooo also compares its redraws
    // against it.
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
    // The upper bound is exclusive, giving 4 to 11. Leaving world 7, a draw of 7 is thrown away
    // and repeated; leaving world 2, the first draw always stands.
    j = kes::rng().range(4, 12);
    while (j == avoid) {
        avoid = currentenv;
        j = kes::rng().range(4, 12);
    }
}

// Applies the world GetEnvirementInfo has just loaded. The current vehicle is kept, and its
// present position becomes the new start position.
void GameManager::AfterTelePort() {
    const int n = EnvirenmentNo;
    setWorldGravity(GravityScale);
    if (GameObject* car = CurrrentCar.get()) links::setVehicleStartPosition(car->transform().position());
    kes::Camera* main = kes::Camera::main();
    GameObject* cam = main ? &main->gameObject() : Cameraa.get();
    if (cam) {
        // All backdrops go off before the new one goes on, because the world just left still has
        // its own showing. World n uses child n - 1.
        for (size_t k = 0; k < size_t(catalogue::kWorlds); ++k)
            if (GameObject* backdrop = cam->child(k)) backdrop->setActive(false);
        if (GameObject* backdrop = cam->child(size_t(std::max(0, n - 1)))) backdrop->setActive(true);
    }
    // seedLevelMark runs first as the argument, so the line prints the target distance it has just
    // computed.
    showLevelAhead(seedLevelMark(n));
    setText(planetText, planetName);
}

}  // namespace kestrava
