// The world catalogue, unlocking worlds and vehicles, browsing and upgrades.
#include "gameflow/catalogue.h"
#include "tests/gameflow/fixture.h"

namespace kestrava::testing {
namespace {

// Checks the world table, then the buying and browsing of worlds and vehicles, then the part
// upgrades. The catalogue tests need no engine; the Garage and Upgrades fixtures load a scene
// whose panels are already open, so a frame is enough to refresh the widgets. Methods change the
// store and the selection at once, and the buttons and price labels are compared after a frame.
// Selections live partly in class-wide fields such as Car_number, which tests set directly.
struct WorldRow {
    int n;
    const char* name;
    const char* label;
    float gravity;
    int distance, coins, gems;
};

TEST(Catalogue, HoldsTheTwelveWorlds) {
    // The label is the text to display and the next number is the pull used in play. They may
    // differ: Jupiter is labelled 24.79 but pulls with 13.79, and Pluto is labelled 0.62 but pulls
    // with 2.
    const WorldRow rows[] = {
        {1, "Earth", "9.81", 9.81f, 500, 0, 0},
        {2, "Desert", "9", 9.0f, 800, 100000, 100},
        {3, "Snow", "9.1", 9.1f, 1000, 200000, 200},
        {4, "Jupiter", "24.79", 13.79f, 1200, 300000, 300},
        {5, "Mars", "3.71", 3.0f, 1500, 400000, 400},
        {6, "Mercury", "3.7", 3.0f, 1800, 500000, 500},
        {7, "Moon", "1.62", 1.62f, 2000, 600000, 600},
        {8, "Neptune", "11.1", 11.0f, 2500, 700000, 700},
        {9, "Saturn", "10.24", 10.0f, 3000, 800000, 800},
        {10, "Uranus", "8.87", 8.0f, 5000, 900000, 900},
        {11, "Venus", "8.87", 8.87f, 5500, 1000000, 1000},
        {12, "Pluto", "0.62", 2.0f, 6000, 1100000, 1100},
    };
    ASSERT_EQ(environments().size(), 12u);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const EnvironmentEntry* e = environment(r.n);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->name, r.name);
        EXPECT_EQ(e->gravityLabel, r.label);
        EXPECT_FLOAT_EQ(e->gravity, r.gravity);
        EXPECT_EQ(e->baseDistance, r.distance);
        EXPECT_EQ(e->priced, r.n != 1);
        // Earth has no price, so the zeros in its row are placeholders and are not compared.
        if (e->priced) {
            EXPECT_EQ(e->coinPrice, r.coins);
            EXPECT_EQ(e->gemPrice, r.gems);
        }
    }
    // World numbers start at 1; the numbers just outside the table give null, not a neighbouring
    // entry.
    EXPECT_EQ(environment(0), nullptr);
    EXPECT_EQ(environment(13), nullptr);
}

// A faulty entry is dropped and the rest of the table stays usable. Each fault gets its own
// message, in table order, so entry 3 yields three.
TEST(Catalogue, BadEntriesAreNamedAndLeftOut) {
    std::vector<EnvironmentEntry> table = {
        {1, "Earth", "9.81", 9.81f, 500, false, 0, 0},
        {2, "Desert", "9", 0.0f, 800, true, 100000, 100},
        {3, "", "9.1", 9.1f, 0, true, 200000, 0},
        {1, "Again", "1", 1.0f, 10, false, 0, 0},
    };
    std::vector<std::string> errors;
    auto good = checkedEnvironments(table, errors);
    // Earth alone survives. The second entry numbered 1 is rejected and the first one keeps the
    // number.
    ASSERT_EQ(good.size(), 1u);
    EXPECT_EQ(good[0].name, "Earth");
    const std::vector<std::string> expected = {
        "Desert (2): gravity must be above 0",
        "entry (3): name is empty",
        "entry (3): baseDistance must be above 0",
        "entry (3): gemPrice must be above 0",
        "Again (1): number is used twice",
    };
    EXPECT_EQ(errors, expected);
    // The table the game really uses must pass the same checks without a message.
    EXPECT_TRUE(validateEnvironments(environments()).empty());
}

// Supplies both selection panels, their unlock and next buttons, the price labels and the fourteen
// display vehicles. The panels are created active because the tests expect a frame to refresh what
// is on them.
class Garage : public GameFlowTest {
protected:
    kes::Button *envCoin = nullptr, *envGem = nullptr, *envNext = nullptr;
    kes::Button *carCoin = nullptr, *carGem = nullptr, *carNext = nullptr;
    kes::Text *envCoinText = nullptr, *envGemText = nullptr, *carCoinText = nullptr, *carGemText = nullptr;
    kes::GameObject* updateBtn = nullptr;

    void SetUp() override {
        GameFlowTest::SetUp();
        dress = [this](GameManager& g) {
            g.EnvSelectionPanel = &object("EnvSelectionPanel");
            g.CarSelectionPanel = &object("CarSelectionPanel");
            envCoin = button("EnvUnlockBtnCoin");
            envGem = button("EnvUnlockBtnGem");
            envNext = button("EnvNextBtn");
            envCoinText = label("EnvPurchaseAmountCoinText");
            envGemText = label("EnvPurchaseAmountGemText");
            carCoin = button("VehicleUnlockBtnCoin");
            carGem = button("VehicleUnlockBtnGem");
            carNext = button("VehicleNextBtn");
            carCoinText = label("VehiclePriceCoinText");
            carGemText = label("VehiclePriceGemText");
            updateBtn = &object("UpdateBtn");
            g.EnvUnlockBtnCoin = envCoin;
            g.EnvUnlockBtnGem = envGem;
            g.EnvNextBtn = envNext;
            g.EnvPurchaseAmountCoinText = envCoinText;
            g.EnvPurchaseAmountGemText = envGemText;
            g.VehicleUnlockBtnCoin = carCoin;
            g.VehicleUnlockBtnGem = carGem;
            g.VehicleNextBtn = carNext;
            g.VehiclePriceCoinText = carCoinText;
            g.VehiclePriceGemText = carGemText;
            g.UpdateBtn = updateBtn;
            // The position in the list is the vehicle number. Vehicle 0 starts visible, matching
            // the selection a fresh process has.
            for (int i = 0; i < 14; ++i) g.Cars.push_back(&object("Car" + std::to_string(i), i == 0));
        };
    }
};

// Earth and vehicle 0 are available with nothing stored for them; no unlock key has to be written
// first.
TEST_F(Garage, AFreshStoreOffersEarthAndVehicleZero) {
    GameManager& g = load();
    g.GetEnvirementInfo(1);
    frames(1);
    EXPECT_TRUE(shown(envNext));
    EXPECT_FALSE(shown(envCoin));
    EXPECT_TRUE(shown(carNext));
    EXPECT_TRUE(shown(updateBtn));
    EXPECT_FALSE(shown(carCoin));
}

// The Moon is priced and not yet bought: the next button gives way to the two unlock buttons, with
// 600000 coins and 600 gems as their labels.
TEST_F(Garage, ALockedWorldShowsItsPricesAndNoWayToTheRun) {
    GameManager& g = load();
    g.GetEnvirementInfo(7);
    frames(1);
    EXPECT_FALSE(shown(envNext));
    EXPECT_TRUE(shown(envCoin));
    EXPECT_TRUE(shown(envGem));
    EXPECT_EQ(envCoinText->text, "600000");
    EXPECT_EQ(envGemText->text, "600");
}

// Earth has no price of its own, so selecting it replaces the name, distance and gravity but
// leaves EnvPrice and EnvGems at Desert's values. Code that charges for a world therefore cannot
// rely on the price alone.
TEST_F(Garage, EarthKeepsThePricesOfTheWorldShownBefore) {
    GameManager& g = load();
    g.GetEnvirementInfo(2);
    g.GetEnvirementInfo(1);
    EXPECT_EQ(g.EnvPrice, 100000);
    EXPECT_EQ(g.EnvGems, 100);
    EXPECT_EQ(g.planetName, "Earth");
    EXPECT_EQ(g.DistanceMultiPlyer, 500);
    EXPECT_FLOAT_EQ(GameManager::GravityScale, 9.81f);
    EXPECT_EQ(GameManager::EnvirenmentNo, 1);
}

// Both out-of-range numbers must leave the earlier selection, Snow, fully in place.
TEST_F(Garage, AnUnknownWorldNumberChangesNothing) {
    GameManager& g = load();
    g.GetEnvirementInfo(3);
    g.GetEnvirementInfo(13);
    g.GetEnvirementInfo(0);
    EXPECT_EQ(GameManager::EnvirenmentNo, 3);
    EXPECT_EQ(g.planetName, "Snow");
}

// One purchase: how to select the item, how to buy it, the currency key and price, and the store
// key that records the unlock.
struct PurchaseCase {
    const char* what;
    std::function<void(GameManager&)> select;
    std::function<void(GameManager&)> buy;
    const char* currency;
    int price;
    std::string unlockKey;
};

// For vehicle 13 by gems, 1300 leaves 0 and writes 2 under "car13"; 1299 stays 1299 and the key
// stays at 0. A stored 2 is the mark for unlocked.
TEST_F(Garage, ABalanceEqualToThePriceBuysAndOneLessDoesNot) {
    const PurchaseCase cases[] = {
        {"Desert by coins", [](GameManager& g) { g.GetEnvirementInfo(2); }, [](GameManager& g) { g.UnlockEnvCoins(); },
         "score", 100000, "env2"},
        {"Pluto by gems", [](GameManager& g) { g.GetEnvirementInfo(12); }, [](GameManager& g) { g.UnlockEnvGems(); },
         "gems", 1100, "env12"},
        {"vehicle 1 by coins", [](GameManager&) { GameManager::Car_number = 1; },
         [](GameManager& g) { g.UnlockVehicle(); }, "score", 100000, "car1"},
        {"vehicle 13 by coins", [](GameManager&) { GameManager::Car_number = 13; },
         [](GameManager& g) { g.UnlockVehicle(); }, "score", 1300000, "car13"},
        {"vehicle 13 by gems", [](GameManager&) { GameManager::Car_number = 13; },
         [](GameManager& g) { g.UnlockVehicleGems(); }, "gems", 1300, "car13"},
    };
    for (const auto& c : cases) {
        for (int shortBy : {1, 0}) {
            SCOPED_TRACE(std::string(c.what) + (shortBy ? ", one short" : ", exact"));
            // Removes the unlock key and the balance of the previous round; otherwise an item
            // already bought could be mistaken for a new purchase.
            storePtr->deleteAll();
            GameManager& g = load();
            c.select(g);
            setKey(c.currency, c.price - shortBy);
            c.buy(g);
            EXPECT_EQ(key(c.unlockKey), shortBy ? 0 : 2);
            EXPECT_EQ(key(c.currency), shortBy ? c.price - 1 : 0);
        }
    }
}

// The purchase takes 100000 of 250000 coins at once; the buttons change over when the next frame
// refreshes the panel.
TEST_F(Garage, AFreshPurchaseOffersTheWayToTheRunInTheNextFrame) {
    GameManager& g = load();
    g.GetEnvirementInfo(2);
    frames(1);
    setKey("score", 250000);
    g.UnlockEnvCoins();
    frames(1);
    EXPECT_TRUE(shown(envNext));
    EXPECT_FALSE(shown(envCoin));
    EXPECT_EQ(key("score"), 150000);
}

TEST_F(Garage, UnlockingEarthOrVehicleZeroDoesNothing) {
    GameManager& g = load();
    setKey("score", 50000000);
    setKey("gems", 50000);
    // Desert first, so that its price is still loaded when Earth is selected. Without a rule
    // exempting Earth, the calls below would charge 100000 coins and 100 gems.
    g.GetEnvirementInfo(2);
    g.GetEnvirementInfo(1);
    g.UnlockEnvCoins();
    g.UnlockEnvGems();
    GameManager::Car_number = 0;
    g.UnlockVehicle();
    g.UnlockVehicleGems();
    EXPECT_EQ(key("score"), 50000000);
    EXPECT_EQ(key("gems"), 50000);
}

struct BrowseCase {
    int from;
    const char* word;
    int to;
};

// Covers both ends and a step each way in the middle. Vehicle n costs n * 100000 coins and n * 100
// gems, so going left from 0 arrives at 13 and 1300000 coins.
TEST_F(Garage, LeftAndRightWrapAroundTheFourteenVehicles) {
    const BrowseCase cases[] = {{0, "left", 13}, {13, "right", 0}, {5, "left", 4}, {5, "right", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.word);
        GameManager& g = load();
        GameManager::Car_number = c.from;
        g.BtnClick(c.word);
        EXPECT_EQ(GameManager::Car_number, c.to);
        EXPECT_EQ(g.CarPrice, c.to * 100000);
        EXPECT_EQ(g.CarGems, c.to * 100);
        // The vehicle that was shown before must be hidden as well as the new one shown.
        for (int i = 0; i < 14; ++i) EXPECT_EQ(shown(g.Cars[size_t(i)].get()), i == c.to) << i;
    }
}

TEST_F(Garage, ALockedVehicleShowsItsPricesAndHidesTheUpgrades) {
    GameManager& g = load();
    // One step before the last vehicle, so that "right" reaches 13 by the ordinary route and not
    // by wrapping.
    GameManager::Car_number = 12;
    g.BtnClick("right");
    frames(1);
    EXPECT_TRUE(shown(carCoin));
    EXPECT_TRUE(shown(carGem));
    EXPECT_FALSE(shown(carNext));
    EXPECT_FALSE(shown(updateBtn));
    EXPECT_EQ(carCoinText->text, "1300000");
    EXPECT_EQ(carGemText->text, "1300");
}

// Supplies an open upgrade panel with the four part buttons, and labels for the engine and farward
// prices and the engine level. Levels are stored per vehicle and part under keys such as
// "car3engine".
class Upgrades : public GameFlowTest {
protected:
    kes::Button *engineBtn = nullptr, *suspensionBtn = nullptr, *tyresBtn = nullptr, *farwardBtn = nullptr;
    kes::Text *enginePrice = nullptr, *engineLevel = nullptr, *farwardPrice = nullptr;
    void SetUp() override {
        GameFlowTest::SetUp();
        dress = [this](GameManager& g) {
            g.UpdatePanel = &object("UpdatePanel");
            engineBtn = button("UpdateEngineBtn");
            suspensionBtn = button("UpdateSuspentionBtn");
            tyresBtn = button("UpdateTyresBtn");
            farwardBtn = button("UpdatefarwardBtn");
            enginePrice = label("EngineUpdatePriceText");
            engineLevel = label("EngineLevelAchieveText");
            farwardPrice = label("FarwardUpdatePriceText");
            g.UpdateEngineBtn = engineBtn;
            g.UpdateSuspentionBtn = suspensionBtn;
            g.UpdateTyresBtn = tyresBtn;
            g.UpdatefarwardBtn = farwardBtn;
            g.EngineUpdatePriceText = enginePrice;
            g.EngineLevelAchieveText = engineLevel;
            g.FarwardUpdatePriceText = farwardPrice;
        };
    }
};

TEST_F(Upgrades, ThePanelSeedsLevelOneAndOffersTheFirstStep) {
    load();
    // Chosen after load(), so the frame below has to create the levels for vehicle 3 although an
    // earlier frame has already run.
    GameManager::Car_number = 3;
    frames(1);
    for (const char* part : {"engine", "suspension", "tyres", "farward"}) EXPECT_EQ(key(std::string("car3") + part), 1);
    // The price is the current level times 4000, so level 1 gives 4000.
    EXPECT_EQ(enginePrice->text, "4000");
    EXPECT_EQ(engineLevel->text, "1");
    for (auto* b : {engineBtn, suspensionBtn, tyresBtn, farwardBtn}) EXPECT_TRUE(b->interactable);
}

// Level 10 is the last. The price label still follows the formula and reads 40000, so the disabled
// button is what marks the end; at level 9 the step for 36000 is still on offer.
TEST_F(Upgrades, LevelTenDisablesThePurchaseWithItsPriceStillShown) {
    load();
    GameManager::Car_number = 2;
    setKey("car2engine", 10);
    setKey("car2farward", 9);
    frames(1);
    EXPECT_FALSE(engineBtn->interactable);
    EXPECT_EQ(enginePrice->text, "40000");
    EXPECT_TRUE(farwardBtn->interactable);
    EXPECT_EQ(farwardPrice->text, "36000");
}

// The starting level of the four parts, the coins on hand, and whether that is enough for one
// step.
struct UpgradeCase {
    int level, balance;
    bool bought;
};

// From level 9 a step costs 36000: with exactly that the part reaches 10 and the balance 0, while
// with 35999 both stay as they are.
TEST_F(Upgrades, AStepCostsTheLevelTimesFourThousand) {
    const UpgradeCase cases[] = {{1, 4000, true}, {1, 3999, false}, {9, 36000, true}, {9, 35999, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " with " + std::to_string(c.balance));
        GameManager& g = load();
        GameManager::Car_number = 4;
        // Written after load() and for all four parts, so levels left by the previous round are
        // overwritten without wiping the store.
        for (const char* part : {"engine", "suspension", "tyres", "farward"}) setKey(std::string("car4") + part, c.level);
        // The four purchases share one rule, so they run through the same checks as member
        // pointers.
        for (auto buy : {&GameManager::BuyEngineUpdate, &GameManager::BuySuspensionUpdate, &GameManager::BuytyreUpdate,
                         &GameManager::BuyFarwardUpdate}) {
            // Refilled before each purchase, because a successful one spends the whole balance and
            // the next part would then be refused.
            setKey("score", c.balance);
            (g.*buy)();
            EXPECT_EQ(key("score"), c.bought ? 0 : c.balance);
        }
        for (const char* part : {"engine", "suspension", "tyres", "farward"})
            EXPECT_EQ(key(std::string("car4") + part), c.level + (c.bought ? 1 : 0)) << part;
    }
}

}  // namespace
}  // namespace kestrava::testing
