// Blades, spaceships, water, stones and the push block.
#include <algorithm>

#include "content/pickups_content.h"
#include "content/worlds.h"
#include "engine/audio/audio.h"
#include "engine/render/renderer.h"
#include "pickup_fixture.h"
#include "pickups/AddForce.h"
#include "pickups/BladeRotarte.h"
#include "pickups/CheckWaterCollision.h"
#include "pickups/SpaceShipBehavior.h"
#include "runstate/layers.h"

namespace kestrava::test {
namespace {

// The order of the members matters: the slot must exist before build hangs the set under it, and
// the set before the blade is looked up in its first child.
class BladeTest : public PickupTest {
protected:
    GameObject& slot = engine.createObject("HazardSlot");
    GameObject& set = build();
    GameObject& blade = *set.child(0)->findChild("Blade");
    GameObject& build() {
        engine.beginBuild();
        GameObject& s = content::makeBladeSet(engine, slot, {40, 0});
        engine.endBuild();
        return s;
    }
    float spin() const { return blade.transform().localEulerAngles().z; }
};

TEST_F(BladeTest, BladeSitsTwoLevelsBelowItsTaggedHolder) {
    EXPECT_EQ(set.tag, "blade");
    ASSERT_NE(blade.getComponent<BladeRotarte>(), nullptr);
    EXPECT_EQ(blade.parent()->parent(), &set);
}

TEST_F(BladeTest, SpinsFiftyDegreesASecondAndHumsOnlyNearTheVehicle) {
    frames(1);
    float a0 = spin();
    seconds(1);
    // The angle can pass a full turn within the second, so the difference is wrapped before it is
    // compared.
    EXPECT_NEAR(kes::wrapDegrees(spin() - a0), 50, 0.01f);
    auto* whirr = blade.getComponent<kes::AudioSource>();
    EXPECT_FALSE(whirr->enabled());  // no vehicle yet
    float bx = blade.transform().position().x;
    // Exactly 100 units away in x, which still counts as near, while 100.5 does not. The car is
    // also far above the blade, so a straight distance would be well over 100; height plays no
    // part.
    GameObject& v = car({bx - 100, 200});
    body(v).setBodyType(kes::BodyType2D::Static);
    frames(1);
    EXPECT_TRUE(whirr->enabled());
    v.transform().setPosition({bx - 100.5f, 200, 0});
    frames(1);
    EXPECT_FALSE(whirr->enabled());
    v.transform().setPosition({bx + 100, 200, 0});
    frames(1);
    EXPECT_TRUE(whirr->enabled());
}

TEST_F(BladeTest, AnythingButTheCarBouncesOffAndTheBladeStaysDeadly) {
    // The stone starts right above the blade and falls onto it.
    GameObject& stone = mover({40, 30}, "Ground", "Stone", {3, 3});
    body(stone).setGravityScale(1);
    frames(1);
    float a0 = spin();
    seconds(2);
    EXPECT_FALSE(GameManager::Level_fail);
    EXPECT_TRUE(blade.getComponent<kes::CircleCollider2D>()->enabled());
    EXPECT_FALSE(blade.getComponent<BladeRotarte>()->isInvoking("DestroyBlade"));
    // Two seconds at 50 degrees each: the hit has neither stopped nor slowed the blade.
    EXPECT_NEAR(kes::wrapDegrees(spin() - a0), 100, 0.05f);
    EXPECT_LT(stone.transform().position().y, 30);  // it did fall onto the blade
}

TEST_F(BladeTest, CarStrikesOnceAndTheWholeHolderGoesThreeSecondsLater) {
    // Once the holder is destroyed, the fixture's references to the set and the blade are dead, so
    // the later checks go through this Ref and through the slot.
    kes::Ref<GameObject> holder = &set;
    // Height 7 is that of the blade's centre, and at 100 units a second the car gets there within
    // the half second.
    GameObject& v = car({0, 7});
    body(v).setVelocity({100, 0});
    seconds(0.5f);
    EXPECT_TRUE(GameManager::Level_fail);
    EXPECT_FALSE(blade.getComponent<kes::CircleCollider2D>()->enabled());
    kes::Ref<GameObject> wreck = &v;
    // This is 2.7 seconds after the start, and so less than three after the hit. One second more
    // is past the latest possible removal, at about 3.4.
    seconds(2.2f);
    EXPECT_TRUE(holder);
    seconds(1);
    EXPECT_FALSE(holder);
    EXPECT_TRUE(wreck);
    EXPECT_TRUE(slot.childCount() == 0);
}

// The ship hangs at x 1000, y 48 as a child of a tagged holder, and the distances in the tests
// below are measured from that x.
class ShipTest : public PickupTest {
protected:
    GameObject& slot = engine.createObject("HazardSlot");
    GameObject& holder = build();
    GameObject& ship = *holder.findChild("Spaceship");
    GameObject& build() {
        engine.beginBuild();
        GameObject& s = content::makeSpaceship(engine, slot, {1000, 48});  // where it hangs
        engine.endBuild();
        return s;
    }
    SpaceShipBehavior& behavior() { return *ship.getComponent<SpaceShipBehavior>(); }
};

struct DropCase {
    float carX;
    bool drops;
};

class ShipDropTest : public ShipTest, public ::testing::WithParamInterface<DropCase> {};

// The drop starts at x 920, which is 80 short of the ship, and has no far limit here: a vehicle at
// 1200 sets it off as well. The car is kept far below so that only its x matters.
TEST_P(ShipDropTest, ShipDropsWhenTheVehicleIsEightyUnitsShortOrPast) {
    EXPECT_EQ(holder.tag, "spaceship");
    EXPECT_NE(body(ship).bodyType(), kes::BodyType2D::Dynamic);
    GameObject& v = car({GetParam().carX, -100});
    body(v).setBodyType(kes::BodyType2D::Static);
    frames(1);
    EXPECT_EQ(behavior().check, GetParam().drops);
    EXPECT_EQ(body(ship).bodyType() == kes::BodyType2D::Dynamic, GetParam().drops);
}

INSTANTIATE_TEST_SUITE_P(Ships, ShipDropTest,
                         ::testing::Values(DropCase{920, true}, DropCase{919.5f, false}, DropCase{0, false},
                                           DropCase{1200, true}));

TEST_F(ShipTest, NoVehicleNothingHappens) {
    seconds(1);
    EXPECT_FALSE(behavior().check);
    EXPECT_FLOAT_EQ(ship.transform().position().y, 48);
}

TEST_F(ShipTest, ShipIsRemovedOnceTheVehicleIsFiveHundredPast) {
    kes::Ref<GameObject> ref = &ship;
    // One unit short of the limit: the ship goes when the vehicle is at 1000 + 500, and exactly
    // 500 is enough.
    GameObject& v = car({1499, -100});
    body(v).setBodyType(kes::BodyType2D::Static);
    frames(2);
    EXPECT_TRUE(ref);
    v.transform().setPosition({1500, -100, 0});
    frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(ShipTest, ShipLandingOnTheGroundGetsHeavyThenStillWrecksTheCar) {
    GameObject& ground = engine.createObject("Mountain");
    // The tag is what makes the landing count as ground, and the mass of 100 is checked below. The
    // car in the next test has another tag and leaves the mass at 20.
    ground.tag = "Ground";
    ground.addComponent<kes::EdgeCollider2D>().setPoints({{500, 0}, {1500, 0}});
    GameObject& v = car({930, 200});  // far above: sets the drop off, touches nothing
    body(v).setBodyType(kes::BodyType2D::Static);
    seconds(5);
    EXPECT_FLOAT_EQ(body(ship).mass(), 100);
    EXPECT_FALSE(GameManager::Level_fail);
    // The ship's first child stays off after a plain landing and comes on only when the car is
    // hit.
    EXPECT_FALSE(ship.child(0)->activeSelf());
    // The car has to be dynamic again before it gets a velocity, as a static body would not be
    // moved by it. At 60 units a second it reaches the grounded ship from x 960 within the second.
    body(v).setBodyType(kes::BodyType2D::Dynamic);
    v.transform().setPosition({960, 3, 0});
    body(v).setVelocity({60, 0});
    seconds(1);
    EXPECT_TRUE(GameManager::Level_fail);
    EXPECT_TRUE(ship.child(0)->activeSelf());
    kes::Ref<GameObject> ref = &ship;
    seconds(3);
    EXPECT_FALSE(ref);
}

TEST_F(ShipTest, ShipDroppingOnTheCarWrecksIt) {
    GameObject& v = car({1000, 20});
    body(v).setBodyType(kes::BodyType2D::Static);
    seconds(4);
    EXPECT_TRUE(GameManager::Level_fail);
    EXPECT_TRUE(ship.child(0)->activeSelf());
    // The removal is only scheduled at this point, so the ship can still be examined.
    EXPECT_TRUE(behavior().isInvoking("destroythis"));
    EXPECT_FLOAT_EQ(body(ship).mass(), 20);  // the car is no ground
}

// A pool placed at a point reaches 40 units to the right of it and 6 down.
class WaterTest : public PickupTest {
protected:
    GameObject& tile = engine.createObject("Tile");
    GameObject& pool(Vec2 at) {
        engine.beginBuild();
        GameObject& w = content::makeWaterPool(engine, tile, at, 40, 6);
        engine.endBuild();
        return w;
    }
    static kes::Color colorOf(GameObject& w) { return w.getComponent<kes::Renderer>()->sharedMaterial()->color(); }
};

TEST_F(WaterTest, FlagFollowsTheLatestEventWhoeverCausedIt) {
    pool({0, 0});
    // At half a second the car's centre is at x -5 and the splash is at 10, well inside. At 1.4
    // seconds the car is at 22, still in the pool, and the splash at 46 has left it on the far
    // side.
    GameObject& v = car({-20, -3});
    body(v).setVelocity({30, 0});
    GameObject& splash = mover({-10, -3}, "", "Splash", {1, 1});
    body(splash).setVelocity({40, 0});
    seconds(0.5f);
    EXPECT_TRUE(VehicleSimpleControl::CarInsideWater);
    // The splash leaves while the vehicle is still in: the flag clears anyway.
    seconds(0.9f);
    // The two asserts prove the situation the last check depends on: the splash is past the edge
    // at 40 and the car is not. The flag is one shared bool and not a count of bodies, so any exit
    // clears it.
    ASSERT_GT(splash.transform().position().x, 41);
    ASSERT_LT(v.transform().position().x, 36);
    EXPECT_FALSE(VehicleSimpleControl::CarInsideWater);
}

TEST_F(WaterTest, WaterTakesTheWorldsLookAtStartAndAfterATeleport) {
    // Both pools dress for world 3 in their first frame, and the old request must be used up by
    // then, or it would cause another change later.
    GameManager::EnvirenmentNo = 3;
    GameObject& a = pool({0, 0});
    GameObject& b = pool({100, 0});
    CheckWaterCollision::changemat = true;  // a stale request from before the start hooks
    frames(1);
    EXPECT_FALSE(CheckWaterCollision::changemat);
    EXPECT_EQ(colorOf(a), content::worldLook(3).water);
    EXPECT_EQ(colorOf(b), content::worldLook(3).water);
    GameManager::EnvirenmentNo = 7;
    CheckWaterCollision::changemat = true;
    frames(1);
    EXPECT_FALSE(CheckWaterCollision::changemat);
    // Only the first pool to tick takes the request.
    int changed = (colorOf(a) == content::worldLook(7).water) + (colorOf(b) == content::worldLook(7).water);
    EXPECT_EQ(changed, 1);
}

TEST_F(WaterTest, WaterFillsTheDipOfTheGroundItLiesIn) {
    // The pool lies at y 2 and its outline is in its own coordinates, so the ground's floor at -4
    // becomes -6, and the corner (10, -4) becomes (10, -6).
    tile.addComponent<kes::EdgeCollider2D>().setPoints({{-50, 2}, {0, 2}, {10, -4}, {30, -4}, {40, 2}, {90, 2}});
    GameObject& w = pool({0, 2});
    const auto& outline = w.getComponent<kes::MeshRenderer>()->vertices;
    float lowest = 0;
    for (Vec2 p : outline) lowest = std::min(lowest, p.y);
    EXPECT_FLOAT_EQ(lowest, -6);
    EXPECT_NE(std::find(outline.begin(), outline.end(), Vec2(10, -6)), outline.end());
    EXPECT_NE(std::find(outline.begin(), outline.end(), Vec2(30, -6)), outline.end());
}

TEST_F(WaterTest, UnknownWorldKeepsTheLookAndSaysSo) {
    GameObject& w = pool({0, 0});
    // The pool first needs a frame to take the look of the starting world, or there would be
    // nothing to keep.
    frames(1);
    kes::Color before = colorOf(w);
    // No material exists for this number. The request must leave the colour alone and put a
    // message in the log.
    GameManager::EnvirenmentNo = 40;
    CheckWaterCollision::changemat = true;
    frames(1);
    EXPECT_EQ(colorOf(w), before);
    bool logged = false;
    for (auto& line : engine.log().recent(20)) logged |= line.find("No water material") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(PickupTest, StoneIsASolidObstacleOnTheTrackLayer) {
    GameObject& tile = engine.createObject("Tile");
    engine.beginBuild();
    GameObject& stone = content::makeStone(engine, tile, {20, 0}, 6);
    engine.endBuild();
    EXPECT_EQ(stone.layer, kestrava::kTrackLayer);
    // Nothing else here could hold the ball up, so if it is still above y 1 after three seconds,
    // it is resting on the stone.
    GameObject& ball = mover({20, 20}, "", "Ball", {2, 2});
    body(ball).setGravityScale(1);
    seconds(3);
    EXPECT_GT(ball.transform().position().y, 1);
}

TEST_F(PickupTest, PushBlockShovesForwardOnAPlayerTouchAndGoes) {
    GameObject& block = engine.createObject("Crate");
    block.transform().setPosition({10, 0, 0});
    auto& rb = block.addComponent<kes::Rigidbody2D>();
    rb.setGravityScale(0);
    rb.setMass(10);
    block.addComponent<kes::BoxCollider2D>().setSize({2, 2});
    block.addComponent<AddForce>();
    kes::Ref<GameObject> ref = &block;

    // Tagged "Car", not "Player". The boxes are 2 wide and 10 apart, which leaves a gap of 8, so
    // they touch after about 1.6 seconds, well within the 2.5.
    GameObject& other = mover({0, 0}, "Car", "NotPlayer", {2, 2});
    body(other).setVelocity({5, 0});
    seconds(2.5f);
    EXPECT_TRUE(ref);
    other.setActive(false);
    // The first touch may have pushed the block along, so its speed and place are put back before
    // the real trial.
    rb.setVelocity({0, 0});
    block.transform().setPosition({10, 0, 0});

    // The gap is 1 unit and closes in about 0.2 seconds. At 0.4 the block has been pushed but
    // still exists, and by 0.8 it is gone, so the removal comes a moment after the touch and not
    // with it.
    GameObject& player = mover({7, 0}, "Player", "Player", {2, 2});
    body(player).setMass(1e-3f);  // a feather: what moves the block is the push
    body(player).setVelocity({5, 0});
    seconds(0.4f);
    EXPECT_GT(rb.velocity().x, 2);
    EXPECT_TRUE(ref);
    seconds(0.4f);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace kestrava::test
