/*
 * Ties the engine's 2D components to one Box2D world. Components register and are mostly just
 * marked dirty; sync() then brings Box2D up to date with what was written to settings, transforms,
 * layers and the hierarchy, in a fixed order: bodies, groups, owners, colliders, masses, joints.
 * step() syncs, lets waiting static shapes be built, simulates, writes poses back parents first
 * and at last hands the recorded contacts to the hooks. Stamps and write counters tell outside
 * writes from the layer's own, so code that writes a pose must restamp. Queries sync too, then
 * build the waiting shapes where they look.
 */
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "engine/physics2d/box2d_bridge.h"

namespace kes {

namespace phys {

std::string who(const Component& c) { return std::string(c.className()) + " on '" + c.gameObject().name + "'"; }

// With no engine the text is dropped. A world can run without one, as the fallback in
// afterPhysics() shows.
void warn(const std::string& text) {
    if (Engine::exists()) debugLog().warning(text);
}

// Adds up version + 1 for the object and its ancestors, short of `stop`. The + 1 makes a longer or
// shorter chain count even where a version is 0: an object at version 3 gives 4 alone and 5 under
// a parent at version 0. The sum means nothing by itself; it is compared with the one kept from
// the last look.
uint64_t stamp(const GameObject& o, const GameObject* stop) {
    uint64_t s = 0;
    for (const GameObject* p = &o; p && p != stop; p = p->parent()) s += p->transform().version() + 1;
    return s;
}

// One set shared by every world, made at first use. Each world keeps the generation it last saw
// and takes over changes in its own sync().
Settings& settings() {
    static Settings s;
    return s;
}

}  // namespace phys

using namespace phys;

namespace {

b2BodyType toB2(BodyType2D t) {
    switch (t) {
        case BodyType2D::Kinematic: return b2_kinematicBody;
        case BodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

// Null for a fixture whose user data was cleared by retire(), so callers must check. The cast is
// needed because Box2D's GetUserData() is not const.
Collider2D* colliderOf(const b2Fixture* f) { return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer); }

// The angle comes back in degrees; whoever hands it to Box2D converts it with rad().
Vec2 poseOf(const Transform& t, float& angle) {
    angle = t.rotationZ();
    return t.position().xy();
}

// Counts ancestors, 0 for a root. The write order is sorted by it.
int depthOf(const GameObject& o) {
    int d = 0;
    for (const GameObject* p = o.parent(); p; p = p->parent()) ++d;
    return d;
}

template <class T>
void swapRemove(std::vector<T*>& list, T& item) {
    // Removal without shifting: the last item fills the hole and takes over its index. An item
    // whose index does not lead back to it is left alone. The order of the list changes, so
    // anything sorted by index has to be mended by the caller, as removeCollider() does.
    size_t i = item.native_.index;
    if (i >= list.size() || list[i] != &item) return;
    list[i] = list.back();
    list[i]->native_.index = i;
    list.pop_back();
}

}  // namespace

// --- world

PhysicsWorld2D::Impl::Impl(PhysicsWorld2D& o, Scene& s) : owner(o), scene(s), world(toM(settings().gravity)) {
    world.SetContactListener(this);
    world.SetContactFilter(this);
    world.SetDestructionListener(this);
    // An empty static body at the origin, the second body of joints that are tied to the world.
    // bodyCount() takes it off again.
    b2BodyDef gd;
    ground = world.CreateBody(&gd);
    settingsSeen = settings().generation;
    // ShouldCollide() reads this copy, not the live settings, so a changed matrix takes effect at
    // a sync and not in the middle of a step.
    std::memcpy(matrixSeen, settings().matrix, sizeof matrixSeen);
}

PhysicsWorld2D::Impl::~Impl() {
    // Components that outlive the world (kept across a scene load) are left out of the simulation.
    for (auto* rb : bodies) rb->native_ = {};
    for (auto* c : colliders) c->native_ = {};
    for (auto* j : joints) j->native_ = {};
    if (!bodies.empty() || !colliders.empty()) warn("2D physics world of scene '" + scene.name() +
                                                    "' closed with components still in it; they leave the simulation");
    // The world is a member and is destroyed after this body has run; with the listeners off, its
    // teardown cannot call back into an Impl that is already going.
    world.SetDestructionListener(nullptr);
    world.SetContactListener(nullptr);
}

PhysicsWorld2D::PhysicsWorld2D(Scene& scene) : impl_(std::make_unique<Impl>(*this, scene)) {}
PhysicsWorld2D::~PhysicsWorld2D() = default;

void PhysicsWorld2D::fixedStep(float dt) { impl_->step(dt); }
// With no engine, alpha 1 draws bodies at the pose of the last step.
void PhysicsWorld2D::afterPhysics() { impl_->interpolate(Engine::exists() ? gameTime().fixedAlpha : 1.0f); }
void PhysicsWorld2D::sync() { impl_->sync(); }
int PhysicsWorld2D::bodyCount() const {
    // As if everything were built and freed: waiting colliders count, retired bodies do not.
    // A sketch may turn out to have no usable shape, so sketches are worked out first.
    auto& q = impl_->queue;
    // Walks by index because outline() appends the worked-out pieces to this same queue, which may
    // move its storage. The appended entries are no sketches and are passed over.
    for (size_t i = impl_->queueHead; i < q.size(); ++i)
        if (impl_->live(q[i]) && q[i].plan->sketched()) impl_->outline(*q[i].plan);
    // The 1 is the ground body. With 3 built bodies, 1 retired one still in Box2D and 2 colliders
    // waiting for a body of their own, Box2D counts 5, and 5 - 1 + 2 - 1 gives 5.
    return impl_->world.GetBodyCount() - 1 + impl_->unbuiltBodies - bodiesToFree();
}
int PhysicsWorld2D::jointCount() const { return impl_->world.GetJointCount(); }
size_t PhysicsWorld2D::pendingEventCount() const { return impl_->events.size(); }

// --- registration

void PhysicsWorld2D::Impl::addBody(Rigidbody2D& rb) {
    rb.native_.world = &owner;
    rb.native_.index = bodies.size();
    bodies.push_back(&rb);
    createBody(rb);
}

void PhysicsWorld2D::Impl::createBody(Rigidbody2D& rb) {
    // Box2D creates nothing while it is stepping. The body stays null and the next sync() outside
    // the step calls this again.
    if (world.IsLocked()) {
        rb.native_.typePending = true;
        return;
    }
    float angle;
    Vec2 pos = poseOf(rb.transform(), angle);
    // Box2D asserts that a body's position and angle are valid, so bad values are replaced before
    // they reach the definition.
    if (!finite(pos) || !finite(angle)) {
        warn(who(rb) + ": its transform is not finite; the body starts at the origin");
        pos = {};
        angle = 0;
    }
    b2BodyDef d;
    d.type = toB2(rb.type_);
    d.position = toM(pos);
    d.angle = rad(angle);
    d.linearVelocity = toM(rb.velocity_);
    d.angularVelocity = rad(rb.angularVelocity_);
    d.linearDamping = rb.drag_;
    d.angularDamping = rb.angularDrag_;
    d.gravityScale = rb.gravityScale_;
    d.bullet = rb.ccd_ == CollisionDetectionMode2D::Continuous;
    d.fixedRotation = rb.constraints_ & constraints2d::kFreezeRotation;
    d.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
    b2Body* b = world.CreateBody(&d);
    auto& n = rb.native_;
    n.body = b;
    // Previous and current pose start out equal, so the first interpolation has no way to cover.
    // lockedPos is where frozen axes will be held.
    n.prevPos = n.curPos = n.lockedPos = pos;
    n.prevAngle = n.curAngle = angle;
    // Taken here so that the next sync() does not mistake the pose just read for a teleport.
    n.stamp = stamp(rb.gameObject());
    n.depth = depthOf(rb.gameObject());
    n.typePending = false;
    rb.applyMass();
    ownersMoved(rb);
    // The body needs its place in the write order, and joints that were waiting for it can be
    // built now.
    orderDirty = jointsDirty = true;
}

namespace {
const GameObject* rootOf(const GameObject& o) {
    const GameObject* root = &o;
    while (root->parent()) root = root->parent();
    return root;
}
}  // namespace

// Only colliders under this body's root can have gained or lost it as their owner.
void PhysicsWorld2D::Impl::ownersMoved(const Rigidbody2D& rb) {
    ownersDirty = true;
    const GameObject* root = rootOf(rb.gameObject());
    // Each root is noted once, however many bodies under it come or go before the next sync().
    if (std::find(ownerRoots.begin(), ownerRoots.end(), root) == ownerRoots.end()) ownerRoots.push_back(root);
}

void PhysicsWorld2D::Impl::removeBody(Rigidbody2D& rb) {
    if (b2Body* b = bodyOf(rb)) {
        // Waiting plans have no fixture yet, so destroying the body would raise no goodbye for
        // them. They are dropped while the body still stands.
        if (waitingCount > 0) dropPlansOf(rb);
        // The velocities are kept on the component; createBody() starts from them if the body
        // comes back.
        rb.velocity_ = toU(b->GetLinearVelocity());
        rb.angularVelocity_ = deg(b->GetAngularVelocity());
        // Box2D takes the body's fixtures and joints with it; the goodbyes clear our side.
        world.DestroyBody(b);
    }
    swapRemove(bodies, rb);
    rb.native_ = {};
    ownersMoved(rb);
    orderDirty = jointsDirty = true;
}

void PhysicsWorld2D::Impl::addCollider(Collider2D& c) {
    c.native_.world = &owner;
    c.native_.index = colliders.size();
    // Nothing is built here: the collider is listed and sync() builds it. The index must be set
    // before join(), which sorts by it, and the world before list(), which turns away a collider
    // without one.
    c.native_.dirty = true;
    colliders.push_back(&c);
    join(c);
    list(c);
}

void PhysicsWorld2D::Impl::removeCollider(Collider2D& c) {
    // Has to come before unlist(): destroying the collider's own body says goodbye to its
    // fixtures, and that puts the collider on the list again.
    destroyColliderNative(c, true);
    unlist(c);
    // Before swapRemove(), while the members are still in index order and the binary search finds
    // the collider.
    leave(c);
    size_t i = c.native_.index;
    swapRemove(colliders, c);
    // The last collider took its place: it moves up among its group's members.
    if (i < colliders.size()) {
        Collider2D& moved = *colliders[i];
        const GameObject* root = moved.native_.root;
        leave(moved);
        join(moved);
        // The moved collider may have been re-parented since it joined its old group. If so, its
        // new group is marked unseen, so that its members are looked at after the next transform
        // write.
        if (moved.native_.root != root) groupOf(moved.native_.root)->seen = ~0ull;
    }
    c.native_ = {};
}

void PhysicsWorld2D::Impl::addJoint(Joint2D& j) {
    j.native_.world = &owner;
    j.native_.index = joints.size();
    j.native_.dirty = true;
    joints.push_back(&j);
    jointsDirty = true;
}

void PhysicsWorld2D::Impl::removeJoint(Joint2D& j) {
    destroyJointNative(j);
    swapRemove(joints, j);
    j.native_ = {};
}

Rigidbody2D* PhysicsWorld2D::Impl::resolveOwner(const Collider2D& c) const {
    return c.gameObject().getComponentInParent<Rigidbody2D>();
}

// --- colliders

// `leaving`: the collider goes out of the world, not to be rebuilt.
void PhysicsWorld2D::Impl::destroyColliderNative(Collider2D& c, bool leaving) {
    auto& n = c.native_;
    // Goes first because dropPlan() looks at ownBody: a body that was already made has left the
    // count of unbuilt ones. With ownBody cleared before it, that body would be taken off twice.
    dropPlan(c);
    if (n.ownBody) {
        auto* b = static_cast<b2Body*>(n.ownBody);
        // Touching nothing, it can be freed later: no exit event is owed.
        if (leaving && spreading && !b->GetContactList())
            retire(b);
        else
            world.DestroyBody(b);
        n.ownBody = nullptr;
        --staticBodies;
    } else if (n.owner && bodyOf(*n.owner)) {
        b2Body* b = bodyOf(*n.owner);
        // DestroyFixture(), unlike destroying a whole body, raises no goodbye, so the list does
        // not change under this loop.
        for (void* f : n.fixtures) b->DestroyFixture(static_cast<b2Fixture*>(f));
        // The mass is worked out in sync(), once for the body, after its colliders have been
        // rebuilt.
        n.owner->native_.massDirty = true;
    }
    n.fixtures.clear();
}

// Cutting an outline into convex pieces is remembered by the outline's points, so equal shapes are
// cut once. The reference holds only until a later call, which may empty the whole store: use it
// before asking for the next outline.
const PhysicsWorld2D::Impl::CutOutline& PhysicsWorld2D::Impl::cut(const std::vector<b2Vec2>& outline) {
    size_t h = 1469598103934665603ull;
    for (const b2Vec2& p : outline) {
        uint32_t bits[2];
        std::memcpy(bits, &p, sizeof bits);
        h = (h ^ bits[0]) * 1099511628211ull;
        h = (h ^ bits[1]) * 1099511628211ull;
    }
    // Equal means equal bit for bit, so 0 and -0 count as different; that costs a second cut, not
    // a wrong result. The points are compared because two outlines can share a hash.
    auto same = [&](const std::vector<b2Vec2>& o) {
        return o.size() == outline.size() && std::memcmp(o.data(), outline.data(), o.size() * sizeof(b2Vec2)) == 0;
    };
    for (auto [it, end] = cutOutlines.equal_range(h); it != end; ++it)
        if (same(it->second.outline)) return it->second;
    if (cutOutlines.size() >= 2048) cutOutlines.clear();  // a world that keeps making new shapes stays bounded
    CutOutline entry;
    entry.outline = outline;
    // The problem text is stored along with the pieces, so an outline found again still warns for
    // the collider that uses it.
    entry.pieces = convexPieces(outline, entry.problem);
    return cutOutlines.emplace(h, std::move(entry))->second;
}

void PhysicsWorld2D::Impl::buildCollider(Collider2D& c) {
    // A rebuild starts from nothing: fixtures, own body and waiting plan go. Passing false has an
    // own body destroyed at once instead of retired, as its replacement follows.
    destroyColliderNative(c, false);
    auto& n = c.native_;
    n.dirty = false;
    Rigidbody2D* rb = resolveOwner(c);
    n.owner = rb;
    GameObject& obj = c.gameObject();
    // Layer, scale and stamp are what checkCollider() later compares with to tell whether the
    // shapes still fit.
    n.builtLayer = obj.layer;
    n.builtScale = obj.transform().lossyScale();
    // With a body the stamp stops below it: moving the body leaves the sum as it was, while moving
    // the collider within the body changes it and leads to a rebuild.
    n.stamp = rb ? stamp(obj, &rb->gameObject()) : stamp(obj);
    if (rb && !bodyOf(*rb)) return;  // its body is out of the simulation, so is the collider

    // A static shape may wait until something could reach it; a long edge then waits in pieces.
    const bool spread = spreading && stepped && (!rb || (rb->type_ == BodyType2D::Static && !rb->native_.typePending &&
                                              bodyOf(*rb)->GetType() == b2_staticBody));
    ShapePlan& plan = newPlan(c, rb);
    if (spread && sketch(plan)) return;  // a rough box for now, its shapes when they are needed
    // Built at once, a chain stays one fixture, hence no split.
    outlineShapes(plan, false);
    if (plan.pieces.empty()) {
        releasePlan(plan);
        return;
    }
    // These pieces did not wait, so makePiece() does not hand the plan back; that is done below.
    for (auto& piece : plan.pieces) makePiece(piece);
    releasePlan(plan);
    if (rb) rb->native_.massDirty = true;
}

// Works out the plan's shapes in its body's frame as they are now, warning about what is unusable.
void PhysicsWorld2D::Impl::outlineShapes(ShapePlan& plan, bool split) {
    Collider2D& c = *plan.collider;
    Rigidbody2D* rb = plan.owner;
    GameObject& obj = c.gameObject();
    // Shapes are laid out in the frame of the body that will carry them: the rigid body's, or the
    // object's own when the collider gets a static body to itself.
    const Transform& frame = rb ? rb->transform() : obj.transform();
    float frameAngle;
    Vec2 framePos = poseOf(frame, frameAngle);
    const Transform& t = obj.transform();
    Vec3 scale = c.native_.builtScale;
    if (!finite(framePos) || !finite(frameAngle) || !scale.finite()) {
        warn(who(c) + ": its transform is not finite; the collider is left out");
        return;
    }
    // Collider space -> the body's frame (position and rotation, no scale), metres.
    auto toFrame = [&](Vec2 p) { return toM(rotate2(t.transformPoint(Vec3(p)).xy() - framePos, -frameAngle)); };

    // makePiece() puts a collider's own static body at this pose, which must be the frame the
    // points were mapped into.
    plan.pos = toM(framePos);
    plan.angle = rad(frameAngle);
    // The buffers are members reused from call to call, so nothing below may lead into another
    // outlineShapes() before this one is done with them.
    auto& [shapes, mapped, chains] = scratch;
    shapes.clear();
    chains.clear();
    c.shapes(shapes);
    for (size_t si = 0; si < shapes.size(); ++si) {
        const ColliderShape2D& s = shapes[si];
        bool ok = std::all_of(s.points.begin(), s.points.end(), [](Vec2 p) { return finite(p); }) && finite(s.radius);
        if (!ok) {
            warn(who(c) + ": shape " + std::to_string(si) + " has non-finite values; skipped");
            continue;
        }
        mapped.clear();
        // For a frame at (10, 0) turned by 90 degrees, a point that lands at (10, 2) in the world
        // is offset by (0, 2), and turned back it is (2, 0) in the frame. Scale is already in it,
        // since Box2D bodies have none.
        for (Vec2 p : s.points) mapped.push_back(toFrame(p));
        switch (s.kind) {
            case ColliderShape2D::Kind::Circle: {
                // A circle stays a circle under uneven scale and takes the larger factor: radius
                // 0.5 at scale (2, -3) gives 1.5, before the change to metres. The negated test
                // below also catches a radius that is not a number.
                float r = lenM(s.radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
                if (mapped.empty() || !(r >= b2_linearSlop)) {
                    warn(who(c) + ": radius " + std::to_string(s.radius) + " is too small; circle skipped");
                    break;
                }
                b2CircleShape cs;
                cs.m_p = mapped[0];
                cs.m_radius = r;
                plan.circles.push_back(cs);
                break;
            }
            case ColliderShape2D::Kind::Polygon: {
                const CutOutline& cutOut = cut(mapped);
                if (!cutOut.problem.empty()) warn(who(c) + ": path " + std::to_string(si) + " " + cutOut.problem);
                for (auto& piece : cutOut.pieces) {
                    b2PolygonShape ps;
                    ps.Set(piece.data(), int32(piece.size()));
                    plan.polys.push_back(ps);
                }
                break;
            }
            case ColliderShape2D::Kind::Chain: {
                int removed = 0;
                // Box2D asserts that neighbouring chain points lie apart, so close ones are merged
                // first. Two must be left, as the ends below are extended from the last edge.
                auto pts = weldPolyline(mapped, removed);
                if (pts.size() < 2) {
                    warn(who(c) + ": the edge has fewer than two distinct points; skipped");
                    break;
                }
                if (removed > 0)
                    warn(who(c) + ": " + std::to_string(removed) + " point(s) closer than 5 mm to their neighbour dropped");
                // Box2D chains are solid on the right of their direction: reverse for the left side.
                auto addChain = [&](auto from, auto to) {
                    // An index and not a pointer is kept, because the insert for a second side may
                    // move the points.
                    int first = int(plan.points.size());
                    plan.points.insert(plan.points.end(), from, to);
                    const b2Vec2* v = &plan.points[size_t(first)];
                    int k = int(plan.points.size()) - first;
                    // The ghost points carry the end edges straight on, so an open end makes no
                    // corner: a chain through (0, 0), (2, 0) and (5, 0) gets (-2, 0) before it and
                    // (8, 0) after it.
                    chains.push_back({first, k, v[0] + (v[0] - v[1]), v[k - 1] + (v[k - 1] - v[k - 2])});
                };
                addChain(pts.rbegin(), pts.rend());
                if (s.twoSided) addChain(pts.begin(), pts.end());
                break;
            }
        }
    }
    // Fixtures in the order circles, polygons, chains; a waiting chain in pieces of a few
    // edges, each with its neighbours as ghosts, so a wheel rolls over a cut as over none.
    for (size_t i = 0; i < plan.circles.size(); ++i) plan.pieces.push_back({&plan, b2Shape::e_circle, int(i)});
    for (size_t i = 0; i < plan.polys.size(); ++i) plan.pieces.push_back({&plan, b2Shape::e_polygon, int(i)});
    constexpr int kPieceEdges = 8;
    for (const auto& ch : chains) {
        // Neighbouring pieces share their cut point. A chain of 21 points has 20 edges and splits
        // into points 0 to 8, 8 to 16 and 16 to 20; the middle piece has points 7 and 17 as
        // ghosts. Unsplit, the step is the whole chain and the one piece gets the chain's own
        // ghosts.
        const int edges = ch.count - 1, step = split ? kPieceEdges : edges;
        const b2Vec2* v = &plan.points[size_t(ch.first)];
        for (int s = 0; s < edges; s += step) {
            int e = std::min(s + step, edges);  // last point of the piece
            ShapePlan::Piece piece{&plan, b2Shape::e_chain, ch.first + s, e - s + 1};
            piece.prev = s > 0 ? v[s - 1] : ch.prev;
            piece.next = e < edges ? v[e + 1] : ch.next;
            // Box2D keeps one proxy for each edge of a chain; the step budget in settle() is
            // counted in them.
            piece.proxies = e - s;
            plan.pieces.push_back(piece);
        }
    }
}

// --- joints

void PhysicsWorld2D::Impl::destroyJointNative(Joint2D& j) {
    // Destroying a joint directly raises no goodbye, so the pointer is cleared here by hand.
    if (j.native_.joint) world.DestroyJoint(static_cast<b2Joint*>(j.native_.joint));
    j.native_.joint = nullptr;
}

// Leaves the joint unbuilt whenever something is missing. sync() tries such joints again each time
// jointsDirty is set, and `refused` keeps those tries from repeating a warning until the joint has
// once got past these checks.
void PhysicsWorld2D::Impl::buildJoint(Joint2D& j) {
    destroyJointNative(j);
    auto& n = j.native_;
    n.dirty = false;
    Rigidbody2D* own = j.getComponent<Rigidbody2D>();
    if (!own) {
        if (!n.refused) warn(who(j) + " needs a Rigidbody2D on its object; the joint does nothing");
        n.refused = true;
        return;
    }
    Rigidbody2D* other = j.connectedBody();
    if (j.wantsBody() && !other) return;  // its connected body is gone
    if (!bodyOf(*own) || (other && !bodyOf(*other))) return;  // waits for both bodies
    if (other == own) {
        if (!n.refused) warn(who(j) + " is connected to its own body; the joint does nothing");
        n.refused = true;
        return;
    }
    n.refused = false;
    b2Body* a = bodyOf(*own);
    b2Body* b = other ? bodyOf(*other) : ground;
    auto localIn = [](const Rigidbody2D& rb, Vec2 worldPoint) {
        float ang;
        Vec2 p = poseOf(rb.transform(), ang);
        return toM(rotate2(worldPoint - p, -ang));
    };
    // Through the transform first, so that scale counts: on an object at scale 2, anchor (1, 0)
    // lies 2 units from the body's origin, and localIn() takes off only position and rotation.
    Vec2 anchorWorld = own->transform().transformPoint(Vec3(j.anchor())).xy();
    detail::JointFrame f;
    f.world = &world;
    f.bodyA = a;
    f.bodyB = b;
    f.localA = localIn(*own, anchorWorld);
    f.collide = j.enableCollision();
    // The second anchor is put where the first one is now, so the joint starts without stretch. It
    // is also written back to the component, in the other object's space or, without one, in the
    // world's.
    if (j.autoConfigureConnectedAnchor()) {
        b2Vec2 w = a->GetWorldPoint(f.localA);
        f.localB = b->GetLocalPoint(w);
        Vec2 wu = toU(w);
        j.connectedAnchor_ = other ? other->transform().inverseTransformPoint(Vec3(wu)).xy() : wu;
    } else if (other) {
        f.localB = localIn(*other, other->transform().transformPoint(Vec3(j.connectedAnchor())).xy());
    } else {
        // The ground body sits unturned at the origin, so a world point is also a point in its
        // frame.
        f.localB = toM(j.connectedAnchor());
    }
    if (!finite(f.localA) || !finite(f.localB)) {
        warn(who(j) + ": its anchors are not finite; the joint does nothing");
        return;
    }
    auto* joint = static_cast<b2Joint*>(j.build(f));
    if (!joint) return;
    // SayGoodbye() finds the component through this when Box2D takes the joint away along with a
    // body.
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(&j);
    n.joint = joint;
    j.refresh();
}

// --- bodies

void PhysicsWorld2D::Impl::teleport(Rigidbody2D& rb) {
    b2Body* b = bodyOf(rb);
    float angle;
    Vec2 pos = poseOf(rb.transform(), angle);
    auto& n = rb.native_;
    // A bad pose does not reach Box2D: the transform is put back to the body's last known pose
    // instead.
    if (!finite(pos) || !finite(angle)) {
        warn(who(rb) + ": its transform was set to a non-finite pose; the body stays where it is");
        writePose(rb, n.curPos, n.curAngle);
        return;
    }
    b->SetTransform(toM(pos), rad(angle));
    b->SetAwake(true);
    // The previous pose moves as well, or interpolation would draw a sweep from the old place to
    // the new one. Frozen axes are held at the new place from now on. The velocity is left as it
    // was.
    n.prevPos = n.curPos = n.lockedPos = pos;
    n.prevAngle = n.curAngle = angle;
}

void PhysicsWorld2D::Impl::applyType(Rigidbody2D& rb) {
    b2Body* b = bodyOf(rb);
    if (!b) return;
    // Box2D does not change a body's type during a step; sync() comes back to it through
    // typePending.
    if (world.IsLocked()) {
        rb.native_.typePending = true;
        return;
    }
    rb.native_.typePending = false;
    // What waits on a body that starts to move is needed now.
    if (rb.type_ != BodyType2D::Static && waitingCount > 0) buildPlansOf(rb);
    b->SetType(toB2(rb.type_));
    if (rb.type_ != BodyType2D::Static) b->SetAwake(true);
    // SetType() makes Box2D recompute the mass from the fixtures, so the component's own is
    // applied after it.
    rb.applyMass();
    rb.native_.lockedPos = toU(b->GetPosition());
}

// Keeps the object's z and leaves only a turn about the z axis. The write raises the transform's
// version, so the caller has to restamp or the next sync() takes it for a teleport.
void PhysicsWorld2D::Impl::writePose(Rigidbody2D& rb, Vec2 pos, float angle) {
    Transform& t = rb.transform();
    float z = t.position().z;
    t.setPosition({pos.x, pos.y, z});
    t.setRotation(Quat::axisAngle({0, 0, 1}, angle));
}

// Accepts the present transforms as seen, so that poses written by this layer do not come back as
// teleports.
void PhysicsWorld2D::Impl::restampBodies() {
    for (auto* rb : bodies) rb->native_.stamp = stamp(rb->gameObject());
}

// --- sync and step

void PhysicsWorld2D::Impl::list(Collider2D& c) {
    // The flag keeps a collider from being listed twice without a search. One that is outside the
    // world is not taken.
    if (c.native_.listed || !c.native_.world) return;
    c.native_.listed = true;
    listed.push_back(&c);
}

void PhysicsWorld2D::Impl::unlist(Collider2D& c) {
    if (!c.native_.listed) return;
    c.native_.listed = false;
    listed.erase(std::find(listed.begin(), listed.end(), &c));
}

// A tile's colliders come and go together, so the last two groups asked for answer most.
PhysicsWorld2D::Impl::ColliderGroup* PhysicsWorld2D::Impl::groupOf(const GameObject* root) {
    // Hints are positions, and erasing or sorting groups can make them stale. That is why bounds
    // and root are checked: a wrong hint costs a full search, not a wrong group. The pointer
    // returned holds until the groups change.
    for (size_t h : groupHints)
        if (h < groups.size() && groups[h].root == root) return &groups[h];
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].root == root) {
            groupHints[1] = groupHints[0];
            groupHints[0] = i;
            return &groups[i];
        }
    return nullptr;
}

namespace {
const GameObject* rootOf(const Collider2D& c) { return rootOf(c.gameObject()); }
bool byIndex(const Collider2D* a, const Collider2D* b) { return a->native_.index < b->native_.index; }
}  // namespace

// Into the group of its root as it is now, in index order.
void PhysicsWorld2D::Impl::join(Collider2D& c) {
    c.native_.root = rootOf(c);
    ColliderGroup* g = groupOf(c.native_.root);
    if (!g) {
        groups.push_back({c.native_.root, ~0ull, {}});
        g = &groups.back();
        // Groups are kept in the order of their first members' indices. With groups starting at 0
        // and 4, a new one starting at 2 is appended last and belongs between them, so a sort is
        // owed.
        if (groups.size() > 1 && byIndex(&c, groups[groups.size() - 2].members.front())) groupOrderDirty = true;
    }
    auto& m = g->members;
    // A collider just added has the highest index and goes to the end; the insert is for one that
    // moved between groups or took a lower index.
    if (m.empty() || byIndex(m.back(), &c)) {
        m.push_back(&c);
    } else {
        m.insert(std::upper_bound(m.begin(), m.end(), &c, byIndex), &c);
        if (m.front() == &c) groupOrderDirty = true;
    }
}

// Out of the group it was put in; a group left empty goes.
void PhysicsWorld2D::Impl::leave(Collider2D& c) {
    ColliderGroup* g = groupOf(c.native_.root);
    if (!g) return;
    auto& m = g->members;
    auto it = std::lower_bound(m.begin(), m.end(), &c, byIndex);
    // removeCollider() has already given the moved collider its new index, so the group may be out
    // of order for the search. If number 9 took place 3, members 2, 5, 9 now read 2, 5, 3 and the
    // search for 3 stops at 5; the plain walk finds it.
    if (it == m.end() || *it != &c) it = std::find(m.begin(), m.end(), &c);
    if (it == m.end()) return;
    if (it == m.begin()) groupOrderDirty = true;
    m.erase(it);
    // The erase shifts the groups behind it, so `g` and pointers to later groups are void from
    // here on.
    if (m.empty()) groups.erase(groups.begin() + (g - groups.data()));
}

// After re-parentings: colliders whose root is no longer their group's move to their new
// root's group, and only the groups that lost or gained some are looked at afresh.
void PhysicsWorld2D::Impl::rehome() {
    hierarchySeen = Transform::hierarchyChanges();
    moving.clear();
    for (auto& g : groups) {
        size_t before = g.members.size();
        std::erase_if(g.members, [&](Collider2D* c) {
            if (rootOf(*c) == g.root) return false;
            moving.push_back(c);
            return true;
        });
        if (g.members.size() != before) {
            g.seen = ~0ull;
            groupOrderDirty = true;
        }
    }
    if (moving.empty()) return;
    // Empty groups go before anything is joined or sorted, because both read a group's first
    // member.
    std::erase_if(groups, [](const ColliderGroup& g) { return g.members.empty(); });
    std::sort(moving.begin(), moving.end(), byIndex);
    for (auto* c : moving) {
        join(*c);
        groupOf(c->native_.root)->seen = ~0ull;
    }
    groupOrderDirty = true;
}

void PhysicsWorld2D::Impl::sortGroups() {
    groupOrderDirty = false;
    std::sort(groups.begin(), groups.end(), [](const ColliderGroup& a, const ColliderGroup& b) {
        return byIndex(a.members.front(), b.members.front());
    });
}

// `look`: something in the collider's hierarchy was written, so it may have been teleported.
void PhysicsWorld2D::Impl::checkCollider(Collider2D& c, bool look) {
    // Rebuilds only when the shapes no longer fit. A collider without a rigid body that moved or
    // turned at the same scale just has its static body, its waiting plan or both moved along. A
    // changed scale or a bad pose means a rebuild, and so does movement relative to the owning
    // body, since the shapes are fixed in that body's frame.
    auto& n = c.native_;
    GameObject& obj = c.gameObject();
    if (!n.dirty && look) {
        auto* plan = static_cast<ShapePlan*>(n.plan);
        if (!n.owner && (n.ownBody || plan)) {
            uint64_t st = stamp(obj);
            if (st != n.stamp) {
                n.stamp = st;
                Vec3 sc = obj.transform().lossyScale();
                float angle;
                Vec2 pos = poseOf(obj.transform(), angle);
                if (!(sc == n.builtScale) || !finite(pos) || !finite(angle)) {
                    n.dirty = true;
                } else {
                    if (n.ownBody) static_cast<b2Body*>(n.ownBody)->SetTransform(toM(pos), rad(angle));
                    if (plan) {
                        plan->pos = toM(pos);
                        plan->angle = rad(angle);
                        movePlan(*plan);
                    }
                }
            }
        } else if (n.owner && n.owner->native_.body) {
            // The stamp covers only the objects below the body, so a new scale on the body or
            // above it would go unnoticed; for a teleported body the scale is therefore compared
            // as well.
            if (stamp(obj, &n.owner->gameObject()) != n.stamp)
                n.dirty = true;
            else if (n.owner->native_.teleported && !(obj.transform().lossyScale() == n.builtScale))
                n.dirty = true;
            else if (plan && n.owner->native_.teleported)
                movePlan(*plan);
        }
    }
    if (n.dirty) {
        buildCollider(c);
        jointsDirty = true;
    } else if (obj.layer != n.builtLayer) {
        // A layer needs no new shapes: Box2D is told to ask ShouldCollide() again. Waiting pieces
        // have no fixture yet and are judged by the layer they have once they are built.
        n.builtLayer = obj.layer;
        for (void* f : n.fixtures) static_cast<b2Fixture*>(f)->Refilter();
    }
}

// Everything sync reads; a query after a query with nothing written between finds nothing to do.
bool PhysicsWorld2D::Impl::syncOwed() const {
    if (settings().generation != settingsSeen || Transform::writeCount() != writesSeen ||
        Transform::hierarchyChanges() != hierarchySeen || LayerValue::changes() != layersSeen)
        return true;
    if (groupOrderDirty || !listed.empty() || ownersDirty || jointsDirty || orderDirty) return true;
    // A body that could not be made, a type change put off and a mass to redo raise no counter, so
    // the bodies are asked one by one.
    for (const auto* rb : bodies)
        if (!rb->native_.body || rb->native_.typePending || rb->native_.massDirty) return true;
    return false;
}

void PhysicsWorld2D::Impl::sync() {
    // During a step nothing may be changed; the flags and lists stay as they are and the next call
    // outside it does the work.
    if (world.IsLocked() || !syncOwed()) return;
    Settings& s = settings();
    if (s.generation != settingsSeen) {
        settingsSeen = s.generation;
        b2Vec2 g = toM(s.gravity);
        if (!(g == world.GetGravity())) {
            world.SetGravity(g);
            // A resting body would sleep through a gravity switch (anti-gravity).
            for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
                if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
        }
        if (std::memcmp(matrixSeen, s.matrix, sizeof matrixSeen) != 0) {
            // From here ShouldCollide() answers by the new matrix. Refilter() is what makes Box2D
            // ask again about pairs that already have a contact.
            std::memcpy(matrixSeen, s.matrix, sizeof matrixSeen);
            for (auto* c : colliders)
                for (void* f : c->native_.fixtures) static_cast<b2Fixture*>(f)->Refilter();
        }
    }

    // Nothing but the layer itself wrote a transform since the last look: no teleports to find.
    bool moved = Transform::writeCount() != writesSeen;
    bool anyTeleport = false;
    for (auto* rb : bodies) {
        auto& n = rb->native_;
        if (!n.body) {
            createBody(*rb);
            continue;
        }
        if (n.typePending) applyType(*rb);
        if (!moved) continue;
        uint64_t st = stamp(rb->gameObject());
        if (st != n.stamp) {
            n.stamp = st;
            n.depth = depthOf(rb->gameObject());
            teleport(*rb);
            anyTeleport = true;
            n.teleported = true;  // its scale may have changed too: colliders check below
        }
    }
    // A stamp also changes when a body is re-parented, so its depth was read again and the write
    // order may no longer hold.
    if (anyTeleport) orderDirty = true;

    // The groups must be right before the owner check and the collider walk below, as both go by
    // them, and in order before positions in them are used for sorting.
    if (hierarchySeen != Transform::hierarchyChanges()) rehome();
    if (groupOrderDirty) sortGroups();
    if (ownersDirty) {
        ownersDirty = false;
        // The roots are only compared: one may be gone by now.
        for (auto& g : groups)
            if (std::find(ownerRoots.begin(), ownerRoots.end(), g.root) != ownerRoots.end())
                for (auto* c : g.members)
                    if (resolveOwner(*c) != c->native_.owner) {
                        c->native_.dirty = true;
                        list(*c);
                    }
        ownerRoots.clear();
    }

    bool layersChanged = LayerValue::changes() != layersSeen;
    layersSeen = LayerValue::changes();
    if (moved || !listed.empty() || layersChanged) {
        // The listed colliders in group order, so they are built as a walk of every group would.
        looks.clear();
        // Copied out of `listed` before the walk, because a rebuild can list colliders again while
        // it runs.
        if (!listed.empty()) {
            for (auto* c : listed) {
                c->native_.listed = false;
                // The group is there: a collider joins one before it is listed, and on removal it
                // is taken off the list before it leaves.
                size_t gi = size_t(groupOf(c->native_.root) - groups.data());
                looks.push_back({gi, c->native_.index, c});
            }
            listed.clear();
            std::sort(looks.begin(), looks.end(), [](const Look& a, const Look& b) {
                return a.group != b.group ? a.group < b.group : a.index < b.index;
            });
        }
        // One pass through the sorted looks runs beside the groups. With looks in groups 0, 0 and
        // 2, group 0 takes the first two, group 1 none and group 2 the last.
        size_t next = 0;
        for (size_t gi = 0; gi < groups.size(); ++gi) {
            auto& g = groups[gi];
            uint64_t v = g.root->transform().treeVersion();
            bool changed = moved && v != g.seen;
            size_t first = next;
            while (next < looks.size() && looks[next].group == gi) ++next;
            if (moved) g.seen = v;
            // A tree whose version has not changed is passed over, except for its listed
            // colliders. When only layers changed, the members are visited without the costlier
            // teleport check.
            if (changed || layersChanged) {
                for (auto* c : g.members) checkCollider(*c, changed);
            } else {
                for (size_t k = first; k < next; ++k) checkCollider(*looks[k].collider, false);
            }
        }
        // Fixtures freed by a rebuild listed their collider again, already built by now.
        std::erase_if(listed, [](Collider2D* c) {
            if (c->native_.dirty) return false;
            c->native_.listed = false;
            return true;
        });
    }

    // Only after the colliders: they read `teleported`, and the mass depends on the fixtures they
    // have just built.
    for (auto* rb : bodies) {
        rb->native_.teleported = false;
        if (rb->native_.massDirty) rb->applyMass();
    }

    if (jointsDirty) {
        jointsDirty = false;
        // A joint still without its bodies stays unbuilt and is tried again only when jointsDirty
        // is next set, not at every sync.
        for (auto* j : joints)
            if (j->native_.dirty || !j->native_.joint) buildJoint(*j);
    }

    if (orderDirty) {
        orderDirty = false;
        // Parents come before children, because writing a parent's pose drags its children along;
        // a child written first would be moved off its place again. Bodies of equal depth keep
        // their order in `bodies`.
        writeOrder = bodies;
        std::stable_sort(writeOrder.begin(), writeOrder.end(),
                         [](const Rigidbody2D* a, const Rigidbody2D* b) { return a->native_.depth < b->native_.depth; });
    }
    // Read last, so that what sync() wrote itself, such as a refused pose put back, does not count
    // as an outside write.
    writesSeen = Transform::writeCount();
}

void PhysicsWorld2D::Impl::step(float dt) {
    // The negated test refuses zero, negative and NaN steps alike, before any state is touched.
    if (!(dt > 0) || !finite(dt)) return;
    sync();
    lastDt = dt;
    for (auto* rb : bodies) {
        b2Body* b = bodyOf(*rb);
        if (!b) continue;
        auto& n = rb->native_;
        // The pose before the step is what interpolation starts from, and what a body is put back
        // to if the step ruins its state.
        n.prevPos = n.curPos;
        n.prevAngle = n.curAngle;
        // A requested move becomes the velocity that covers the way in this one step: from 1 to
        // 1.5 at dt 0.02 it is 25 units a second. The body thus pushes things on its way instead
        // of jumping. Its former velocity is kept and given back after the step.
        if (n.hasMoveTarget || n.hasMoveAngle) {
            n.moveRestore = true;
            n.velocityBeforeMove = toU(b->GetLinearVelocity());
            n.angularBeforeMove = deg(b->GetAngularVelocity());
            if (n.hasMoveTarget) b->SetLinearVelocity(toM((n.moveTarget - toU(b->GetPosition())) / dt));
            if (n.hasMoveAngle) {
                // Box2D's angle keeps counting full turns, so the difference is reduced to the
                // shortest turn: a body at 370 degrees with target 20 turns by +10, not by -350.
                float d = shortestTurn(0, n.moveAngle - deg(b->GetAngle()));
                b->SetAngularVelocity(rad(d / dt));
            }
            b->SetAwake(true);
            n.hasMoveTarget = n.hasMoveAngle = false;
        }
        if (uint32_t k = rb->constraints_ & constraints2d::kFreezePosition; k && b->GetType() == b2_dynamicBody) {
            b2Vec2 v = b->GetLinearVelocity();
            if (k & constraints2d::kFreezePositionX) v.x = 0;
            if (k & constraints2d::kFreezePositionY) v.y = 0;
            b->SetLinearVelocity(v);
        }
    }
    for (auto* j : joints)
        if (j->native_.joint) j->refresh();

    // After the move velocities are set, because a body's reach is worked out from its speed, and
    // before Step(), since what it may touch has to be there by then.
    settle();
    world.Step(dt, owner.velocityIterations, owner.positionIterations);
    // From now on buildCollider() may let static shapes wait.
    stepped = true;

    for (auto* rb : writeOrder) {
        b2Body* b = bodyOf(*rb);
        if (!b) continue;
        auto& n = rb->native_;
        b2Vec2 p = b->GetPosition();
        float a = b->GetAngle();
        if (!finite(p) || !finite(a) || !finite(b->GetLinearVelocity()) || !finite(b->GetAngularVelocity())) {
            // Keep one bad body from poisoning the rest: back to its last good pose, stopped and static.
            debugLog().error(who(*rb) + ": its state became non-finite; the body is frozen where it last was");
            b->SetTransform(toM(n.prevPos), rad(n.prevAngle));
            b->SetLinearVelocity({0, 0});
            b->SetAngularVelocity(0);
            b->SetType(b2_staticBody);
            rb->type_ = BodyType2D::Static;
            rb->faulted_ = true;
            // Read again so that the rest of the loop writes the restored pose to the transform
            // and not the broken one.
            p = b->GetPosition();
            a = b->GetAngle();
        }
        if (uint32_t k = rb->constraints_ & constraints2d::kFreezePosition; k && b->GetType() == b2_dynamicBody) {
            // Stopping the frozen axes before the step is not enough, as contacts and joints can
            // still push the body in the solver. It is set back to where the axis was locked.
            b2Vec2 lp = toM(n.lockedPos);
            if (k & constraints2d::kFreezePositionX) p.x = lp.x;
            if (k & constraints2d::kFreezePositionY) p.y = lp.y;
            if (!(p == b->GetPosition())) b->SetTransform(p, a);
        }
        if (n.moveRestore) {
            n.moveRestore = false;
            b->SetLinearVelocity(toM(n.velocityBeforeMove));
            b->SetAngularVelocity(rad(n.angularBeforeMove));
        }
        Vec2 pos = toU(p);
        float angle = wrapDegrees(deg(a));
        bool moved = !(pos == n.curPos) || angle != n.curAngle;
        n.curPos = pos;
        n.curAngle = angle;
        // A parent body written before us moved our transform too: write ours back.
        if (moved || stamp(rb->gameObject()) != n.stamp) writePose(*rb, pos, angle);
        n.stamp = stamp(rb->gameObject());
    }
    restampBodies();
    writesSeen = Transform::writeCount();  // the hooks below may move things: those count
    // Comes last, with the world unlocked and poses and stamps settled, since a hook may move, add
    // or destroy things.
    deliver();
}

void PhysicsWorld2D::Impl::interpolate(float alpha) {
    sync();  // a transform written since the last step is a teleport, not something to draw over
    bool any = false;
    for (auto* rb : writeOrder) {
        // Only the drawn transform changes; the Box2D body and curPos stay. From x 0 to x 1 at
        // alpha 0.25 the object is drawn at 0.25. A body that does not interpolate is still
        // written when a parent's drawn pose has dragged it along.
        auto& n = rb->native_;
        if (!n.body) continue;
        bool parentMoved = stamp(rb->gameObject()) != n.stamp;
        if (!rb->interpolate_ && !parentMoved) continue;
        if (rb->interpolate_)
            writePose(*rb, n.prevPos + (n.curPos - n.prevPos) * alpha, wrapDegrees(lerpAngle(n.prevAngle, n.curAngle, alpha)));
        else
            writePose(*rb, n.curPos, n.curAngle);
        n.stamp = stamp(rb->gameObject());
        any = true;
    }
    if (any) restampBodies();
    writesSeen = Transform::writeCount();
}

// --- events

void PhysicsWorld2D::Impl::BeginContact(b2Contact* contact) {
    // Runs while Box2D is stepping, so the contact is only recorded; the hooks are called by
    // deliver().
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* a = colliderOf(fa);
    Collider2D* b = colliderOf(fb);
    if (!a || !b) return;
    ContactEvent2D e;
    e.enter = true;
    e.trigger = fa->IsSensor() || fb->IsSensor();
    e.a = a;
    e.b = b;
    // Taken before Box2D resolves this contact, so it is the velocity the two met with. It is A's
    // minus B's.
    e.relativeVelocity = toU(fa->GetBody()->GetLinearVelocity() - fb->GetBody()->GetLinearVelocity());
    // Box2D computes no contact points for sensors, so a trigger event carries none.
    if (!e.trigger) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        int count = contact->GetManifold()->pointCount;
        Vec2 nrm{wm.normal.x, wm.normal.y};
        for (int i = 0; i < count && i < b2_maxManifoldPoints; ++i) e.points[e.pointCount++] = {toU(wm.points[i]), nrm};
    }
    events.push_back(std::move(e));
}

void PhysicsWorld2D::Impl::EndContact(b2Contact* contact) {
    // Also called outside a step, when destroying a body or fixture ends a contact that was
    // touching. Such an exit waits in `events` for the next deliver().
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* a = colliderOf(fa);
    Collider2D* b = colliderOf(fb);
    if (!a || !b) return;
    ContactEvent2D e;
    e.enter = false;
    e.trigger = fa->IsSensor() || fb->IsSensor();
    e.a = a;
    e.b = b;
    e.relativeVelocity = toU(fa->GetBody()->GetLinearVelocity() - fb->GetBody()->GetLinearVelocity());
    events.push_back(std::move(e));
}

// Stands in for Box2D's own category filter. Layers 3 and 5 collide if bit 5 of row 3 is set; one
// row is enough, as setLayerCollision() writes both. The mask keeps the row index within the
// matrix.
bool PhysicsWorld2D::Impl::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    Collider2D* a = colliderOf(fa);
    Collider2D* b = colliderOf(fb);
    if (!a || !b) return false;
    // The live layer: a new pair sees a layer change at once, touching pairs at the next scan.
    int la = a->gameObject().layer & 31, lb = b->gameObject().layer & 31;
    return (matrixSeen[la] >> lb) & 1u;
}

// Raised when a joint goes because one of its bodies was destroyed. It is marked for building
// again, which succeeds once both bodies are there.
void PhysicsWorld2D::Impl::SayGoodbye(b2Joint* joint) {
    if (auto* j = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer)) {
        j->native_.joint = nullptr;
        j->native_.dirty = true;
        jointsDirty = true;
    }
}

void PhysicsWorld2D::Impl::SayGoodbye(b2Fixture* fixture) {
    if (Collider2D* c = colliderOf(fixture)) {
        auto& fx = c->native_.fixtures;
        // The fixture is about to be freed, so its pointer must leave the list; the collider is
        // then listed to be rebuilt by the next sync().
        fx.erase(std::remove(fx.begin(), fx.end(), static_cast<void*>(fixture)), fx.end());
        c->native_.dirty = true;
        list(*c);
    }
}

namespace {

// Every object that hears about a collider's contacts: its own and its rigid body's.
template <class F>
void forEachListener(Collider2D& c, F&& call) {
    Rigidbody2D* rb = c.attachedRigidbody();
    forEachEventListener(c.gameObject(), rb ? &rb->gameObject() : nullptr, call);
}

void fillCollision(Collision2D& k, Collider2D& own, Collider2D& other, Vec2 relVel, const ContactEvent2D& e, bool flip) {
    k.collider = &other;
    k.gameObject = &other.gameObject();
    k.rigidbody = other.attachedRigidbody();
    k.ownCollider = &own;
    // Each side sees the event from its own place. If A falls at (0, -5) onto a resting B, A is
    // given (0, -5) and B (0, 5); the recorded normal (0, -1) becomes (0, 1) for A and stays as it
    // is for B.
    k.relativeVelocity = flip ? -relVel : relVel;
    k.contacts.assign(e.points, e.points + e.pointCount);
    // Recorded normals point from A to B; ours point from the other collider towards us.
    if (!flip)
        for (auto& p : k.contacts) p.normal = -p.normal;
}

}  // namespace

// Each event goes to both colliders, first to A's listeners and then to B's. Both handles are
// asked again before each hook, because a hook called earlier may have destroyed either one.
void PhysicsWorld2D::Impl::deliver() {
    // Events that the hooks themselves cause (a collider switched off) wait for the next step.
    std::vector<ContactEvent2D>& list = delivering;
    list.swap(events);
    events.clear();
    {
        for (auto& e : list) {
            for (int side = 0; side < 2; ++side) {
                Collider2D* own = side == 0 ? e.a.get() : e.b.get();
                Collider2D* other = side == 0 ? e.b.get() : e.a.get();
                if (!own || !other) break;  // one of them is gone: nothing to hand over
                if (e.trigger) {
                    forEachListener(*own, [&](Component& comp) {
                        auto hook = e.enter ? comp.hooks().triggerEnter2D : comp.hooks().triggerExit2D;
                        if (hook && e.b.get() && e.a.get()) hook(&comp, *other);
                    });
                } else {
                    // One object is refilled for each side and each event, which saves an
                    // allocation but means its contents last only until the next fill.
                    Collision2D& k = collision;
                    fillCollision(k, *own, *other, e.relativeVelocity, e, side == 1);
                    forEachListener(*own, [&](Component& comp) {
                        auto hook = e.enter ? comp.hooks().collisionEnter2D : comp.hooks().collisionExit2D;
                        if (hook && e.b.get() && e.a.get()) hook(&comp, k);
                    });
                }
            }
        }
    }
    list.clear();
}

// --- queries

namespace {

struct RayCallback : b2RayCastCallback {
    uint32_t mask;
    bool triggers;
    b2Fixture* best = nullptr;
    b2Vec2 point{0, 0}, normal{0, 0};
    float fraction = 1;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
        Collider2D* c = colliderOf(f);
        // To Box2D, -1 means to act as if this fixture were not there: the ray goes on at its
        // present length.
        if (!c || !((mask >> (c->layer() & 31)) & 1u) || (f->IsSensor() && !triggers)) return -1;
        best = f;
        point = p;
        normal = n;
        fraction = fr;
        // Returning the fraction shortens the ray to this hit, so only nearer ones are reported
        // afterwards and the last one kept is the nearest.
        return fr;
    }
};

// The tree walked as b2World::RayCast walks it, the shapes tested on the whole segment,
// but the walk starts with only its first few metres in view: most casts hit the ground
// right below, and an endless one would otherwise open most of the tree before the first
// hit shrinks it. A hit in the short view is the nearest of the whole segment (each
// shape's fraction does not depend on the view), so only a miss looks again at full length.
void castRay(const b2World& world, RayCallback& cb, b2Vec2 p1, b2Vec2 p2) {
    constexpr float kFirstLook = 6.0f;  // metres
    struct Walk {
        const b2BroadPhase* tree;
        RayCallback* cb;
        float RayCastCallback(const b2RayCastInput& input, int32 id) {
            auto* proxy = static_cast<b2FixtureProxy*>(tree->GetUserData(id));
            b2RayCastOutput o;
            if (!proxy->fixture->RayCast(&o, input, proxy->childIndex)) return input.maxFraction;
            b2Vec2 point = (1.0f - o.fraction) * input.p1 + o.fraction * input.p2;
            return cb->ReportFixture(proxy->fixture, point, o.normal, o.fraction);
        }
    };
    const b2BroadPhase& tree = world.GetContactManager().m_broadPhase;
    // A 30 m ray gives 0.2, so its first 6 m are walked alone; a ray of 12 m or less gives 0.5 or
    // more and is cast whole at once. The caller has made sure the ray has a length, so this does
    // not divide by zero.
    const float first = kFirstLook / (p2 - p1).Length();
    if (first < 0.5f) {
        Walk walk{&tree, &cb};
        b2RayCastInput input{p1, p2, first};
        tree.RayCast(&walk, input);
        // Near the edge of the view a shape's own rounding of its cut-off could decide: look again.
        if (cb.best && cb.fraction < first * 0.99f) return;
        // The doubtful hit is forgotten, so the full cast decides alone and a miss there stays a
        // miss.
        cb.best = nullptr;
        cb.fraction = 1;
    }
    world.RayCast(&cb, p1, p2);
}

bool acceptable(const b2Fixture* f, uint32_t mask) {
    Collider2D* c = colliderOf(f);
    return c && ((mask >> (c->layer() & 31)) & 1u) && (!f->IsSensor() || settings().hitTriggers);
}

// Fills `out` (cleared first). The lists in between are kept per thread, so a
// query every frame (the wheels' ground checks) allocates nothing. `test(f, child)`
// is asked about the children the broad phase named near the box; a child it did
// not name cannot touch the box, since its tree box holds its own.
template <class Test>
void queryArea(b2World& world, const b2AABB& box, uint32_t mask, bool firstOnly, std::vector<Collider2D*>& out,
               Test&& test) {
    struct Near {
        b2Fixture* fixture;
        int32 child;
    };
    struct Cb {
        const b2BroadPhase* tree;
        std::vector<Near>* found;
        bool QueryCallback(int32 id) {
            auto* proxy = static_cast<b2FixtureProxy*>(tree->GetUserData(id));
            found->push_back({proxy->fixture, proxy->childIndex});
            return true;
        }
    } cb;
    thread_local std::vector<Near> found;
    thread_local std::vector<b2Fixture*> refused;
    found.clear();
    refused.clear();
    const b2BroadPhase& tree = world.GetContactManager().m_broadPhase;
    cb.tree = &tree;
    cb.found = &found;
    tree.Query(&cb, box);
    out.clear();
    // A fixture is judged at its first mention, on all its children that were named, so
    // the colliders come in the order they always have.
    for (size_t i = 0; i < found.size(); ++i) {
        b2Fixture* f = found[i].fixture;
        if (!acceptable(f, mask) || std::find(refused.begin(), refused.end(), f) != refused.end()) continue;
        Collider2D* c = colliderOf(f);
        // A collider can have many fixtures but is reported once.
        if (std::find(out.begin(), out.end(), c) != out.end()) continue;
        bool hit = false;
        // Starts at i, since an earlier mention would have settled this fixture already. With f1
        // child 0, f2 child 0, f1 child 3 found, f1 is tested on children 0 and 3 in the first
        // round, and its second mention is skipped.
        for (size_t k = i; k < found.size() && !hit; ++k)
            if (found[k].fixture == f) hit = test(f, found[k].child);
        if (hit) {
            out.push_back(c);
            // The first in the tree's order, not the nearest.
            if (firstOnly) break;
        } else {
            refused.push_back(f);
        }
    }
}

void circleQuery(PhysicsWorld2D::Impl& impl, Vec2 point, float radius, uint32_t mask, bool firstOnly,
                 std::vector<Collider2D*>& out) {
    out.clear();
    if (!finite(point) || !finite(radius) || radius < 0) {
        warn("overlapCircle: non-finite or negative input refused");
        return;
    }
    b2CircleShape circle;
    // A radius of 0 is allowed and works as a tiny circle.
    circle.m_radius = std::max(lenM(radius), 1e-6f);
    b2Transform xf(toM(point), b2Rot(0));
    b2AABB box;
    circle.ComputeAABB(&box, xf, 0);
    impl.buildWaitingIn(box);
    queryArea(impl.world, box, mask, firstOnly, out, [&](b2Fixture* f, int32 child) {
        const b2Shape* s = f->GetShape();
        const b2Transform& bx = f->GetBody()->GetTransform();
        b2AABB cb;
        s->ComputeAABB(&cb, bx, child);
        // The tree's boxes are larger than the shapes, so the child's exact box is tried first; it
        // is cheap and spares many of the costlier shape tests.
        return b2TestOverlap(cb, box) && b2TestOverlap(&circle, 0, s, child, xf, bx);
    });
}

}  // namespace

RaycastHit2D PhysicsWorld2D::raycast(Vec2 origin, Vec2 direction, float distance, uint32_t mask) {
    // An infinite distance is accepted and capped below; only NaN is refused.
    if (!finite(origin) || !finite(direction) || std::isnan(distance)) {
        warn("raycast: non-finite input refused");
        return {};
    }
    Vec2 dir = direction.normalized();
    if (dir.length() == 0 || !(distance > 0)) return {};
    distance = std::min(distance, Physics2D::kUnlimitedDistance);
    impl_->sync();
    RayCallback cb;
    cb.mask = mask;
    cb.triggers = settings().hitTriggers;
    b2Vec2 p1 = toM(origin), p2 = toM(origin + dir * distance);
    // Far from the origin a very short ray can round to a single point, and Box2D needs a ray with
    // some length.
    if ((p2 - p1).LengthSquared() <= 0) return {};
    // After sync(), which may itself put shapes on the waiting list, and before the cast, which
    // sees only what is built.
    impl_->buildWaitingAlong(p1, p2);
    castRay(impl_->world, cb, p1, p2);
    if (!cb.best) return {};
    RaycastHit2D hit;
    hit.collider = colliderOf(cb.best);
    hit.point = toU(cb.point);
    hit.normal = {cb.normal.x, cb.normal.y};
    hit.fraction = cb.fraction;
    // The fraction is of the capped distance, in engine units: 0.3 of 50 is 15.
    hit.distance = cb.fraction * distance;
    return hit;
}

RaycastHit2D PhysicsWorld2D::linecast(Vec2 a, Vec2 b, uint32_t mask) {
    if (!finite(a) || !finite(b)) {
        warn("linecast: non-finite input refused");
        return {};
    }
    return raycast(a, b - a, (b - a).length(), mask);
}

Collider2D* PhysicsWorld2D::overlapCircle(Vec2 point, float radius, uint32_t mask) {
    impl_->sync();
    thread_local std::vector<Collider2D*> r;
    circleQuery(*impl_, point, radius, mask, true, r);
    return r.empty() ? nullptr : r[0];
}

std::vector<Collider2D*> PhysicsWorld2D::overlapCircleAll(Vec2 point, float radius, uint32_t mask) {
    impl_->sync();
    std::vector<Collider2D*> all;
    circleQuery(*impl_, point, radius, mask, false, all);
    return all;
}

Collider2D* PhysicsWorld2D::overlapPoint(Vec2 point, uint32_t mask) {
    if (!finite(point)) {
        warn("overlapPoint: non-finite input refused");
        return {};
    }
    impl_->sync();
    b2Vec2 p = toM(point);
    b2AABB box;
    // The tree is asked with a box, so the point gets a tiny one; the exact answer comes from
    // TestPoint(). Edges have no inside, so Box2D reports no chain as containing a point.
    box.lowerBound = p - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = p + b2Vec2(1e-4f, 1e-4f);
    impl_->buildWaitingIn(box);
    thread_local std::vector<Collider2D*> r;
    queryArea(impl_->world, box, mask, true, r, [&](b2Fixture* f, int32) { return f->TestPoint(p); });
    return r.empty() ? nullptr : r[0];
}

GameObject* RaycastHit2D::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
Rigidbody2D* RaycastHit2D::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

// --- facade

Vec2 Physics2D::gravity() { return settings().gravity; }

void Physics2D::setGravity(Vec2 g) {
    if (!finite(g)) {
        warn("Physics2D::setGravity: non-finite gravity refused");
        return;
    }
    settings().gravity = g;
    // The new generation makes each world take the value over at its next sync(), where resting
    // bodies are woken too.
    ++settings().generation;
}

bool Physics2D::getLayerCollision(int a, int b) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (settings().matrix[a] >> b) & 1u;
}

void Physics2D::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        warn("Physics2D::setLayerCollision: layers are 0 to 31, got " + std::to_string(a) + " and " + std::to_string(b));
        return;
    }
    auto& m = settings().matrix;
    // Both rows are written to keep the matrix symmetric: for layers 3 and 5 these are bit 5 of
    // row 3 and bit 3 of row 5.
    if (collide) {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    } else {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    }
    ++settings().generation;
}

bool Physics2D::queriesHitTriggers() { return settings().hitTriggers; }
// Needs no new generation, as each query reads the flag when it runs.
void Physics2D::setQueriesHitTriggers(bool on) { settings().hitTriggers = on; }
void Physics2D::resetSettings() { settings().reset(); }

// The static calls below reach only the active scene; another scene's world has to be asked
// directly.
PhysicsWorld2D& Physics2D::world() { return engine().activeScene().module<PhysicsWorld2D>(); }
RaycastHit2D Physics2D::raycast(Vec2 o, Vec2 d, float dist, uint32_t mask) { return world().raycast(o, d, dist, mask); }
RaycastHit2D Physics2D::linecast(Vec2 a, Vec2 b, uint32_t mask) { return world().linecast(a, b, mask); }
Collider2D* Physics2D::overlapCircle(Vec2 p, float r, uint32_t mask) { return world().overlapCircle(p, r, mask); }
std::vector<Collider2D*> Physics2D::overlapCircleAll(Vec2 p, float r, uint32_t mask) {
    return world().overlapCircleAll(p, r, mask);
}
Collider2D* Physics2D::overlapPoint(Vec2 p, uint32_t mask) { return world().overlapPoint(p, mask); }

}  // namespace kes
