// The game's own vehicle against pickups and hazards: its hull is a child
// collider of the "Car"-tagged body, and still counts as the car.
#include "content/pickups_content.h"
#include "content/vehicles.h"
#include "pickup_fixture.h"
#include "pickups/BladeRotarte.h"
#include "runstate/layers.h"

namespace kestrava::test {
namespace {

class RealVehicleTest : public PickupTest {
protected:
    RealVehicleTest() {
        content::registerVehicleTemplates(engine);
        GameObject& road = engine.createObject("Road");
        road.layer = kestrava::kTrackLayer;
        road.addComponent<kes::EdgeCollider2D>().setPoints({{-100, 0}, {600, 0}});
    }
    VehicleSimpleControl& drive() {
        GameObject& v = *engine.instantiate({content::vehicleTemplateName(0)}, {0, 8, 0});
        gm->CurrrentCar = &v;
        seconds(0.5f);  // settle on the road
        auto* control = v.getComponent<VehicleSimpleControl>();
        control->RacePress = true;
        return *control;
    }
};

TEST_F(RealVehicleTest, VehicleCollectsCoinsAndIsWreckedByABlade) {
    GameObject& tile = engine.createObject("Tile");
    engine.beginBuild();
    for (int i = 0; i < 4; ++i) content::makeCoin(engine, tile, {40 + 8.0f * float(i), 5}, 2);
    kes::Ref<GameObject> blades = &content::makeBladeSet(engine, tile, {140, 0});
    engine.endBuild();
    VehicleSimpleControl& control = drive();
    kes::Ref<GameObject> car = &control.gameObject();
    for (int i = 0; i < 600 && !GameManager::Level_fail; ++i) frames(1);
    EXPECT_EQ(GameManager::Coin_Score, 8);
    ASSERT_TRUE(GameManager::Level_fail);
    EXPECT_TRUE(control.a);  // wrecked
    seconds(3.5f);
    EXPECT_FALSE(blades);
    EXPECT_TRUE(car);  // the wreck stays
}

}  // namespace
}  // namespace kestrava::test
