// Tyre probes and roof and ground probes of a vehicle.
#pragma once

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/physics2d/physics2d.h"
#include "runstate/RunState.h"
#include "runstate/cached_part.h"

namespace kestrava {

/// One per tyre: how far the tyre is above the track and whether it runs in mud.
/// The ...TyreOnGround flags are true when that tyre is OFF the ground.
class DetectCollision : public kes::Component {
public:
    static constexpr const char* kClassName = "DetectCollision";

    bool FrontTyre = false;
    bool BackTyre = false;
    static inline bool& FrontTyreOnGround = run::Probes::FrontTyreOnGround;
    static inline bool& BackTyreOnGround = run::Probes::BackTyreOnGround;
    bool FrontIsGrounded = false;
    bool BackIsGrounded = false;
    static inline bool& FrontWheelMud = run::Probes::FrontWheelMud;
    static inline bool& BackWheelMud = run::Probes::BackWheelMud;
    uint32_t whatIsGround = 0;

    /// Clearance beyond the radius from which a tyre counts as airborne.
    static constexpr float kAirClearance = 1.5f;
    /// Reach beyond the radius within which a tyre touches mud.
    static constexpr float kMudReach = 0.5f;

    void start();
    void update();
    void onCollisionEnter2D(const kes::Collision2D& c);

    static void reflect(kes::ClassBuilder<DetectCollision>& c);

private:
    /// Casts down from the probe and updates one tyre's pair of flags.
    void probe(bool& clear, bool& mud);
    /// How far below the tyre's radius the short first cast reaches.
    static constexpr float kShortReach = kAirClearance + 1;
    CachedPart<kes::CircleCollider2D> circle_;
};

/// A roof trigger: touching a "Ground" surface removes the vehicle.
class FlipCheck : public kes::Component {
public:
    static constexpr const char* kClassName = "FlipCheck";

    kes::TemplateRef impactTemplate;
    kes::ClipPtr impact1;
    kes::Ref<kes::AudioSource> audio;
    static inline kes::Vec2& cardestroy = run::Probes::cardestroy;

    void start();
    void onTriggerEnter2D(kes::Collider2D& other);

    static void reflect(kes::ClassBuilder<FlipCheck>& c);
};

/// A ground overlap flag at a marker, with this object's circle radius.
class CheckGrounded : public kes::Component {
public:
    static constexpr const char* kClassName = "CheckGrounded";

    static inline kes::Ref<CheckGrounded> instance;
    bool isGrounded = false;
    kes::Ref<kes::GameObject> GroundCheck1;
    uint32_t ground_layers = 0;

    void awake();
    void fixedUpdate();

    static void reflect(kes::ClassBuilder<CheckGrounded>& c);
};

}  // namespace kestrava
