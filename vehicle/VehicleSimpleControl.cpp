/*
 * Carries one vehicle from pedal flags to physics, sound, camera and failure. Start applies the
 * stored upgrades and then joins the wheels. Each frame reads the pedals, burns fuel, checks for a
 * crash and measures ground contact; the late pass then picks the torque to hold and the masses.
 * Physics steps use that torque, the pedal direction and the grounded flag as the latest frame
 * left them. A wreck happens once and disables the component, while failure and low fuel are kept
 * in shared run state.
 */
#include "vehicle/VehicleSimpleControl.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "runstate/camera_lead.h"
#include "vehicle/DetectCollision.h"
#include "vehicle/ExplosionForce2D.h"
#include "runstate/layers.h"

namespace kestrava {

using namespace kes;

nlohmann::json toJson(const Wheel_Options& w) {
    return {{"dampingRatio", w.dampingRatio},
            {"frequency", w.frequency},
            {"mass", w.mass},
            {"gravityScale", w.gravityScale}};
}

VehicleSimpleControl::WheelParts& VehicleSimpleControl::wheelParts(size_t i) const {
    // The cache grows on demand, so it needs no set-up when wheels are assigned. Do not keep the
    // returned reference across a call with a higher index, which may resize the list.
    if (wheelParts_.size() <= i) wheelParts_.resize(i + 1);
    return wheelParts_[i];
}

Rigidbody2D* VehicleSimpleControl::wheelBody(size_t i) const {
    // The range check lets callers ask for a fixed pair of wheels even when `wheels` is shorter or
    // has been cleared.
    if (i >= wheels.size()) return nullptr;
    auto* w = wheels[i].get();
    return w ? wheelParts(i).body.of(*w) : nullptr;
}

DriveTuning VehicleSimpleControl::tuning() const {
    // Filled by position, so the order here has to match the order in which DriveTuning declares
    // its members.
    return {maxSpeed, aceleration, breakForce, reverseMaxSpeed, VehicleGravityForce, VehicleMass, wheelOptions};
}

void VehicleSimpleControl::awake() {
    _instance = this;
    auto* src = getComponent<AudioSource>();
    if (!body() && !src) src = &gameObject().addComponent<AudioSource>();
    if (engineSound && src) src->setClip(engineSound);
}

void VehicleSimpleControl::start() {
    // The contact, flip and water flags are static and would otherwise carry over from an earlier
    // vehicle.
    BodyColide = false;
    BackFlipBool = false;
    FrontFlipBool = false;
    CarInsideWater = false;
    OneTime = false;
    inputaxis = 0;
    a = false;
    CameraMain = Camera::main();

    // The result overwrites the fields it was computed from, so this may run only once per
    // vehicle: a second pass would take the upgraded values as its base. It also has to come
    // before the wheels are attached, because `attachWheel` reads `wheelOptions`.
    DriveTuning up = applyUpgrades(tuning(), readUpgradeLevels(run::Game::Car_number), run::Game::EnvirenmentNo);
    maxSpeed = up.maxSpeed;
    aceleration = up.aceleration;
    breakForce = up.breakForce;
    reverseMaxSpeed = up.reverseMaxSpeed;
    VehicleGravityForce = up.VehicleGravityForce;
    VehicleMass = up.VehicleMass;
    wheelOptions = up.wheelOptions;

    // The level is static too; without the refill, an empty tank from an earlier run would fail
    // this one in its first frame.
    FuelLevel = catalogue::kFullTank;

    if (auto* rb = body(); rb && COM) {
        Vec3 c = COM->transform().localPosition();
        rb->setCenterOfMass({c.x, c.y});
    }

    for (size_t i = 0; i < wheels.size(); ++i) {
        GameObject* w = wheels[i].get();
        if (!w) {
            // One unassigned wheel empties the whole list, so later loops over `wheels` find
            // nothing to do. The early return also skips starting the engine sound below.
            wheels.clear();
            debugLog().info("Wheel not assigned.");
            return;
        }
        if (!w->getComponent<CircleCollider2D>()) {
            wheels.clear();
            debugLog().info("Circle collider no assigned to the wheel.");
            return;
        }
        attachWheel(int(i));
    }

    if (auto* src = getComponent<AudioSource>()) {
        src->setLoop(true);
        src->play();
    }
}

// Joins one wheel to the vehicle with a new joint anchored at the wheel's local position, and
// gives the wheel a body if it has none. An index out of range or an unassigned wheel is ignored.
// Each call adds another joint, so a wheel should be attached only once.
void VehicleSimpleControl::attachWheel(int wheelPosition) {
    if (wheelPosition < 0 || size_t(wheelPosition) >= wheels.size()) return;
    GameObject* w = wheels[size_t(wheelPosition)].get();
    if (!w) return;
    auto& joint = gameObject().addComponent<WheelJoint2D>();
    auto* wrb = w->getComponent<Rigidbody2D>();
    if (!wrb) wrb = &w->addComponent<Rigidbody2D>();
    joint.setConnectedBody(wrb);
    joint.setSuspension({90, wheelOptions.dampingRatio, wheelOptions.frequency});
    Vec3 lp = w->transform().localPosition();
    joint.setAnchor({lp.x, lp.y});
    wrb->setMass(wheelOptions.mass);
    wrb->setGravityScale(wheelOptions.gravityScale);
    wrb->setCollisionDetection(CollisionDetectionMode2D::Continuous);
}

// Adds the boost to the tuning when `BostStart` is on and takes the same amounts away when it is
// off. The two branches have to alternate, with the upgrade levels unchanged in between, or the
// tuning drifts. With `farward` and `engine` both at 10, the top speeds move by 110 and
// acceleration and braking by 7.
void VehicleSimpleControl::applyBoostChange() {
    const UpgradeLevels lv = readUpgradeLevels(run::Game::Car_number);
    const float F = float(lv.farward), E = float(lv.engine);
    GameObject* looks = gameObject().child(0);
    GameObject* normal = looks ? looks->child(0) : nullptr;
    GameObject* boosted = looks ? looks->child(1) : nullptr;
    if (run::Game::BostStart) {
        debugLog().info("b");
        // Clears the request, so the next frame does not add the boost a second time.
        OneTime = false;
        maxSpeed += F + 100;
        reverseMaxSpeed += F + 100;
        aceleration += E / 5 + 5;
        breakForce += E / 5 + 5;
        if (normal) normal->setActive(false);
        if (boosted) boosted->setActive(true);
    } else {
        maxSpeed -= F + 100;
        reverseMaxSpeed -= F + 100;
        aceleration -= E / 5 + 5;
        breakForce -= E / 5 + 5;
        debugLog().info("a");
        if (normal) normal->setActive(true);
        if (boosted) boosted->setActive(false);
        OneTime = false;
    }
}

void VehicleSimpleControl::update() {
    auto* rb = body();
    const Vec2 v = rb ? rb->velocity() : Vec2{};
    const float speedNow = v.length();

    // The brake wins when both pedals are held.
    inputaxis = BrakePress ? -1 : (RacePress ? 1 : 0);

    // A standing vehicle still smokes at a rate of 1; at a speed of 20 the rate is 6.
    if (auto* s = Smoke.get()) s->setEmissionRate(speedNow * 0.25f + 1);

    if (OneTime) applyBoostChange();

    // The clock is built anew each frame from the stored values, so all three results must be
    // written back or their progress is lost.
    FuelClock clock{t, FuelLevel, run::Game::LowFuelInidication};
    clock.tick(gameTime().deltaTime, CarInsideWater);
    t = clock.t;
    FuelLevel = clock.FuelLevel;
    run::Game::LowFuelInidication = clock.LowFuel;

    const float z = transform().rotationZ();
    if (roofCrash(z, BodyColide)) {
        run::Game::Level_fail = true;
        // The call returns here, so the rest of this frame's update still runs on the wrecked
        // vehicle.
        DestroyBike();
    }

    // The tank counts as empty at 1, not at 0. Running dry only marks the failure and leaves the
    // vehicle in one piece.
    if (FuelLevel <= 1 && !run::Game::Level_fail) run::Game::Level_fail = true;

    DistanceCovered = distanceFrom(transform().position().x, StartPosition.x);

    UpdateEngineSound();
    // Sets `grounded` once a frame; the physics steps that follow reuse it for drive and drag.
    IsGrounded();
    torqueDir = float(inputaxis);

    if (DirtMaterial)
        if (auto* gm = run::controller())
            if (auto colour = gm->trackColor(run::Game::EnvirenmentNo)) DirtMaterial->setColor(*colour);

    if (auto* p = ps1.get()) p->setEmissionRate(DetectCollision::BackWheelMud ? speedNow : 0);
    if (auto* p = ps2.get()) p->setEmissionRate(DetectCollision::FrontWheelMud ? speedNow : 0);

    FlipWatch flips{flip, BackFlipBool, FrontFlipBool};
    flips.tick(z);
    flip = flips.flip;
    BackFlipBool = flips.BackFlipBool;
    FrontFlipBool = flips.FrontFlipBool;
}

bool VehicleSimpleControl::IsGrounded() {
    grounded = false;
    for (size_t i = 0; i < wheels.size(); ++i) {
        GameObject* w = wheels[i].get();
        if (!w) continue;
        auto* circle = wheelParts(i).circle.of(*w);
        if (!circle) continue;
        // Only the x scale is used, which presumes evenly scaled wheels: a radius of 0.5 at scale
        // 2 tests a circle of 1.0.
        const float r = circle->radius() * w->transform().localScale().x;
        if (Physics2D::overlapCircle(w->transform().position().xy(), r, whatIsGround)) {
            grounded = true;
            // One touching wheel is enough, so the remaining overlap tests are saved.
            break;
        }
    }
    return grounded;
}

void VehicleSimpleControl::UpdateEngineSound() {
    auto* rb = body();
    speed = enginePitch(rb ? rb->velocity().length() : 0);
    if (auto* src = source()) {
        src->setPitch(speed);
        // The loudness follows the pedal, eased so a press swells rather than jumps.
        const float k = std::min(1.0f, gameTime().deltaTime * kEngineVolumeRate);
        // Closes a share of the remaining gap: with k at 0.1, a target of 1 is approached as 0.1,
        // then 0.19. Capping k at 1 keeps a long frame from overshooting.
        engineVolume_ += (engineLoudness(inputaxis, speed) - engineVolume_) * k;
        src->setVolume(engineVolume_);
    }
}

void VehicleSimpleControl::fixedUpdate() {
    // The pedal torque of the latest frame, the same in every step however
    // many frames fell in it: a press turns the body alike at any frame rate.
    if (auto* rb = body(); rb && heldTorque_ != 0) rb->addTorque(heldTorque_ * kTorqueFramesPerStep);
    AcelerateVehicle();
    applyCoastingDrag();
}

void VehicleSimpleControl::applyCoastingDrag() {
    // Off the pedals on the ground the vehicle rolls to a stop (air drag and
    // rolling resistance); the pedals set the speed themselves, and a jump
    // keeps all of its flight.
    const bool coasting = grounded && inputaxis == 0;
    // The 0 is written as well, so the drag lifts in the next step once a pedal is pressed or the
    // vehicle is airborne.
    if (auto* rb = body()) rb->setDrag(coasting ? kCoastDrag : 0);
    for (size_t i = 0; i < wheels.size(); ++i)
        if (auto* w = wheelBody(i)) {
            w->setDrag(coasting ? kCoastDrag : 0);
            w->setAngularDrag(coasting ? kCoastRollingDrag : kFreeWheelDrag);
        }
}

void VehicleSimpleControl::AcelerateVehicle() {
    auto* rb = body();
    if (!rb) return;
    const Vec2 v = rb->velocity();
    // Only the horizontal speed is driven; the vertical part is passed through so that falls and
    // jumps are left to the physics.
    const float vx = driveStepX(v.x, inputaxis, grounded, aceleration, breakForce, maxSpeed, reverse, reverseMaxSpeed);
    if (vx != v.x) rb->setVelocity({vx, v.y});
}

void VehicleSimpleControl::lateUpdate() {
    // The camera glides after the pose that is drawn, every frame.
    if (auto* cam = CameraMain.get())
        cam->transform().setPosition(
            followFrame(cam->transform().position(), transform().position(), gameTime().deltaTime));
    if (auto* rb = body()) {
        // The exact comparison works because `update` copies the direction from an integer -1, 0
        // or 1, which a float holds exactly.
        if (torqueDir == 1) {
            heldTorque_ = torqueforce1 * 1;
            rb->setAngularDrag(0.01f);
        } else if (torqueDir == -1) {
            heldTorque_ = torqueforce * -1;
            rb->setAngularDrag(0.01f);
        } else {
            // Has to be reset here, or the physics steps would go on turning the body after the
            // pedal is released.
            heldTorque_ = 0;
        }
    }
    applyMassRegime();
}

// Rewrites the mass and gravity of the body and the first two wheels in each late pass, from the
// shared tyre flags. For those wheels the values set in `attachWheel` therefore last only until
// the first pass.
void VehicleSimpleControl::applyMassRegime() {
    auto* rb = body();
    if (!rb) return;
    const MassRegime m = massRegime(DetectCollision::FrontTyreOnGround, DetectCollision::BackTyreOnGround,
                                    run::Game::GravityScale, tuning());
    if (m.nearTrack) rb->setAngularDrag(0.01f);
    for (size_t i = 0; i < 2; ++i)
        if (auto* w = wheelBody(i)) {
            w->setMass(m.wheelMass);
            w->setGravityScale(m.wheelGravity);
        }
    rb->setMass(m.bodyMass);
    rb->setGravityScale(m.bodyGravity);
}

// Tilts the body from the vertical axis, but only at a forward speed above twice `aceleration`,
// and on the ground only with `wheelie` set. The spin limit stops further torque in the same
// direction: with a `frontForce` of 3, none is added once the angular velocity has reached -30.
void VehicleSimpleControl::RotateVehicle() {
    auto* rb = body();
    auto* in = InputSystem::current();
    if (!rb || !in) return;
    const Vec2 v = rb->velocity();
    const float w = rb->angularVelocity();
    const float y = in->getAxis("Vertical");
    const bool held = grounded && !wheelie;
    if (y > 0 && v.x > 2 * aceleration) {
        if (!held && w > -10 * frontForce) rb->addTorque(-frontForce);
    } else if (y < 0 && v.x > 2 * aceleration) {
        if (!held && w < 10 * backForce) rb->addTorque(backForce);
    }
}

// Takes one unit outside the clock, with no check of its own; the next `update` notices a tank
// that has run low.
void VehicleSimpleControl::ConsumeFuel() { FuelLevel -= 1; }

// Takes the vehicle apart: the body is stopped and made light, the first two joints are released,
// and the wheels and child 0 are thrown off. The flag `a` makes repeated calls harmless, since a
// roof crash and a deadly contact can both lead here.
void VehicleSimpleControl::DestroyBike() {
    if (a) return;
    a = true;
    if (auto* rb = body()) {
        rb->setInterpolation(false);
        rb->setMass(1);
        rb->setGravityScale(1);
        rb->setDrag(0);
        rb->setAngularDrag(25);
        rb->setVelocity({0, 0});
    }
    auto joints = gameObject().getComponents<WheelJoint2D>();
    for (size_t i = 0; i < joints.size() && i < 2; ++i) joints[i]->setEnabled(false);
    auto fling = [](GameObject* o) {
        if (!o) return;
        // Loose parts settle where they land instead of rolling on for ever.
        if (auto* rb = o->getComponent<Rigidbody2D>()) {
            rb->setDrag(kLoosePartDrag);
            rb->setAngularDrag(kLoosePartAngularDrag);
        }
        // Switching this component on lets its `start` throw the part. A part without it just
        // comes loose and is slowed by the drag above.
        if (auto* e = o->getComponent<ExplosionForce2D>()) e->setEnabled(true);
    };
    for (size_t i = 0; i < wheels.size() && i < 2; ++i) fling(wheels[i].get());
    fling(gameObject().child(0));
    // The hull went with child 0 and lands where it falls; when what is left
    // of the body has no shape of its own to land on, it is held still, so it
    // does not fall through the ground and reads as stopped.
    if (auto* rb = body(); rb && !keepsAShapeAfterTheWreck()) {
        rb->setBodyType(BodyType2D::Kinematic);
        rb->setVelocity({0, 0});
        rb->setAngularVelocity(0);
    }
    if (auto* src = getComponent<AudioSource>()) src->stop();
    // Switched off so that the late and physics passes do not write driving masses, gravity and
    // drag over the wreck's values.
    setEnabled(false);
}

// Follows each collider up through its parents to the vehicle. It counts only if no object on the
// way has a body of its own and none is child 0, which is thrown off. A wheel with its own body is
// thus ruled out, a plain collider child counts, and a collider on the vehicle itself skips the
// walk and counts at once.
bool VehicleSimpleControl::keepsAShapeAfterTheWreck() const {
    GameObject* hull = gameObject().child(0);
    for (auto* c : gameObject().getComponentsInChildren<Collider2D>()) {
        GameObject* o = &c->gameObject();
        bool ownBody = false, flung = false;
        for (GameObject* up = o; up && up != &gameObject(); up = up->parent()) {
            ownBody = ownBody || up->getComponent<Rigidbody2D>();
            flung = flung || up == hull;
        }
        if (!ownBody && !flung) return true;
    }
    return false;
}

void VehicleSimpleControl::onCollisionEnter2D(const Collision2D& c) {
    // Any contact raises the flag that `roofCrash` is given together with the angle; a contact on
    // the deadly layer wrecks the vehicle at any angle.
    BodyColide = true;
    if (c.gameObject && c.gameObject->layer == kDeadlyLayer) {
        DestroyBike();
        run::Game::Level_fail = true;
    }
}

void VehicleSimpleControl::onCollisionExit2D(const Collision2D&) { BodyColide = false; }

void VehicleSimpleControl::reflect(ClassBuilder<VehicleSimpleControl>& c) {
    c.global("_instance", [] { return kes::toJson(_instance); });
    c.global("StartPosition", &StartPosition);
    c.global("DistanceCovered", &DistanceCovered);
    c.global("FuelLevel", &FuelLevel);
    c.global("BackFlipBool", &BackFlipBool);
    c.global("FrontFlipBool", &FrontFlipBool);
    c.global("CarInsideWater", &CarInsideWater);
    c.global("OneTime", &OneTime);
    c.global("BodyColide", &BodyColide);
    using V = VehicleSimpleControl;
    c.field("maxSpeed", &V::maxSpeed);
    c.field("aceleration", &V::aceleration);
    c.field("breakForce", &V::breakForce);
    c.field("reverse", &V::reverse);
    c.field("reverseMaxSpeed", &V::reverseMaxSpeed);
    c.field("frontForce", &V::frontForce);
    c.field("backForce", &V::backForce);
    c.field("wheelie", &V::wheelie);
    c.field("wheels", &V::wheels);
    c.field("whatIsGround", &V::whatIsGround);
    c.field("wheelOptions", &V::wheelOptions);
    c.field("torqueforce", &V::torqueforce);
    c.field("torqueforce1", &V::torqueforce1);
    c.field("VehicleGravityForce", &V::VehicleGravityForce);
    c.field("VehicleMass", &V::VehicleMass);
    c.field("ps1", &V::ps1);
    c.field("ps2", &V::ps2);
    c.field("COM", &V::COM);
    c.field("Smoke", &V::Smoke);
    c.field("grounded", &V::grounded);
    c.field("torqueDir", &V::torqueDir);
    c.field("flip", &V::flip);
    c.field("t", &V::t);
    c.field("speed", &V::speed);
    c.field("a", &V::a);
    c.field("RacePress", &V::RacePress);
    c.field("BrakePress", &V::BrakePress);
    c.field("inputaxis", &V::inputaxis);
    c.field("CameraMain", &V::CameraMain);
    c.op("AcelerateVehicle", &V::AcelerateVehicle);
    c.op("UpdateEngineSound", &V::UpdateEngineSound);
    c.op("RotateVehicle", &V::RotateVehicle);
    c.op("ConsumeFuel", &V::ConsumeFuel);
    c.op("attachWheel", &V::attachWheel);
    c.op("DestroyBike", &V::DestroyBike);
    c.instance([] { return Instance(); });
}

}  // namespace kestrava
