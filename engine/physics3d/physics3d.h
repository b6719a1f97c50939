// 3D physics for scene objects: rigid bodies, box, sphere, capsule and mesh
// colliders, contact and trigger events and ray casts, in world units.
//
// Bullet does the work behind this header; nothing here exposes its types.
// Positions and lengths are world units (one unit is one metre to Bullet),
// velocities units/s, angular velocities degrees/s, masses kg.
//
// Bodies follow their object's Transform: after each physics step the layer
// writes the body pose into the Transform; a Transform write by game code is
// seen before the next step and teleports the body. Contact and trigger
// events are recorded during the step and delivered after it, so hooks may
// destroy objects, switch body types and freeze axes.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/engine.h"

namespace kes {

class PhysicsWorld3D;
class Rigidbody3D;
class Collider3D;

/// How a body moves: by forces and contacts, by its velocity only, or not at all.
enum class BodyType3D { Dynamic, Kinematic, Static };
/// Continuous sweeps a fast body along its step so it cannot pass through thin walls.
enum class CollisionDetectionMode3D { Discrete, Continuous };
/// Force and Acceleration spread over the next step; Impulse and VelocityChange act at once.
/// Acceleration and VelocityChange ignore the mass.
enum class ForceMode3D { Force, Impulse, Acceleration, VelocityChange };

/// Rigidbody3D constraint bits.
namespace constraints3d {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kFreezePositionX = 1;
inline constexpr uint32_t kFreezePositionY = 2;
inline constexpr uint32_t kFreezePositionZ = 4;
inline constexpr uint32_t kFreezeRotationX = 8;
inline constexpr uint32_t kFreezeRotationY = 16;
inline constexpr uint32_t kFreezeRotationZ = 32;
inline constexpr uint32_t kFreezePosition = 7;
inline constexpr uint32_t kFreezeRotation = 56;
inline constexpr uint32_t kFreezeAll = 63;
}  // namespace constraints3d

/// One contact point of a collision, world units.
struct ContactPoint3D {
    /// Where the colliders touch (on the other collider's surface).
    Vec3 point;
    /// Unit surface normal, pointing from the other collider towards ours.
    Vec3 normal;
    /// Penetration as a negative number, a gap as a positive one, units.
    float separation = 0;
};

/// What a contact hook learns; the pointers are valid during the hook only.
struct Collision3D {
    /// The other collider.
    Collider3D* collider = nullptr;
    /// The other collider's object.
    GameObject* gameObject = nullptr;
    /// The other collider's rigid body, or nullptr for a static collider.
    Rigidbody3D* rigidbody = nullptr;
    /// Our own collider in this contact.
    Collider3D* ownCollider = nullptr;
    /// Velocity of our body relative to the other's, units/s.
    Vec3 relativeVelocity;
    /// Contact points (empty on exit).
    std::vector<ContactPoint3D> contacts;
};

/// Result of a ray cast; false when nothing was hit.
struct RaycastHit3D {
    Collider3D* collider = nullptr;
    /// Where the ray met the collider, world units.
    Vec3 point;
    /// Surface normal at the hit point.
    Vec3 normal;
    /// Distance from the ray's origin, world units.
    float distance = 0;
    /// The hit collider's object, or nullptr.
    GameObject* gameObject() const;
    /// The hit collider's rigid body, or nullptr.
    Rigidbody3D* rigidbody() const;
    explicit operator bool() const { return collider != nullptr; }
};

/// Queries against the active scene's world.
class Physics3D {
public:
    /// Gravity a new world starts with, units/s²: (0, -9.81, 0).
    static Vec3 defaultGravity() { return {0, -9.81f, 0}; }
    /// The active scene's world.
    static PhysicsWorld3D& world();
    /// First collider along the ray within `distance`; the direction need not be unit length.
    static RaycastHit3D raycast(Vec3 origin, Vec3 direction, float distance = std::numeric_limits<float>::infinity(),
                                uint32_t mask = 0xFFFFFFFFu);
};

/// The 3D physics world of one scene, made on first use by `scene.module<PhysicsWorld3D>()`.
class PhysicsWorld3D : public SceneModule {
public:
    explicit PhysicsWorld3D(Scene& scene);
    ~PhysicsWorld3D() override;
    PhysicsWorld3D(const PhysicsWorld3D&) = delete;
    PhysicsWorld3D& operator=(const PhysicsWorld3D&) = delete;

    /// This world's gravity, units/s².
    Vec3 gravity() const;
    /// Sets the gravity from the next step (non-finite values are refused with a warning).
    void setGravity(Vec3 g);
    /// Whether ray casts report trigger colliders (default true).
    bool queriesHitTriggers = true;

    /// Syncs components, steps `dt` seconds, writes poses, then delivers the step's events.
    void fixedStep(float dt) override;
    /// Brings the simulation up to date with components and transforms now (queries call it).
    void sync();
    /// See Physics3D::raycast.
    RaycastHit3D raycast(Vec3 origin, Vec3 direction, float distance = std::numeric_limits<float>::infinity(),
                         uint32_t mask = 0xFFFFFFFFu);

    /// Collision objects in the simulation (one per rigid body, static collider or trigger).
    int objectCount() const;
    /// Events recorded and not yet delivered.
    size_t pendingEventCount() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

/// A rigid body on its object; colliders on the object and its children shape it.
class Rigidbody3D : public Component {
public:
    static constexpr const char* kClassName = "Rigidbody";
    ~Rigidbody3D() override;

    BodyType3D bodyType() const { return type_; }
    /// Switches the body type at any time.
    void setBodyType(BodyType3D t);
    bool isKinematic() const { return type_ == BodyType3D::Kinematic; }
    void setIsKinematic(bool on) { setBodyType(on ? BodyType3D::Kinematic : BodyType3D::Dynamic); }

    /// Linear velocity, units/s.
    Vec3 velocity() const;
    /// Sets the linear velocity (non-finite values are refused).
    void setVelocity(Vec3 v);
    /// Angular velocity, degrees/s about each world axis.
    Vec3 angularVelocity() const;
    void setAngularVelocity(Vec3 degPerSecond);

    /// Mass, kg (default 1).
    float mass() const { return mass_; }
    /// Sets the mass, kg (at least 0.0001).
    void setMass(float kg);
    /// Whether world gravity pulls the body (default true).
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    /// Linear damping, 1/s (default 0).
    float drag() const { return drag_; }
    void setDrag(float d);
    /// Angular damping, 1/s (default 0.05).
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    CollisionDetectionMode3D collisionDetection() const { return ccd_; }
    void setCollisionDetection(CollisionDetectionMode3D m);
    /// Frozen axes, constraints3d bits.
    uint32_t constraints() const { return constraints_; }
    void setConstraints(uint32_t bits);

    /// Pushes the centre of mass (see ForceMode3D).
    void addForce(Vec3 force, ForceMode3D mode = ForceMode3D::Force);
    /// Turns the body, kg·unit²/s² (Force) or as the mode says.
    void addTorque(Vec3 torque, ForceMode3D mode = ForceMode3D::Force);

    /// Body position (its object's origin), world units.
    Vec3 position() const;
    Quat rotation() const;
    /// Teleports the body (and its transform).
    void setPosition(Vec3 p);
    void setRotation(Quat q);

    bool isAwake() const;
    void wakeUp();

    void onEnable();
    void onDisable();
    /// Adds "velocity" [x, y, z] and "bodyType" to the state dump.
    void dumpState(nlohmann::json& j) const;

    // Layer bookkeeping below; game code has no use for it.
    struct Native {
        PhysicsWorld3D* world = nullptr;
        void* body = nullptr;   // btRigidBody
        void* shape = nullptr;  // btCollisionShape the body owns (compound or empty)
        uint64_t stamp = 0;
        Vec3 lockedPos;
        Vec3 stepVelocity;  // before the last step: contacts report it
        bool dirty = true;  // shape or mass to rebuild
    } native_;

private:
    friend struct PhysicsWorld3D::Impl;
    BodyType3D type_ = BodyType3D::Dynamic;
    float mass_ = 1;
    bool useGravity_ = true;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    CollisionDetectionMode3D ccd_ = CollisionDetectionMode3D::Discrete;
    uint32_t constraints_ = 0;
    Vec3 velocity_;         // kept while out of the simulation, and a kinematic body's own
    Vec3 angularVelocity_;  // degrees/s
    Vec3 pendingForce_, pendingTorque_;
};

/// Base of every 3D collider; its layer is its object's layer.
class Collider3D : public Component {
public:
    ~Collider3D() override;

    /// Triggers report overlaps and push nothing.
    bool isTrigger() const { return trigger_; }
    void setTrigger(bool on);
    /// Shift of the shape in the object's space, units.
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c);
    /// Friction coefficient (default 0.6).
    float friction() const { return friction_; }
    void setFriction(float f);
    /// Restitution 0..1 (default 0).
    float bounciness() const { return bounciness_; }
    void setBounciness(float b);
    /// The rigid body this collider moves with, or nullptr when it is static.
    Rigidbody3D* attachedRigidbody() const;

    void onEnable();
    void onDisable();

    /// Kinds of shape a collider can ask for.
    enum class Kind { Box, Sphere, Capsule, Mesh };
    /// What to build, in the object's space before its scale.
    struct Shape {
        Kind kind = Kind::Box;
        Vec3 size{1, 1, 1};   // box
        float radius = 0.5f;  // sphere, capsule
        float height = 2;     // capsule, end to end
        int axis = 1;         // capsule: 0 x, 1 y, 2 z
        const std::vector<Vec3>* vertices = nullptr;  // mesh
        const std::vector<int>* triangles = nullptr;
        bool convex = false;
    };
    virtual Shape shape() const = 0;

    struct Native {
        PhysicsWorld3D* world = nullptr;
        void* object = nullptr;  // btCollisionObject of a static collider or trigger
        void* shape = nullptr;   // btCollisionShape
        void* mesh = nullptr;    // btTriangleMesh behind a mesh shape
        Rigidbody3D* owner = nullptr;
        int child = -1;  // index in the owner's compound
        uint64_t stamp = 0;
        Vec3 builtScale{1, 1, 1};
        bool dirty = true;
    } native_;

protected:
    void markDirty();

private:
    bool trigger_ = false;
    Vec3 center_;
    float friction_ = 0.6f;
    float bounciness_ = 0;
};

/// A box centred on `center`.
class BoxCollider3D : public Collider3D {
public:
    static constexpr const char* kClassName = "BoxCollider";
    Vec3 size() const { return size_; }
    void setSize(Vec3 s);
    Shape shape() const override;

private:
    Vec3 size_{1, 1, 1};
};

class SphereCollider3D : public Collider3D {
public:
    static constexpr const char* kClassName = "SphereCollider";
    float radius() const { return radius_; }
    void setRadius(float r);
    Shape shape() const override;

private:
    float radius_ = 0.5f;
};

/// A capsule along one local axis; `height` runs end to end, caps included.
class CapsuleCollider3D : public Collider3D {
public:
    static constexpr const char* kClassName = "CapsuleCollider";
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    /// 0: along x, 1: along y, 2: along z.
    int direction() const { return axis_; }
    void setDirection(int axis);
    Shape shape() const override;

private:
    float radius_ = 0.5f, height_ = 2;
    int axis_ = 1;
};

/// A triangle mesh; static unless `convex`, which wraps the points in a hull that bodies can carry.
class MeshCollider3D : public Collider3D {
public:
    static constexpr const char* kClassName = "MeshCollider";
    void setMesh(std::vector<Vec3> vertices, std::vector<int> triangles);
    bool convex() const { return convex_; }
    void setConvex(bool on);
    Shape shape() const override;

private:
    std::vector<Vec3> vertices_;
    std::vector<int> triangles_;
    bool convex_ = false;
};

}  // namespace kes
