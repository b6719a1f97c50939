/*
 * Builds ropes from hinged links between two anchors, draws them and cuts them. RuntimeRope turns
 * a key press into a holder object and starts RopeBuilder's routine, which takes links from a
 * stock, joins them in a row under that holder and may add a RopeLine to draw them. RopeCutter
 * follows the pointer and cuts a link as its trigger leaves it, telling the holder's RopeLine to
 * split. The holder ties these together: it is what the builder removes, what the cutter counts
 * cuts against and where it looks for the line.
 */
#include "pickups/Rope.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace kestrava {

using namespace kes;

namespace {

float now() { return float(gameTime().time); }

// Switches off drawing rather than the object, so a hidden link keeps its body and joints.
void hideRenderers(GameObject& o) {
    for (Renderer* r : o.getComponentsInChildren<Renderer>(true)) r->setEnabled(false);
}

}  // namespace

// --- RopeLine

void RopeLine::setLinks(const std::vector<GameObject*>& links) {
    // Adds a piece to those already held instead of replacing them. Set material and width before
    // this call, because syncLines copies them into each line as it is made.
    std::vector<Ref<GameObject>> piece;
    for (GameObject* l : links) piece.emplace_back(l);
    pieces.push_back(std::move(piece));
    syncLines();
}

// Cuts at the first link with this name: the link leaves the line and its neighbours become
// separate pieces. Cutting Link 2 out of links 0 to 4 leaves 0-1 and 3-4; cutting an end link
// leaves one shorter piece. An unknown name changes nothing.
void RopeLine::split(const std::string& linkName, bool newMaterialPerChunk) {
    for (size_t p = 0; p < pieces.size(); ++p) {
        auto& piece = pieces[p];
        for (size_t i = 0; i < piece.size(); ++i) {
            GameObject* link = piece[i].get();
            if (!link || link->name != linkName) continue;
            // Both halves are copied out before the erase, which invalidates piece. Inserting
            // after first and then before at the same index puts them in rope order.
            std::vector<Ref<GameObject>> before(piece.begin(), piece.begin() + long(i));
            std::vector<Ref<GameObject>> after(piece.begin() + long(i) + 1, piece.end());
            pieces.erase(pieces.begin() + long(p));
            if (!after.empty()) pieces.insert(pieces.begin() + long(p), std::move(after));
            if (!before.empty()) pieces.insert(pieces.begin() + long(p), std::move(before));
            syncLines();
            if (newMaterialPerChunk && material)
                for (auto& l : lines_)
                    if (auto* o = l.get())
                        if (auto* lr = o->getComponent<LineRenderer>()) lr->setSharedMaterial(material->clone());
            return;
        }
    }
}

// Matches the number of line objects to the number of pieces. Which object is dropped does not
// matter, since lateUpdate refills the points by index; calling it here shows the new shape at
// once.
void RopeLine::syncLines() {
    while (lines_.size() < pieces.size()) {
        GameObject& o = engine().createObject("Rope Piece", &gameObject());
        auto& lr = o.addComponent<LineRenderer>();
        lr.setSharedMaterial(material);
        lr.setWidth(width, width);
        lr.sortingOrder = 4;
        lines_.emplace_back(&o);
    }
    while (lines_.size() > pieces.size()) {
        if (auto* o = lines_.back().get()) engine().destroy(o);
        lines_.pop_back();
    }
    lateUpdate();
}

void RopeLine::lateUpdate() {
    for (size_t p = 0; p < pieces.size() && p < lines_.size(); ++p) {
        auto* o = lines_[p].get();
        auto* lr = o ? o->getComponent<LineRenderer>() : nullptr;
        if (!lr) continue;
        lr->positions.clear();
        // Inactive links are left out, so a rope built with a delay grows along its line as the
        // links switch on.
        for (auto& l : pieces[p])
            if (auto* link = l.get(); link && link->activeInHierarchy()) lr->positions.push_back(link->transform().position());
    }
}

void RopeLine::dumpState(nlohmann::json& j) const {
    auto& a = j["pieces"] = nlohmann::json::array();
    for (auto& p : pieces) a.push_back(int(p.size()));
}

// --- RopeBuilder

void RopeBuilder::prepare(const TemplateRef& link, int count) {
    template_ = link;
    if (!stockRoot_.get()) {
        // Parking the links under an inactive root keeps them out of play until a rope takes them.
        // A failed instantiate ends the fill early, and takeLink makes up the shortage later.
        GameObject& root = engine().createObject("Rope Stock");
        root.setActive(false);
        stockRoot_ = &root;
    }
    for (int i = 0; i < count; ++i) {
        GameObject* l = engine().instantiate(link, {0, 0, 0});
        if (!l) return;
        l->setParent(stockRoot_.get(), false);
        // The template's own joint stays off; the builder switches on the ones it joins.
        if (auto* hinge = l->getComponent<HingeJoint2D>()) hinge->setEnabled(false);
        stock_.emplace_back(l);
    }
}

int RopeBuilder::stockCount() const {
    int n = 0;
    for (auto& l : stock_)
        if (l.get()) ++n;
    return n;
}

float RopeBuilder::linkWidth() const {
    for (auto& l : stock_)
        if (auto* o = l.get())
            if (auto* r = o->getComponentInChildren<Renderer>(true)) {
                Vec2 lo, hi;
                if (r->worldBounds(lo, hi)) return hi.x - lo.x;
            }
    return 0;
}

bool RopeBuilder::linkHasHinge() const {
    for (auto& l : stock_)
        if (auto* o = l.get()) return o->getComponent<HingeJoint2D>() != nullptr;
    return false;
}

// Skips stocked links that have since been destroyed. A fresh link gets the same state as a
// stocked one, inactive with its hinge off; the result is null when instantiate fails.
GameObject* RopeBuilder::takeLink(const TemplateRef& link) {
    while (!stock_.empty()) {
        GameObject* o = stock_.back().get();
        stock_.pop_back();
        if (o) return o;
    }
    GameObject* o = engine().instantiate(link, {0, 0, 0});
    if (o) {
        o->setActive(false);
        if (auto* hinge = o->getComponent<HingeJoint2D>()) hinge->setEnabled(false);
    }
    return o;
}

Routine RopeBuilder::buildWithDelay(GameObject* holderPtr, TemplateRef link, GameObject* aPtr, GameObject* bPtr,
                                    bool lockFirst, bool lockLast, bool joinA, bool joinB, bool hideEnds, bool asLine,
                                    MaterialPtr material, float width, float delay) {
    // The holder may be gone after a wait, so the last loop asks its ref again; the raw pointers
    // are used before the first wait.
    Ref<GameObject> holder = holderPtr, a = aPtr, b = bPtr;
    if (!holderPtr || !aPtr || !bPtr) co_return;
    built_.emplace_back(holderPtr);

    // Everything is laid out and joined at once, so a rope made in the same
    // frame sees these anchors' joints as taken; the links then appear one by one.
    const Vec2 from = aPtr->transform().position().xy(), to = bPtr->transform().position().xy();
    const Vec2 span = to - from;
    const float length = span.length();
    float linkLen = linkWidth();
    if (linkLen <= 0) linkLen = width > 0 ? width : 0.25f;
    // Rounding up makes the step no longer than a link, so the row has no gaps. A length of 10
    // with links of 3 gives 4 links, a step of 2.5 and centres at 1.25, 3.75, 6.25 and 8.75. The
    // minimum of two keeps the first and last links distinct.
    const int n = std::max(2, int(std::ceil(length / linkLen)));
    const float step = length / float(n);
    // Anchors on the same spot would divide by zero, so the direction falls back to +x.
    const Vec2 dir = length > 0 ? span * (1.0f / length) : Vec2{1, 0};
    const float angle = std::atan2(dir.y, dir.x) * kRad2Deg;

    std::vector<Ref<GameObject>> links;
    for (int i = 0; i < n; ++i) {
        GameObject* l = takeLink(link);
        if (!l) break;
        l->setActive(false);
        l->setParent(holderPtr, false);
        l->name = "Link " + std::to_string(i);
        l->tag = kLinkTag;
        const Vec2 p = from + dir * (step * (float(i) + 0.5f));
        l->transform().setPosition({p.x, p.y, 0});
        l->transform().setRotationZ(angle);
        auto* hinge = l->getComponent<HingeJoint2D>();
        if (hinge) {
            // The hinge sits where two links meet. With unscaled links and a step of 2.5, link 1's
            // near end is at 3.75 - 1.25 and link 0's far end at 1.25 + 1.25, both 2.5 from the
            // start.
            hinge->setAnchor({-step * 0.5f, 0});
            if (i > 0) {
                hinge->setConnectedBody(links.back()->getComponent<Rigidbody2D>());
                hinge->setConnectedAnchor({step * 0.5f, 0});
                hinge->setEnabled(true);
            } else {
                hinge->setEnabled(false);  // the first link hangs on the anchor, not on the world
            }
        }
        if (auto* rb = l->getComponent<Rigidbody2D>()) {
            bool locked = (i == 0 && lockFirst) || (i == n - 1 && lockLast);
            rb->setBodyType(locked ? BodyType2D::Kinematic : BodyType2D::Dynamic);
        }
        if (asLine || (hideEnds && (i == 0 || i == n - 1))) hideRenderers(*l);
        links.emplace_back(l);
    }
    if (links.empty()) co_return;

    // Takes the first distance joint not yet in use and does nothing when there is none, which is
    // why Create makes sure of a free one first. With max-distance-only off, the joint holds its
    // length instead of just limiting it.
    auto join = [](GameObject& anchor, GameObject& linkObj) {
        for (auto* dj : anchor.getComponents<DistanceJoint2D>())
            if (!dj->connectedBody()) {
                dj->setConnectedBody(linkObj.getComponent<Rigidbody2D>());
                dj->setMaxDistanceOnly(false);
                return;
            }
    };
    if (joinA) join(*aPtr, *links.front());
    if (joinB) join(*bPtr, *links.back());

    if (asLine) {
        auto& line = holderPtr->addComponent<RopeLine>();
        line.material = material ? material : Materials::defaultMaterial();
        line.width = width > 0 ? width : linkLen;
        std::vector<GameObject*> raw;
        for (auto& l : links) raw.push_back(l.get());
        line.setLinks(raw);
    }

    // Removing the rope during the build ends the routine here. With a delay of 0 or less the
    // links all appear in one step.
    for (auto& l : links) {
        if (!holder.get()) co_return;
        if (auto* o = l.get()) o->setActive(true);
        if (delay > 0) co_await wait(delay);
    }
}

// The links are not put back in the stock, so later ropes draw on what is left there or on new
// ones.
void RopeBuilder::removeRopes() {
    for (auto& h : built_)
        if (auto* o = h.get()) engine().destroy(o);
    built_.clear();
}

int RopeBuilder::ropeCount() const {
    int n = 0;
    for (auto& h : built_)
        if (auto* o = h.get(); o && !o->isDestroyed()) ++n;
    return n;
}

// --- RuntimeRope

void RuntimeRope::start() {
    if (!chainObject.empty()) rope.prepare(chainObject, kStock);
    if (!rope.linkHasHinge()) debugLog().error("Chain Object Doesn't Have HingeJoint2D Component");
}

void RuntimeRope::update() {
    auto* in = InputSystem::current();
    if (!in) return;
    if (in->getKeyDown("C")) {
        if (!pointA.get() && !pointsHolder.get()) return debugLog().warning("PointA Isn't Assigned");
        if (!pointB.get() && !pointsHolder.get()) return debugLog().warning("PointB Isn't Assigned");
        if (chainObject.empty()) return debugLog().warning("Chain Object Isn't Assigned");
        if (pointA.get() && pointB.get() && pointA.get() == pointB.get())
            return debugLog().warning("Same Object Is Assigned For Both PointA and PointB");
        if (auto* holder = pointsHolder.get()) {
            pointsHolderArray.clear();
            for (GameObject* ch : holder->children()) pointsHolderArray.emplace_back(ch);
            // Create reads pointA and pointB, so each pair is written there first. Four children
            // give ropes 0-1, 1-2 and 2-3, and connectEndPoints adds 3-0.
            for (size_t i = 1; i < pointsHolderArray.size(); ++i) {
                pointA = pointsHolderArray[i - 1];
                pointB = pointsHolderArray[i];
                Create();
            }
            if (connectEndPoints && !pointsHolderArray.empty()) {
                pointA = pointsHolderArray.back();
                pointB = pointsHolderArray.front();
                Create();
            }
        } else {
            Create();
        }
    }
    if (in->getKeyDown("R")) rope.removeRopes();
}

void RuntimeRope::Create() {
    if (ropeWidth <= 0) ropeWidth = rope.linkWidth();
    // Gives the point a free distance joint for the builder to claim, adding one when the others
    // are taken, so a point shared by two ropes ends up with two. The body is made kinematic so
    // the rope hangs from it without dragging it along.
    auto anchorJoint = [](GameObject* point) {
        if (!point) return;
        bool freeJoint = false;
        for (auto* dj : point->getComponents<DistanceJoint2D>())
            if (!dj->connectedBody()) freeJoint = true;
        if (!freeJoint) point->addComponent<DistanceJoint2D>();
        auto* rb = point->getComponent<Rigidbody2D>();
        if (!rb) rb = &point->addComponent<Rigidbody2D>();
        rb->setBodyType(BodyType2D::Kinematic);
    };
    if (connectToA) anchorJoint(pointA.get());
    if (connectToB) anchorJoint(pointB.get());
    GameObject& holder = engine().createObject("Chains Holder");
    chainsHolder = &holder;
    startRoutine(rope.buildWithDelay(&holder, chainObject, pointA.get(), pointB.get(), lockFirstChain, lockLastChain,
                                     connectToA, connectToB, hideEndChains, drawAsLine, ropeMat, ropeWidth, delay));
}

void RuntimeRope::dumpState(nlohmann::json& j) const {
    kes::dumpFields(*this, j);
    j["ropes"] = rope.ropeCount();
    j["stock"] = rope.stockCount();
}

void RuntimeRope::reflect(ClassBuilder<RuntimeRope>& c) {
    c.field("pointsHolder", &RuntimeRope::pointsHolder);
    c.field("connectEndPoints", &RuntimeRope::connectEndPoints);
    c.field("pointA", &RuntimeRope::pointA);
    c.field("pointB", &RuntimeRope::pointB);
    c.field("lockFirstChain", &RuntimeRope::lockFirstChain);
    c.field("lockLastChain", &RuntimeRope::lockLastChain);
    c.field("connectToA", &RuntimeRope::connectToA);
    c.field("connectToB", &RuntimeRope::connectToB);
    c.field("hideEndChains", &RuntimeRope::hideEndChains);
    c.field("drawAsLine", &RuntimeRope::drawAsLine);
    c.field("delay", &RuntimeRope::delay);
    c.field("ropeWidth", &RuntimeRope::ropeWidth);
    c.field("chainsHolder", &RuntimeRope::chainsHolder);
    c.field("pointsHolderArray", &RuntimeRope::pointsHolderArray);
}

// --- RopeCutter

void RopeCutter::start() {
    tr = &gameObject();
    cam = Camera::main();
    audioSrc = getComponent<AudioSource>();
    trailRend = getComponent<TrailRenderer>();
    if (auto* t = trailRend.get()) trailRendTime = t->time;
    // Without a limit cutCount is not raised, so a maximum one above it is not reached.
    if (!limitCutCount) maxCutCount = cutCount + 1;
}

void RopeCutter::update() {
    auto* in = InputSystem::current();
    if (!in) return;
    const Pointer* finger = nullptr;
    if (useTouch)
        for (const Pointer& p : in->pointers())
            if (!p.fromMouse && p.phase != PointerPhase::Ended && p.phase != PointerPhase::Cancelled) {
                finger = &p;
                break;
            }
    const bool down = useTouch ? finger != nullptr : in->getMouseButton(0);
    auto* trail = trailRend.get();
    if (down) {
        const Vec2 screen = finger ? finger->position : in->mousePosition();
        if (auto* c = cam.get()) {
            const Vec3 w = c->screenToWorldPoint({screen.x, screen.y, 10});
            transform().setPosition({w.x, w.y, -1});
        }
        cutting = true;
        // The trail comes back once kTrailPause has passed since the last frame without a press,
        // so the jump to a new touch point is not drawn as a streak.
        if (trail && now() > dragEndTime + kTrailPause) trail->time = trailRendTime;
    } else {
        cutting = false;
        if (trail) trail->time = 0;
        dragEndTime = now();
    }
}

void RopeCutter::onTriggerExit2D(Collider2D& c) {
    GameObject& link = c.gameObject();
    // A cut link is turned into a trigger further down, so the trigger test stops it from being
    // cut twice. The parent is required because it identifies the rope for the count and holds its
    // line.
    if (!(now() > lastCutTime + kCutSpacing) || c.isTrigger() || cutCount >= maxCutCount || !cutting ||
        !link.parent() || !link.compareTag(RopeBuilder::kLinkTag) || !link.getComponent<HingeJoint2D>())
        return;
    if (limitCutPerObject) {
        const int r = int(link.parent()->id());
        auto it = ropeHash.find(r);
        if (it != ropeHash.end()) {
            // The first cut stores 0, so the stored number is cuts minus one. With maxCutPerObject
            // at 2, the second cut passes on 0 < 1 and stores 1, and the third fails on 1 < 1.
            cut = it->second < maxCutPerObject - 1;
            if (cut) ++it->second;
        } else {
            ropeHash[r] = 0;
            cut = true;
        }
        if (!cut) {
            lastCutTime = now();
            return;
        }
    }
    if (auto* a = audioSrc.get(); a && !a->isPlaying() && cutSound) {
        a->setClip(cutSound);
        a->play();
    }
    // This frees the link from the one before it; the next link's hinge still holds on, so the
    // hidden link goes with that side.
    link.getComponent<HingeJoint2D>()->setEnabled(false);
    c.setTrigger(true);
    hideRenderers(link);
    if (!cutFX.empty())
        if (GameObject* fx = engine().instantiate(cutFX, link.transform().position())) engine().destroy(fx, 1);
    if (auto* line = link.parent()->getComponent<RopeLine>()) line->split(link.name, newMatPerChunk);
    if (limitCutCount) ++cutCount;
    lastCutTime = now();
}

void RopeCutter::reflect(ClassBuilder<RopeCutter>& c) {
    c.field("useTouch", &RopeCutter::useTouch);
    c.field("limitCutCount", &RopeCutter::limitCutCount);
    c.field("maxCutCount", &RopeCutter::maxCutCount);
    c.field("limitCutPerObject", &RopeCutter::limitCutPerObject);
    c.field("maxCutPerObject", &RopeCutter::maxCutPerObject);
    c.field("newMatPerChunk", &RopeCutter::newMatPerChunk);
    c.field("cutting", &RopeCutter::cutting);
    c.field("cut", &RopeCutter::cut);
    c.field("cutCount", &RopeCutter::cutCount);
    c.field("lastCutTime", &RopeCutter::lastCutTime);
    c.field("trailRendTime", &RopeCutter::trailRendTime);
    c.field("dragEndTime", &RopeCutter::dragEndTime);
}

}  // namespace kestrava
