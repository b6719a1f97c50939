// Abilities: the two shops, anti-gravity, magnet, boost and teleport.
#include <set>

#include "tests/gameflow/fixture.h"

namespace kestrava::testing {
namespace {

// Drives the ability purchases and their effects through the command words: a word goes into
// BtnClick, and the outcome is read back from the store, the class-wide GameManager and Car
// fields, and the widgets. The dress hook set in SetUp runs while load() builds the scene, so the
// widget pointers are null until the first load and are replaced on each later one. startRun then
// selects a world and starts a run in it. Time moves in frames of 1/64 second, so the timing tests
// look shortly before and shortly after a deadline.
class Abilities : public GameFlowTest {
protected:
    kes::Text *lowCash = nullptr, *lowCashPlay = nullptr;
    kes::Button *menuAntiGravity = nullptr, *menuMagnet = nullptr, *menuBoost = nullptr, *menuTeleport = nullptr;
    kes::Button *playAntiGravity = nullptr, *playMagnet = nullptr, *playBoost = nullptr, *playFuel = nullptr,
                *playTeleport = nullptr;
    kes::Button *boostBtn = nullptr, *teleportingBtn = nullptr;
    kes::GameObject *antiGravitySwitch = nullptr, *shop = nullptr, *teleportPanel = nullptr, *camera = nullptr;
    kes::Slider* antiGravityBar = nullptr;
    kes::Image *magnetBar = nullptr, *boostBar = nullptr;
    kes::Text* instruction = nullptr;

    void SetUp() override {
        GameFlowTest::SetUp();
        // The scene builder reads this hook when the scene loads, so assigning it after the base
        // SetUp is early enough. The widgets have to be made in here: a reload needs a fresh set,
        // and pointers kept from the previous scene would not belong to the new controller.
        dress = [this](GameManager& g) {
            g.GamePlayPanel = &object("GamePlayPanel", false);
            lowCash = label("LowCashText", false);
            lowCashPlay = label("LowCashTextGamePlay", false);
            menuAntiGravity = button("AntiGravityAbilityBtn");
            menuMagnet = button("MagnetAbilityBtn");
            menuBoost = button("BoostAbilityBtn");
            menuTeleport = button("TeleportAbilityBtnOFMenuPanel");
            playAntiGravity = button("GameAddAntiGravityAbilityBtn");
            playMagnet = button("GameAddMagnetAbilityBtn");
            playBoost = button("GameAddBoostAbilityBtn");
            playFuel = button("GameAddFuelBtn");
            playTeleport = button("TeleportAbilityBtnOFGamePanel");
            boostBtn = button("BostBtn");
            teleportingBtn = button("TeleportingBtn", false);
            antiGravitySwitch = &object("GamePlayAntigravityBtn", false);
            shop = &object("AbilityPanelGamePlay", false);
            teleportPanel = &object("TeleportPanel", false);
            antiGravityBar = slider("AntiGravitySlider", false);
            magnetBar = image("MagnetImag", false);
            boostBar = image("BostFillImage");
            instruction = label("InstructionText", false);
            camera = &object("Main Camera");
            camera->tag = "MainCamera";
            camera->addComponent<kes::Camera>();
            // Creation order fixes the child index: world n has its backdrop at child n - 1. They
            // start hidden, so one that is active later was switched on by the controller.
            for (int i = 0; i < 12; ++i) engine.createObject("Backdrop" + std::to_string(i + 1), camera).setActive(false);
            g.Cameraa = camera;
            g.LowCashText = lowCash;
            g.LowCashTextGamePlay = lowCashPlay;
            g.AntiGravityAbilityBtn = menuAntiGravity;
            g.MagnetAbilityBtn = menuMagnet;
            g.BoostAbilityBtn = menuBoost;
            g.TeleportAbilityBtnOFMenuPanel = menuTeleport;
            g.GameAddAntiGravityAbilityBtn = playAntiGravity;
            g.GameAddMagnetAbilityBtn = playMagnet;
            g.GameAddBoostAbilityBtn = playBoost;
            g.GameAddFuelBtn = playFuel;
            g.TeleportAbilityBtnOFGamePanel = playTeleport;
            g.BostBtn = boostBtn;
            g.TeleportingBtn = teleportingBtn;
            g.GamePlayAntigravityBtn = antiGravitySwitch;
            g.AbilityPanelGamePlay = shop;
            g.TeleportPanel = teleportPanel;
            g.AntiGravitySlider = antiGravityBar;
            g.MagnetImag = magnetBar;
            g.BostFillImage = boostBar;
            g.InstructionText = instruction;
            g.teleportalTemplate = {"TestPortal"};
        };
    }
    GameManager& startRun(int n) {
        GameManager& g = load();
        g.GetEnvirementInfo(n);
        g.GameStart();
        // The hook creates this panel hidden; it is opened by hand so that the run's interface
        // counts as showing.
        g.GamePlayPanel->setActive(true);
        return g;
    }
    // Looks at the icon two levels below the button, which exists for buttons made by the
    // fixture's button() helper.
    static bool greyed(kes::Button* b) { return iconColor(b) == kes::Color::bytes(73, 73, 73, 255); }
};

// One purchase: the word passed to BtnClick, the store key that pays for it, its price, and
// whether a refusal appears on the in-run label or the menu label.
struct ShopCase {
    const char* word;
    const char* currency;
    int price;
    bool inRun;
};

// Tries both sides of the price for each word. With 2500 in "score" a magnet leaves 0 and no
// message; with 2499 the balance stays 2499 and the message shows.
TEST_F(Abilities, ABalanceEqualToThePriceBuysAndOneLessShowsTheLowCashMessage) {
    const ShopCase cases[] = {
        {"antigravityability", "gems", 10, false}, {"magnetability", "score", 2500, false},
        {"boostability", "score", 5000, false},    {"teleportability", "gems", 7, false},
        {"addntigravityability", "gems", 10, true}, {"addmagnetability", "score", 2500, true},
        {"addboostability", "score", 5000, true},   {"addfuel", "score", 7000, true},
    };
    for (const auto& c : cases) {
        for (int shortBy : {0, 1}) {
            SCOPED_TRACE(std::string(c.word) + (shortBy ? ", one short" : ", exact"));
            // The balance is written after this wipe and after the load, otherwise it would be
            // erased. Resetting the class-wide fields as well stops an ability bought in one round
            // from reaching the next.
            storePtr->deleteAll();
            resetClassWide();
            GameManager& g = startRun(7);
            setKey(c.currency, c.price - shortBy);
            g.BtnClick(c.word);
            kes::Text* message = c.inRun ? lowCashPlay : lowCash;
            kes::Text* other = c.inRun ? lowCash : lowCashPlay;
            EXPECT_EQ(key(c.currency), shortBy ? c.price - 1 : 0);
            EXPECT_EQ(shown(message), shortBy == 1);
            EXPECT_FALSE(shown(other));
        }
    }
}

// No frame runs between the clicks, so the checks prove that BtnClick itself applies the effect
// and the grey tint, without waiting for a refresh.
TEST_F(Abilities, EachPurchaseTakesEffectAndGreysItsButton) {
    GameManager& g = startRun(7);
    setKey("score", 100000);
    setKey("gems", 100);
    // A nearly empty tank, so that the jump to 100 after "addfuel" is visible.
    Car::FuelLevel = 10;

    g.BtnClick("antigravityability");
    EXPECT_TRUE(g.AntiGravityAbility);
    EXPECT_TRUE(shown(antiGravitySwitch));
    EXPECT_FALSE(menuAntiGravity->interactable);
    EXPECT_TRUE(greyed(menuAntiGravity));

    g.BtnClick("magnetability");
    EXPECT_TRUE(g.MagnetAbility);
    EXPECT_TRUE(greyed(menuMagnet));

    g.BtnClick("boostability");
    EXPECT_TRUE(g.BoostAbility);
    EXPECT_TRUE(greyed(menuBoost));
    EXPECT_EQ(key("bostcount"), 1);

    g.BtnClick("teleportability");
    EXPECT_TRUE(g.TeleportAbility);
    EXPECT_TRUE(greyed(menuTeleport));

    g.BtnClick("addmagnetability");
    EXPECT_TRUE(GameManager::MagnetStart);
    EXPECT_TRUE(greyed(playMagnet));

    g.BtnClick("addboostability");
    EXPECT_EQ(GameManager::DiamondCount, 10);
    // The menu purchase and the in-run purchase add to the same counter, hence 2.
    EXPECT_EQ(key("bostcount"), 2);

    g.BtnClick("addfuel");
    EXPECT_EQ(Car::FuelLevel, 100);
    EXPECT_FALSE(playFuel->interactable);

    // Magnet and boost are bought twice, once per shop, and fuel once: 22000 coins in total,
    // leaving 78000. The gems pay for anti-gravity and teleport, leaving 83.
    EXPECT_EQ(key("score"), 100000 - 2500 - 5000 - 2500 - 5000 - 7000);
    EXPECT_EQ(key("gems"), 100 - 10 - 7);
}

// The store starts empty, so both purchases are refused, one on each label.
TEST_F(Abilities, TheLowCashMessageHidesTwoSecondsLater) {
    GameManager& g = startRun(1);
    g.BtnClick("magnetability");
    g.BtnClick("addfuel");
    ASSERT_TRUE(shown(lowCash));
    ASSERT_TRUE(shown(lowCashPlay));
    // Rounds to 122 frames, about 1.91 seconds; the 13 frames below bring the total to about 2.11,
    // just past the deadline.
    seconds(1.9f);
    EXPECT_TRUE(shown(lowCash));
    seconds(0.2f);
    EXPECT_FALSE(shown(lowCash));
    EXPECT_FALSE(shown(lowCashPlay));
}

// Jupiter is world 4, so worlds 1 to 3 must leave both anti-gravity buttons disabled and the
// in-run one greyed as well.
TEST_F(Abilities, AntiGravityIsOfferedFromJupiterOn) {
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        GameManager& g = startRun(n);
        shop->setActive(true);
        g.NextBtn();
        frames(1);
        EXPECT_EQ(menuAntiGravity->interactable, n > 3);
        EXPECT_EQ(playAntiGravity->interactable, n > 3);
        EXPECT_EQ(greyed(playAntiGravity), n <= 3);
        TearDown();
        resetClassWide();
    }
}

// The teleport word is shared by both shops, so the word alone cannot choose the label. With the
// in-run shop open the refusal goes to the in-run label; the table test above sends the same word
// with that shop closed and expects the menu label.
TEST_F(Abilities, ATeleportTooDearInTheRunShopSaysSoThere) {
    GameManager& g = startRun(5);
    g.BtnClick("addability");
    shop->setActive(true);  // the + button opens it
    setKey("gems", 6);
    g.BtnClick("teleportability");
    EXPECT_EQ(key("gems"), 6);
    EXPECT_TRUE(shown(lowCashPlay));
    EXPECT_FALSE(shown(lowCash));
    setKey("gems", 7);
    g.BtnClick("teleportability");
    EXPECT_EQ(key("gems"), 0);
    EXPECT_TRUE(g.TeleportAbility);
}

TEST_F(Abilities, TheInRunShopOffersWhatCanBeUsedNow) {
    GameManager& g = startRun(5);
    shop->setActive(true);
    // Both values sit exactly on their limits: at 20 fuel is not yet offered, and at 10 the boost
    // charge is already full. Fuel at 19.5 further down is just low enough.
    Car::FuelLevel = 20;
    GameManager::DiamondCount = 10;
    frames(1);
    EXPECT_FALSE(playFuel->interactable);
    EXPECT_FALSE(playBoost->interactable);
    EXPECT_TRUE(playMagnet->interactable);
    EXPECT_TRUE(playTeleport->interactable);
    Car::FuelLevel = 19.5f;
    GameManager::DiamondCount = 9.9f;
    GameManager::MagnetStart = true;
    g.TeleportAbility = true;
    frames(2);  // the shop is refreshed before the magnet starts in the frame
    EXPECT_TRUE(playFuel->interactable);
    EXPECT_FALSE(greyed(playFuel));
    EXPECT_FALSE(playMagnet->interactable);
    EXPECT_FALSE(playTeleport->interactable);
}

// The scale is read straight after each click, because the command changes it at once and not in
// the next frame.
TEST_F(Abilities, TheInRunShopStopsTheWorld) {
    GameManager& g = startRun(1);
    g.BtnClick("addability");
    EXPECT_EQ(kes::gameTime().timeScale, 0);
    g.BtnClick("closeability");
    EXPECT_EQ(kes::gameTime().timeScale, 1);
}

// Uses the Moon, whose pull of 1.62 is far from 9.81, so a wrong gravity at either end of the
// effect cannot pass unnoticed.
TEST_F(Abilities, AntiGravityGivesEarthsPullForFifteenSeconds) {
    GameManager& g = startRun(7);
    setKey("gems", 10);
    g.BtnClick("antigravityability");
    frames(1);
    EXPECT_TRUE(shown(antiGravitySwitch));
    EXPECT_FLOAT_EQ(kes::Physics2D::gravity().y, -1.62f);
    // Buying only brings up the switch and leaves the Moon's pull in place; this second word
    // starts the effect.
    g.BtnClick("GamePlayAntiGravityBtn");
    EXPECT_EQ(key("antigravitysuit"), 1);
    EXPECT_TRUE(shown(antiGravityBar));
    frames(1);
    EXPECT_FALSE(shown(antiGravitySwitch));
    EXPECT_EQ(kes::Physics2D::gravity(), (kes::Vec2{0, -9.81f}));
    // 947 frames plus the one above make about 14.81 seconds, still inside the effect. The 19
    // frames further down reach about 15.11, after which the world's own gravity must be back.
    seconds(14.8f);
    EXPECT_EQ(kes::Physics2D::gravity(), (kes::Vec2{0, -9.81f}));
    EXPECT_TRUE(g.AntiGravityStart);
    seconds(0.3f);
    EXPECT_EQ(kes::Physics2D::gravity(), (kes::Vec2{0, -1.62f}));
    EXPECT_FALSE(g.AntiGravityStart);
    EXPECT_FALSE(g.AntiGravityAbility);
    EXPECT_FALSE(shown(antiGravityBar));
    EXPECT_FALSE(shown(antiGravitySwitch));
}

// Setting MagnetStart is the request; a frame turns it into StartMagnetEffect, which holds for the
// duration. The end must fall between about 16.31 and 16.72 seconds.
TEST_F(Abilities, AMagnetRunsAboutSixteenAndAHalfSecondsAndRestarts) {
    startRun(1);
    GameManager::MagnetStart = true;
    frames(1);
    EXPECT_TRUE(GameManager::StartMagnetEffect);
    EXPECT_TRUE(shown(magnetBar));
    seconds(16.3f);
    EXPECT_TRUE(GameManager::StartMagnetEffect);
    seconds(0.4f);
    EXPECT_FALSE(GameManager::StartMagnetEffect);
    EXPECT_FALSE(shown(magnetBar));

    // Asks again ten seconds into a running magnet. Had the second request been ignored, the
    // effect would end some six and a half seconds later; still running after another 16.3 shows
    // that the time starts over from full.
    GameManager::MagnetStart = true;
    seconds(10);
    GameManager::MagnetStart = true;
    frames(1);
    EXPECT_NEAR(magnetBar->fillAmount, 1.0f, 0.01f);
    seconds(16.3f);
    EXPECT_TRUE(GameManager::StartMagnetEffect);
    seconds(0.4f);
    EXPECT_FALSE(GameManager::StartMagnetEffect);
}

// The charge is both the condition and the clock: 0.9 does not enable the button, 1 does, and the
// boost lasts until the charge has drained.
TEST_F(Abilities, ABoostChargeOfOneLastsAboutOnePointEightSeconds) {
    GameManager& g = startRun(1);
    GameManager::DiamondCount = 0.9f;
    frames(1);
    EXPECT_FALSE(boostBtn->interactable);
    GameManager::DiamondCount = 1;
    frames(1);
    EXPECT_TRUE(boostBtn->interactable);
    // The bar shows the charge as a share of 10, so 1 fills a tenth.
    EXPECT_FLOAT_EQ(boostBar->fillAmount, 0.1f);
    g.ClickOnBostBtn();
    EXPECT_TRUE(GameManager::BostStart);
    EXPECT_TRUE(Car::OneTime);
    EXPECT_FALSE(boostBtn->interactable);
    Car::OneTime = false;  // the vehicle consumes the latch
    seconds(1.7f);
    EXPECT_TRUE(GameManager::BostStart);
    // Still false after 109 frames: the controller does not set the latch again while the boost
    // runs. It does so once more when the boost ends, as checked below.
    EXPECT_FALSE(Car::OneTime);
    seconds(0.2f);
    EXPECT_FALSE(GameManager::BostStart);
    EXPECT_EQ(GameManager::DiamondCount, 0);
    EXPECT_TRUE(Car::OneTime);
    EXPECT_FALSE(boostBtn->interactable);
}

// Draws many destinations from worlds inside the range 4 to 11 and from outside it. Leaving 7 must
// give 4, 5, 6, 8, 9, 10 or 11; leaving 12 or 1 may give any of the eight.
TEST_F(Abilities, TeleportNeverLandsOnTheWorldLeftOrOutsideTheEight) {
    for (int from : {4, 7, 11, 12, 1}) {
        SCOPED_TRACE(from);
        GameManager& g = load();
        std::set<int> seen;
        for (int i = 0; i < 400; ++i) {
            // Set before each draw so that all 400 start from the same world.
            g.currentenv = from;
            g.oooo(from);
            EXPECT_NE(g.j, from);
            EXPECT_GE(g.j, 4);
            EXPECT_LE(g.j, 11);
            seen.insert(g.j);
        }
        // Checks that no permitted world is left out. With even draws, missing one in 400 tries is
        // practically impossible.
        EXPECT_EQ(seen.size(), from >= 4 && from <= 11 ? 7u : 8u);
    }
}

// Walks through one teleport: buy, place the portal, enter it, wait out the freeze, arrive. The
// test stands in for the vehicle and the portal by setting their positions and flags itself.
TEST_F(Abilities, ATeleportFreezesTheVehicleTwoSecondsAndMovesTheRun) {
    setKey("gems", 7);
    GameManager& g = startRun(7);
    g.BtnClick("teleportability");
    frames(1);
    EXPECT_TRUE(shown(teleportingBtn));
    // The template car has a gravity scale of 0, so it does not fall away from the spot where the
    // test puts it.
    g.CurrrentCar->transform().setPosition({900, 300, 1});
    GameManager::Coin_Score = 321;
    g.BtnClick("teleporting");
    EXPECT_FALSE(g.TeleportAbility);
    EXPECT_TRUE(GameManager::abc);
    EXPECT_EQ(key("teleach"), 2);
    EXPECT_FALSE(shown(teleportingBtn));
    ASSERT_TRUE(g.TelePortal);
    // 200 to the right of and 200 above the vehicle, at depth 0 whatever the vehicle's own depth.
    EXPECT_EQ(g.TelePortal->transform().position(), (kes::Vec3{1100, 500, 0}));
    frames(1);
    EXPECT_FALSE(shown(teleportingBtn));

    GameManager::abc = false;  // what the portal does when the vehicle enters it
    g.teleportbool = true;
    g.CurrrentCar->transform().setPosition({1100, 320, 1});
    frames(1);
    // Fetched once and used again after arrival: the same vehicle is carried over, not spawned
    // anew.
    auto* body = g.CurrrentCar->getComponent<kes::Rigidbody2D>();
    EXPECT_FALSE(g.teleportbool);
    EXPECT_TRUE(shown(teleportPanel));
    EXPECT_EQ(body->bodyType(), kes::BodyType2D::Static);
    seconds(1.9f);
    EXPECT_EQ(body->bodyType(), kes::BodyType2D::Static);
    EXPECT_EQ(GameManager::EnvirenmentNo, 7);
    seconds(0.2f);
    // The destination is random, so the remaining checks are written in terms of n and not of a
    // fixed world.
    const int n = GameManager::EnvirenmentNo;
    EXPECT_NE(n, 7);
    EXPECT_GE(n, 4);
    EXPECT_LE(n, 11);
    EXPECT_FALSE(shown(teleportPanel));
    EXPECT_FALSE(g.TelePortal);
    EXPECT_EQ(body->bodyType(), kes::BodyType2D::Dynamic);
    // currentenv keeps the world that was left, while EnvirenmentNo already holds the new one.
    EXPECT_EQ(g.currentenv, 7);
    EXPECT_FLOAT_EQ(kes::Physics2D::gravity().y, -GameManager::GravityScale);
    // The start point moves to where the vehicle stands on arrival.
    EXPECT_EQ(Car::StartPosition.x, g.CurrrentCar->transform().position().x);
    EXPECT_EQ(key("LevelAchieveOfEnv" + std::to_string(n)), 1);
    EXPECT_EQ(g.DistanceMultiPlyer, g.DM);
    EXPECT_EQ(instruction->text, "Level 2 " + std::to_string(g.DM) + " Meters Ahead");
    EXPECT_TRUE(CheckWaterCollision::changemat);
    // For n = 5 child 4 alone may be active, so the old world's backdrop has to be switched off
    // too.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(camera->child(size_t(i))->activeSelf(), i == n - 1) << i;
    EXPECT_EQ(GameManager::Coin_Score, 321);
}

}  // namespace
}  // namespace kestrava::testing
