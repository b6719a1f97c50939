// Fuel cans and magnets.
#include "content/pickups_content.h"
#include "engine/ui/tween.h"
#include "pickup_fixture.h"
#include "pickups/FuelBahavior.h"
#include "pickups/MagnetBehavior.h"

namespace kestrava::test {
namespace {

class FuelTest : public PickupTest {
protected:
    GameObject& holder = engine.createObject("FuelHolder");
    // The can is made between beginBuild and endBuild and then activated by hand, because no track
    // generator runs in these tests. A test that wants it hidden has to deactivate it again.
    GameObject& can() {
        engine.beginBuild();
        GameObject& c = content::makeFuelCan(engine, holder, {30, 0});
        engine.endBuild();
        c.setActive(true);  // the track generator shows it
        return c;
    }
};

TEST_F(FuelTest, CanWaitsHiddenInItsHolder) {
    GameObject& c = can();
    EXPECT_EQ(c.parent(), &holder);
    c.setActive(false);
    GameObject& v = car({0, 0});
    body(v).setVelocity({100, 0});
    VehicleSimpleControl::FuelLevel = 20;
    seconds(1);
    EXPECT_FLOAT_EQ(VehicleSimpleControl::FuelLevel, 20);
}

struct FuelCase {
    const char* tag;
    float fuelBefore;
    bool failed;
};

class FuelAnyoneTest : public FuelTest, public ::testing::WithParamInterface<FuelCase> {};

// The mover covers 50 units in half a second and so passes the can at x 30. GenerateFuel starts as
// true so that the pickup's change to false can be seen.
TEST_P(FuelAnyoneTest, WhateverEntersFillsTheTankToExactlyAHundred) {
    const FuelCase& fc = GetParam();
    VehicleSimpleControl::FuelLevel = fc.fuelBefore;
    GameManager::Level_fail = fc.failed;
    MyTerrain2DGenerator::GenerateFuel = true;
    GameObject& c = can();
    GameObject& m = mover({0, 0}, fc.tag);
    body(m).setVelocity({100, 0});
    seconds(0.5f);
    EXPECT_FLOAT_EQ(VehicleSimpleControl::FuelLevel, 100);
    EXPECT_FALSE(MyTerrain2DGenerator::GenerateFuel);
    EXPECT_EQ(GameManager::Level_fail, fc.failed);  // a refill does not undo a fail
    EXPECT_EQ(c.parent(), camera);
    EXPECT_FALSE(c.getComponent<kes::BoxCollider2D>()->enabled());
    EXPECT_TRUE(c.getComponent<kes::AudioSource>()->isPlaying());
    EXPECT_TRUE(c.getComponent<kes::Tween>()->isPlaying());
    bool logged = false;
    for (auto& line : engine.log().recent(50)) logged |= line.find("999999999999999999999") != std::string::npos;
    EXPECT_TRUE(logged);
}

// The cases vary the tag, including an empty one, and the fuel level. The one starting at 100
// shows that a full tank still uses up the can, and the last that a failed run still gets its
// refill.
INSTANTIATE_TEST_SUITE_P(Fuel, FuelAnyoneTest,
                         ::testing::Values(FuelCase{"Car", 3, false}, FuelCase{"", 49.9f, false},
                                           FuelCase{"Ground", 100, false}, FuelCase{"Car", 0, true}));

TEST_F(FuelTest, CanGoesFiveSecondsAfterItsAnimation) {
    // The Ref turns false once the can is destroyed, so it can be tested after the object is gone.
    kes::Ref<GameObject> c = &can();
    GameObject& v = car({0, 0});
    body(v).setVelocity({100, 0});
    // The vehicle's front starts at x 4 and reaches the can's centre after 0.26 s. Adding 0.8 s of
    // animation and the five seconds puts the removal at about 6.1 s, so the can still exists at
    // 5.8 s and is gone at 6.8 s.
    seconds(0.5f + 0.8f + 4.5f);
    EXPECT_TRUE(c);
    seconds(1);
    EXPECT_FALSE(c);
}

class MagnetTest : public PickupTest {
protected:
    MagnetTest() { content::registerPickupTemplates(engine); }
};

TEST_F(MagnetTest, MagnetFreezesAtItsFirstContactWhateverItTouches) {
    // A dynamic crate in mid-air: the magnet stops on it and stays when the crate falls away.
    GameObject& crate = engine.createObject("Crate");
    crate.transform().setPosition({0, 0, 0});
    // Without gravity the crate hangs in place as a landing spot. Gravity is turned on later to
    // take that support away, and the magnet's height must not change.
    crate.addComponent<kes::Rigidbody2D>().setGravityScale(0);
    crate.addComponent<kes::BoxCollider2D>().setSize({10, 2});
    GameObject& magnet = *engine.instantiate({"Magnet"}, {0, 15, 0});
    seconds(3);
    EXPECT_EQ(body(magnet).bodyType(), kes::BodyType2D::Static);
    EXPECT_TRUE(magnet.getComponent<kes::BoxCollider2D>()->isTrigger());
    float y = magnet.transform().position().y;
    body(crate).setGravityScale(1);
    seconds(1);
    EXPECT_FLOAT_EQ(magnet.transform().position().y, y);
}

// Disabling the component stops the switch to a trigger but not the freeze: the body still turns
// static while its box stays solid.
TEST_F(MagnetTest, DisabledMagnetLandsSolid) {
    GameObject& floor = engine.createObject("Track");
    floor.addComponent<kes::EdgeCollider2D>().setPoints({{-100, 0}, {100, 0}});
    GameObject& magnet = *engine.instantiate({"Magnet"}, {0, 10, 0});
    magnet.getComponent<MagnetBehavior>()->setEnabled(false);
    seconds(2);
    EXPECT_EQ(body(magnet).bodyType(), kes::BodyType2D::Static);
    EXPECT_FALSE(magnet.getComponent<kes::BoxCollider2D>()->isTrigger());
}

TEST_F(MagnetTest, CarTakingTheMagnetAsksForAMagnetPeriod) {
    GameObject& floor = engine.createObject("Track");
    floor.addComponent<kes::EdgeCollider2D>().setPoints({{-100, 0}, {100, 0}});
    GameObject& magnet = *engine.instantiate({"Magnet"}, {40, 10, 0});
    seconds(2);
    // The "Player" body goes first and must leave the magnet untaken. It ends at x 100, beyond the
    // magnet at 40, so it is out of the way when the car makes the same run.
    GameObject& other = mover({0, 3}, "Player", "Other");
    body(other).setVelocity({100, 0});
    seconds(1);
    EXPECT_FALSE(GameManager::MagnetStart);
    GameObject& v = car({0, 3});
    body(v).setVelocity({100, 0});
    seconds(1);
    EXPECT_TRUE(GameManager::MagnetStart);
    EXPECT_EQ(magnet.parent(), camera);
    EXPECT_FALSE(magnet.getComponent<kes::BoxCollider2D>()->enabled());
    EXPECT_TRUE(magnet.getComponent<kes::AudioSource>()->isPlaying());
}

}  // namespace
}  // namespace kestrava::test
