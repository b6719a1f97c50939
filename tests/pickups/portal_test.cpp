// The teleport portal and checkpoints.
#include <nlohmann/json.hpp>

#include "content/pickups_content.h"
#include "pickup_fixture.h"
#include "pickups/TelePortalBehavior.h"
#include "pickups/checkpoint.h"
#include "runstate/layers.h"

namespace kestrava::test {
namespace {

// Each test here begins with the portal still in the air, 30 units above the track, so it has to
// run time for the portal to land before anything can drive into it.
class PortalTest : public PickupTest {
protected:
    PortalTest() {
        content::registerPickupTemplates(engine);
        GameObject& floor = engine.createObject("Track");
        floor.layer = kestrava::kTrackLayer;
        floor.addComponent<kes::EdgeCollider2D>().setPoints({{-200, 0}, {400, 0}});
        // The flag is static and is set again for every test. Its change to false is how the tests
        // see that the portal accepted a vehicle.
        GameManager::abc = true;  // the "teleporting" command placed it
        portal = engine.instantiate({"TelePortal"}, {60, 30, 0});
        gm->TelePortal = portal;
    }
    // At 100 units a second for 1.2 s the vehicle covers 120 units, so from x 0 it ends at 120,
    // well past the portal at 60. Its box is 4 high and centred at y 3, which keeps it clear of
    // the track. The vehicle is destroyed afterwards so that a second pass starts with a new one.
    void driveIn(float fromX = 0) {
        GameObject& v = car({fromX, 3});
        body(v).setVelocity({100, 0});
        seconds(1.2f);
        engine.destroy(&v);
        frames(1);
    }
    kes::BoxCollider2D& box() { return *portal->getComponent<kes::BoxCollider2D>(); }
    GameObject* portal = nullptr;
};

TEST_F(PortalTest, PortalFallsAndFreezesAsATriggerWhereItLands) {
    auto& rb = body(*portal);
    EXPECT_EQ(rb.bodyType(), kes::BodyType2D::Dynamic);
    EXPECT_FALSE(box().isTrigger());
    seconds(4);
    EXPECT_EQ(rb.bodyType(), kes::BodyType2D::Static);
    EXPECT_FLOAT_EQ(rb.gravityScale(), 0);
    EXPECT_TRUE(box().isTrigger());
    EXPECT_NEAR(portal->transform().position().y, 8, 0.25f);  // resting on the track
}

TEST_F(PortalTest, VehicleEnteringAsksForTheTeleportOnce) {
    seconds(4);
    driveIn();
    EXPECT_TRUE(gm->teleportbool);
    EXPECT_FALSE(GameManager::abc);
    // With its box disabled the portal can't be entered again, which is what limits it to one
    // request.
    EXPECT_FALSE(box().enabled());
    EXPECT_TRUE(portal->getComponent<kes::AudioSource>()->isPlaying());
}

TEST_F(PortalTest, PortalEnteredAfterTheFailDoesNothingAndStaysUsableAfterARevive) {
    seconds(4);
    GameManager::Level_fail = true;
    driveIn();
    EXPECT_FALSE(gm->teleportbool);
    EXPECT_TRUE(GameManager::abc);
    EXPECT_TRUE(box().enabled());
    // Revived: the next pass teleports.
    GameManager::Level_fail = false;
    // From -20 the 120 units end at x 100, still beyond the portal.
    driveIn(-20);
    EXPECT_TRUE(gm->teleportbool);
    EXPECT_FALSE(GameManager::abc);
}

// The body follows the same path at the same speed as driveIn, but it is tagged "Player" and is
// not set as CurrrentCar.
TEST_F(PortalTest, OnlyTheCarEnters) {
    seconds(4);
    GameObject& other = mover({0, 3}, "Player", "Other");
    body(other).setVelocity({100, 0});
    seconds(1.2f);
    EXPECT_FALSE(gm->teleportbool);
    EXPECT_TRUE(GameManager::abc);
    EXPECT_TRUE(box().enabled());
}

class CheckpointTest : public PickupTest {
protected:
    // This initializer runs after the base constructor, so the engine is ready when make() uses
    // it.
    GameObject& gate = make();
    GameObject& make() {
        GameObject& g = engine.createObject("Checkpoint");
        g.transform().setPosition({50, 0, 0});
        auto& col = g.addComponent<kes::BoxCollider2D>();
        col.setSize({2, 20});
        col.setTrigger(true);
        g.addComponent<checkpoint>();
        return g;
    }
    GameObject& runner(std::string tag) {
        GameObject& p = mover({0, 0}, std::move(tag), "Runner");
        GameObject& probe = engine.createObject("Probe", &p);
        probe.transform().setLocalPosition({2, 1.5f, 0});
        body(p).setVelocity({100, 0});
        return p;
    }
};

TEST_F(CheckpointTest, PlayerPassingRecordsItsFirstChildAndTheCheckpointGoes) {
    kes::Ref<GameObject> ref = &gate;
    GameObject& p = runner("Player");
    seconds(0.6f);
    EXPECT_TRUE(checkpoint::pointtaken);
    EXPECT_FALSE(ref);
    // The probe's point at the moment of entry (the runner's front at the gate), not the runner's.
    EXPECT_NEAR(FlipCheck::cardestroy.y, 1.5f, 1e-3f);
    // The gate spans x 49 to 51 and the runner reaches 4 either side of its centre, so they touch
    // while the centre is between 45 and 55. The probe is 2 ahead, giving 47 to 57.
    EXPECT_GE(FlipCheck::cardestroy.x, 49 - 4 + 2);
    EXPECT_LE(FlipCheck::cardestroy.x, 51 + 4 + 2);
    EXPECT_LT(FlipCheck::cardestroy.x, p.transform().position().x + 2);
}

TEST_F(CheckpointTest, AnythingElsePassesUnrecorded) {
    kes::Ref<GameObject> ref = &gate;
    runner("Car");
    seconds(1);
    EXPECT_FALSE(checkpoint::pointtaken);
    EXPECT_TRUE(ref);
    EXPECT_EQ(FlipCheck::cardestroy, Vec2(0, 0));
}

TEST_F(PickupTest, ClassWideFlagsAreNamedForTheStateDumpOnceTheTemplatesExist) {
    content::registerPickupTemplates(engine);
    // Set after registration, so the get() below has to read the current value and not one stored
    // earlier.
    checkpoint::pointtaken = true;
    const kes::ClassInfo* cp = kes::ClassRegistry::get().find("checkpoint");
    const kes::ClassInfo* water = kes::ClassRegistry::get().find("CheckWaterCollision");
    ASSERT_TRUE(cp && water);
    ASSERT_EQ(cp->globals.size(), 1u);
    EXPECT_EQ(cp->globals[0].name, "pointtaken");
    EXPECT_EQ(cp->globals[0].get(), true);
    ASSERT_EQ(water->globals.size(), 1u);
    EXPECT_EQ(water->globals[0].name, "changemat");
}

}  // namespace
}  // namespace kestrava::test
