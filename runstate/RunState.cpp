/*
 * Puts the class-wide fields of Game, Car, Probes and World back to their starting values. They
 * are inline statics that outlive any scene, so a field added to one of those structs keeps its
 * old value until a line here assigns it too.
 */
#include "runstate/RunState.h"

namespace kestrava::run {

void reset() {
    // From here controller() and currentCar() answer nullptr until a controller is registered
    // again.
    Game::controller.reset();
    Game::EnvirenmentNo = 0;
    Game::Car_number = 0;
    Game::Coin_Score = 0;
    Game::Total_Coin_Score = 0;
    Game::Level_fail = false;
    Game::CoinCollectSound = false;
    Game::LowFuelInidication = false;
    Game::GravityScale = 0;
    Game::ReviveGame = false;
    Game::DiamondCount = 0;
    Game::BostStart = false;
    Game::carpos = {};
    Game::MagnetStart = false;
    Game::StartMagnetEffect = false;
    Game::SpawnGem = false;
    Game::abc = false;
    Game::VideoReward = false;
    Game::revivevideo = false;

    Car::live.reset();
    Car::StartPosition = {};
    Car::DistanceCovered = 0;
    // Unlike the other fields, this one does not go back to zero or empty.
    Car::FuelLevel = catalogue::kFullTank;
    Car::BackFlipBool = false;
    Car::FrontFlipBool = false;
    Car::CarInsideWater = false;
    Car::OneTime = false;
    Car::BodyColide = false;

    Probes::FrontTyreOnGround = false;
    Probes::BackTyreOnGround = false;
    Probes::FrontWheelMud = false;
    Probes::BackWheelMud = false;
    Probes::cardestroy = {};

    World::GenerateFuel = false;
    World::changemat = false;
    World::pointtaken = false;
    World::IntantDestroy = false;
}

}  // namespace kestrava::run
