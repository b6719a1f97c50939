// 2D physics for scene objects: rigid bodies, colliders, joints, contact and
// trigger events and queries against layer masks, all in world units.
//
// Box2D does the work behind this header; nothing here exposes its types or
// its metres. Positions and lengths are world units, velocities units/s,
// accelerations units/s², forces kg·unit/s², torques kg·unit²/s², impulses
// kg·unit/s, angles degrees (anticlockwise), angular velocities degrees/s,
// masses kg.
//
// Bodies follow their object's Transform: after each physics step the layer
// writes the body pose into the Transform; a Transform write by game code is
// seen before the next step and teleports the body. Contact and trigger
// events are recorded during the step and delivered after it, so hooks may
// destroy objects, switch body types, toggle colliders and add joints.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/engine.h"

namespace kes {

class PhysicsWorld2D;
class Rigidbody2D;
class Collider2D;
class Joint2D;
namespace detail {
struct JointFrame;  // the two bodies and anchors a joint is built from (layer internal)
}

/// How a body moves: by forces and contacts, by its velocity only, or not at all.
enum class BodyType2D { Dynamic, Kinematic, Static };
/// Force: spread over the next step; Impulse: an instant change of momentum.
enum class ForceMode2D { Force, Impulse };
/// Continuous also sweeps the body against other moving bodies (a bullet).
enum class CollisionDetectionMode2D { Discrete, Continuous };

/// Rigidbody2D constraint bits.
namespace constraints2d {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kFreezePositionX = 1;
inline constexpr uint32_t kFreezePositionY = 2;
inline constexpr uint32_t kFreezeRotation = 4;
inline constexpr uint32_t kFreezePosition = kFreezePositionX | kFreezePositionY;
inline constexpr uint32_t kFreezeAll = kFreezePosition | kFreezeRotation;
}  // namespace constraints2d

/// Mask with every layer 0..31.
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
/// Bit mask of the given layers (0..31; others are ignored).
inline uint32_t layerMask(std::initializer_list<int> layers) {
    uint32_t m = 0;
    for (int l : layers)
        if (l >= 0 && l < 32) m |= 1u << l;
    return m;
}

/// One contact point of a collision, world units.
struct ContactPoint2D {
    /// Where the colliders touch.
    Vec2 point;
    /// Unit surface normal, pointing from the other collider towards ours.
    Vec2 normal;
};

/// What a contact hook learns; the pointers are valid during the hook only.
struct Collision2D {
    /// The other collider.
    Collider2D* collider = nullptr;
    /// The other collider's object.
    GameObject* gameObject = nullptr;
    /// The other collider's rigid body, or nullptr for a static collider.
    Rigidbody2D* rigidbody = nullptr;
    /// Our own collider in this contact.
    Collider2D* ownCollider = nullptr;
    /// Velocity of our body relative to the other's at the moment of contact, units/s.
    Vec2 relativeVelocity;
    /// Contact points at entry (empty on exit).
    std::vector<ContactPoint2D> contacts;
};

/// Result of a ray or line cast; false when nothing was hit.
struct RaycastHit2D {
    /// The collider hit, or nullptr.
    Collider2D* collider = nullptr;
    /// Where the ray met the collider, world units.
    Vec2 point;
    /// Surface normal at the hit point.
    Vec2 normal;
    /// Distance from the ray's origin, world units.
    float distance = 0;
    /// distance / the ray's length (0..1).
    float fraction = 0;
    /// The hit collider's object, or nullptr.
    GameObject* gameObject() const;
    /// The hit collider's rigid body, or nullptr.
    Rigidbody2D* rigidbody() const;
    /// True when something was hit.
    explicit operator bool() const { return collider != nullptr; }
};

/// Process-wide settings and queries against the active scene's world.
class Physics2D {
public:
    /// Length used for a ray of "unlimited" length, world units.
    static constexpr float kUnlimitedDistance = 1.0e6f;

    /// World gravity, units/s²; one value for every scene, default (0, -9.81).
    static Vec2 gravity();
    /// Sets the gravity of every world from the next step; non-finite values are refused.
    static void setGravity(Vec2 g);
    /// Whether colliders on layers a and b collide (default: every pair does).
    static bool getLayerCollision(int a, int b);
    /// Lets colliders on layers a and b collide or pass through each other.
    static void setLayerCollision(int a, int b, bool collide);
    /// Whether queries report trigger colliders (default true).
    static bool queriesHitTriggers();
    /// Includes or excludes triggers from every query.
    static void setQueriesHitTriggers(bool on);
    /// Puts gravity, the layer matrix and the trigger setting back to their defaults.
    static void resetSettings();

    /// The active scene's world.
    static PhysicsWorld2D& world();
    /// First collider along the ray; distance = infinity casts a very long ray.
    static RaycastHit2D raycast(Vec2 origin, Vec2 direction,
                                float distance = std::numeric_limits<float>::infinity(),
                                uint32_t mask = kAllLayers);
    /// First collider on the segment from a to b.
    static RaycastHit2D linecast(Vec2 a, Vec2 b, uint32_t mask = kAllLayers);
    /// A collider overlapping the circle, or nullptr.
    static Collider2D* overlapCircle(Vec2 point, float radius, uint32_t mask = kAllLayers);
    /// Every collider overlapping the circle.
    static std::vector<Collider2D*> overlapCircleAll(Vec2 point, float radius, uint32_t mask = kAllLayers);
    /// A collider containing the point, or nullptr (edges never contain points).
    static Collider2D* overlapPoint(Vec2 point, uint32_t mask = kAllLayers);
};

/// The physics world of one scene, made on first use by `scene.module<PhysicsWorld2D>()`.
class PhysicsWorld2D : public SceneModule {
public:
    /// Made by `scene.module<PhysicsWorld2D>()`; gravity comes from Physics2D::gravity().
    explicit PhysicsWorld2D(Scene& scene);
    /// Components still in the world leave the simulation.
    ~PhysicsWorld2D() override;
    PhysicsWorld2D(const PhysicsWorld2D&) = delete;
    PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

    /// Velocity solver iterations per step.
    int velocityIterations = 8;
    /// Position solver iterations per step.
    int positionIterations = 3;

    /// Syncs components, steps `dt` seconds, writes poses, then delivers the step's events.
    void fixedStep(float dt) override;
    /// Writes interpolated poses of bodies with interpolation on (Time::fixedAlpha).
    void afterPhysics() override;
    /// Brings the simulation up to date with components and transforms now (queries call it).
    void sync();

    /// See Physics2D::raycast.
    RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance = std::numeric_limits<float>::infinity(),
                         uint32_t mask = kAllLayers);
    /// See Physics2D::linecast.
    RaycastHit2D linecast(Vec2 a, Vec2 b, uint32_t mask = kAllLayers);
    /// See Physics2D::overlapCircle.
    Collider2D* overlapCircle(Vec2 point, float radius, uint32_t mask = kAllLayers);
    /// See Physics2D::overlapCircleAll.
    std::vector<Collider2D*> overlapCircleAll(Vec2 point, float radius, uint32_t mask = kAllLayers);
    /// See Physics2D::overlapPoint.
    Collider2D* overlapPoint(Vec2 point, uint32_t mask = kAllLayers);

    /// Bodies in the simulation (rigid bodies plus one per static collider).
    int bodyCount() const;
    /// Joints in the simulation.
    int jointCount() const;
    /// Events recorded and not yet delivered.
    size_t pendingEventCount() const;

    /// Whether work no body or query can see yet is spread over the steps (default on): a
    /// static collider out of every moving body's reach is built a few pieces a step, nearest
    /// first, and a removed static collider that touches nothing is freed a few a step. Off
    /// builds and frees everything at once, as it comes; switching off finishes what waits.
    bool spreading() const;
    /// Turns the spreading on or off.
    void setSpreading(bool on);
    /// Pieces of static colliders still waiting to be built (a long edge is cut into pieces).
    int waitingPieces() const;
    /// Bodies of removed static colliders still to be freed (already out of every query and contact).
    int bodiesToFree() const;

    /// The layer's internals; only the physics2d sources touch them.
    struct Impl;
    /// The internals (layer sources only).
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

/// A rigid body on its object; colliders on the object and its children shape it.
class Rigidbody2D : public Component {
public:
    static constexpr const char* kClassName = "Rigidbody2D";
    /// Leaves the world if still in it.
    ~Rigidbody2D() override;

    /// Dynamic, kinematic or static.
    BodyType2D bodyType() const { return type_; }
    /// Switches the body type at any time; to static stops the body where it is.
    void setBodyType(BodyType2D t);

    /// Linear velocity of the centre of mass, units/s.
    Vec2 velocity() const;
    /// Sets the linear velocity (non-finite values are refused), units/s.
    void setVelocity(Vec2 v);
    /// Angular velocity, degrees/s, anticlockwise positive.
    float angularVelocity() const;
    /// Sets the angular velocity, degrees/s.
    void setAngularVelocity(float degPerSecond);

    /// Mass, kg, whatever the area of the shapes (default 1).
    float mass() const { return mass_; }
    /// Sets the mass directly, kg (at least 0.0001).
    void setMass(float kg);
    /// Rotational inertia about the centre of mass, kg·unit² (0 unless dynamic).
    float inertia() const;
    /// Centre of mass in the body's frame (its object's position and rotation), units.
    Vec2 centerOfMass() const;
    /// Places the centre of mass in the body's frame, units; it stays there when shapes change.
    void setCenterOfMass(Vec2 local);
    /// Goes back to the centre of mass of the shapes.
    void resetCenterOfMass();
    /// Centre of mass in world coordinates, units.
    Vec2 worldCenterOfMass() const;

    /// Multiplier of world gravity for this body (default 1).
    float gravityScale() const { return gravityScale_; }
    /// Sets the gravity multiplier.
    void setGravityScale(float s);
    /// Linear damping, 1/s (default 0).
    float drag() const { return drag_; }
    /// Sets the linear damping, 1/s, at least 0.
    void setDrag(float d);
    /// Angular damping, 1/s (default 0.05).
    float angularDrag() const { return angularDrag_; }
    /// Sets the angular damping, 1/s, at least 0.
    void setAngularDrag(float d);
    /// Discrete or continuous collision detection.
    CollisionDetectionMode2D collisionDetection() const { return ccd_; }
    /// Sets the collision detection mode.
    void setCollisionDetection(CollisionDetectionMode2D m);
    /// Whether drawing reads a pose blended between the last two steps.
    bool interpolation() const { return interpolate_; }
    /// Turns pose interpolation on or off.
    void setInterpolation(bool on);
    /// Frozen axes, constraints2d bits.
    uint32_t constraints() const { return constraints_; }
    /// Freezes position x/y and rotation (constraints2d bits).
    void setConstraints(uint32_t bits);
    /// Shorthand for the rotation bit of the constraints.
    bool freezeRotation() const { return constraints_ & constraints2d::kFreezeRotation; }
    /// Sets or clears the rotation bit of the constraints.
    void setFreezeRotation(bool on);

    /// Pushes the centre of mass: over the next step (Force) or at once (Impulse).
    void addForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    /// Pushes at a world point, which also turns the body.
    void addForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
    /// Turns the body, kg·unit²/s² (Force) or kg·unit²/s (Impulse); positive is anticlockwise.
    void addTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

    /// Wakes the body.
    void wakeUp();
    /// Puts the body to sleep until something touches or pushes it.
    void sleep();
    /// Whether the body is awake.
    bool isAwake() const;

    /// Body position (its object's origin), world units.
    Vec2 position() const;
    /// Body angle, degrees 0 up to 360.
    float rotation() const;
    /// Teleports the body (and its transform) to a position.
    void setPosition(Vec2 p);
    /// Teleports the body (and its transform) to an angle, degrees.
    void setRotation(float degrees);
    /// Moves the body to the position during the next step, touching what lies between.
    void movePosition(Vec2 p);
    /// Turns the body to the angle during the next step, degrees.
    void moveRotation(float degrees);

    /// Set when a non-finite state froze the body; cleared by setBodyType.
    bool faulted() const { return faulted_; }

    /// Engine hook: the body joins its scene's world.
    void onEnable();
    /// Engine hook: the body leaves the world, with its fixtures and joints.
    void onDisable();
    /// Adds "velocity" [x, y] (units/s) and "bodyType" to the state dump.
    void dumpState(nlohmann::json& j) const;

    // Layer bookkeeping below; game code has no use for it.
    struct Native {
        PhysicsWorld2D* world = nullptr;
        void* body = nullptr;  // b2Body
        size_t index = 0;
        uint64_t stamp = 0;  // transform versions up the chain when last synced
        Vec2 prevPos, curPos;  // poses of the last two steps, world units
        float prevAngle = 0, curAngle = 0;
        Vec2 lockedPos;  // position held by frozen axes
        bool hasMoveTarget = false, hasMoveAngle = false;
        Vec2 moveTarget;
        float moveAngle = 0;
        bool moveRestore = false;
        Vec2 velocityBeforeMove;
        float angularBeforeMove = 0;
        bool typePending = false;
        bool massDirty = false;
        bool teleported = false;
        int depth = 0;
        // What the last full mass set-up worked out, kept while its inputs stay the same.
        struct MassSeen {
            bool known = false;
            float mass = 0;
            bool custom = false, fixedRotation = false;
            Vec2 center;
            const void* fixtures = nullptr;  // the body's first b2Fixture
            float shapeCenter[2] = {0, 0};  // Box2D's own centre of the shapes, metres
            float set[4] = {0, 0, 0, 0};  // the b2MassData handed over: mass, centre x, y, inertia
        } massSeen;
    } native_;

private:
    friend struct PhysicsWorld2D::Impl;
    BodyType2D type_ = BodyType2D::Dynamic;
    float mass_ = 1;
    bool customCenter_ = false;
    Vec2 center_;
    float gravityScale_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    CollisionDetectionMode2D ccd_ = CollisionDetectionMode2D::Discrete;
    bool interpolate_ = false;
    uint32_t constraints_ = 0;
    bool faulted_ = false;
    Vec2 velocity_;  // kept while the body is out of the simulation
    float angularVelocity_ = 0;
    void applyMass();
};

/// One piece of collider geometry in the collider's own space (world units, before the transform).
struct ColliderShape2D {
    /// Circle, closed outline or open polyline.
    enum class Kind { Circle, Polygon, Chain };
    /// What the piece is.
    Kind kind = Kind::Polygon;
    /// Circle: its centre; polygon: the outline (any winding, may be concave); chain: the polyline.
    std::vector<Vec2> points;
    /// Circle radius, units.
    float radius = 0;
    /// Chain: solid from both sides, or only from the left of its direction (the top for a path drawn left to right).
    bool twoSided = true;
};

/// Base of every 2D collider; its layer is its object's layer.
class Collider2D : public Component {
public:
    /// Leaves the world if still in it.
    ~Collider2D() override;

    /// Triggers report overlaps and push nothing.
    bool isTrigger() const { return trigger_; }
    /// Makes the collider a trigger or solid, at any time.
    void setTrigger(bool on);
    /// Shift of the shape in the object's space, units.
    Vec2 offset() const { return offset_; }
    /// Sets the shape's shift, units.
    void setOffset(Vec2 o);
    /// Friction coefficient (default 0.4).
    float friction() const { return friction_; }
    /// Sets the friction coefficient, at least 0.
    void setFriction(float f);
    /// Restitution, 0 (no bounce) to 1 (default 0).
    float bounciness() const { return bounciness_; }
    /// Sets the restitution, at least 0.
    void setBounciness(float b);
    /// The rigid body this collider moves with, or nullptr when it is static.
    Rigidbody2D* attachedRigidbody() const;
    /// The collider's layer (its object's).
    int layer() const;
    /// Whether the collider currently takes part in the simulation with at least one shape.
    bool inSimulation() const;
    /// Whether the world point lies inside the collider.
    bool overlapPoint(Vec2 worldPoint) const;

    /// The geometry to build, in the collider's space.
    virtual void shapes(std::vector<ColliderShape2D>& out) const = 0;
    /// A box holding every shape in the collider's space, and a radius (before scale) that circles
    /// reach past it, units; cheaper than the shapes, for knowing roughly where a collider lies.
    virtual void localBounds(Vec2& lo, Vec2& hi, float& radius) const;

    /// Engine hook: the collider joins the world (its shapes are built before the next step or query).
    void onEnable();
    /// Engine hook: the collider leaves the world; touching colliders get their exit events.
    void onDisable();

    // Layer bookkeeping below; game code has no use for it.
    struct Native {
        PhysicsWorld2D* world = nullptr;
        size_t index = 0;
        std::vector<void*> fixtures;  // b2Fixture
        void* ownBody = nullptr;  // b2Body of a static collider
        Rigidbody2D* owner = nullptr;
        bool dirty = true;
        uint64_t stamp = 0;
        Vec3 builtScale;
        int builtLayer = 0;
        void* plan = nullptr;  // ShapePlan while its shapes, or some of them, wait to be built
        const GameObject* root = nullptr;  // the root of its hierarchy when last grouped
        bool listed = false;  // on the world's list of colliders to look at in the next sync
    } native_;

protected:
    /// Asks the world to rebuild this collider's shapes before the next step or query.
    void markDirty();

private:
    bool trigger_ = false;
    Vec2 offset_;
    float friction_ = 0.4f;
    float bounciness_ = 0;
};

/// A circle.
class CircleCollider2D : public Collider2D {
public:
    static constexpr const char* kClassName = "CircleCollider2D";
    /// Radius before the object's scale, units (default 0.5).
    float radius() const { return radius_; }
    /// Sets the radius, at any time.
    void setRadius(float r);
    void shapes(std::vector<ColliderShape2D>& out) const override;
    void localBounds(Vec2& lo, Vec2& hi, float& radius) const override;
    /// Exposes the radius to the state dump.
    static void reflect(ClassBuilder<CircleCollider2D>& c);

private:
    float radius_ = 0.5f;
};

/// An axis-aligned box in the object's space.
class BoxCollider2D : public Collider2D {
public:
    static constexpr const char* kClassName = "BoxCollider2D";
    /// Width and height before the object's scale, units (default 1 x 1).
    Vec2 size() const { return size_; }
    /// Sets width and height.
    void setSize(Vec2 s);
    void shapes(std::vector<ColliderShape2D>& out) const override;
    void localBounds(Vec2& lo, Vec2& hi, float& radius) const override;
    /// Exposes the size to the state dump.
    static void reflect(ClassBuilder<BoxCollider2D>& c);

private:
    Vec2 size_{1, 1};
};

/// One or more closed outlines; concave ones are split into convex pieces.
class PolygonCollider2D : public Collider2D {
public:
    static constexpr const char* kClassName = "PolygonCollider2D";
    /// Number of outlines.
    int pathCount() const { return int(paths_.size()); }
    /// Resizes the outline list (new outlines are empty).
    void setPathCount(int n);
    /// Outline i, or an empty list.
    const std::vector<Vec2>& path(int i) const;
    /// Replaces outline i (the list grows as needed).
    void setPath(int i, std::vector<Vec2> points);
    /// Appends an outline.
    void addPath(std::vector<Vec2> points) { setPath(pathCount(), std::move(points)); }
    void shapes(std::vector<ColliderShape2D>& out) const override;
    void localBounds(Vec2& lo, Vec2& hi, float& radius) const override;

private:
    std::vector<std::vector<Vec2>> paths_;
};

/// An open polyline (a chain of edges), smooth for wheels rolling along it.
class EdgeCollider2D : public Collider2D {
public:
    static constexpr const char* kClassName = "EdgeCollider2D";
    /// The polyline's points.
    const std::vector<Vec2>& points() const { return points_; }
    /// Replaces the polyline.
    void setPoints(std::vector<Vec2> pts);
    /// Whether only the left side of the path's direction is solid (default: both sides).
    bool oneSided() const { return oneSided_; }
    /// Makes the polyline solid from one side only, or from both.
    void setOneSided(bool on);
    void shapes(std::vector<ColliderShape2D>& out) const override;
    void localBounds(Vec2& lo, Vec2& hi, float& radius) const override;

private:
    std::vector<Vec2> points_{{-0.5f, 0}, {0.5f, 0}};
    bool oneSided_ = false;
};

/// Base of the joints; a joint sits on an object with a Rigidbody2D and ties it to
/// `connectedBody` (or to a fixed world point when there is none).
class Joint2D : public Component {
public:
    /// Leaves the world if still in it.
    ~Joint2D() override;

    /// The other body, or nullptr for the world.
    Rigidbody2D* connectedBody() const { return connected_.get(); }
    /// Ties the joint to another body (nullptr: a fixed world point).
    void setConnectedBody(Rigidbody2D* rb);
    /// Joint point on this body, in its object's space, units.
    Vec2 anchor() const { return anchor_; }
    /// Sets the joint point on this body.
    void setAnchor(Vec2 a);
    /// Joint point on the connected body in its object's space (world point without one), units.
    Vec2 connectedAnchor() const { return connectedAnchor_; }
    /// Sets the connected point and stops deriving it from the anchor.
    void setConnectedAnchor(Vec2 a);
    /// Whether the connected anchor is taken from the anchor when the joint is built
    /// (default true for wheel and hinge joints, false for distance and spring joints).
    bool autoConfigureConnectedAnchor() const { return autoConnected_; }
    /// Turns the derivation of the connected anchor on or off.
    void setAutoConfigureConnectedAnchor(bool on);
    /// Whether the two joined bodies collide with each other (default false).
    bool enableCollision() const { return collide_; }
    /// Lets the joined bodies collide or not.
    void setEnableCollision(bool on);
    /// Whether the joint is in the simulation now.
    bool isBuilt() const { return native_.joint != nullptr; }

    /// Engine hook: the joint is built once both bodies are in the world.
    void onEnable();
    /// Engine hook: the joint leaves the world.
    void onDisable();

    // Layer bookkeeping below; game code has no use for it.
    struct Native {
        PhysicsWorld2D* world = nullptr;
        void* joint = nullptr;  // b2Joint
        size_t index = 0;
        bool dirty = true;
        bool refused = false;  // warned once about an impossible set-up
    } native_;
    /// Creates the simulated joint; returns it, opaque (layer internal).
    virtual void* build(const detail::JointFrame& f) = 0;
    /// Refreshes spring settings that depend on the bodies' masses, every step.
    virtual void refresh() {}
    /// Whether connectedBody was set to a body (as opposed to the world).
    bool wantsBody() const { return wantsBody_; }

protected:
    void markDirty();

private:
    friend struct PhysicsWorld2D::Impl;
    Ref<Rigidbody2D> connected_;
    bool wantsBody_ = false;
    Vec2 anchor_;
    Vec2 connectedAnchor_;
    bool autoConnected_ = true;
    bool collide_ = false;
};

/// Suspension of a wheel joint.
struct JointSuspension2D {
    /// Direction the wheel travels on its spring, degrees in the body's frame (90: along its up axis).
    float angle = 90;
    /// 0: no damping, 1: critical damping.
    float dampingRatio = 0.7f;
    /// Spring frequency, Hz (0: no spring, the wheel slides freely).
    float frequency = 2;
};

/// Joint motor.
struct JointMotor2D {
    /// Target speed, degrees/s.
    float motorSpeed = 0;
    /// Largest torque the motor may use, kg·unit²/s².
    float maxMotorTorque = 10000;
};

/// A wheel on a spring: the connected body slides along the suspension axis and spins freely.
class WheelJoint2D : public Joint2D {
public:
    static constexpr const char* kClassName = "WheelJoint2D";
    /// The suspension settings.
    JointSuspension2D suspension() const { return suspension_; }
    /// Sets the suspension; takes effect on the running joint.
    void setSuspension(JointSuspension2D s);
    /// Whether the motor drives the wheel (default off).
    bool useMotor() const { return useMotor_; }
    /// Turns the motor on or off.
    void setUseMotor(bool on);
    /// The motor settings.
    JointMotor2D motor() const { return motor_; }
    /// Sets the motor settings.
    void setMotor(JointMotor2D m);
    /// Displacement of the wheel along the axis from its rest point, units.
    float jointTranslation() const;
    /// Wheel spin relative to the body, degrees/s.
    float jointSpeed() const;

    void* build(const detail::JointFrame& f) override;
    void refresh() override;

private:
    JointSuspension2D suspension_;
    bool useMotor_ = false;
    JointMotor2D motor_;
};

/// A pin: the bodies share a point and turn about it.
class HingeJoint2D : public Joint2D {
public:
    static constexpr const char* kClassName = "HingeJoint2D";
    /// Whether the motor drives the hinge (default off).
    bool useMotor() const { return useMotor_; }
    /// Turns the motor on or off.
    void setUseMotor(bool on);
    /// The motor settings.
    JointMotor2D motor() const { return motor_; }
    /// Sets the motor settings.
    void setMotor(JointMotor2D m);
    /// Whether the relative angle is limited (default off).
    bool useLimits() const { return useLimits_; }
    /// Turns the angle limits on or off.
    void setUseLimits(bool on);
    /// Lowest and highest relative angle, degrees.
    Vec2 limits() const { return limits_; }
    /// Sets the limits (x: lower, y: upper), degrees.
    void setLimits(float lower, float upper);
    /// Relative angle of the connected body since the joint was built, degrees.
    float jointAngle() const;

    void* build(const detail::JointFrame& f) override;

private:
    bool useMotor_ = false;
    JointMotor2D motor_;
    bool useLimits_ = false;
    Vec2 limits_;
};

/// Keeps the anchors at a distance, rigidly or up to a maximum (a rope).
class DistanceJoint2D : public Joint2D {
public:
    static constexpr const char* kClassName = "DistanceJoint2D";
    /// The connected anchor is the connected body's origin unless set.
    DistanceJoint2D() { setAutoConfigureConnectedAnchor(false); }
    /// Distance between the anchors, units.
    float distance() const { return distance_; }
    /// Sets the distance and stops deriving it from the bodies' placement.
    void setDistance(float d);
    /// Whether the distance is taken from the bodies' placement when built (default true).
    bool autoConfigureDistance() const { return autoDistance_; }
    /// Turns the distance derivation on or off.
    void setAutoConfigureDistance(bool on);
    /// Only stops the anchors from moving further apart (default false).
    bool maxDistanceOnly() const { return maxOnly_; }
    /// Makes the joint a rope (true) or a rigid rod (false).
    void setMaxDistanceOnly(bool on);

    void* build(const detail::JointFrame& f) override;

private:
    float distance_ = 1;
    bool autoDistance_ = true;
    bool maxOnly_ = false;
};

/// A damped spring between the anchors.
class SpringJoint2D : public Joint2D {
public:
    static constexpr const char* kClassName = "SpringJoint2D";
    /// The connected anchor is the connected body's origin unless set.
    SpringJoint2D() { setAutoConfigureConnectedAnchor(false); }
    /// Rest length, units.
    float distance() const { return distance_; }
    /// Sets the rest length and stops deriving it from the bodies' placement.
    void setDistance(float d);
    /// Whether the rest length is taken from the bodies' placement when built (default true).
    bool autoConfigureDistance() const { return autoDistance_; }
    /// Turns the rest length derivation on or off.
    void setAutoConfigureDistance(bool on);
    /// 0: no damping, 1: critical damping.
    float dampingRatio() const { return dampingRatio_; }
    /// Sets the damping ratio.
    void setDampingRatio(float r);
    /// Spring frequency, Hz (0: a rigid rod).
    float frequency() const { return frequency_; }
    /// Sets the spring frequency.
    void setFrequency(float hz);

    void* build(const detail::JointFrame& f) override;
    void refresh() override;

private:
    float distance_ = 1;
    bool autoDistance_ = true;
    float dampingRatio_ = 0;
    float frequency_ = 1;
};

}  // namespace kes
