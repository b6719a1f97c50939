/*
 * Implements the object tree: named layers, objects with one transform each, and the components
 * attached to them. A transform stores values relative to its parent, so world position, rotation
 * and scale are worked out on each call by walking up parent_, and the world setters convert to
 * local values before storing. Local setters end in touch(), which advances the change counters.
 * Activation, tag changes, timed calls and routines are passed on to the Engine.
 */
#include "engine/core/object.h"

#include <array>

#include <algorithm>
#include <utility>

#include "engine/core/engine.h"

namespace kes {

namespace layers {

namespace {
std::array<std::string, 32>& names() {
    // Built on first call, so the table is ready even if another static initializer uses it.
    static std::array<std::string, 32> n = [] {
        std::array<std::string, 32> a;
        a[kDefault] = "Default";
        a[kInterface] = "UI";
        return a;
    }();
    return n;
}
}  // namespace

void setName(int layer, std::string name) {
    if (layer >= 0 && layer < 32) names()[size_t(layer)] = std::move(name);
}

int nameToLayer(std::string_view name) {
    // Unnamed layers hold an empty string, so an empty search would otherwise match the first of
    // them.
    if (name.empty()) return -1;
    for (size_t i = 0; i < 32; ++i)
        if (names()[i] == name) return int(i);
    return -1;
}

std::string layerToName(int layer) { return layer >= 0 && layer < 32 ? names()[size_t(layer)] : std::string(); }

}  // namespace layers

const std::string& nameOf(const GameObject& o) { return o.name; }
const std::string& nameOf(const Component& c) { return c.gameObject().name; }

Vec3 Quat::toEuler() const {
    // Matrix entries of R = Ry * Rx * Rz, the inverse of Quat::euler.
    float m12 = 2 * (y * z - w * x);
    float m02 = 2 * (x * z + w * y), m22 = 1 - 2 * (x * x + y * y);
    float m10 = 2 * (x * y + w * z), m11 = 1 - 2 * (x * x + z * z);
    float ax, ay, az;
    // m12 is minus the sine of the x angle. Near 90 degrees up or down, y and z turn about the
    // same axis and cannot be told apart, so the other branch is needed.
    if (std::fabs(m12) < 0.99999f) {
        ax = std::asin(-m12);
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    } else {
        float m20 = 2 * (x * z - w * y), m00 = 1 - 2 * (y * y + z * z);
        ax = m12 < 0 ? kPi / 2 : -kPi / 2;
        ay = std::atan2(-m20, m00);
        // The whole remaining turn is given to y. Euler angles (90, 30, 10) read back as about
        // (90, 20, 0), which is the same orientation.
        az = 0;
    }
    return {wrapDegrees(ax * kRad2Deg), wrapDegrees(ay * kRad2Deg), wrapDegrees(az * kRad2Deg)};
}

// --- Transform

namespace {
// Shared by all transforms in the process. Parked objects leave both counters alone in touch() and
// setParent().
uint64_t gTransformWrites = 0;
uint64_t gHierarchyChanges = 0;
}  // namespace
uint64_t Transform::writeCount() { return gTransformWrites; }
uint64_t Transform::hierarchyChanges() { return gHierarchyChanges; }
void Transform::hierarchyChanged() { ++gHierarchyChanges; }
void Transform::touch() {
    ++version_;
    if (!owner_.parked_) ++gTransformWrites;
    // Every ancestor is marked too, so comparing treeVersion_ on one object reveals a transform
    // write anywhere below it. Descendants are not marked, though their world pose may have moved.
    for (GameObject* o = &owner_; o; o = o->parent_) ++o->transform_.treeVersion_;
}
void Transform::setLocalPosition(Vec3 p) {
    localPos_ = p;
    touch();
}
void Transform::setLocalRotation(Quat q) {
    // Kept at unit length because rotate() and the use of conjugate() as an inverse depend on it.
    localRot_ = q.normalized();
    touch();
}
void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    touch();
}

Transform* Transform::parent() const { return owner_.parent_ ? &owner_.parent_->transform() : nullptr; }
size_t Transform::childCount() const { return owner_.children_.size(); }
Transform& Transform::child(size_t i) const { return owner_.children_.at(i)->transform(); }

// Scales, turns, then shifts, and repeats this in each ancestor. With scale 2, a 90 degree turn
// and position (10,0), the point (1,0) becomes (2,0), (0,2) and then (10,2).
Vec3 Transform::transformPoint(Vec3 p) const {
    Vec3 inParent = localPos_ + localRot_.rotate(localScale_.scaled(p));
    return owner_.parent_ ? owner_.parent_->transform().transformPoint(inParent) : inParent;
}

// Undoes transformPoint in reverse, outermost ancestor first. An axis scaled to zero cannot be
// undone and yields 0.
Vec3 Transform::inverseTransformPoint(Vec3 w) const {
    Vec3 inParent = owner_.parent_ ? owner_.parent_->transform().inverseTransformPoint(w) : w;
    Vec3 r = localRot_.conjugate().rotate(inParent - localPos_);
    auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
    return {safeDiv(r.x, localScale_.x), safeDiv(r.y, localScale_.y), safeDiv(r.z, localScale_.z)};
}

Vec3 Transform::position() const {
    return owner_.parent_ ? owner_.parent_->transform().transformPoint(localPos_) : localPos_;
}
void Transform::setPosition(Vec3 p) {
    setLocalPosition(owner_.parent_ ? owner_.parent_->transform().inverseTransformPoint(p) : p);
}
Quat Transform::rotation() const {
    return owner_.parent_ ? owner_.parent_->transform().rotation() * localRot_ : localRot_;
}
void Transform::setRotation(Quat q) {
    // Solves parent * local = q for local, so the conjugate has to stand on the left.
    setLocalRotation(owner_.parent_ ? owner_.parent_->transform().rotation().conjugate() * q : q);
}
// Multiplies the scales axis by axis and ignores rotations between the levels, so it is
// approximate when a turned child sits under an unevenly scaled parent.
Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (GameObject* p = owner_.parent_; p; p = p->parent_) s = s.scaled(p->transform().localScale_);
    return s;
}

// --- GameObject

TagValue& TagValue::operator=(std::string v) {
    if (v == v_) return *this;
    std::string old = std::exchange(v_, std::move(v));
    // Called once the new tag is in place, with the old one passed along. Assigning an equal tag
    // returns earlier and does not reach the engine.
    owner_.engine().retagged(owner_, old);
    return *this;
}

GameObject::GameObject(Engine& engine, Scene& scene, std::string n)
    : name(std::move(n)), engine_(engine), scene_(&scene), transform_(*this), id_(engine.nextSerial()) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;  // some panels are shown again every frame: nothing changes
    engine_.setActiveInternal(*this, on);
}

void GameObject::setParent(GameObject* np, bool keepWorldPose) {
    if (np == parent_) return;
    // Starts at np itself, so making an object its own parent is refused as well as moving it
    // under a descendant.
    for (GameObject* p = np; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // World pose and active state must be read before parent_ changes, since all of them are
    // computed through the old parent.
    Vec3 pos = transform_.position();
    Quat rot = transform_.rotation();
    Vec3 scale = transform_.lossyScale();
    bool wasActive = activeInHierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = np;
    if (!parked_) Transform::hierarchyChanged();
    if (np) {
        np->children_.push_back(this);
        scene_ = np->scene_;
    }
    if (keepWorldPose) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
        Vec3 ps = np ? np->transform_.lossyScale() : Vec3{1, 1, 1};
        // Where the new parent's scale is about zero, the world scale is kept as the local one.
        // Otherwise a world scale of 6 under a parent of 3 gives 2.
        auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
        transform_.setLocalScale({div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)});
    }
    // activeSelf_ stays as it was, but a move under or out of an inactive parent can change the
    // effective state, and the engine is told only then.
    if (wasActive != activeInHierarchy()) engine_.setActiveInternal(*this, activeSelf_);
}

// Depth first: a child's whole subtree is searched before its next sibling, so a deep match can
// win over a later direct child. The object itself is not tested.
GameObject* GameObject::findChild(std::string_view n) const {
    for (auto* c : children_) {
        if (c->name == n) return c;
        if (auto* d = c->findChild(n)) return d;
    }
    return nullptr;
}

Component& GameObject::attach(std::unique_ptr<Component> c, const HookTable& hooks) {
    // The owner, hooks and serial are set before onAttached, so the engine receives a component
    // that already knows its object.
    c->object_ = this;
    c->hooks_ = &hooks;
    c->serial_ = engine_.nextSerial();
    Component& ref = *c;
    components_.push_back(std::move(c));
    engine_.onAttached(ref);
    return ref;
}

// Parents come before their descendants in the output, and existing entries in out are kept.
void GameObject::collectSubtree(std::vector<GameObject*>& out) {
    out.push_back(this);
    for (auto* c : children_) c->collectSubtree(out);
}

// --- Component

void Component::setEnabled(bool on) { object_->engine().setEnabledInternal(*this, on); }
bool Component::isActiveAndEnabled() const { return enabled_ && !destroyed_ && object_->activeInHierarchy(); }
void Component::invoke(std::string_view name, float seconds) { object_->engine().scheduleInvoke(*this, name, seconds); }
void Component::cancelInvoke(std::string_view name) { object_->engine().cancelInvoke(*this, name); }
bool Component::isInvoking(std::string_view name) const { return object_->engine().isInvoking(*this, name); }
void Component::invokeOnce(std::string_view name, float seconds) {
    // While a call by this name is pending, the new delay is dropped and the earlier schedule
    // stands.
    if (!isInvoking(name)) invoke(name, seconds);
}
void Component::startRoutine(Routine r) { object_->engine().startRoutine(*this, std::move(r)); }
void Component::startRoutineOnce(std::string_view cause, Routine r) {
    // The cause is handed over with the routine so that later checks can find it by that name. If
    // one is already running, r is discarded unused.
    if (!isRoutineRunning(cause)) object_->engine().startRoutine(*this, std::move(r), cause);
}
bool Component::isRoutineRunning(std::string_view cause) const {
    return object_->engine().isRoutineRunning(*this, cause);
}
void Component::stopAllRoutines() { object_->engine().stopRoutines(*this); }

}  // namespace kes
