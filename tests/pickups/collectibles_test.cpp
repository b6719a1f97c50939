// Coins, diamonds, gems and the rising score label.
#include "content/pickups_content.h"

#include <nlohmann/json.hpp>

#include "engine/render/renderer.h"
#include "engine/ui/tween.h"
#include "pickup_fixture.h"
#include "pickups/CoinBehavior.h"
#include "pickups/DiamondBehavior.h"
#include "pickups/GemBehavior.h"
#include "pickups/RisingText.h"
#include "runstate/layers.h"

namespace kestrava::test {
namespace {

// The coins hang under a tile left at the origin, so the positions given to coinAt are also world
// positions until a test moves the tile.
class CoinTest : public PickupTest {
protected:
    GameObject& tile = engine.createObject("Tile");
    GameObject& coinAt(Vec2 pos, int value = 5) {
        engine.beginBuild();
        GameObject& c = content::makeCoin(engine, tile, pos, value);
        engine.endBuild();
        return c;
    }
    CoinBehavior& coinOf(GameObject& o) { return *o.getComponent<CoinBehavior>(); }
};

// An offset in x from the vehicle, and whether the magnet should catch a coin there.
struct ReachCase {
    float dx;
    bool pulled;
};

class CoinReachTest : public CoinTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(CoinReachTest, MagnetCatchesCoinsWithinFiftyUnitsEitherWay) {
    GameObject& v = car({100, 0});
    body(v).setBodyType(kes::BodyType2D::Static);
    // The coin also sits 20 units higher, which must not matter: at an offset of 50 the straight
    // distance is about 53.9, yet the coin is still caught, because only x is measured.
    GameObject& coin = coinAt({100 + GetParam().dx, 20});
    GameManager::StartMagnetEffect = true;
    frames(1);
    EXPECT_EQ(coinOf(coin).transition, GetParam().pulled);
    EXPECT_EQ(coinOf(coin).onetime, GetParam().pulled);
}

// The limit itself counts as within reach on both sides, and half a unit more does not.
INSTANTIATE_TEST_SUITE_P(Coins, CoinReachTest,
                         ::testing::Values(ReachCase{50, true}, ReachCase{-50, true}, ReachCase{0, true},
                                           ReachCase{50.5f, false}, ReachCase{-50.5f, false}, ReachCase{300, false}));

TEST_F(CoinTest, FarCoinIsCaughtOnceTheVehicleComesCloserDuringThePeriod) {
    GameObject& v = car({0, 0});
    body(v).setBodyType(kes::BodyType2D::Static);
    // At 60 units the coin is out of reach. Moving the vehicle to x 15 leaves 45, so the magnet
    // has to look again on later frames and not just when the period starts.
    GameObject& coin = coinAt({60, 20});
    GameManager::StartMagnetEffect = true;
    frames(5);
    EXPECT_FALSE(coinOf(coin).transition);
    EXPECT_FLOAT_EQ(coin.transform().position().x, 60);
    v.transform().setPosition({15, 0, 0});
    frames(1);
    EXPECT_TRUE(coinOf(coin).transition);
}

// A coin's place is kept between frames while nothing above it moves: the
// tile moved, or the coin put under another parent, counts in the next frame.
TEST_F(CoinTest, ACoinWhoseTileMovesOrWhichChangesParentIsJudgedWhereItIsNow) {
    GameObject& v = car({0, 0});
    body(v).setBodyType(kes::BodyType2D::Static);
    // The starting places are picked so that each move brings exactly one coin into reach. Both
    // are beyond 50 units at first; moving the tile by -170 puts this one at 30 and the other at
    // 130.
    GameObject& moved = coinAt({200, 20});
    GameObject& other = engine.createObject("OtherTile");
    other.transform().setPosition({-300, 0, 0});
    GameObject& reparented = coinAt({300, 20});
    GameManager::StartMagnetEffect = true;
    // Several frames pass first so that a kept place exists, which the moves below then make out
    // of date.
    frames(3);
    EXPECT_FALSE(coinOf(moved).transition);
    EXPECT_FALSE(coinOf(reparented).transition);

    tile.transform().setPosition({-170, 0, 0});  // the first coin now at x 30
    frames(1);
    EXPECT_TRUE(coinOf(moved).transition);
    EXPECT_FALSE(coinOf(reparented).transition) << "at x 130";

    reparented.setParent(&other, false);  // keeps its local place: now at x 0
    frames(1);
    EXPECT_TRUE(coinOf(reparented).transition);
}

TEST_F(CoinTest, PullReachesTheVehicleWithinFiveSecondsEvenAfterThePeriodEnds) {
    GameObject& v = car({0, 0});
    body(v).setBodyType(kes::BodyType2D::Static);
    GameObject& coin = coinAt({40, 30});
    coin.getComponent<kes::CircleCollider2D>()->setEnabled(false);  // watch the flight, not the pickup
    GameManager::StartMagnetEffect = true;
    frames(1);
    // Clearing the flag shows that the magnet period only starts a pull. Once transition is set,
    // the coin's own state carries the flight to its end.
    GameManager::StartMagnetEffect = false;  // the period runs out; the pull goes on
    Vec3 before = coin.transform().position();
    seconds(2);
    EXPECT_LT(coin.transform().position().x, before.x);
    EXPECT_TRUE(coinOf(coin).transition);
    // With the first frame and the two seconds above, this is just over five seconds of flight, so
    // the pull must have ended and the coin must lie on the vehicle at the origin.
    seconds(3.1f);
    EXPECT_FALSE(coinOf(coin).transition);
    EXPECT_GE(coinOf(coin).elapsed, 1);
    EXPECT_NEAR(coin.transform().position().x, 0, 1e-3f);
    EXPECT_NEAR(coin.transform().position().y, 0, 1e-3f);
}

TEST_F(CoinTest, CoinPulledOnceIsNeverPulledAgain) {
    GameObject& v = car({0, 0});
    body(v).setBodyType(kes::BodyType2D::Static);
    GameObject& coin = coinAt({30, 30});
    coin.getComponent<kes::CircleCollider2D>()->setEnabled(false);
    GameManager::StartMagnetEffect = true;
    // Slightly longer than the five seconds of the pull, so the coin has arrived and transition
    // has dropped again. The assert guards the rest of the test, which means nothing while the
    // first pull still runs.
    seconds(5.2f);
    ASSERT_FALSE(coinOf(coin).transition);
    // Missed: the vehicle drives on, and a later period starts next to the coin.
    GameManager::StartMagnetEffect = false;
    // Only 10 units from the resting coin, so reach is not what keeps it still; the earlier pull
    // is.
    v.transform().setPosition({10, 0, 0});
    frames(3);
    GameManager::StartMagnetEffect = true;
    Vec3 rest = coin.transform().position();
    seconds(1);
    EXPECT_FALSE(coinOf(coin).transition);
    // An exact comparison works here because a coin that isn't pulled must not be moved at all.
    EXPECT_EQ(coin.transform().position(), rest);
}

// The magnet runs but there is nothing to measure against. The onetime flag must stay down too, or
// a vehicle that appears later could never draw the coin.
TEST_F(CoinTest, NoVehicleNoPullAndNoCrash) {
    GameObject& coin = coinAt({10, 10});
    GameManager::StartMagnetEffect = true;
    frames(10);
    EXPECT_FALSE(coinOf(coin).transition);
    EXPECT_FALSE(coinOf(coin).onetime);
}

TEST_F(CoinTest, DrivingThroughPaysOnceMarksTheReviveSpotAndFliesWithTheView) {
    GameObject& coin = coinAt({30, 0}, 10);
    GameObject& v = car({0, 0});
    body(v).setVelocity({100, 0});
    // At 100 units a second the car covers 50 units in this time and so passes the coin at x 30.
    seconds(0.5f);
    EXPECT_EQ(GameManager::Coin_Score, 10);
    EXPECT_EQ(GameManager::Total_Coin_Score, 10);
    EXPECT_TRUE(GameManager::CoinCollectSound);
    // The revive spot is the place of the coin and not that of the car, whose centre is still
    // short of x 30 when the two first touch.
    EXPECT_NEAR(GameManager::carpos.x, 30, 1e-3f);
    // The coin changes parent from the tile to the camera, so its flight keeps its place on the
    // screen while the view moves on. Switching the collider off is what stops a second payment.
    EXPECT_EQ(coin.parent(), camera);
    EXPECT_FALSE(coin.getComponent<kes::CircleCollider2D>()->enabled());
    EXPECT_TRUE(coin.getComponent<kes::Tween>()->isPlaying());
    // Driving back through it pays nothing more.
    body(v).setVelocity({-100, 0});
    seconds(1);
    EXPECT_EQ(GameManager::Coin_Score, 10);
}

TEST_F(CoinTest, CoinAfterTheFailPaysButLeavesTheReviveSpot) {
    // The scores and the revive spot start from values other than zero, so the test can tell
    // adding from overwriting: 3 becomes 8, 40 becomes 45, and the spot stays at 7, 8.
    GameManager::Level_fail = true;
    GameManager::carpos = {7, 8, 0};
    GameManager::Coin_Score = 3;
    GameManager::Total_Coin_Score = 40;
    GameObject& coin = coinAt({30, 0}, 5);
    GameObject& v = car({0, 0});
    body(v).setVelocity({100, 0});
    seconds(0.5f);
    EXPECT_EQ(GameManager::Coin_Score, 8);
    EXPECT_EQ(GameManager::Total_Coin_Score, 45);
    EXPECT_EQ(GameManager::carpos, Vec3(7, 8, 0));
    EXPECT_EQ(coin.parent(), camera);
}

TEST_F(CoinTest, OnlyTheCarCollects) {
    GameObject& coin = coinAt({30, 0});
    // The rock takes the same path as the car in the tests above and crosses the coin, but it is
    // tagged "Ground".
    GameObject& rock = mover({0, 0}, "Ground", "Rock");
    body(rock).setVelocity({100, 0});
    seconds(1);
    EXPECT_EQ(GameManager::Coin_Score, 0);
    EXPECT_EQ(coin.parent(), &tile);
    EXPECT_TRUE(coin.getComponent<kes::CircleCollider2D>()->enabled());
}

TEST_F(CoinTest, CollectedCoinGoesFiveSecondsAfterItsAnimationAndPulsesTheScore) {
    GameObject& score = engine.createObject("GamePlayScoreText");
    score.tag = "score";
    auto& pulse = score.addComponent<kes::Tween>(kes::TweenData::pulse());
    // A Ref turns false once its object is destroyed, while a plain reference would be left
    // dangling. That lets the test ask whether the coin is gone.
    kes::Ref<GameObject> coin = &coinAt({30, 0});
    GameObject& v = car({0, 0});
    body(v).setVelocity({100, 0});
    seconds(0.5f);
    ASSERT_EQ(GameManager::Coin_Score, 5);
    EXPECT_TRUE(pulse.isPlaying());
    // The coin goes 0.8 seconds of animation plus 5 of waiting after the pickup. The pickup came
    // some time after the start, so at 5.8 seconds in all the coin must still be there; one second
    // later it can't be.
    seconds(0.8f + 4.5f);
    EXPECT_TRUE(coin);
    seconds(1);
    EXPECT_FALSE(coin);
}

// The charge before the pickup and the charge expected after it.
struct DiamondCase {
    float before, after;
};

class DiamondChargeTest : public PickupTest, public ::testing::WithParamInterface<DiamondCase> {};

TEST_P(DiamondChargeTest, DiamondAddsOneBelowTenAndNothingFromTen) {
    GameObject& tile = engine.createObject("Tile");
    engine.beginBuild();
    GameObject& d = content::makeDiamond(engine, tile, {30, 0});
    engine.endBuild();
    // The charge is compared with ten before the one is added, and the sum isn't cut back: 9.5 is
    // below ten and so ends at 10.5, while 10 and 12 stay as they are.
    GameManager::DiamondCount = GetParam().before;
    GameObject& v = car({0, 0});
    body(v).setVelocity({100, 0});
    seconds(0.5f);
    EXPECT_FLOAT_EQ(GameManager::DiamondCount, GetParam().after);
    // Sound and animation whether or not the charge was full.
    EXPECT_TRUE(GameManager::CoinCollectSound);
    EXPECT_TRUE(d.getComponent<kes::Tween>()->isPlaying());
    EXPECT_EQ(d.parent(), camera);
    EXPECT_FALSE(d.getComponent<kes::BoxCollider2D>()->enabled());
}

INSTANTIATE_TEST_SUITE_P(Diamonds, DiamondChargeTest,
                         ::testing::Values(DiamondCase{0, 1}, DiamondCase{9, 10}, DiamondCase{9.5f, 10.5f},
                                           DiamondCase{10, 10}, DiamondCase{12, 12}));

TEST_F(PickupTest, DiamondGoesOneSecondAfterItsAnimation) {
    GameObject& tile = engine.createObject("Tile");
    engine.beginBuild();
    kes::Ref<GameObject> d = &content::makeDiamond(engine, tile, {30, 0});
    engine.endBuild();
    GameObject& v = car({0, 0});
    body(v).setVelocity({100, 0});
    // A diamond goes 0.8 seconds of animation and one more second after its pickup. The total here
    // is 1.8 seconds from the start, and the pickup was later than the start, so the object still
    // exists.
    seconds(0.5f + 0.8f + 0.5f);
    EXPECT_TRUE(d);
    seconds(1);
    EXPECT_FALSE(d);
}

// Gems are created by template name at run time and have no tile as parent, so the templates must
// be registered before the first dropGem.
class GemTest : public PickupTest {
protected:
    GemTest() { content::registerPickupTemplates(engine); }
    GameObject& dropGem(Vec2 at) { return *engine.instantiate({"Gem"}, {at, 0}); }
};

TEST_F(GemTest, GemFreezesAtItsFirstContactWhateverItTouches) {
    // A loose ball, not the track: the gem still stops there.
    GameObject& ball = engine.createObject("Ball");
    ball.transform().setPosition({0, 0, 0});
    ball.addComponent<kes::CircleCollider2D>().setRadius(2);
    GameObject& gem = dropGem({0, 20});
    auto& rb = body(gem);
    EXPECT_EQ(rb.bodyType(), kes::BodyType2D::Dynamic);
    seconds(3);
    EXPECT_EQ(rb.bodyType(), kes::BodyType2D::Static);
    EXPECT_FLOAT_EQ(rb.gravityScale(), 0);
    EXPECT_TRUE(gem.getComponent<kes::BoxCollider2D>()->isTrigger());
    float y = gem.transform().position().y;
    // The ball's top is at y 2, so the gem has stopped above it instead of sinking in or sliding
    // past.
    EXPECT_GT(y, 2);
    seconds(1);
    EXPECT_FLOAT_EQ(gem.transform().position().y, y);
}

TEST_F(GemTest, RestingGemBanksOneGemAtOnceAndChimes) {
    // Starting at 4 shows that the pickup adds to the stored number. The gem goes straight to the
    // store, and the run's coin score stays at zero.
    store->setInt("gems", 4);
    GameObject& floor = engine.createObject("Track");
    floor.layer = kestrava::kTrackLayer;
    floor.addComponent<kes::EdgeCollider2D>().setPoints({{-100, 0}, {100, 0}});
    GameObject& gem = dropGem({40, 10});
    seconds(2);
    // The gem must have landed and become a trigger before the car arrives; a gem that is still
    // solid would be a collision and not a pickup.
    ASSERT_TRUE(gem.getComponent<kes::BoxCollider2D>()->isTrigger());
    GameObject& v = car({0, 3});
    body(v).setVelocity({100, 0});
    seconds(1.2f);
    EXPECT_EQ(store->getInt("gems"), 5);
    EXPECT_EQ(gem.parent(), camera);
    EXPECT_FALSE(gem.getComponent<kes::BoxCollider2D>()->enabled());
    EXPECT_TRUE(gem.getComponent<kes::AudioSource>()->isPlaying());
    EXPECT_EQ(GameManager::Coin_Score, 0);
}

TEST_F(PickupTest, RisingTextRisesFadesAndRemovesItself) {
    GameObject& label = engine.createObject("Points");
    label.addComponent<kes::TextMesh>();
    auto& rt = label.addComponent<RisingText>();
    frames(1);  // start hook: the defaults
    EXPECT_FLOAT_EQ(rt.life_loss, 0.5f);
    EXPECT_EQ(rt.cam.get(), camera->getComponent<kes::Camera>());
    // The second argument is a lifetime: 0.5 seconds gives an alpha loss of 2 a second. The third
    // is the rising speed. Height and alpha already reached in the first frame are kept, not
    // reset.
    rt.setup(250, 0.5f, 4);
    EXPECT_EQ(label.getComponent<kes::TextMesh>()->text, "250");
    kes::Ref<GameObject> ref = &label;
    frames(12);
    // The first frame of 0.02 seconds rises at speed 1, the next twelve, 0.24 seconds, at speed 4:
    // 0.02 + 0.96 = 0.98.
    EXPECT_NEAR(label.transform().position().y, 1 * 0.02f + 4 * 0.24f, 1e-4f);
    // The first frame takes 0.5 * 0.02 = 0.01 and the next twelve take 0.48, which leaves 0.51.
    // The 0.3 seconds below would take 0.6, so alpha runs out and the label removes itself.
    EXPECT_NEAR(rt.alpha, 1 - 0.01f - 2 * 0.24f, 1e-4f);
    EXPECT_NEAR(label.getComponent<kes::TextMesh>()->material()->color().a, rt.alpha, 1e-5f);
    seconds(0.3f);
    EXPECT_FALSE(ref);
}

TEST_F(CoinTest, StateDumpShowsTheCoinsPull) {
    GameObject& v = car({0, 0});
    body(v).setBodyType(kes::BodyType2D::Static);
    GameObject& coin = coinAt({20, 30}, 2);
    GameManager::StartMagnetEffect = true;
    frames(1);
    nlohmann::json j;
    // Dumping is an optional hook, so it is tested before the call. Each component writes into the
    // same json object under its class name.
    for (auto& c : coin.components())
        if (c->hooks().dumpState) c->hooks().dumpState(c.get(), j);
    EXPECT_EQ(j["CoinBehavior"]["CoinValue"], 2);
    EXPECT_EQ(j["CoinBehavior"]["transition"], true);
    EXPECT_EQ(j["CoinBehavior"]["onetime"], true);
}

}  // namespace
}  // namespace kestrava::test
