// Static shapes that no moving body can reach yet, and removed ones that touch
// nothing: their Box2D work is done a little each step instead of all in the
// frame a tile comes or goes. Nothing a hook or a query sees changes: a shape is
// built before anything could touch it, and a query builds what it would meet.
#include <algorithm>

#include "engine/physics2d/box2d_bridge.h"

namespace kes {

using namespace phys;

namespace {

// A moving body's reach: where it could be within this horizon at its present speed.
constexpr float kReachSeconds = 1.0f;
// More than Box2D lets a body travel in one step (b2_maxTranslation, 2 m), whatever its speed.
constexpr float kReachMarginM = 3.0f;
// Proxies built a step while some wait, and proxies freed a step: a tile's ground and
// pickups (a hundred and more) enter over a second or so, long before anything gets there.
// A piece larger than what is left of a step's budget is built whole and paid off by the next.
constexpr int kBuildBudget = 4;
constexpr int kFreeBudget = 8;
// A larger backlog goes faster, so it never outgrows what the budget keeps up with.
constexpr int kBacklogShare = 64;

float gapSq(const b2AABB& a, const b2AABB& b) {
    float dx = std::max({0.0f, a.lowerBound.x - b.upperBound.x, b.lowerBound.x - a.upperBound.x});
    float dy = std::max({0.0f, a.lowerBound.y - b.upperBound.y, b.lowerBound.y - a.upperBound.y});
    return dx * dx + dy * dy;
}

// As the waiting tree keeps its boxes, so a sketch is found where a tree would find it.
b2AABB fattened(b2AABB box) {
    const b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    box.lowerBound -= r;
    box.upperBound += r;
    return box;
}

// Notes the waiting pieces a box or a ray touches.
struct Finder {
    const b2DynamicTree* tree;
    std::vector<PhysicsWorld2D::Impl::Waiting>* out;
    void note(const ShapePlan::Piece* piece) {
        out->push_back({piece->plan, piece->plan->generation, int(piece - piece->plan->pieces.data()), 0});
    }
    bool QueryCallback(int32 id) {
        note(static_cast<const ShapePlan::Piece*>(tree->GetUserData(id)));
        return true;
    }
    float RayCastCallback(const b2RayCastInput& in, int32 id) {
        note(static_cast<const ShapePlan::Piece*>(tree->GetUserData(id)));
        return in.maxFraction;  // everything along the ray, not only the nearest box
    }
};

}  // namespace

ShapePlan& PhysicsWorld2D::Impl::newPlan(Collider2D& c, Rigidbody2D* owner) {
    if (freePlans.empty()) {
        plans.push_back(std::make_unique<ShapePlan>());
        freePlans.push_back(plans.back().get());
    }
    ShapePlan& p = *freePlans.back();
    freePlans.pop_back();
    p.collider = &c;
    p.owner = owner;
    p.order = plansMade++;
    p.waiting = 0;
    p.circles.clear();
    p.polys.clear();
    p.points.clear();
    p.pieces.clear();
    return p;
}

void PhysicsWorld2D::Impl::releasePlan(ShapePlan& p) {
    ++p.generation;
    p.collider = nullptr;
    p.owner = nullptr;
    freePlans.push_back(&p);
}

bool PhysicsWorld2D::Impl::live(const Waiting& w) const {
    return w.plan->generation == w.generation && w.plan->pieces[size_t(w.piece)].proxy >= 0;
}

b2AABB PhysicsWorld2D::Impl::pieceBox(const ShapePlan::Piece& piece) const {
    const ShapePlan& p = *piece.plan;
    if (piece.kind == ShapePlan::kSketch) {
        // The collider's bounds where its object is now, circles' reach and polygons' skin added.
        Vec2 lo, hi;
        float radius;
        p.collider->localBounds(lo, hi, radius);
        // Where the collider's axes and origin land, and its scale, in one walk up its chain.
        Vec3 ex{1, 0, 0}, ey{0, 1, 0}, o, sc{1, 1, 1};
        for (const Transform* t = &p.collider->gameObject().transform(); t; t = t->parent()) {
            Quat r = t->localRotation();
            Vec3 s = t->localScale();
            ex = r.rotate(s.scaled(ex));
            ey = r.rotate(s.scaled(ey));
            o = t->localPosition() + r.rotate(s.scaled(o));
            sc = sc.scaled(s);
        }
        auto at = [&](Vec2 v) { return toM((o + ex * v.x + ey * v.y).xy()); };
        b2AABB box;
        box.lowerBound = box.upperBound = at(lo);
        for (Vec2 corner : {Vec2{hi.x, lo.y}, Vec2{lo.x, hi.y}, hi}) {
            b2Vec2 v = at(corner);
            box.lowerBound = b2Min(box.lowerBound, v);
            box.upperBound = b2Max(box.upperBound, v);
        }
        float grow = lenM(radius * std::max(std::fabs(sc.x), std::fabs(sc.y))) + b2_polygonRadius;
        box.lowerBound -= b2Vec2(grow, grow);
        box.upperBound += b2Vec2(grow, grow);
        return box;
    }
    b2Transform xf = p.owner ? bodyOf(*p.owner)->GetTransform() : b2Transform(p.pos, b2Rot(p.angle));
    b2AABB box;
    switch (piece.kind) {
        case b2Shape::e_circle: p.circles[size_t(piece.index)].ComputeAABB(&box, xf, 0); break;
        case b2Shape::e_polygon: p.polys[size_t(piece.index)].ComputeAABB(&box, xf, 0); break;
        default: {
            box.lowerBound = box.upperBound = b2Mul(xf, p.points[size_t(piece.index)]);
            for (int i = 1; i < piece.count; ++i) {
                b2Vec2 v = b2Mul(xf, p.points[size_t(piece.index + i)]);
                box.lowerBound = b2Min(box.lowerBound, v);
                box.upperBound = b2Max(box.upperBound, v);
            }
        }
    }
    return box;
}

bool PhysicsWorld2D::Impl::sketch(ShapePlan& p) {
    ShapePlan::Piece piece{&p, ShapePlan::kSketch};
    piece.proxies = 4;  // working out its shapes (a stone's outline is cut into convex pieces), in the budget's coin
    p.pieces.push_back(piece);
    b2AABB box = pieceBox(p.pieces[0]);
    if (!box.IsValid()) {  // a transform out of bounds: the full build says what is wrong
        p.pieces.clear();
        return false;
    }
    p.collider->native_.plan = &p;
    if (!p.owner) ++unbuiltBodies;
    wait(p, &box);
    arrived = true;
    return true;
}

void PhysicsWorld2D::Impl::outline(ShapePlan& p) {
    if (!p.sketched()) return;
    Collider2D& c = *p.collider;
    unwait(p.pieces[0]);
    ++p.generation;  // the sketch's queue entries are done with
    p.pieces.clear();
    p.waiting = 0;
    outlineShapes(p, true);
    if (p.pieces.empty()) {  // nothing usable: it was never in the simulation
        if (!p.owner) --unbuiltBodies;
        c.native_.plan = nullptr;
        releasePlan(p);
        return;
    }
    wait(p);
}

void PhysicsWorld2D::Impl::wait(ShapePlan& p, const b2AABB* sketchBox) {
    for (size_t i = 0; i < p.pieces.size(); ++i) {
        ShapePlan::Piece& piece = p.pieces[i];
        if (piece.kind == ShapePlan::kSketch) {
            piece.proxy = int(sketches.size());
            sketches.push_back({&piece, fattened(sketchBox ? *sketchBox : pieceBox(piece))});
        } else {
            piece.proxy = waitingTree.CreateProxy(pieceBox(piece), &piece);
        }
        queue.push_back({&p, p.generation, int(i), 0});
        ++p.waiting;
        ++waitingCount;
        waitingProxies += piece.proxies;
    }
    queueDirty = true;
}

void PhysicsWorld2D::Impl::unwait(ShapePlan::Piece& piece) {
    if (piece.kind == ShapePlan::kSketch) {
        size_t slot = size_t(piece.proxy);
        sketches[slot] = sketches.back();
        sketches[slot].piece->proxy = int(slot);
        sketches.pop_back();
    } else {
        waitingTree.DestroyProxy(piece.proxy);
    }
    piece.proxy = -1;
    --waitingCount;
    waitingProxies -= piece.proxies;
}

const b2AABB& PhysicsWorld2D::Impl::waitingBox(const ShapePlan::Piece& piece) const {
    return piece.kind == ShapePlan::kSketch ? sketches[size_t(piece.proxy)].box : waitingTree.GetFatAABB(piece.proxy);
}

void PhysicsWorld2D::Impl::findIn(const b2AABB& box) {
    Finder cb{&waitingTree, &found};
    waitingTree.Query(&cb, box);
    for (const Sketch& s : sketches)
        if (b2TestOverlap(s.box, box)) cb.note(s.piece);
}

void PhysicsWorld2D::Impl::findAlong(const b2RayCastInput& in) {
    Finder cb{&waitingTree, &found};
    waitingTree.RayCast(&cb, in);
    if (sketches.empty()) return;
    // The tree's own test: the segment's box, then the segment's line as a separating axis.
    b2Vec2 r = in.p2 - in.p1;
    r.Normalize();
    b2Vec2 v = b2Cross(1.0f, r), absV = b2Abs(v);
    b2Vec2 t = in.p1 + in.maxFraction * (in.p2 - in.p1);
    b2AABB seg;
    seg.lowerBound = b2Min(in.p1, t);
    seg.upperBound = b2Max(in.p1, t);
    for (const Sketch& s : sketches) {
        if (!b2TestOverlap(s.box, seg)) continue;
        if (std::fabs(b2Dot(v, in.p1 - s.box.GetCenter())) - b2Dot(absV, s.box.GetExtents()) > 0) continue;
        cb.note(s.piece);
    }
}

void PhysicsWorld2D::Impl::dropPlan(Collider2D& c) {
    auto* p = static_cast<ShapePlan*>(c.native_.plan);
    if (!p) return;
    for (auto& piece : p->pieces) {
        if (piece.proxy >= 0) unwait(piece);
    }
    if (!p->owner && !c.native_.ownBody) --unbuiltBodies;
    c.native_.plan = nullptr;
    releasePlan(*p);
}

void PhysicsWorld2D::Impl::makePiece(ShapePlan::Piece& piece) {
    ShapePlan& p = *piece.plan;
    Collider2D& c = *p.collider;
    auto& n = c.native_;
    b2Body* body;
    if (p.owner) {
        body = bodyOf(*p.owner);
    } else {
        if (!n.ownBody) {
            b2BodyDef d;
            d.type = b2_staticBody;
            d.position = p.pos;
            d.angle = p.angle;
            n.ownBody = world.CreateBody(&d);
            ++staticBodies;
            if (n.plan) --unbuiltBodies;
        }
        body = static_cast<b2Body*>(n.ownBody);
    }
    b2FixtureDef fd;
    fd.friction = c.friction();
    fd.restitution = c.bounciness();
    fd.isSensor = c.isTrigger();
    fd.density = c.isTrigger() ? 0.0f : 1.0f;  // triggers take no part in the mass
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    switch (piece.kind) {
        case b2Shape::e_circle: fd.shape = &p.circles[size_t(piece.index)]; break;
        case b2Shape::e_polygon: fd.shape = &p.polys[size_t(piece.index)]; break;
        default:
            chainScratch.Clear();
            chainScratch.CreateChain(&p.points[size_t(piece.index)], piece.count, piece.prev, piece.next);
            fd.shape = &chainScratch;
    }
    n.fixtures.push_back(body->CreateFixture(&fd));
    if (piece.proxy >= 0) {
        unwait(piece);
        if (--p.waiting == 0) {
            n.plan = nullptr;
            releasePlan(p);
        }
    }
}

void PhysicsWorld2D::Impl::buildPlan(Collider2D& c) {
    auto* p = static_cast<ShapePlan*>(c.native_.plan);
    if (!p || world.IsLocked()) return;
    outline(*p);
    if (!c.native_.plan) return;
    for (auto& piece : p->pieces) {
        if (piece.proxy < 0) continue;
        makePiece(piece);
        if (p->collider == nullptr) return;  // that was the last: the plan went back
    }
}

void PhysicsWorld2D::Impl::movePlan(ShapePlan& p) {
    for (auto& piece : p.pieces) {
        if (piece.proxy < 0) continue;
        if (piece.kind == ShapePlan::kSketch) {
            sketches[size_t(piece.proxy)].box = fattened(pieceBox(piece));
        } else {
            waitingTree.DestroyProxy(piece.proxy);
            piece.proxy = waitingTree.CreateProxy(pieceBox(piece), &piece);
        }
    }
    queueDirty = true;
}

// A static rigid body's waiting plans: rare, so a walk of the queue will do.
void PhysicsWorld2D::Impl::buildPlansOf(const Rigidbody2D& rb) {
    for (size_t i = queueHead; i < queue.size() && waitingCount > 0; ++i)
        if (live(queue[i]) && queue[i].plan->owner == &rb) buildPlan(*queue[i].plan->collider);
}

void PhysicsWorld2D::Impl::dropPlansOf(const Rigidbody2D& rb) {
    for (size_t i = queueHead; i < queue.size() && waitingCount > 0; ++i) {
        if (!live(queue[i]) || queue[i].plan->owner != &rb) continue;
        Collider2D& c = *queue[i].plan->collider;
        dropPlan(c);
        c.native_.dirty = true;  // built again when its body is back
        list(c);
    }
}

// Builds what a query found; a sketch is worked out into pieces instead, and then
// the caller looks again, as only some of them may lie where it looks.
bool PhysicsWorld2D::Impl::buildFound() {
    // The tree's order is its own: build in the order the plans were made, so a replay builds alike.
    std::sort(found.begin(), found.end(), [](const Waiting& a, const Waiting& b) {
        return a.plan->order != b.plan->order ? a.plan->order < b.plan->order : a.piece < b.piece;
    });
    bool outlined = false;
    for (const Waiting& w : found) {
        if (!live(w)) continue;
        if (w.plan->sketched()) {
            outline(*w.plan);
            outlined = true;
        } else {
            makePiece(w.plan->pieces[size_t(w.piece)]);
        }
    }
    found.clear();
    return outlined;
}

void PhysicsWorld2D::Impl::buildWaitingIn(const b2AABB& box) {
    if (waitingCount == 0 || world.IsLocked()) return;
    do findIn(box);
    while (buildFound());
}

void PhysicsWorld2D::Impl::buildWaitingAlong(b2Vec2 a, b2Vec2 b) {
    if (waitingCount == 0 || world.IsLocked()) return;
    b2RayCastInput in;
    in.p1 = a;
    in.p2 = b;
    in.maxFraction = 1;
    do findAlong(in);
    while (buildFound());
}

void PhysicsWorld2D::Impl::gatherReach() {
    reach.clear();
    for (auto* rb : bodies) {
        b2Body* b = bodyOf(*rb);
        if (!b || b->GetType() == b2_staticBody) continue;
        b2AABB box;
        box.lowerBound = box.upperBound = b->GetPosition();
        const b2Transform& xf = b->GetTransform();
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            const b2Shape* s = f->GetShape();
            for (int32 i = 0; i < s->GetChildCount(); ++i) {
                b2AABB fb;
                s->ComputeAABB(&fb, xf, i);
                box.Combine(fb);
            }
        }
        b2Vec2 half = box.GetExtents();
        float grow = (b->GetLinearVelocity().Length() + std::fabs(b->GetAngularVelocity()) * half.Length()) *
                         kReachSeconds +
                     kReachMarginM;
        if (!std::isfinite(grow)) grow = 1e9f;
        box.lowerBound -= b2Vec2(grow, grow);
        box.upperBound += b2Vec2(grow, grow);
        reach.push_back(box);
    }
}

void PhysicsWorld2D::Impl::sortQueue() {
    queueDirty = false;
    size_t out = 0;
    for (size_t i = queueHead; i < queue.size(); ++i) {
        Waiting w = queue[i];
        if (!live(w)) continue;
        const b2AABB& box = waitingBox(w.plan->pieces[size_t(w.piece)]);
        w.key = reach.empty() ? 0.0f : std::numeric_limits<float>::max();
        for (const b2AABB& r : reach) w.key = std::min(w.key, gapSq(box, r));
        queue[out++] = w;
    }
    queue.resize(out);
    queueHead = 0;
    std::sort(queue.begin(), queue.end(), [](const Waiting& a, const Waiting& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.plan->order != b.plan->order) return a.plan->order < b.plan->order;
        return a.piece < b.piece;
    });
}

void PhysicsWorld2D::Impl::settle() {
    if (waitingCount > 0) {
        // First what a moving body could touch in this step or soon after: it must be there.
        gatherReach();
        do
            for (const b2AABB& r : reach) findIn(r);
        while (buildFound());
        // Then a few more, nearest first; not in the step that took in new ones, which did enough.
        if (waitingCount > 0 && !arrived) {
            if (queueDirty) sortQueue();
            buildCredit += std::max(kBuildBudget, waitingProxies / kBacklogShare);
            while (buildCredit > 0 && queueHead < queue.size()) {
                Waiting w = queue[queueHead++];
                if (!live(w)) continue;
                ShapePlan::Piece& piece = w.plan->pieces[size_t(w.piece)];
                buildCredit -= piece.proxies;
                if (w.plan->sketched())
                    outline(*w.plan);  // its pieces join the queue, nearest first from the next step
                else
                    makePiece(piece);
            }
        }
        arrived = false;
        if (waitingCount == 0) {
            queue.clear();
            queueHead = 0;
            buildCredit = 0;
        }
    }
    if (doomedHead < doomed.size()) {
        int left = 0;
        for (size_t i = doomedHead; i < doomed.size(); ++i) left += doomed[i].proxies;
        freeCredit += std::max(kFreeBudget, left / kBacklogShare);
        // A fixture at a time: a tile's ground is one body of a hundred edges.
        while (freeCredit > 0 && doomedHead < doomed.size()) {
            Doomed& d = doomed[doomedHead];
            if (b2Fixture* f = d.body->GetFixtureList()) {
                int n = f->GetShape()->GetChildCount();
                freeCredit -= n;
                d.proxies -= n;
                d.body->DestroyFixture(f);
            } else {
                --freeCredit;
                world.DestroyBody(d.body);
                ++doomedHead;
            }
        }
        if (doomedHead == doomed.size()) {
            doomed.clear();
            doomedHead = 0;
            freeCredit = 0;
        }
    }
}

void PhysicsWorld2D::Impl::finishAll() {
    if (world.IsLocked()) return;
    for (size_t i = queueHead; i < queue.size() && waitingCount > 0; ++i)
        if (live(queue[i])) buildPlan(*queue[i].plan->collider);
    queue.clear();
    queueHead = 0;
    for (size_t i = doomedHead; i < doomed.size(); ++i) world.DestroyBody(doomed[i].body);
    doomed.clear();
    doomedHead = 0;
}

void PhysicsWorld2D::Impl::retire(b2Body* body) {
    // Unnamed fixtures are skipped by every query callback and refused by the contact filter.
    int proxies = 0;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        f->GetUserData().pointer = 0;
        proxies += f->GetShape()->GetChildCount();
    }
    doomed.push_back({body, proxies});
}

bool PhysicsWorld2D::spreading() const { return impl_->spreading; }

void PhysicsWorld2D::setSpreading(bool on) {
    impl_->spreading = on;
    if (!on) impl_->finishAll();
}

int PhysicsWorld2D::waitingPieces() const { return impl_->waitingCount; }
int PhysicsWorld2D::bodiesToFree() const { return int(impl_->doomed.size() - impl_->doomedHead); }

}  // namespace kes
