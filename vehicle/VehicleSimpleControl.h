// The vehicle body's controller: assembly from the template and the stored
// upgrades, the velocity drive, the rotation torque, fuel, boost, distance,
// roof crashes, flips and the engine note. One live vehicle at a time.
#pragma once

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/particles.h"
#include "runstate/RunState.h"
#include "runstate/cached_part.h"
#include "vehicle/drive_rules.h"

namespace kestrava {

nlohmann::json toJson(const Wheel_Options& w);

class VehicleSimpleControl : public run::Vehicle {
public:
    static constexpr const char* kClassName = "VehicleSimpleControl";

    // --- editor fields, in declaration order
    float maxSpeed = 40;
    float aceleration = 0.6f;
    float breakForce = 1;
    bool reverse = true;
    float reverseMaxSpeed = 15;
    float frontForce = 0, backForce = 0;
    bool wheelie = false;
    std::vector<kes::Ref<kes::GameObject>> wheels;
    uint32_t whatIsGround = 0;
    Wheel_Options wheelOptions;
    kes::ClipPtr engineSound;
    float torqueforce = 2000;
    float torqueforce1 = 2000;
    int VehicleGravityForce = 3;
    int VehicleMass = 20;
    kes::Ref<kes::ParticleEmitter> ps1, ps2;
    kes::Ref<kes::GameObject> COM;
    kes::MaterialPtr DirtMaterial;
    kes::Ref<kes::ParticleEmitter> Smoke;

    // --- run-time fields
    bool grounded = false;
    float torqueDir = 0;
    bool flip = false;
    float t = 0;
    float speed = 0.5f;
    bool a = false;
    bool RacePress = false;
    bool BrakePress = false;
    int inputaxis = 0;
    kes::Ref<kes::Camera> CameraMain;

    // --- class-wide state
    static inline kes::Ref<run::Vehicle>& _instance = run::Car::live;
    static inline kes::Vec3& StartPosition = run::Car::StartPosition;
    static inline float& DistanceCovered = run::Car::DistanceCovered;
    static inline float& FuelLevel = run::Car::FuelLevel;
    static inline bool& BackFlipBool = run::Car::BackFlipBool;
    static inline bool& FrontFlipBool = run::Car::FrontFlipBool;
    static inline bool& CarInsideWater = run::Car::CarInsideWater;
    static inline bool& OneTime = run::Car::OneTime;
    static inline bool& BodyColide = run::Car::BodyColide;

    /// The live vehicle: VehicleSimpleControl is the only kind of run::Vehicle.
    static VehicleSimpleControl* Instance() { return static_cast<VehicleSimpleControl*>(_instance.get()); }

    void awake();
    void start();
    void update();
    void fixedUpdate();
    void lateUpdate();
    void onCollisionEnter2D(const kes::Collision2D& c);
    void onCollisionExit2D(const kes::Collision2D& c);

    void AcelerateVehicle();
    bool IsGrounded();
    void UpdateEngineSound();
    void RotateVehicle();
    void ConsumeFuel();
    void attachWheel(int wheelPosition);
    void DestroyBike() override;

    /// The mass and gravity regime of the late tick.
    void applyMassRegime();
    /// Damping of the body and wheels while the vehicle rolls on the ground off the pedals.
    void applyCoastingDrag();

    static void reflect(kes::ClassBuilder<VehicleSimpleControl>& c);

    /// Frames per physics step at 60 frames and 50 steps per second: the pedal
    /// torque of one frame counts this many times in every step.
    static constexpr float kTorqueFramesPerStep = 60.0f / 50.0f;

private:
    static constexpr float kEngineVolumeRate = 8;  ///< per second
    static constexpr float kLoosePartDrag = 0.2f, kLoosePartAngularDrag = 3;
    static constexpr float kCoastDrag = 0.1f, kCoastRollingDrag = 0.25f;  ///< per second
    static constexpr float kFreeWheelDrag = 0.05f;  ///< a wheel's angular drag otherwise
    float engineVolume_ = 0.3f;
    float heldTorque_ = 0;  ///< the late tick's pedal torque, applied in each physics step
    // The parts read several times a frame, found once.
    mutable CachedPart<kes::Rigidbody2D> body_;
    mutable CachedPart<kes::AudioSource> source_;
    struct WheelParts {
        CachedPart<kes::Rigidbody2D> body;
        CachedPart<kes::CircleCollider2D> circle;
    };
    mutable std::vector<WheelParts> wheelParts_;
    kes::Rigidbody2D* body() const { return body_.of(gameObject()); }
    kes::AudioSource* source() const { return source_.of(gameObject()); }
    WheelParts& wheelParts(size_t i) const;
    kes::Rigidbody2D* wheelBody(size_t i) const;
    void applyBoostChange();
    /// Whether a collider still rides on the body once the wreck has flung child 0 and the wheels.
    bool keepsAShapeAfterTheWreck() const;
    DriveTuning tuning() const;
};

}  // namespace kestrava
