/*
 * Mirrors the components into a Bullet world, steps it and reports what touched. sync() works in a
 * fixed order: owners are resolved, collider shapes built, then bodies built from those shapes,
 * and changed Transforms become teleports. step() runs sync, moves kinematic bodies, advances
 * Bullet, writes poses back to the Transforms, compares this step's touching pairs with the last
 * and hands the events to hooks. Stamps tell a Transform written by game code from one the layer
 * wrote itself, and dirty flags carry rebuild requests. Components are held by raw pointer, so
 * each must be removed before it dies.
 */
#include <algorithm>

#include "engine/physics3d/bullet_bridge.h"

namespace kes {

using namespace phys3d;

namespace phys3d {

std::string who(const Component& c) { return std::string(c.className()) + " on '" + c.gameObject().name + "'"; }

void warn(const std::string& text) {
    if (Engine::exists()) debugLog().warning(text);
}

uint64_t stamp(const GameObject& o) {
    uint64_t s = 0;
    // Adding 1 per object makes the depth count as well: an object at version 3 under a parent at
    // version 0 gives 4 + 1 = 5, so even a parent that was never written adds to the sum.
    for (const GameObject* p = &o; p; p = p->parent()) s += p->transform().version() + 1;
    return s;
}

}  // namespace phys3d

namespace {

// A manifold point further apart than this is a near miss, not a touch (Bullet
// keeps points up to its breaking distance and adds predictive ones for swept bodies).
constexpr btScalar kTouchDistance = 0.02f;

btTransform poseOf(const Transform& t, Vec3 localOffset = {}) {
    return btTransform(bt(t.rotation().normalized()), bt(t.transformPoint(localOffset)));
}

}  // namespace

PhysicsWorld3D::Impl::Impl(PhysicsWorld3D& o, Scene& s) : owner(o), scene(s) {
    world.setGravity(bt(Physics3D::defaultGravity()));
}

// Bodies go first because they point at the colliders' shapes. The components may outlive the
// world, so their world pointer is cleared and their own destructors then leave it alone.
PhysicsWorld3D::Impl::~Impl() {
    for (auto* rb : bodies) {
        destroyBodyNative(*rb);
        rb->native_.world = nullptr;
    }
    for (auto* c : colliders) {
        destroyColliderNative(*c);
        c->native_.world = nullptr;
        c->native_.owner = nullptr;
    }
}

PhysicsWorld3D::PhysicsWorld3D(Scene& scene) : impl_(std::make_unique<Impl>(*this, scene)) {}
PhysicsWorld3D::~PhysicsWorld3D() = default;

Vec3 PhysicsWorld3D::gravity() const { return toV(impl_->world.getGravity()); }

void PhysicsWorld3D::setGravity(Vec3 g) {
    if (!g.finite()) {
        warn("PhysicsWorld3D: non-finite gravity refused");
        return;
    }
    impl_->world.setGravity(bt(g));
    // Bullet's own setGravity passes the new value only to bodies that are awake. This loop
    // reaches the sleeping ones too, and leaves out bodies that have gravity switched off so that
    // theirs stays zero.
    for (auto* rb : impl_->bodies)
        if (auto* b = static_cast<btRigidBody*>(rb->native_.body); b && rb->useGravity()) b->setGravity(bt(g));
}

void PhysicsWorld3D::fixedStep(float dt) { impl_->step(dt); }
void PhysicsWorld3D::sync() { impl_->sync(); }
int PhysicsWorld3D::objectCount() const { return impl_->world.getNumCollisionObjects(); }
size_t PhysicsWorld3D::pendingEventCount() const { return impl_->events.size(); }

RaycastHit3D PhysicsWorld3D::raycast(Vec3 origin, Vec3 direction, float distance, uint32_t mask) {
    return impl_->raycast(origin, direction, distance, mask);
}

PhysicsWorld3D& Physics3D::world() { return engine().activeScene().module<PhysicsWorld3D>(); }

RaycastHit3D Physics3D::raycast(Vec3 origin, Vec3 direction, float distance, uint32_t mask) {
    return world().raycast(origin, direction, distance, mask);
}

GameObject* RaycastHit3D::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
Rigidbody3D* RaycastHit3D::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

// --- membership

void PhysicsWorld3D::Impl::addBody(Rigidbody3D& rb) {
    rb.native_.world = &owner;
    rb.native_.dirty = true;
    bodies.push_back(&rb);
    membersChanged = anyDirty = true;
}

void PhysicsWorld3D::Impl::removeBody(Rigidbody3D& rb) {
    // The body's colliders lose their owner here, so no collider is left pointing at a removed
    // body. Marked dirty, they come back at the next sync as static objects or as parts of another
    // body further up.
    for (auto* c : colliders)
        if (c->native_.owner == &rb) {
            forgetPairs(*c);
            c->native_.owner = nullptr;
            c->native_.dirty = true;
        }
    destroyBodyNative(rb);
    bodies.erase(std::remove(bodies.begin(), bodies.end(), &rb), bodies.end());
    rb.native_.world = nullptr;
    membersChanged = anyDirty = true;
}

void PhysicsWorld3D::Impl::addCollider(Collider3D& c) {
    c.native_.world = &owner;
    c.native_.dirty = true;
    colliders.push_back(&c);
    membersChanged = anyDirty = true;
}

void PhysicsWorld3D::Impl::removeCollider(Collider3D& c) {
    forgetPairs(c);
    // The body may still use this collider's shape, which the next line deletes; the mark has the
    // next sync rebuild the body before Bullet steps again.
    if (Rigidbody3D* rb = c.native_.owner) rb->native_.dirty = true;
    destroyColliderNative(c);
    colliders.erase(std::remove(colliders.begin(), colliders.end(), &c), colliders.end());
    c.native_.world = nullptr;
    c.native_.owner = nullptr;
    membersChanged = anyDirty = true;
}

// Walks the touching pairs and turns each picked one into an Exit event, with no points or
// velocity filled in. The event waits in the queue until the next deliver().
template <class Ends>
void PhysicsWorld3D::Impl::endTouches(Ends&& ends) {
    for (auto it = touching.begin(); it != touching.end();) {
        if (!ends(it->first, it->second)) {
            ++it;
            continue;
        }
        ContactEvent3D e;
        e.phase = ContactEvent3D::Exit;
        e.trigger = it->second.trigger;
        e.a = it->first.first;
        e.b = it->first.second;
        events.push_back(std::move(e));
        it = touching.erase(it);
    }
}

void PhysicsWorld3D::Impl::forgetPairs(Collider3D& c) {
    endTouches([&](const TouchKey& key, const Touch&) { return key.first == &c || key.second == &c; });
}

// The nearest registered body wins, starting at the collider's own object and climbing through its
// parents; a disabled body has no world and is passed over.
void PhysicsWorld3D::Impl::resolveOwners() {
    for (auto* c : colliders) {
        Rigidbody3D* found = nullptr;
        for (GameObject* o = &c->gameObject(); o && !found; o = o->parent())
            for (auto* rb : o->getComponents<Rigidbody3D>())
                if (rb->native_.world == &owner) {
                    found = rb;
                    break;
                }
        if (found != c->native_.owner) {
            forgetPairs(*c);
            if (c->native_.owner) c->native_.owner->native_.dirty = true;
            if (found) found->native_.dirty = true;
            c->native_.owner = found;
            c->native_.dirty = true;
        }
    }
}

// --- building

void PhysicsWorld3D::Impl::destroyColliderNative(Collider3D& c) {
    auto& n = c.native_;
    if (auto* o = static_cast<btCollisionObject*>(n.object)) {
        world.removeCollisionObject(o);
        delete o;
    }
    if (n.owner && n.shape) n.owner->native_.dirty = true;
    delete static_cast<btCollisionShape*>(n.shape);
    delete static_cast<btTriangleMesh*>(n.mesh);
    n.object = n.shape = n.mesh = nullptr;
    n.child = -1;
}

// Frees the old parts, builds a shape at the object's world scale and then ends in one of two
// ways: a solid collider with an owner only hands its shape to the body, while a static collider
// or a trigger gets a collision object of its own.
void PhysicsWorld3D::Impl::buildColliderShape(Collider3D& c) {
    destroyColliderNative(c);
    auto& n = c.native_;
    Collider3D::Shape s = c.shape();
    Vec3 sc = c.transform().lossyScale();
    n.builtScale = sc;
    Vec3 asc{std::fabs(sc.x), std::fabs(sc.y), std::fabs(sc.z)};
    btCollisionShape* shape = nullptr;
    switch (s.kind) {
        case Collider3D::Kind::Box:
            // Bullet wants half extents: size (2, 1, 1) at scale (3, 1, 1) gives (3, 0.5, 0.5).
            shape = new btBoxShape(bt(s.size.scaled(asc) * 0.5f));
            break;
        case Collider3D::Kind::Sphere: {
            // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1,
            // 3, 2) gives 1.5.
            float r = s.radius * std::max({asc.x, asc.y, asc.z});
            shape = new btSphereShape(std::max(r, 1e-4f));
            break;
        }
        case Collider3D::Kind::Capsule: {
            float axisScale = s.axis == 0 ? asc.x : s.axis == 1 ? asc.y : asc.z;
            float across = s.axis == 0 ? std::max(asc.y, asc.z) : s.axis == 1 ? std::max(asc.x, asc.z) : std::max(asc.x, asc.y);
            float r = std::max(s.radius * across, 1e-4f);
            // Bullet measures a capsule between the centres of its caps, so both radii come off:
            // height 2 and radius 0.5 leave 1. A height below the diameter leaves 0, which is a
            // sphere.
            float h = std::max(s.height * axisScale - 2 * r, 0.0f);
            if (s.axis == 0)
                shape = new btCapsuleShapeX(r, h);
            else if (s.axis == 2)
                shape = new btCapsuleShapeZ(r, h);
            else
                shape = new btCapsuleShape(r, h);
            break;
        }
        case Collider3D::Kind::Mesh: {
            const auto& vs = *s.vertices;
            const auto& ts = *s.triangles;
            if (vs.size() < 3 || ts.size() < 3) {
                warn(who(c) + ": a mesh collider needs at least one triangle; it takes no part in the simulation");
                // With dirty cleared, the warning does not come back at each sync. The shape stays
                // null, which keeps the collider out of rebuildBody.
                n.dirty = false;
                return;
            }
            bool convex = s.convex;
            if (!convex && n.owner && !c.isTrigger()) {
                warn(who(c) + ": a moving body cannot carry a concave mesh; its convex hull is used");
                convex = true;
            }
            if (convex) {
                auto* hull = new btConvexHullShape();
                for (Vec3 v : vs) hull->addPoint(bt(v.scaled(sc)), false);
                hull->recalcLocalAabb();
                shape = hull;
            } else {
                auto* mesh = new btTriangleMesh();
                for (size_t i = 0; i + 2 < ts.size(); i += 3) {
                    // An index outside the vertex list is clamped instead of read past the end:
                    // with 4 vertices, 9 becomes 3. One or two indices left over after the last
                    // full triangle are ignored.
                    auto at = [&](int k) { return bt(vs[size_t(std::clamp(k, 0, int(vs.size()) - 1))].scaled(sc)); };
                    mesh->addTriangle(at(ts[i]), at(ts[i + 1]), at(ts[i + 2]));
                }
                n.mesh = mesh;
                shape = new btBvhTriangleMeshShape(mesh, true);
            }
            break;
        }
    }
    n.shape = shape;
    n.dirty = false;
    if (n.owner && !c.isTrigger()) {
        n.owner->native_.dirty = true;
        return;
    }
    // A static collider or a trigger is its own object, placed from its transform.
    auto* o = new btCollisionObject();
    o->setCollisionShape(shape);
    o->setUserIndex(kColliderObject);
    o->setUserPointer(&c);
    o->setFriction(c.friction());
    o->setRestitution(c.bounciness());
    // With this flag Bullet still finds overlaps but does not push; step() and raycast() also read
    // it to recognise a trigger.
    int flags = c.isTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if (n.owner) {
        // A trigger riding on a body follows it as a kinematic object.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        o->setActivationState(DISABLE_DEACTIVATION);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    }
    o->setCollisionFlags(flags);
    n.object = o;
    placeColliderObject(c);
    // A static object's mask leaves out static ones, so two of them are not paired. A trigger on a
    // body uses the kinematic group and the full mask, which lets it meet static colliders as
    // well.
    int group = n.owner ? int(btBroadphaseProxy::KinematicFilter) : int(btBroadphaseProxy::StaticFilter);
    int mask = int(btBroadphaseProxy::AllFilter) ^ int(btBroadphaseProxy::StaticFilter);
    if (n.owner) mask = int(btBroadphaseProxy::AllFilter);
    world.addCollisionObject(o, group, mask);
}

void PhysicsWorld3D::Impl::placeColliderObject(Collider3D& c) {
    auto* o = static_cast<btCollisionObject*>(c.native_.object);
    if (!o) return;
    Vec3 p = c.transform().transformPoint(c.center());
    Quat q = c.transform().rotation();
    if (!p.finite() || !finite(q)) {
        warn(who(c) + ": non-finite pose refused");
        return;
    }
    btTransform t(bt(q.normalized()), bt(p));
    o->setWorldTransform(t);
    o->setInterpolationWorldTransform(t);
    // Refitting the broadphase box at once lets a ray cast before the next step find the new
    // place. During the build there is no handle yet, as the object is added later.
    if (o->getBroadphaseHandle()) world.updateSingleAabb(o);
}

void PhysicsWorld3D::Impl::destroyBodyNative(Rigidbody3D& rb) {
    auto& n = rb.native_;
    if (auto* b = static_cast<btRigidBody*>(n.body)) {
        rb.velocity_ = toV(b->getLinearVelocity());
        rb.angularVelocity_ = toV(b->getAngularVelocity()) * kRad2Deg;
        world.removeRigidBody(b);
        delete b;
    }
    // This is null when the body borrows its only collider's shape, so that shape is left to its
    // collider; a compound does not own its children either.
    delete static_cast<btCollisionShape*>(n.shape);
    n.body = n.shape = nullptr;
    n.dirty = true;
}

void PhysicsWorld3D::Impl::rebuildBody(Rigidbody3D& rb) {
    destroyBodyNative(rb);
    auto& n = rb.native_;
    std::vector<Collider3D*> parts;
    for (auto* c : colliders)
        if (c->native_.owner == &rb && !c->isTrigger() && c->native_.shape) parts.push_back(c);

    const Transform& bt0 = rb.transform();
    Quat inv = bt0.rotation().normalized().conjugate();
    Vec3 origin = bt0.position();
    btCollisionShape* shape = nullptr;
    // One part on the body's own object with no centre shift needs no offset, so its shape is used
    // directly. Other cases with parts need a compound to hold the offsets.
    if (parts.size() == 1 && &parts[0]->gameObject() == &rb.gameObject() && parts[0]->center() == Vec3{}) {
        shape = static_cast<btCollisionShape*>(parts[0]->native_.shape);
        parts[0]->native_.child = 0;
    } else if (parts.empty()) {
        n.shape = shape = new btEmptyShape();
    } else {
        auto* compound = new btCompoundShape(true, int(parts.size()));
        for (size_t i = 0; i < parts.size(); ++i) {
            Collider3D& c = *parts[i];
            // Turns a world position into the body's frame: a body at (5, 0, 0) without rotation
            // and a part at (6, 2, 0) give (1, 2, 0). Scale is already in the shape.
            Vec3 p = inv.rotate(c.transform().transformPoint(c.center()) - origin);
            Quat q = inv * c.transform().rotation();
            compound->addChildShape(btTransform(bt(q.normalized()), bt(p)), static_cast<btCollisionShape*>(c.native_.shape));
            c.native_.child = int(i);
        }
        n.shape = shape = compound;
    }

    bool dynamic = rb.type_ == BodyType3D::Dynamic;
    btScalar mass = dynamic ? rb.mass_ : 0;
    btVector3 inertia(0, 0, 0);
    if (dynamic) {
        // An empty shape yields no inertia, and zero would keep torque from turning the body; a
        // mass of 2 gets 0.2 about each axis.
        if (parts.empty())
            inertia = btVector3(1, 1, 1) * (0.1f * rb.mass_);
        else
            shape->calculateLocalInertia(mass, inertia);
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = poseOf(bt0);
    if (!parts.empty()) {
        // A body has one friction and one restitution, taken from the part that registered first.
        info.m_friction = parts[0]->friction();
        info.m_restitution = parts[0]->bounciness();
    }
    auto* b = new btRigidBody(info);
    b->setUserIndex(kBodyObject);
    b->setUserPointer(&rb);
    // A mass of 0 makes Bullet mark the body static, so both flags are cleared and set again from
    // the type. This comes before addRigidBody, which picks the collision group from them.
    int flags = b->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.type_ == BodyType3D::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (rb.type_ == BodyType3D::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
    b->setCollisionFlags(flags);
    if (rb.type_ == BodyType3D::Kinematic) b->setActivationState(DISABLE_DEACTIVATION);
    n.body = b;
    world.addRigidBody(b);
    // Runs after addRigidBody because that call gives the body the world's gravity, which has to
    // be taken off again when useGravity is off.
    applyBodyFlags(rb);
    if (dynamic) {
        b->setLinearVelocity(bt(rb.velocity_) * b->getLinearFactor());
        b->setAngularVelocity(bt(rb.angularVelocity_ * kDeg2Rad) * b->getAngularFactor());
    }
    n.lockedPos = bt0.position();
    n.stamp = stamp(rb.gameObject());
    n.dirty = false;
}

// Everything that changes without re-adding the body.
void PhysicsWorld3D::Impl::applyBodyFlags(Rigidbody3D& rb) {
    auto* b = static_cast<btRigidBody*>(rb.native_.body);
    if (!b) return;
    uint32_t k = rb.constraints_;
    b->setLinearFactor(btVector3(k & constraints3d::kFreezePositionX ? 0 : 1, k & constraints3d::kFreezePositionY ? 0 : 1,
                                 k & constraints3d::kFreezePositionZ ? 0 : 1));
    b->setAngularFactor(btVector3(k & constraints3d::kFreezeRotationX ? 0 : 1, k & constraints3d::kFreezeRotationY ? 0 : 1,
                                  k & constraints3d::kFreezeRotationZ ? 0 : 1));
    b->setDamping(std::min(rb.drag_, 1e6f) / (1 + rb.drag_), rb.angularDrag_ / (1 + rb.angularDrag_));
    if (rb.useGravity_) {
        b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        b->setGravity(world.getGravity());
    } else {
        b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b->setGravity(btVector3(0, 0, 0));
    }
    if (rb.ccd_ == CollisionDetectionMode3D::Continuous) {
        btVector3 lo, hi;
        b->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 half = (hi - lo) * 0.5f;
        // Half of the body's thinnest side: a unit cube gives r = 0.5, so it is swept once it
        // moves more than 0.25 in a step, as a sphere of 0.45. The floor of 0.005 matters since a
        // threshold of 0 turns the sweep off.
        btScalar r = std::max<btScalar>(std::min({half.x(), half.y(), half.z()}), 0.005f);
        b->setCcdMotionThreshold(r * 0.5f);
        b->setCcdSweptSphereRadius(r * 0.9f);
    } else {
        b->setCcdMotionThreshold(0);
        b->setCcdSweptSphereRadius(0);
    }
    b->activate(true);
}

void PhysicsWorld3D::Impl::teleportBody(Rigidbody3D& rb) {
    auto* b = static_cast<btRigidBody*>(rb.native_.body);
    // Stored even when the pose is refused below, so one bad write warns once and not at every
    // sync.
    rb.native_.stamp = stamp(rb.gameObject());
    if (!b) return;
    for (auto* c : colliders)
        if (c->native_.owner == &rb && !(c->transform().lossyScale() == c->native_.builtScale)) {
            // Shapes carry the scale they were built at, so a new scale needs new shapes; sync()
            // looks at anyDirty again after the body loop.
            c->native_.dirty = true;
            anyDirty = true;
        }
    const Transform& t = rb.transform();
    Vec3 p = t.position();
    Quat q = t.rotation();
    if (!p.finite() || !finite(q)) {
        warn(who(rb) + ": non-finite pose refused");
        return;
    }
    btTransform pose(bt(q.normalized()), bt(p));
    b->setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the gap between these two poses. Setting
    // both makes the jump count as no motion, so it does not fling what it touches.
    b->setInterpolationWorldTransform(pose);
    rb.native_.lockedPos = p;
    if (b->getBroadphaseHandle()) world.updateSingleAabb(b);
    b->activate(true);
}

void PhysicsWorld3D::Impl::writePose(Rigidbody3D& rb) {
    auto* b = static_cast<btRigidBody*>(rb.native_.body);
    const btTransform& t = b->getWorldTransform();
    Transform& tr = rb.transform();
    tr.setPosition(toV(t.getOrigin()));
    tr.setRotation(toQ(t.getRotation()));
    // Taken after the write, so that the layer's own change is not read as a teleport by the next
    // sync.
    rb.native_.stamp = stamp(rb.gameObject());
}

// --- the step

void PhysicsWorld3D::Impl::sync() {
    if (membersChanged) {
        resolveOwners();
        membersChanged = false;
    }
    for (auto* c : colliders) {
        auto& n = c->native_;
        if (n.dirty) {
            buildColliderShape(*c);
            n.stamp = stamp(c->gameObject());
            continue;
        }
        uint64_t s = stamp(c->gameObject());
        if (s == n.stamp) continue;
        n.stamp = s;
        if (!(c->transform().lossyScale() == n.builtScale)) {
            buildColliderShape(*c);
        } else if (n.object) {
            placeColliderObject(*c);
        } else if (n.owner && &c->gameObject() != &n.owner->gameObject()) {
            // A part moved against its body (or the body moved it): rebuilt only if the offset really changed.
            auto* compound = static_cast<btCompoundShape*>(n.owner->native_.shape);
            if (compound && compound->getShapeType() == COMPOUND_SHAPE_PROXYTYPE && n.child >= 0 &&
                n.child < compound->getNumChildShapes()) {
                const Transform& bt0 = n.owner->transform();
                Quat inv = bt0.rotation().normalized().conjugate();
                Vec3 p = inv.rotate(c->transform().transformPoint(c->center()) - bt0.position());
                Quat q = inv * c->transform().rotation();
                btTransform want(bt(q.normalized()), bt(p));
                const btTransform& have = compound->getChildTransform(n.child);
                // Two rows are enough: in a rotation matrix the third is the cross product of the
                // first two.
                if (!(want.getOrigin() - have.getOrigin()).fuzzyZero() ||
                    (want.getBasis().getRow(0) - have.getBasis().getRow(0)).length2() > 1e-10f ||
                    (want.getBasis().getRow(1) - have.getBasis().getRow(1)).length2() > 1e-10f)
                    compound->updateChildTransform(n.child, want, true);
            }
        }
    }
    for (auto* rb : bodies) {
        if (rb->native_.dirty)
            rebuildBody(*rb);
        else if (stamp(rb->gameObject()) != rb->native_.stamp)
            teleportBody(*rb);
    }
    // A scale change found while teleporting: build the parts again now.
    if (anyDirty) {
        anyDirty = false;
        bool again = false;
        for (auto* c : colliders)
            if (c->native_.dirty) {
                buildColliderShape(*c);
                c->native_.stamp = stamp(c->gameObject());
                again = true;
            }
        if (again)
            for (auto* rb : bodies)
                if (rb->native_.dirty) rebuildBody(*rb);
    }
}

void PhysicsWorld3D::Impl::step(float dt) {
    sync();
    // Kinematic bodies go where their own velocity takes them; Bullet reads the
    // velocity back from the move and pushes what they meet.
    for (auto* rb : bodies) {
        auto* b = static_cast<btRigidBody*>(rb->native_.body);
        if (!b || rb->type_ != BodyType3D::Kinematic) continue;
        Vec3 v = rb->velocity_, w = rb->angularVelocity_ * kDeg2Rad;
        if (v == Vec3{} && w == Vec3{}) continue;
        btTransform now = b->getWorldTransform(), next;
        btTransformUtil::integrateTransform(now, bt(v), bt(w), dt, next);
        // The old pose goes in as the interpolation pose and the new one as the current pose: from
        // x = 0 to 0.1 in 0.02 s Bullet reads 5 units/s.
        b->setInterpolationWorldTransform(now);
        b->setWorldTransform(next);
    }
    // Read before the solver runs, so events report the speed of the impact and not what is left
    // after the bounce.
    for (auto* rb : bodies)
        if (auto* b = static_cast<btRigidBody*>(rb->native_.body)) rb->native_.stepVelocity = toV(b->getLinearVelocity());
    // Zero substeps means one step of exactly dt, with no time carried over to the next call.
    world.stepSimulation(dt, 0, dt);

    for (auto* rb : bodies) {
        auto* b = static_cast<btRigidBody*>(rb->native_.body);
        if (!b || rb->type_ == BodyType3D::Static) continue;
        if (rb->type_ == BodyType3D::Dynamic && !b->isActive()) continue;
        btTransform t = b->getWorldTransform();
        if (!toV(t.getOrigin()).finite() || !toV(b->getLinearVelocity()).finite()) {
            debugLog().error(who(*rb) + ": its state became non-finite; the body is stopped where it last was");
            btTransform back(bt(rb->transform().rotation().normalized()), bt(rb->transform().position()));
            b->setWorldTransform(back);
            b->setLinearVelocity(btVector3(0, 0, 0));
            b->setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        if (rb->type_ == BodyType3D::Kinematic) {
            // Contacts leave a kinematic body's velocity alone.
            b->setLinearVelocity(bt(rb->velocity_));
            b->setAngularVelocity(bt(rb->angularVelocity_ * kDeg2Rad));
        }
        if (uint32_t k = rb->constraints_ & constraints3d::kFreezePosition) {
            // Puts each frozen axis back on lockedPos, so small drift cannot build up over many
            // steps.
            btVector3 p = t.getOrigin();
            Vec3 lp = rb->native_.lockedPos;
            if (k & constraints3d::kFreezePositionX) p.setX(lp.x);
            if (k & constraints3d::kFreezePositionY) p.setY(lp.y);
            if (k & constraints3d::kFreezePositionZ) p.setZ(lp.z);
            if (p != t.getOrigin()) {
                t.setOrigin(p);
                b->setWorldTransform(t);
            }
        }
        writePose(*rb);
    }

    // Who touches whom after this step, as collider pairs.
    struct Seen {
        bool trigger = false;
        Vec3 relVel;
        std::vector<ContactPoint3D> points;  // as seen by the pair's first collider
    };
    std::map<TouchKey, Seen> now;
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* oa = m->getBody0();
        const btCollisionObject* ob = m->getBody1();
        bool trigger = ((oa->getCollisionFlags() | ob->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchDistance) continue;
            Collider3D* ca = colliderOf(oa, pt.m_index0);
            Collider3D* cb = colliderOf(ob, pt.m_index1);
            if (!ca || !cb || ca == cb) continue;
            // A body's parts (a trigger riding on it) do not meet the body itself.
            if (ca->attachedRigidbody() && ca->attachedRigidbody() == cb->attachedRigidbody()) continue;
            // Bullet may name the pair in either order. Sorting by serial_ gives one key for both,
            // which lets several manifolds add up and this step's pairs match the last step's.
            bool flip = cb->serial_ < ca->serial_;
            auto key = flip ? std::make_pair(cb, ca) : std::make_pair(ca, cb);
            Seen& s = now[key];
            s.trigger = trigger;
            ContactPoint3D cp;
            // Seen by a: the point on b and the normal from b towards a.
            cp.point = toV(flip ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB());
            cp.normal = toV(flip ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
            cp.separation = float(pt.getDistance());
            s.points.push_back(cp);
            auto velOf = [](Collider3D* c) {
                Rigidbody3D* r = c->attachedRigidbody();
                return r ? r->native_.stepVelocity : Vec3{};
            };
            // First minus second, with a collider without a body counting as still: a first
            // collider falling at (0, -5, 0) onto the ground gives (0, -5, 0).
            s.relVel = velOf(key.first) - velOf(key.second);
        }
    }
    for (auto& [key, t] : touching) t.seen = false;
    for (auto& [key, s] : now) {
        auto it = touching.find(key);
        ContactEvent3D e;
        e.phase = it == touching.end() ? ContactEvent3D::Enter : ContactEvent3D::Stay;
        e.trigger = s.trigger;
        e.a = key.first;
        e.b = key.second;
        e.relativeVelocity = s.relVel;
        e.points = std::move(s.points);
        events.push_back(std::move(e));
        if (it == touching.end())
            touching[key] = {s.trigger, true};
        else
            it->second.seen = true;
    }
    endTouches([](const TouchKey&, const Touch& t) { return !t.seen; });
    deliver();
}

// Finds the component behind a Bullet object: at once for a collider's own object, through the
// owner's parts for a body. In a compound the child index picks the part; if it matches none, the
// first solid part answers.
Collider3D* PhysicsWorld3D::Impl::colliderOf(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kColliderObject) return static_cast<Collider3D*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject) return nullptr;
    auto* rb = static_cast<Rigidbody3D*>(o->getUserPointer());
    bool compound = o->getCollisionShape()->getShapeType() == COMPOUND_SHAPE_PROXYTYPE;
    Collider3D* any = nullptr;
    for (auto* c : colliders)
        if (c->native_.owner == rb && !c->isTrigger() && c->native_.shape) {
            if (!compound || c->native_.child == childIndex) return c;
            if (!any) any = c;
        }
    return any;
}

namespace {

// Every object that hears about a collider's events: its own and its rigid body's.
template <class F>
void forEachListener(Collider3D& c, F&& call) {
    Rigidbody3D* rb = c.attachedRigidbody();
    forEachEventListener(c.gameObject(), rb ? &rb->gameObject() : nullptr, call);
}

}  // namespace

void PhysicsWorld3D::Impl::deliver() {
    // Events the hooks themselves cause wait for the next step.
    auto list = std::move(events);
    events.clear();
    for (auto& e : list) {
        for (int side = 0; side < 2; ++side) {
            Collider3D* own = side == 0 ? e.a.get() : e.b.get();
            Collider3D* other = side == 0 ? e.b.get() : e.a.get();
            if (!own || !other) break;  // one of them is gone: nothing to hand over
            if (e.trigger) {
                forEachListener(*own, [&](Component& comp) {
                    auto hook = e.phase == ContactEvent3D::Enter  ? comp.hooks().triggerEnter3D
                                : e.phase == ContactEvent3D::Stay ? comp.hooks().triggerStay3D
                                                                  : comp.hooks().triggerExit3D;
                    // An earlier hook may have destroyed either collider, so both references are
                    // tested again before each call.
                    if (hook && e.a.get() && e.b.get()) hook(&comp, *other);
                });
                continue;
            }
            auto hookOf = [&](Component& comp) {
                return e.phase == ContactEvent3D::Enter  ? comp.hooks().collisionEnter3D
                       : e.phase == ContactEvent3D::Stay ? comp.hooks().collisionStay3D
                                                         : comp.hooks().collisionExit3D;
            };
            Collision3D k;
            bool made = false;
            forEachListener(*own, [&](Component& comp) {
                auto hook = hookOf(comp);
                if (!hook || !e.a.get() || !e.b.get()) return;
                // Built for the first listener that has a hook, then shared, so contacts nobody
                // listens to cost no copy. Points were stored as the first collider sees them; the
                // other side gets normals and velocity reversed.
                if (!made) {
                    made = true;
                    k.collider = other;
                    k.gameObject = &other->gameObject();
                    k.rigidbody = other->attachedRigidbody();
                    k.ownCollider = own;
                    k.relativeVelocity = side == 0 ? e.relativeVelocity : -e.relativeVelocity;
                    k.contacts = e.points;
                    if (side == 1)
                        for (auto& p : k.contacts) p.normal = -p.normal;
                }
                hook(&comp, k);
            });
        }
    }
}

// --- queries

RaycastHit3D PhysicsWorld3D::Impl::raycast(Vec3 origin, Vec3 direction, float distance, uint32_t mask) {
    RaycastHit3D hit;
    Vec3 dir = direction.normalized();
    // Turns away what cannot form a ray before any syncing is done. An infinite distance passes
    // and is cut to 1.0e6 units below, because Bullet needs a real end point.
    if (!origin.finite() || !dir.finite() || dir == Vec3{} || std::isnan(distance) || distance <= 0) return hit;
    sync();
    float len = std::isfinite(distance) ? distance : 1.0e6f;
    btVector3 from = bt(origin), to = bt(origin + dir * len);

    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        Callback(const btVector3& f, const btVector3& t, const Impl& w, uint32_t m, bool trig)
            : ClosestRayResultCallback(f, t), impl(w), mask(m), triggers(trig) {}
        const Impl& impl;
        uint32_t mask;
        bool triggers;
        Collider3D* found = nullptr;
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const btCollisionObject* o = r.m_collisionObject;
            // Returning the unchanged fraction rejects the hit without shortening the ray, so
            // colliders behind it can still be found.
            if (!triggers && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return m_closestHitFraction;
            // For a compound, Bullet passes the child's index in m_triangleIndex, which colliderOf
            // needs to tell the body's parts apart.
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider3D* c = impl.colliderOf(o, child);
            if (!c) return m_closestHitFraction;
            int layer = c->gameObject().layer;
            // Bit n of the mask stands for layer n: mask 5 lets layers 0 and 2 through. A layer
            // outside 0 to 31 has no bit and passes this test.
            if (layer >= 0 && layer < 32 && !(mask & (1u << layer))) return m_closestHitFraction;
            // Bullet reports only hits no farther than the closest so far, so the last one stored
            // is the nearest.
            found = c;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
        }
    } cb(from, to, *this, mask, owner.queriesHitTriggers);
    world.rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.found) return hit;
    hit.collider = cb.found;
    hit.point = toV(cb.m_hitPointWorld);
    hit.normal = toV(cb.m_hitNormalWorld.normalized());
    // The fraction is of the cast length: 0.25 of 40 units is 10.
    hit.distance = float(cb.m_closestHitFraction) * len;
    return hit;
}

}  // namespace kes
