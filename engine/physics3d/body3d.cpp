/*
 * Backs the game-facing side of rigid bodies and colliders: setters check and store a value in the
 * component, then either pass it to the live Bullet body or mark the component dirty for the next
 * sync. Enabling a component registers it with its scene's world; disabling or destroying it takes
 * it out through native_.world, which is null while it is not registered. The Bullet body is built
 * only at a sync, so methods that reach for it allow for null. Shape changes go through markDirty
 * and lead to a rebuild, while velocities and forces act on a live dynamic body directly.
 */
#include "engine/physics3d/bullet_bridge.h"

#include <nlohmann/json.hpp>

namespace kes {

using namespace phys3d;

namespace {

// Floor for setMass: a mass of zero would make addForce divide by zero, and Bullet takes a zero
// mass to mean a body that cannot move.
constexpr float kMinMass = 1e-4f;

const char* typeName(BodyType3D t) {
    switch (t) {
        case BodyType3D::Kinematic: return "Kinematic";
        case BodyType3D::Static: return "Static";
        default: return "Dynamic";
    }
}

// Returns true when the value was bad, so callers leave early and the old value stays in place.
bool refuse(const Component& c, const char* what, bool ok) {
    if (!ok) warn(who(c) + ": non-finite " + what + " refused");
    return !ok;
}

btRigidBody* bodyOf(const Rigidbody3D& rb) { return static_cast<btRigidBody*>(rb.native_.body); }

PhysicsWorld3D& worldOf(Component& c) { return c.gameObject().scene().module<PhysicsWorld3D>(); }

}  // namespace

// --- rigid body

Rigidbody3D::~Rigidbody3D() {
    // Still set only when onDisable has not run; after removeBody it is null, so the body is not
    // taken out twice.
    if (native_.world) native_.world->impl().removeBody(*this);
}

void Rigidbody3D::onEnable() { worldOf(*this).impl().addBody(*this); }

void Rigidbody3D::onDisable() {
    if (native_.world) native_.world->impl().removeBody(*this);
}

void Rigidbody3D::dumpState(nlohmann::json& j) const {
    j["velocity"] = toJson(velocity());
    j["bodyType"] = typeName(type_);
}

void Rigidbody3D::setBodyType(BodyType3D t) {
    if (t == type_) return;
    if (btRigidBody* b = bodyOf(*this)) {
        velocity_ = toV(b->getLinearVelocity());
        angularVelocity_ = toV(b->getAngularVelocity()) * kRad2Deg;
    }
    type_ = t;
    if (t == BodyType3D::Static) velocity_ = angularVelocity_ = {};
    if (native_.world) {
        // The type decides the mass, flags and collision group given to Bullet when the body is
        // added, so the switch waits for a rebuild at the next sync.
        native_.dirty = true;
        native_.world->impl().anyDirty = true;
    }
}

// While a dynamic body is simulated, Bullet holds the true velocity; velocity_ answers for other
// types and before the body is built.
Vec3 Rigidbody3D::velocity() const {
    if (btRigidBody* b = bodyOf(*this); b && type_ == BodyType3D::Dynamic) return toV(b->getLinearVelocity());
    return velocity_;
}

void Rigidbody3D::setVelocity(Vec3 v) {
    if (refuse(*this, "velocity", v.finite())) return;
    velocity_ = v;
    if (btRigidBody* b = bodyOf(*this); b && type_ == BodyType3D::Dynamic) {
        // The linear factor is 0 on frozen axes and 1 elsewhere: (3, 4, 0) with Y frozen reaches
        // Bullet as (3, 0, 0). Bullet does not wake a sleeping body for a new velocity, hence the
        // activate call.
        b->setLinearVelocity(bt(v) * b->getLinearFactor());
        b->activate(true);
    }
}

Vec3 Rigidbody3D::angularVelocity() const {
    if (btRigidBody* b = bodyOf(*this); b && type_ == BodyType3D::Dynamic) return toV(b->getAngularVelocity()) * kRad2Deg;
    return angularVelocity_;
}

void Rigidbody3D::setAngularVelocity(Vec3 w) {
    if (refuse(*this, "angular velocity", w.finite())) return;
    angularVelocity_ = w;
    if (btRigidBody* b = bodyOf(*this); b && type_ == BodyType3D::Dynamic) {
        b->setAngularVelocity(bt(w * kDeg2Rad) * b->getAngularFactor());
        b->activate(true);
    }
}

void Rigidbody3D::setMass(float kg) {
    if (refuse(*this, "mass", std::isfinite(kg))) return;
    mass_ = std::max(kg, kMinMass);
    if (btRigidBody* b = bodyOf(*this); b && type_ == BodyType3D::Dynamic) {
        btVector3 inertia(0, 0, 0);
        b->getCollisionShape()->calculateLocalInertia(mass_, inertia);
        b->setMassProps(mass_, inertia);
        b->updateInertiaTensor();
    }
}

void Rigidbody3D::setUseGravity(bool on) {
    useGravity_ = on;
    if (native_.world) native_.world->impl().applyBodyFlags(*this);
}

void Rigidbody3D::setDrag(float d) {
    if (refuse(*this, "drag", std::isfinite(d))) return;
    drag_ = std::max(d, 0.0f);
    if (native_.world) native_.world->impl().applyBodyFlags(*this);
}

void Rigidbody3D::setAngularDrag(float d) {
    if (refuse(*this, "angular drag", std::isfinite(d))) return;
    angularDrag_ = std::max(d, 0.0f);
    if (native_.world) native_.world->impl().applyBodyFlags(*this);
}

void Rigidbody3D::setCollisionDetection(CollisionDetectionMode3D m) {
    ccd_ = m;
    if (native_.world) native_.world->impl().applyBodyFlags(*this);
}

void Rigidbody3D::setConstraints(uint32_t bits) {
    constraints_ = bits & constraints3d::kFreezeAll;
    // The frozen axes are held at this position: step() puts them back to it after the solver has
    // run.
    native_.lockedPos = position();
    if (btRigidBody* b = bodyOf(*this)) {
        // Frozen axes stop at once, not only from the next step.
        btVector3 v = b->getLinearVelocity(), w = b->getAngularVelocity();
        for (int i = 0; i < 3; ++i) {
            if (bits & (1u << i)) v[i] = 0;
            if (bits & (8u << i)) w[i] = 0;
        }
        b->setLinearVelocity(v);
        b->setAngularVelocity(w);
    }
    if (native_.world) native_.world->impl().applyBodyFlags(*this);
}

void Rigidbody3D::addForce(Vec3 f, ForceMode3D mode) {
    if (refuse(*this, "force", f.finite())) return;
    btRigidBody* b = bodyOf(*this);
    if (type_ != BodyType3D::Dynamic) return;
    if (!b) {
        // Not simulated yet: only the at-once modes can be kept, as a velocity.
        if (mode == ForceMode3D::VelocityChange) velocity_ += f;
        if (mode == ForceMode3D::Impulse) velocity_ += f / mass_;
        return;
    }
    b->activate(true);
    switch (mode) {
        case ForceMode3D::Force: b->applyCentralForce(bt(f)); break;
        // Multiplying by the mass cancels Bullet's division by it: 3 on a 2 kg body is a force of
        // 6 and still accelerates it by 3.
        case ForceMode3D::Acceleration: b->applyCentralForce(bt(f * mass_)); break;
        case ForceMode3D::Impulse: b->applyCentralImpulse(bt(f)); break;
        case ForceMode3D::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + bt(f) * b->getLinearFactor()); break;
    }
    velocity_ = toV(b->getLinearVelocity());
}

void Rigidbody3D::addTorque(Vec3 t, ForceMode3D mode) {
    if (refuse(*this, "torque", t.finite())) return;
    btRigidBody* b = bodyOf(*this);
    if (!b || type_ != BodyType3D::Dynamic) return;
    b->activate(true);
    switch (mode) {
        case ForceMode3D::Force: b->applyTorque(bt(t)); break;
        case ForceMode3D::Impulse: b->applyTorqueImpulse(bt(t)); break;
        case ForceMode3D::Acceleration:
        case ForceMode3D::VelocityChange: {
            btVector3 w = bt(t);
            // These two modes skip the inertia by writing the angular velocity directly, so an
            // acceleration has to be turned into one step's gain: 10 over 0.02 s adds 0.2.
            if (mode == ForceMode3D::Acceleration) w *= gameTime().fixedDeltaTime;
            b->setAngularVelocity(b->getAngularVelocity() + w * b->getAngularFactor());
            break;
        }
    }
}

Vec3 Rigidbody3D::position() const {
    if (btRigidBody* b = bodyOf(*this)) return toV(b->getWorldTransform().getOrigin());
    return transform().position();
}

Quat Rigidbody3D::rotation() const {
    if (btRigidBody* b = bodyOf(*this)) return toQ(b->getWorldTransform().getRotation());
    return transform().rotation();
}

void Rigidbody3D::setPosition(Vec3 p) {
    if (refuse(*this, "position", p.finite())) return;
    // Only the Transform is written. The next sync finds its stamp changed and teleportBody moves
    // the body, so position() reports the simulated place until then.
    transform().setPosition(p);
}

void Rigidbody3D::setRotation(Quat q) {
    if (refuse(*this, "rotation", finite(q))) return;
    transform().setRotation(q.normalized());
}

bool Rigidbody3D::isAwake() const {
    btRigidBody* b = bodyOf(*this);
    return b && b->isActive();
}

void Rigidbody3D::wakeUp() {
    if (btRigidBody* b = bodyOf(*this)) b->activate(true);
}

// --- colliders

Collider3D::~Collider3D() {
    if (native_.world) native_.world->impl().removeCollider(*this);
}

void Collider3D::onEnable() { worldOf(*this).impl().addCollider(*this); }

void Collider3D::onDisable() {
    if (native_.world) native_.world->impl().removeCollider(*this);
}

// Queues a rebuild for the next sync. The owner is marked too because its shape and surface values
// come from its colliders; an unregistered collider needs no mark, since addCollider sets it.
void Collider3D::markDirty() {
    if (!native_.world) return;
    native_.dirty = true;
    native_.world->impl().anyDirty = true;
    if (native_.owner) native_.owner->native_.dirty = true;
}

void Collider3D::setTrigger(bool on) {
    if (on == trigger_) return;
    trigger_ = on;
    // Ends current touches while they still carry the old kind: a collision closes with a
    // collision exit, and the same overlap then starts again with a trigger enter.
    if (native_.world) native_.world->impl().forgetPairs(*this);
    markDirty();
}

void Collider3D::setCenter(Vec3 c) {
    if (refuse(*this, "centre", c.finite())) return;
    center_ = c;
    markDirty();
}

void Collider3D::setFriction(float f) {
    if (refuse(*this, "friction", std::isfinite(f))) return;
    friction_ = std::max(f, 0.0f);
    markDirty();
}

void Collider3D::setBounciness(float b) {
    if (refuse(*this, "bounciness", std::isfinite(b))) return;
    bounciness_ = std::clamp(b, 0.0f, 1.0f);
    markDirty();
}

Rigidbody3D* Collider3D::attachedRigidbody() const { return native_.owner; }

void BoxCollider3D::setSize(Vec3 s) {
    if (refuse(*this, "size", s.finite())) return;
    size_ = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    markDirty();
}

Collider3D::Shape BoxCollider3D::shape() const {
    Shape s;
    s.kind = Kind::Box;
    s.size = size_;
    return s;
}

void SphereCollider3D::setRadius(float r) {
    if (refuse(*this, "radius", std::isfinite(r))) return;
    radius_ = std::fabs(r);
    markDirty();
}

Collider3D::Shape SphereCollider3D::shape() const {
    Shape s;
    s.kind = Kind::Sphere;
    s.radius = radius_;
    return s;
}

void CapsuleCollider3D::setRadius(float r) {
    if (refuse(*this, "radius", std::isfinite(r))) return;
    radius_ = std::fabs(r);
    markDirty();
}

void CapsuleCollider3D::setHeight(float h) {
    if (refuse(*this, "height", std::isfinite(h))) return;
    height_ = std::fabs(h);
    markDirty();
}

void CapsuleCollider3D::setDirection(int axis) {
    axis_ = std::clamp(axis, 0, 2);
    markDirty();
}

Collider3D::Shape CapsuleCollider3D::shape() const {
    Shape s;
    s.kind = Kind::Capsule;
    s.radius = radius_;
    s.height = height_;
    s.axis = axis_;
    return s;
}

void MeshCollider3D::setMesh(std::vector<Vec3> vertices, std::vector<int> triangles) {
    // Every vertex is checked before anything is stored, so a refused mesh leaves the old one
    // whole. Indices are not checked here; buildColliderShape clamps them.
    for (Vec3 v : vertices)
        if (refuse(*this, "vertex", v.finite())) return;
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    markDirty();
}

void MeshCollider3D::setConvex(bool on) {
    convex_ = on;
    markDirty();
}

Collider3D::Shape MeshCollider3D::shape() const {
    Shape s;
    s.kind = Kind::Mesh;
    // These point into this component rather than copy, so the Shape is good only until the next
    // setMesh; buildColliderShape uses it at once.
    s.vertices = &vertices_;
    s.triangles = &triangles_;
    s.convex = convex_;
    return s;
}

}  // namespace kes
