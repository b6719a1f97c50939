/*
 * Turns collider outlines into geometry Box2D accepts, and holds the setters, bounds and shape
 * lists of the circle, box, polygon and edge colliders. An outline is cleaned, turned
 * anticlockwise, clipped into triangles if it is not convex, merged into larger convex pieces and
 * fanned out where it exceeds Box2D's vertex limit. Setters that change geometry mark the collider
 * dirty, which lists it with its world for the next sync; friction, bounciness and, where
 * possible, a circle's radius go straight to the live fixtures. Shapes and bounds are in the
 * collider's own units with the offset added, while the cutting code works in metres.
 */
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/physics2d/box2d_bridge.h"

namespace kes {

using namespace phys;

// --- geometry

namespace phys {

namespace {

// Closer points are merged: Box2D welds at half a slop and asserts on what is left.
constexpr float kWeld = b2_linearSlop;
// Chains assert on edges of 5 mm or less; keep a margin.
constexpr float kChainWeld = 1.5f * b2_linearSlop;
constexpr float kMinArea = 1e-5f;  // m², a thousandth of a square unit

// Twice the signed area of triangle o, a, b: positive when the turn is anticlockwise, zero when
// the points are collinear. (0,0), (1,0), (0,1) gives 1.
float cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) { return b2Cross(a - o, b - o); }

// Shoelace sum over the closed outline. The sign gives the winding, positive for anticlockwise,
// and the modulo joins the last point to the first.
float signedArea(const std::vector<b2Vec2>& p) {
    float a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) a += b2Cross(p[i], p[(i + 1) % n]);
    return 0.5f * a;
}

// Drops repeated and collinear points of a closed outline.
void clean(std::vector<b2Vec2>& p) {
    // Each point is compared with the last one kept; then the tail is trimmed against the front,
    // because the outline closes on itself.
    std::vector<b2Vec2> out;
    for (b2Vec2 v : p)
        if (out.empty() || b2Distance(out.back(), v) > kWeld) out.push_back(v);
    while (out.size() > 1 && b2Distance(out.front(), out.back()) <= kWeld) out.pop_back();
    // Dropping a point gives its neighbours new neighbours, so passes repeat until one removes
    // nothing.
    bool changed = true;
    while (changed && out.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < out.size() && out.size() >= 3; ++i) {
            size_t n = out.size();
            b2Vec2 a = out[(i + n - 1) % n], b = out[i], c = out[(i + 1) % n];
            // The cross product is base times height, so dividing by the base a-c leaves b's
            // distance from that line. The len > 0 test avoids dividing by zero when both
            // neighbours coincide.
            float len = b2Distance(a, c);
            // Collinear within a hair: its distance to the line a-c is tiny.
            if (len > 0 && std::fabs(cross(a, b, c)) / len < 0.1f * kWeld) {
                // The next point slides into slot i and ++i steps over it; setting `changed`
                // guarantees another pass that looks at it.
                out.erase(out.begin() + long(i));
                changed = true;
            }
        }
    }
    p = std::move(out);
}

// Strict test: a collinear or repeated point makes a zero cross product and fails. Callers check
// for at least three points first.
bool convex(const std::vector<b2Vec2>& p) {
    for (size_t i = 0, n = p.size(); i < n; ++i)
        if (cross(p[i], p[(i + 1) % n], p[(i + 2) % n]) <= 0) return false;
    return true;
}

// Expects an anticlockwise triangle. Points on an edge count as inside, so an ear whose cut would
// touch another vertex is refused.
bool insideTriangle(b2Vec2 p, b2Vec2 a, b2Vec2 b, b2Vec2 c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Ear clipping of an anticlockwise simple polygon into index triangles.
bool triangulate(const std::vector<b2Vec2>& p, std::vector<std::vector<int>>& tris) {
    // The remaining outline is kept as indices into p, which never changes. Triangles therefore
    // name shared corners by the same index, which mergeConvex needs to match edges.
    std::vector<int> idx(p.size());
    for (size_t i = 0; i < p.size(); ++i) idx[i] = int(i);
    size_t guard = 0;
    while (idx.size() > 3) {
        size_t n = idx.size();
        bool clipped = false;
        for (size_t i = 0; i < n; ++i) {
            int a = idx[(i + n - 1) % n], b = idx[i], c = idx[(i + 1) % n];
            if (cross(p[a], p[b], p[c]) <= 0) continue;  // reflex, not an ear
            bool empty = true;
            for (int k : idx)
                if (k != a && k != b && k != c && insideTriangle(p[k], p[a], p[b], p[c])) {
                    empty = false;
                    break;
                }
            if (!empty) continue;
            tris.push_back({a, b, c});
            idx.erase(idx.begin() + long(i));
            clipped = true;
            break;
        }
        // Triangles clipped before the failure stay in `tris`, and the caller still uses them as
        // the part that is solid.
        if (!clipped || ++guard > p.size() * 2) return false;  // self-intersecting outline
    }
    // A flat or reversed last triangle is left out without counting as a failure.
    if (idx.size() == 3 && cross(p[idx[0]], p[idx[1]], p[idx[2]]) > 0) tris.push_back(idx);
    return true;
}

// Index polygons merged across shared edges while they stay convex and small.
void mergeConvex(const std::vector<b2Vec2>& p, std::vector<std::vector<int>>& polys) {
    auto convexIdx = [&](const std::vector<int>& q) {
        for (size_t i = 0, n = q.size(); i < n; ++i)
            if (cross(p[q[i]], p[q[(i + 1) % n]], p[q[(i + 2) % n]]) <= 0) return false;
        return true;
    };
    bool merged = true;
    while (merged) {
        merged = false;
        // Maps each directed edge to its polygon. All polygons are anticlockwise, so a shared edge
        // is (u, v) in one and (v, u) in its neighbour. It is rebuilt after every merge because
        // the erase shifts indices.
        std::map<std::pair<int, int>, size_t> edgeOwner;
        for (size_t k = 0; k < polys.size(); ++k)
            for (size_t i = 0, n = polys[k].size(); i < n; ++i) edgeOwner[{polys[k][i], polys[k][(i + 1) % n]}] = k;
        for (size_t k = 0; k < polys.size() && !merged; ++k) {
            auto& a = polys[k];
            for (size_t i = 0, n = a.size(); i < n && !merged; ++i) {
                int u = a[i], v = a[(i + 1) % n];
                auto it = edgeOwner.find({v, u});
                if (it == edgeOwner.end() || it->second == k) continue;
                auto& b = polys[it->second];
                // The two shared corners would be counted twice, hence the 2: two triangles join
                // into 3 + 3 - 2 = 4 vertices.
                if (a.size() + b.size() - 2 > size_t(b2_maxPolygonVertices)) continue;
                // a: ... u v ...; b: ... v u ...; joined: a up to u, then b from after u round to before v.
                std::vector<int> joined;
                for (size_t s = 0; s < n; ++s) {
                    joined.push_back(a[(i + 1 + s) % n]);  // starts at v, ends at u
                }
                size_t m = b.size();
                // In b, u directly follows v, so the m - 2 vertices after u are the ones a lacks.
                // With a = {0,1,2}, b = {0,2,3} and u = 2, v = 0, a gives 0, 1, 2 and b adds 3.
                size_t ju = std::find(b.begin(), b.end(), u) - b.begin();
                for (size_t s = 1; s + 1 < m; ++s) joined.push_back(b[(ju + s) % m]);
                if (!convexIdx(joined)) continue;
                size_t other = it->second;
                // The result is stored before the erase, since erasing moves elements and `a` is a
                // reference into the same vector. Setting `merged` then ends both loops before `a`
                // or the edge map is used again.
                a = joined;
                polys.erase(polys.begin() + long(other));
                merged = true;
            }
        }
    }
}

}  // namespace

// `problem` is written only when something was dropped or the outline crosses itself, so the
// caller should pass it in empty. An empty result means nothing usable was left.
std::vector<std::vector<b2Vec2>> convexPieces(std::vector<b2Vec2> pts, std::string& problem) {
    std::vector<std::vector<b2Vec2>> out;
    clean(pts);
    if (pts.size() < 3) {
        problem = "has fewer than three distinct points; skipped";
        return out;
    }
    float area = signedArea(pts);
    if (std::fabs(area) < kMinArea) {
        problem = "has no area; skipped";
        return out;
    }
    // The convexity, ear and merge tests below all take a positive cross product as a left turn,
    // so they need this winding.
    if (area < 0) std::reverse(pts.begin(), pts.end());

    std::vector<std::vector<int>> polys;
    if (convex(pts)) {
        std::vector<int> all(pts.size());
        for (size_t i = 0; i < pts.size(); ++i) all[i] = int(i);
        polys.push_back(all);
    } else {
        if (!triangulate(pts, polys)) problem = "crosses itself; only part of it is solid";
        mergeConvex(pts, polys);
    }
    size_t dropped = 0;
    for (auto& q : polys) {
        // A convex outline longer than Box2D allows becomes a fan of pieces.
        for (size_t start = 1; start + 1 < q.size(); start += b2_maxPolygonVertices - 2) {
            // Each piece starts at q[0] and repeats the last vertex of the piece before, so
            // neighbours share an edge. With a limit of 8, twelve points give q0, q1..q7 and then
            // q0, q7..q11.
            std::vector<b2Vec2> piece{pts[q[0]]};
            for (size_t i = start; i < q.size() && piece.size() < size_t(b2_maxPolygonVertices); ++i)
                piece.push_back(pts[q[i]]);
            // Compared with every point kept so far, not just the previous one: clean() only
            // merged neighbours along the outline, and a cut can bring other points together.
            std::vector<b2Vec2> welded;
            for (b2Vec2 v : piece)
                if (std::none_of(welded.begin(), welded.end(), [&](b2Vec2 w) { return b2Distance(v, w) <= kWeld; }))
                    welded.push_back(v);
            // Welding can flatten or bend a piece, so count, area and convexity are tested again
            // before it is kept.
            if (welded.size() < 3 || signedArea(welded) < kMinArea || !convex(welded)) {
                ++dropped;
                continue;
            }
            out.push_back(std::move(welded));
        }
    }
    // An earlier message about a self-crossing outline takes precedence over the sliver count.
    if (dropped && problem.empty()) problem = "had " + std::to_string(dropped) + " sliver piece(s) too thin to keep";
    return out;
}

// Distance is measured from the last point kept, not the last one read. With a 7.5 mm limit,
// points at 0, 5 and 10 mm keep 0 and 10, and `removed` is 1.
std::vector<b2Vec2> weldPolyline(const std::vector<b2Vec2>& pts, int& removed) {
    std::vector<b2Vec2> out;
    removed = 0;
    for (b2Vec2 v : pts) {
        if (out.empty() || b2Distance(out.back(), v) > kChainWeld)
            out.push_back(v);
        else
            ++removed;
    }
    return out;
}

}  // namespace phys

// --- Collider2D

Collider2D::~Collider2D() {
    if (native_.world) native_.world->impl().removeCollider(*this);
}

void Collider2D::onEnable() { worldOf(*this).impl().addCollider(*this); }

void Collider2D::onDisable() {
    if (native_.world) native_.world->impl().removeCollider(*this);
}

// Existing fixtures are left alone here. Listing matters because a sync looks at listed colliders;
// without a world only the flag is set.
void Collider2D::markDirty() {
    native_.dirty = true;
    if (native_.world) native_.world->impl().list(*this);
}

void Collider2D::setTrigger(bool on) {
    // Setting the same value must not cause a rebuild, which would report false exits and entries.
    if (on == trigger_) return;
    trigger_ = on;
    markDirty();  // rebuilt, so touching bodies see an exit and then a trigger entry
}

void Collider2D::setOffset(Vec2 o) {
    if (!finite(o)) return warn(who(*this) + ": non-finite offset refused");
    offset_ = o;
    markDirty();
}

void Collider2D::setFriction(float f) {
    if (!finite(f)) return warn(who(*this) + ": non-finite friction refused");
    friction_ = std::max(0.0f, f);
    // Changed in place to avoid a rebuild. Box2D mixes friction when a contact is created, so
    // contacts that already exist keep their old value.
    for (void* fx : native_.fixtures) static_cast<b2Fixture*>(fx)->SetFriction(friction_);
}

void Collider2D::setBounciness(float b) {
    if (!finite(b)) return warn(who(*this) + ": non-finite bounciness refused");
    bounciness_ = std::max(0.0f, b);
    for (void* fx : native_.fixtures) static_cast<b2Fixture*>(fx)->SetRestitution(bounciness_);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    // The cached owner is used only while neither this collider nor the world's owners await an
    // update; otherwise the hierarchy is searched.
    if (native_.world && !native_.dirty && !native_.world->impl().ownersDirty) return native_.owner;
    return gameObject().getComponentInParent<Rigidbody2D>();
}

int Collider2D::layer() const { return gameObject().layer; }

bool Collider2D::overlapPoint(Vec2 p) const {
    if (!finite(p)) return false;
    // Pending changes are applied first, then a collider still waiting for its fixtures gets them,
    // since the test below sees only fixtures. The cast is needed because building alters native
    // state.
    if (native_.world) {
        native_.world->sync();
        native_.world->impl().buildPlan(const_cast<Collider2D&>(*this));
    }
    for (void* f : native_.fixtures)
        if (static_cast<b2Fixture*>(f)->TestPoint(toM(p))) return true;
    return false;
}

bool Collider2D::inSimulation() const {
    // A collider still waiting as a rough box is worked out now: its shapes may all be unusable.
    if (native_.plan && native_.world) native_.world->impl().outline(*static_cast<ShapePlan*>(native_.plan));
    // A plan counts even before any of its fixtures exist.
    return !native_.fixtures.empty() || native_.plan;
}

namespace {
void growBounds(Vec2 p, Vec2& lo, Vec2& hi) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
}
// Bounds start inverted, so the first point sets both corners. With no points they stay inverted,
// and callers must expect lo above hi.
constexpr float kNoBound = std::numeric_limits<float>::infinity();
}  // namespace

// Derives the bounds from shapes(). Circles contribute only their centre to the box; the largest
// radius is returned apart, and the caller has to pad by it.
void Collider2D::localBounds(Vec2& lo, Vec2& hi, float& radius) const {
    std::vector<ColliderShape2D> all;
    shapes(all);
    lo = {kNoBound, kNoBound};
    hi = {-kNoBound, -kNoBound};
    radius = 0;
    for (auto& s : all) {
        for (Vec2 p : s.points) growBounds(p, lo, hi);
        if (s.kind == ColliderShape2D::Kind::Circle) radius = std::max(radius, std::fabs(s.radius));
    }
}

// --- shapes

void CircleCollider2D::setRadius(float r) {
    if (!finite(r)) return warn(who(*this) + ": non-finite radius refused");
    radius_ = r;
    // Resize in place when possible: a rebuild would report an exit and a fresh entry.
    if (native_.fixtures.size() == 1 && !native_.dirty && native_.world) {
        auto* f = static_cast<b2Fixture*>(native_.fixtures[0]);
        // The larger axis scale is used so the shape stays a circle: radius 5 at scale (2, -3)
        // becomes 15 units, or 1.5 m. A result below Box2D's slop, including a negative radius,
        // takes the rebuild path instead.
        Vec3 s = native_.builtScale;
        float m = lenM(r * std::max(std::fabs(s.x), std::fabs(s.y)));
        if (m >= b2_linearSlop) {
            static_cast<b2CircleShape*>(f->GetShape())->m_radius = m;
            b2Body* b = f->GetBody();
            b->SetTransform(b->GetPosition(), b->GetAngle());  // refreshes the broad-phase box
            // A moving body is woken so it reacts to the new size; a static one keeps its state.
            b->SetAwake(b->GetType() != b2_staticBody || b->IsAwake());
            // The owner's mass depends on the circle's area, so it is flagged for recalculation.
            if (native_.owner) native_.owner->native_.massDirty = true;
            return;
        }
    }
    markDirty();
}

// A circle at (2, 0) with radius 3 gives lo = hi = (2, 0) and radius 3, not a box from -1 to 5.
void CircleCollider2D::localBounds(Vec2& lo, Vec2& hi, float& radius) const {
    lo = hi = offset();
    radius = std::fabs(radius_);
}

void CircleCollider2D::shapes(std::vector<ColliderShape2D>& out) const {
    out.push_back({ColliderShape2D::Kind::Circle, {offset()}, radius_, true});
}

void CircleCollider2D::reflect(ClassBuilder<CircleCollider2D>& c) { c.field("radius", &CircleCollider2D::radius_); }

void BoxCollider2D::setSize(Vec2 s) {
    if (!finite(s)) return warn(who(*this) + ": non-finite size refused");
    size_ = s;
    markDirty();
}

void BoxCollider2D::localBounds(Vec2& lo, Vec2& hi, float& radius) const {
    // Absolute values keep lo below hi even for a negative size.
    Vec2 h{std::fabs(size_.x) * 0.5f, std::fabs(size_.y) * 0.5f};
    lo = offset() - h;
    hi = offset() + h;
    radius = 0;
}

void BoxCollider2D::shapes(std::vector<ColliderShape2D>& out) const {
    // The sign of the size is kept, so one negative axis lists the corners clockwise; convexPieces
    // reverses such an outline. Size (4, 2) at offset (1, 0) starts at (-1, -1) and runs to (3,
    // -1).
    Vec2 h = size_ * 0.5f, o = offset();
    out.push_back({ColliderShape2D::Kind::Polygon,
                   {o + Vec2{-h.x, -h.y}, o + Vec2{h.x, -h.y}, o + Vec2{h.x, h.y}, o + Vec2{-h.x, h.y}},
                   0,
                   true});
}

void BoxCollider2D::reflect(ClassBuilder<BoxCollider2D>& c) { c.field("size", &BoxCollider2D::size_); }

void PolygonCollider2D::setPathCount(int n) {
    // A negative count clears all paths. Growing adds empty paths, which shapes() skips.
    paths_.resize(size_t(std::max(0, n)));
    markDirty();
}

const std::vector<Vec2>& PolygonCollider2D::path(int i) const {
    // An index out of range returns this shared empty path, so the reference is valid without a
    // range check by the caller.
    static const std::vector<Vec2> none;
    return i >= 0 && i < pathCount() ? paths_[size_t(i)] : none;
}

void PolygonCollider2D::setPath(int i, std::vector<Vec2> points) {
    if (i < 0) return;
    // Writing past the end grows the list: index 3 on a collider with one path leaves paths 1 and
    // 2 empty.
    if (i >= pathCount()) paths_.resize(size_t(i) + 1);
    paths_[size_t(i)] = std::move(points);
    markDirty();
}

void PolygonCollider2D::localBounds(Vec2& lo, Vec2& hi, float& radius) const {
    lo = {kNoBound, kNoBound};
    hi = {-kNoBound, -kNoBound};
    radius = 0;
    for (auto& p : paths_)
        for (Vec2 v : p) growBounds(v + offset(), lo, hi);
}

void PolygonCollider2D::shapes(std::vector<ColliderShape2D>& out) const {
    for (auto& p : paths_) {
        if (p.empty()) continue;
        ColliderShape2D s;
        s.kind = ColliderShape2D::Kind::Polygon;
        for (Vec2 v : p) s.points.push_back(v + offset());
        out.push_back(std::move(s));
    }
}

void EdgeCollider2D::setPoints(std::vector<Vec2> pts) {
    points_ = std::move(pts);
    markDirty();
}

void EdgeCollider2D::setOneSided(bool on) {
    if (on == oneSided_) return;
    oneSided_ = on;
    markDirty();
}

void EdgeCollider2D::localBounds(Vec2& lo, Vec2& hi, float& radius) const {
    lo = {kNoBound, kNoBound};
    hi = {-kNoBound, -kNoBound};
    radius = 0;
    for (Vec2 v : points_) growBounds(v + offset(), lo, hi);
}

// Emits exactly one chain, even when there are no points, unlike the polygon collider, which skips
// empty paths.
void EdgeCollider2D::shapes(std::vector<ColliderShape2D>& out) const {
    ColliderShape2D s;
    s.kind = ColliderShape2D::Kind::Chain;
    s.twoSided = !oneSided_;
    for (Vec2 v : points_) s.points.push_back(v + offset());
    out.push_back(std::move(s));
}

}  // namespace kes
