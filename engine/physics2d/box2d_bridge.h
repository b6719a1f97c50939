// Inside the 2D physics layer only: Box2D, the unit conversion and the
// world's internals. No header outside engine/physics2d includes this.
#pragma once

#include <box2d/box2d.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/physics2d/physics2d.h"

namespace kes {

namespace phys {

// One world unit is 0.1 m: 200 units/s is 20 m/s (0.4 m per 0.02 s step, well
// under Box2D's 2 m clamp) and a 10-unit vehicle is 1 m, the size Box2D likes.
inline constexpr float kMetresPerUnit = 0.1f;
inline constexpr float kUnitsPerMetre = 1.0f / kMetresPerUnit;

inline b2Vec2 toM(Vec2 v) { return {v.x * kMetresPerUnit, v.y * kMetresPerUnit}; }
inline Vec2 toU(const b2Vec2& v) { return {v.x * kUnitsPerMetre, v.y * kUnitsPerMetre}; }
inline float lenM(float u) { return u * kMetresPerUnit; }
inline float lenU(float m) { return m * kUnitsPerMetre; }
// Torque and inertia carry length squared.
inline float sqM(float u) { return u * kMetresPerUnit * kMetresPerUnit; }
inline float sqU(float m) { return m * kUnitsPerMetre * kUnitsPerMetre; }
inline float rad(float deg) { return deg * kDeg2Rad; }
inline float deg(float r) { return r * kRad2Deg; }

inline bool finite(float v) { return std::isfinite(v); }
inline bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool finite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

/// "Kind on 'object'" for warnings.
std::string who(const Component& c);
/// Logs a warning if an engine is running.
void warn(const std::string& text);

/// Sum of transform versions from `o` up to, not including, `stop`: changes on any write along the chain.
uint64_t stamp(const GameObject& o, const GameObject* stop = nullptr);

/// Process-wide settings shared by every world.
struct Settings {
    Vec2 gravity{0, -9.81f};
    uint32_t matrix[32];
    bool hitTriggers = true;
    uint64_t generation = 1;  // bumped on every change
    Settings() { reset(); }
    void reset() {
        gravity = {0, -9.81f};
        for (auto& m : matrix) m = kAllLayers;
        hitTriggers = true;
        ++generation;
    }
};
Settings& settings();

/// Convex pieces (each 3..8 vertices, anticlockwise) of a simple outline in metres; `problem` says what was dropped.
std::vector<std::vector<b2Vec2>> convexPieces(std::vector<b2Vec2> outline, std::string& problem);
/// A polyline with points closer than Box2D accepts removed.
std::vector<b2Vec2> weldPolyline(const std::vector<b2Vec2>& pts, int& removed);

}  // namespace phys

namespace detail {
struct JointFrame {
    b2World* world = nullptr;
    b2Body* bodyA = nullptr;
    b2Body* bodyB = nullptr;
    b2Vec2 localA{0, 0}, localB{0, 0};
    bool collide = false;
};
}  // namespace detail

/// What a collider is built from: its Box2D shapes in its body's frame, then made into
/// fixtures at once or, while no moving body can reach them, a few pieces a step. A static
/// collider first waits as a sketch, one rough box from its bounds; its shapes are worked
/// out (and warned about) only when something needs them.
struct ShapePlan {
    struct Piece {
        ShapePlan* plan = nullptr;
        b2Shape::Type kind = b2Shape::e_circle;
        int index = 0;  // circles and polygons: into their list; a chain: its first point
        int count = 0;  // a chain's points
        b2Vec2 prev{0, 0}, next{0, 0};  // a chain's ghost points, its neighbours' where it was cut
        int proxies = 1;  // broad-phase proxies it makes
        int proxy = -1;  // its box in the waiting tree while it waits
    };
    /// The kind of a sketch's one piece.
    static constexpr b2Shape::Type kSketch = b2Shape::e_typeCount;
    Collider2D* collider = nullptr;
    Rigidbody2D* owner = nullptr;  // a static rigid body, or nullptr for the collider's own body
    uint32_t generation = 0;  // moves each time the plan is handed back, so old queue entries fail
    uint64_t order = 0;  // when it was made: ties go to the older
    b2Vec2 pos{0, 0};  // the own body's place and angle, metres and radians
    float angle = 0;
    std::vector<b2CircleShape> circles;
    std::vector<b2PolygonShape> polys;
    std::vector<b2Vec2> points;
    std::vector<Piece> pieces;  // in the order the fixtures are made: circles, polygons, chains
    int waiting = 0;
    bool sketched() const { return pieces.size() == 1 && pieces[0].kind == kSketch; }
};

/// A contact or trigger event recorded during the step.
struct ContactEvent2D {
    bool enter = true;
    bool trigger = false;
    Ref<Collider2D> a, b;
    Vec2 relativeVelocity;  // a's body relative to b's
    // At most Box2D's two manifold points; normals point from a towards b.
    ContactPoint2D points[b2_maxManifoldPoints];
    int pointCount = 0;
};

struct PhysicsWorld2D::Impl : b2ContactListener, b2ContactFilter, b2DestructionListener {
    Impl(PhysicsWorld2D& owner, Scene& scene);
    ~Impl() override;

    PhysicsWorld2D& owner;
    Scene& scene;
    b2World world;
    b2Body* ground = nullptr;  // anchor of joints without a connected body
    std::vector<Rigidbody2D*> bodies;
    std::vector<Collider2D*> colliders;
    std::vector<Joint2D*> joints;
    // Colliders by the root of their hierarchy: a root whose tree version has not
    // moved holds no teleported collider, so a step looks at a handful of roots
    // instead of walking every collider's parent chain.
    struct ColliderGroup {
        const GameObject* root = nullptr;
        uint64_t seen = ~0ull;  // the root's tree version when its colliders were last checked
        std::vector<Collider2D*> members;
    };
    // Kept as a fresh grouping of `colliders` would make them: groups in order of their
    // first member, members by their index in `colliders` (fixtures are built in this
    // order, and replays depend on it).
    std::vector<ColliderGroup> groups;
    bool groupOrderDirty = false;
    size_t groupHints[2] = {0, 0};  // places in `groups` last found by groupOf; checked before use
    uint64_t hierarchySeen = 0;
    // Colliders to look at in the next sync (new, marked dirty, their owner changed), so a
    // sync after a tile looks at the tile's colliders only.
    std::vector<Collider2D*> listed;
    struct Look {
        size_t group, index;
        Collider2D* collider;
    };
    std::vector<Look> looks;  // kept between syncs
    std::vector<Collider2D*> moving;  // kept between regroupings
    uint64_t layersSeen = ~0ull;  // LayerValue::changes() at the last look
    std::vector<Rigidbody2D*> writeOrder;  // parents before children
    std::vector<ContactEvent2D> events;
    // Kept between steps, so handing out events allocates nothing once they have been as many.
    std::vector<ContactEvent2D> delivering;
    Collision2D collision;
    // Outlines already cut into convex pieces, by their points in the body's frame:
    // every clone of a tile, a stone or a mountain brings the same ones again.
    struct CutOutline {
        std::vector<b2Vec2> outline;
        std::vector<std::vector<b2Vec2>> pieces;
        std::string problem;
    };
    std::unordered_multimap<size_t, CutOutline> cutOutlines;
    const CutOutline& cut(const std::vector<b2Vec2>& outline);
    // Kept between builds: a tile brings hundreds of colliders in one frame, each would allocate these anew.
    struct BuildScratch {
        std::vector<ColliderShape2D> shapes;
        std::vector<b2Vec2> mapped;
        struct ChainRun {
            int first, count;  // into the plan's points
            b2Vec2 prev, next;
        };
        std::vector<ChainRun> chains;
    } scratch;
    // Spreading: what no moving body can reach waits in a tree of its own; each step builds
    // what comes within reach, then a few more pieces, nearest first.
    bool spreading = true;
    // Until the first step everything is built at once: a scene's first frame is a loading
    // frame anyway, and a world set up in one go steps exactly as it always has.
    bool stepped = false;
    b2DynamicTree waitingTree;
    // Sketches wait in a flat list instead: a tile brings a few dozen at once, and most are
    // worked out within a second, so tree inserts would cost more than the scans they save.
    // A sketch piece's `proxy` is its place here; its box is fattened as the tree's are.
    struct Sketch {
        ShapePlan::Piece* piece = nullptr;
        b2AABB box;
    };
    std::vector<Sketch> sketches;
    void unwait(ShapePlan::Piece& piece);
    const b2AABB& waitingBox(const ShapePlan::Piece& piece) const;
    void findIn(const b2AABB& box);
    void findAlong(const b2RayCastInput& in);
    std::vector<std::unique_ptr<ShapePlan>> plans;  // every plan made, reused
    std::vector<ShapePlan*> freePlans;
    struct Waiting {
        ShapePlan* plan = nullptr;
        uint32_t generation = 0;
        int piece = 0;
        float key = 0;  // squared distance to the nearest moving body's reach when sorted
    };
    std::vector<Waiting> queue;  // every waiting piece, nearest first from queueHead once sorted
    size_t queueHead = 0;
    bool queueDirty = false;
    bool arrived = false;  // sketches came in since the last step
    std::vector<Waiting> found;  // kept between queries
    std::vector<b2AABB> reach;  // the moving bodies' reach this step, metres
    uint64_t plansMade = 0;
    int waitingCount = 0, waitingProxies = 0;
    int buildCredit = 0, freeCredit = 0;  // what is left of the steps' budgets; below 0, owed
    int unbuiltBodies = 0;  // own bodies of waiting colliders not made yet: bodyCount counts them
    b2ChainShape chainScratch;
    // Bodies of removed static colliders: out of queries and contacts, freed a few a step.
    struct Doomed {
        b2Body* body = nullptr;
        int proxies = 0;
    };
    std::vector<Doomed> doomed;
    size_t doomedHead = 0;

    ShapePlan& newPlan(Collider2D& c, Rigidbody2D* owner);
    void releasePlan(ShapePlan& p);
    void dropPlan(Collider2D& c);
    void wait(ShapePlan& p, const b2AABB* sketchBox = nullptr);  // a sketch's box when already worked out
    bool sketch(ShapePlan& p);
    void outline(ShapePlan& p);
    void outlineShapes(ShapePlan& p, bool split);
    void makePiece(ShapePlan::Piece& piece);
    void buildPlan(Collider2D& c);
    void movePlan(ShapePlan& p);
    b2AABB pieceBox(const ShapePlan::Piece& piece) const;
    bool live(const Waiting& w) const;
    bool buildFound();
    void buildWaitingIn(const b2AABB& box);
    void buildWaitingAlong(b2Vec2 a, b2Vec2 b);
    void buildPlansOf(const Rigidbody2D& rb);
    void dropPlansOf(const Rigidbody2D& rb);
    void gatherReach();
    void sortQueue();
    void settle();
    void finishAll();
    void retire(b2Body* body);

    bool ownersDirty = true, orderDirty = true, jointsDirty = true;
    std::vector<const GameObject*> ownerRoots;  // roots under which a rigid body came or went
    void ownersMoved(const Rigidbody2D& rb);
    uint64_t settingsSeen = 0;
    uint64_t writesSeen = ~0ull;  // Transform::writeCount() once every write so far was accounted for
    uint32_t matrixSeen[32];
    int staticBodies = 0;
    float lastDt = 0.02f;

    void addBody(Rigidbody2D& rb);
    void removeBody(Rigidbody2D& rb);
    void addCollider(Collider2D& c);
    void removeCollider(Collider2D& c);
    void addJoint(Joint2D& j);
    void removeJoint(Joint2D& j);

    void sync();
    bool syncOwed() const;
    void step(float dt);
    void interpolate(float alpha);
    void deliver();

    void createBody(Rigidbody2D& rb);
    void teleport(Rigidbody2D& rb);
    void applyType(Rigidbody2D& rb);
    void destroyColliderNative(Collider2D& c, bool leaving);
    void buildCollider(Collider2D& c);
    void destroyJointNative(Joint2D& j);
    void buildJoint(Joint2D& j);
    void writePose(Rigidbody2D& rb, Vec2 pos, float angle);
    void restampBodies();
    void list(Collider2D& c);
    void unlist(Collider2D& c);
    ColliderGroup* groupOf(const GameObject* root);
    void join(Collider2D& c);
    void leave(Collider2D& c);
    void rehome();
    void sortGroups();
    void checkCollider(Collider2D& c, bool look);
    Rigidbody2D* resolveOwner(const Collider2D& c) const;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;
};

/// The world a component belongs to (its scene's), made on first use.
inline PhysicsWorld2D& worldOf(const Component& c) { return c.gameObject().scene().module<PhysicsWorld2D>(); }

inline b2Body* bodyOf(const Rigidbody2D& rb) { return static_cast<b2Body*>(rb.native_.body); }

}  // namespace kes
