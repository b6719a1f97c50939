// The wallet's rules and the ranges of stored values.
#include <climits>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/store/settings_store.h"
#include "gameflow/GameManager.h"
#include "pickups/CheckWaterCollision.h"
#include "pickups/checkpoint.h"
#include "presentation/PathDrawing.h"
#include "runstate/RunState.h"
#include "runstate/Wallet.h"
#include "track/MyTerrain2DGenerator.h"
#include "vehicle/DetectCollision.h"
#include "vehicle/VehicleSimpleControl.h"
#include "runstate/keys.h"
#include "runstate/stored.h"

namespace kestrava {
namespace {

// Members are destroyed in reverse order, so the engine goes before the store it points to, and
// the store before the log it was opened with. The engine's console is silenced because many tests
// provoke warnings; they are still recorded in its log, where warnings() counts them.
class RunState : public ::testing::Test {
protected:
    kes::Log storeLog;
    std::unique_ptr<kes::SettingsStore> store = kes::SettingsStore::openInMemory(storeLog);
    kes::Engine engine;  // the debug log the reader warns on
    void SetUp() override {
        engine.setStore(store.get());
        engine.log().setConsoleLevel(kes::LogLevel::None);
    }
    // Counts the entries that contain the text among the 200 most recent, so a caller either
    // compares before and after or uses a text of its own.
    int warnings(const std::string& text) {
        int n = 0;
        for (auto& l : engine.log().recent(200)) n += l.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(RunState, WalletPaysOnlyWhatTheBalanceHoldsAndRefusesOverflow) {
    using C = Wallet::Currency;
    // Pairs of rows sit on both sides of a limit. A reward of 1000 on INT_MAX - 1000 lands exactly
    // on INT_MAX and is accepted; on INT_MAX - 999 it would pass the top by one and is refused. A
    // refused payment or reward leaves the balance as it was.
    struct Case {
        const char* what;
        C currency;
        int balance;
        bool pay;  // pay or add
        // Wider than the balance, so that a price of INT_MAX + 1 reaches the wallet whole; as an
        // int it could not be represented.
        int64_t amount;
        bool ok;
        int after;
    };
    const Case cases[] = {
        {"exact price", C::Coins, 4000, true, 4000, true, 0},
        {"one short", C::Coins, 3999, true, 4000, false, 3999},
        {"free", C::Gems, 0, true, 0, true, 0},
        {"negative price", C::Coins, 10, true, -5, false, 10},
        {"price past int", C::Coins, INT_MAX, true, int64_t(INT_MAX) + 1, false, INT_MAX},
        {"reward", C::Coins, 5, false, 1000, true, 1005},
        {"reward to the top", C::Coins, INT_MAX - 1000, false, 1000, true, INT_MAX},
        {"reward past the top", C::Coins, INT_MAX - 999, false, 1000, false, INT_MAX - 999},
        {"gem at the top", C::Gems, INT_MAX, false, 1, false, INT_MAX},
        {"negative reward", C::Gems, 7, false, -1, false, 7},
    };
    for (const Case& c : cases) {
        const std::string key(Wallet::keyOf(c.currency));
        store->setInt(key, c.balance);
        // A new wallet over the same store for each row, created after the balance is set, so
        // nothing can carry over from the row before.
        Wallet w(*store);
        EXPECT_EQ(c.pay ? w.pay(c.currency, c.amount) : w.add(c.currency, c.amount), c.ok) << c.what;
        EXPECT_EQ(store->getInt(key), c.after) << c.what;
    }
}

TEST_F(RunState, ANegativeBalanceReadsAsZeroAndBuysNothing) {
    // A balance below zero can only come from the store here, as pay() refuses to go under zero.
    store->setInt("score", -50);
    Wallet w(*store);
    EXPECT_EQ(w.balance(Wallet::Currency::Coins), 0);
    EXPECT_FALSE(w.pay(Wallet::Currency::Coins, 1));
    // A price of 0 is covered by the clamped balance of 0. Paying it writes 0 - 0 back, which
    // replaces the stored -50.
    EXPECT_TRUE(w.pay(Wallet::Currency::Coins, 0));
    EXPECT_EQ(store->getInt("score"), 0);  // the one write the purchase makes
}

TEST_F(RunState, StoredValuesAreClampedIntoTheirFamilyWithOneWarning) {
    // The key decides the range: upgrade levels run from 0 to 10, world levels from 0 to 100000,
    // and balances and counts have only a floor of 0. A value on the limit itself passes without a
    // warning. Vehicles end at 13, so car14engine belongs to no family and its 99 is returned
    // unchanged.
    struct Case {
        const char* key;
        int stored;
        int used;
        bool warns;
    };
    const Case cases[] = {
        {"car3engine", 1000000000, 10, true},
        {"car3engine", 10, 10, false},
        {"car13farward", -4, 0, true},
        {"car0tyres", 0, 0, false},
        {"LevelAchieveOfEnv1", 5000000, 100000, true},
        {"LevelAchieveOfEnv12", 100000, 100000, false},
        {"LevelAchieveOfEnv4", -7, 0, true},
        {"DistanceCoveredOFEnv5", -1, 0, true},
        {"score", -2147479649, 0, true},
        {"score", INT_MAX, INT_MAX, false},
        {"gems", -1, 0, true},
        {"bostcount", INT_MIN, 0, true},
        {"tutorial", 3, 3, false},
        {"totalstar", -3, 0, true},
        {"Score", -1, 0, true},  // archery high score
        // Every value of these means something: used as stored.
        {"env2", 7, 7, false},
        {"car14engine", 99, 99, false},  // no such vehicle: not a family key
        {"restart", 5, 5, false},
        {"ach4", -1, -1, false},
    };
    for (const Case& c : cases) {
        store->setInt(c.key, c.stored);
        // The closing space ends the number; without it, the text for car3engine = 10 would also
        // match the warning about 1000000000.
        const std::string text = "stored value " + std::string(c.key) + " = " + std::to_string(c.stored) + " ";
        // The log is shared by all rows, so only the difference counts for this one.
        const int before = warnings(text);
        EXPECT_EQ(stored::read(*store, c.key), c.used) << c.key << " = " << c.stored;
        // Clamping applies to the returned value only. The raw number stays in the store, and
        // reading has no side effect there.
        EXPECT_EQ(store->getInt(c.key), c.stored) << c.key << " is not written back";
        EXPECT_EQ(warnings(text) - before, c.warns ? 1 : 0) << c.key << " = " << c.stored;
    }
}

TEST_F(RunState, AKeyReadEveryFrameWarnsOnce) {
    store->setInt("car1suspension", 50);
    // Each read clamps 50 to 10 again, since the store keeps the 50, but only the first may warn.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(stored::read(*store, "car1suspension"), 10);
    EXPECT_EQ(warnings("car1suspension = 50"), 1);
}

TEST_F(RunState, CountsStopAtTheTopInsteadOfWrapping) {
    // At the limit the count stays put; one more would overflow an int, which is undefined
    // behaviour in C++.
    store->setInt("bostcount", INT_MAX);
    stored::addToCount(*store, keys::kBostcount);
    EXPECT_EQ(store->getInt("bostcount"), INT_MAX);
    store->setInt("bostcount", 4);
    stored::addToCount(*store, keys::kBostcount);
    EXPECT_EQ(store->getInt("bostcount"), 5);

    // Only 5 of the 100 points fit. The sum stops at the top, where a wallet reward of that size
    // would be refused whole.
    int score = INT_MAX - 5;
    stored::addPoints(score, 100);
    EXPECT_EQ(score, INT_MAX);
}

// The owners' class-wide names are the run state's fields, so one reset
// covers every one of them, the fuel can and the wheel mud flags included.
TEST(RunStateReset, PutsBackEveryFieldTheOwnersName) {
    using G = GameManager;
    using Car = VehicleSimpleControl;
    // Each field gets a value that differs from its reset value, so one that the reset misses will
    // show.
    G::EnvirenmentNo = 3, G::Car_number = 5, G::Coin_Score = 70, G::Total_Coin_Score = 90, G::GravityScale = 4,
    G::DiamondCount = 2, G::carpos = {1, 2, 3};
    // Takes addresses, because the loop has to write to the owners' own fields. The list after the
    // reset names the same flags by value, and a flag added to one belongs in the other as well.
    for (bool* flag : {&G::Level_fail, &G::CoinCollectSound, &G::LowFuelInidication, &G::ReviveGame, &G::BostStart,
                       &G::MagnetStart, &G::StartMagnetEffect, &G::SpawnGem, &G::abc, &G::VideoReward, &G::revivevideo,
                       &Car::BackFlipBool, &Car::FrontFlipBool, &Car::CarInsideWater, &Car::OneTime, &Car::BodyColide,
                       &DetectCollision::FrontTyreOnGround, &DetectCollision::BackTyreOnGround,
                       &DetectCollision::FrontWheelMud, &DetectCollision::BackWheelMud,
                       &MyTerrain2DGenerator::GenerateFuel, &CheckWaterCollision::changemat, &checkpoint::pointtaken,
                       &DestroyPath::IntantDestroy})
        *flag = true;
    // The fuel level is the exception among the numbers: it goes back to a full tank, not to zero.
    Car::StartPosition = {4, 5, 6}, Car::DistanceCovered = 300, Car::FuelLevel = 7;
    FlipCheck::cardestroy = {8, 9};

    run::reset();

    // The sum stands in for four separate checks. Every value set above is positive, so a single
    // field left alone would keep it above zero: a missed Car_number alone gives 5.
    EXPECT_EQ(G::EnvirenmentNo + G::Car_number + G::Coin_Score + G::Total_Coin_Score, 0);
    EXPECT_EQ(G::GravityScale + G::DiamondCount + Car::DistanceCovered, 0);
    EXPECT_EQ(G::carpos, kes::Vec3{});
    EXPECT_EQ(Car::StartPosition, kes::Vec3{});
    EXPECT_EQ(FlipCheck::cardestroy, kes::Vec2{});
    EXPECT_EQ(Car::FuelLevel, catalogue::kFullTank);
    // The braces copy the flags at this point, after the reset, so the loop sees the values it
    // left behind.
    for (bool flag : {G::Level_fail, G::CoinCollectSound, G::LowFuelInidication, G::ReviveGame, G::BostStart,
                      G::MagnetStart, G::StartMagnetEffect, G::SpawnGem, G::abc, G::VideoReward, G::revivevideo,
                      Car::BackFlipBool, Car::FrontFlipBool, Car::CarInsideWater, Car::OneTime, Car::BodyColide,
                      DetectCollision::FrontTyreOnGround, DetectCollision::BackTyreOnGround,
                      DetectCollision::FrontWheelMud, DetectCollision::BackWheelMud, MyTerrain2DGenerator::GenerateFuel,
                      CheckWaterCollision::changemat, checkpoint::pointtaken, DestroyPath::IntantDestroy})
        EXPECT_FALSE(flag);
}

}  // namespace
}  // namespace kestrava
