/*
 * Drives one Box2D body from a game component. Settings are stored in the component's own fields
 * and, while a native body exists, passed on to it in metres and radians; readers prefer the live
 * body and fall back on fields or the transform. Enabling the component adds the body to its
 * world, disabling or destroying it removes it. Mass, centre of mass and rotation locking meet in
 * applyMass(), which replaces the mass Box2D works out from density. Teleports go through the
 * transform, while move requests are only recorded.
 */
#include "engine/physics2d/box2d_bridge.h"

#include <nlohmann/json.hpp>

namespace kes {

using namespace phys;

namespace {
// Must stay above zero: Box2D takes a dynamic body's mass of zero or less as 1 kg.
constexpr float kMinMass = 1e-4f;

const char* typeName(BodyType2D t) {
    switch (t) {
        case BodyType2D::Kinematic: return "Kinematic";
        case BodyType2D::Static: return "Static";
        default: return "Dynamic";
    }
}

// Returns true when the value is bad, so a caller leaves at once and its stored state stays as it
// was.
bool refuse(const Rigidbody2D& rb, const char* what, bool ok) {
    if (!ok) warn(who(rb) + ": non-finite " + what + " refused");
    return !ok;
}
}  // namespace

Rigidbody2D::~Rigidbody2D() {
    if (native_.world) native_.world->impl().removeBody(*this);
}

void Rigidbody2D::onEnable() { worldOf(*this).impl().addBody(*this); }

void Rigidbody2D::onDisable() {
    if (native_.world) native_.world->impl().removeBody(*this);
}

void Rigidbody2D::dumpState(nlohmann::json& j) const {
    j["velocity"] = toJson(velocity());
    j["bodyType"] = typeName(type_);
}

// Box2D derives mass from density; the game sets it directly, so the shapes
// only give the centre and the inertia per kilogram.
void Rigidbody2D::applyMass() {
    // Read and cleared before the early return. A mark dropped there does no harm, since
    // seen.known = false forces the full calculation once the body is dynamic.
    const bool dirty = native_.massDirty;
    native_.massDirty = false;
    auto& seen = native_.massSeen;
    b2Body* b = bodyOf(*this);
    if (!b || b->GetType() != b2_dynamicBody) {
        seen.known = false;
        return;
    }
    // Nothing it depends on changed (the vehicle sets its mass every frame): the figures are
    // the same, but the centre is still placed anew from the transform, as ResetMassData and
    // SetMassData place it, since the state after each differs from the one before by rounding.
    if (!dirty && seen.known && !b->GetWorld()->IsLocked() && seen.mass == mass_ && seen.custom == customCenter_ &&
        (!customCenter_ || seen.center == center_) && seen.fixedRotation == b->IsFixedRotation() &&
        seen.fixtures == b->GetFixtureList()) {
        // Stands in for ResetMassData: it moves the centre to the shapes' own centre first, so the
        // second call starts from the same place as on the full path. Mass 1 is a placeholder that
        // the second call overwrites.
        b2MassData shapes;
        shapes.mass = 1;
        shapes.center = {seen.shapeCenter[0], seen.shapeCenter[1]};
        shapes.I = 0;
        b->SetMassData(&shapes);
        b2MassData md;
        md.mass = seen.set[0];
        md.center = {seen.set[1], seen.set[2]};
        md.I = seen.set[3];
        b->SetMassData(&md);
        return;
    }
    b->ResetMassData();
    b2MassData md;
    b->GetMassData(&md);
    float shapeMass = md.mass;
    b2Vec2 c0 = md.center;
    bool hasShapes = false;
    // Only fixtures with density count; a body with nothing but zero-density ones is treated as
    // having no shapes.
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
        if (f->GetDensity() > 0) hasShapes = true;
    float m = mass_;
    float ic = 0;
    // Box2D reports inertia about the body origin, so the centre's share is taken off before
    // scaling to the wanted mass. With shape mass 2, inertia 10 and centre (1, 0): 10 - 2 = 8, and
    // a mass of 6 gives 24.
    if (hasShapes && shapeMass > 0) ic = (md.I - shapeMass * b2Dot(c0, c0)) * (m / shapeMass);
    b2Vec2 center = customCenter_ ? toM(center_) : (hasShapes ? c0 : b2Vec2(0, 0));
    // No shapes: a disc of one unit; Box2D wants the inertia about the centre to stay positive.
    if (!(ic > 0)) ic = 0.5f * m * lenM(1) * lenM(1);
    // Keeps the inertia from vanishing in rounding when the centre is far from the origin. For
    // mass 1 and a centre 100 m away the floor is 1, beside an offset term of 10000.
    ic = std::max(ic, 1e-4f * m * b2Dot(center, center));
    md.mass = m;
    md.center = center;
    // Back to inertia about the origin, as SetMassData expects: 24 with mass 6 and centre (2, 0)
    // becomes 24 + 6 * 4 = 48.
    md.I = ic + m * b2Dot(center, center);
    b->SetMassData(&md);
    seen = {true, mass_, customCenter_, b->IsFixedRotation(), center_, b->GetFixtureList(), {c0.x, c0.y},
            {md.mass, md.center.x, md.center.y, md.I}};
}

// Clears the fault mark even if the type stays the same. A pending type change is applied again
// rather than skipped as equal.
void Rigidbody2D::setBodyType(BodyType2D t) {
    faulted_ = false;
    if (t == type_ && !native_.typePending) return;
    type_ = t;
    if (native_.body) native_.world->impl().applyType(*this);
}

Vec2 Rigidbody2D::velocity() const {
    if (b2Body* b = bodyOf(*this)) return toU(b->GetLinearVelocity());
    return velocity_;
}

void Rigidbody2D::setVelocity(Vec2 v) {
    if (refuse(*this, "velocity", finite(v))) return;
    velocity_ = v;
    if (b2Body* b = bodyOf(*this)) {
        b->SetLinearVelocity(toM(v));
        // A zero velocity does not wake a sleeping body.
        if (b->GetType() != b2_staticBody && v.dot(v) > 0) b->SetAwake(true);
    }
}

float Rigidbody2D::angularVelocity() const {
    if (b2Body* b = bodyOf(*this)) return deg(b->GetAngularVelocity());
    return angularVelocity_;
}

void Rigidbody2D::setAngularVelocity(float w) {
    if (refuse(*this, "angular velocity", finite(w))) return;
    angularVelocity_ = w;
    if (b2Body* b = bodyOf(*this)) {
        b->SetAngularVelocity(rad(w));
        if (b->GetType() != b2_staticBody && w != 0) b->SetAwake(true);
    }
}

void Rigidbody2D::setMass(float kg) {
    if (refuse(*this, "mass", finite(kg))) return;
    // Zero and negative masses end up here too and are raised, not refused.
    if (kg < kMinMass) {
        warn(who(*this) + ": mass " + std::to_string(kg) + " is below 0.0001; using 0.0001");
        kg = kMinMass;
    }
    mass_ = kg;
    applyMass();
}

float Rigidbody2D::inertia() const {
    b2Body* b = bodyOf(*this);
    // Takes the offset term off again to give inertia about the centre of mass: 48 - 6 * 4 = 24
    // before unit conversion.
    return b ? sqU(b->GetInertia() - b->GetMass() * b2Dot(b->GetLocalCenter(), b->GetLocalCenter())) : 0.0f;
}

Vec2 Rigidbody2D::centerOfMass() const {
    // Box2D keeps a zero local centre for static and kinematic bodies, so for those the custom
    // centre is reported instead.
    if (b2Body* b = bodyOf(*this); b && b->GetType() == b2_dynamicBody) return toU(b->GetLocalCenter());
    return customCenter_ ? center_ : Vec2{};
}

void Rigidbody2D::setCenterOfMass(Vec2 local) {
    if (refuse(*this, "centre of mass", finite(local))) return;
    customCenter_ = true;
    center_ = local;
    applyMass();
}

void Rigidbody2D::resetCenterOfMass() {
    customCenter_ = false;
    applyMass();
}

Vec2 Rigidbody2D::worldCenterOfMass() const {
    if (b2Body* b = bodyOf(*this)) return toU(b->GetWorldCenter());
    return position();
}

void Rigidbody2D::setGravityScale(float s) {
    if (refuse(*this, "gravity scale", finite(s))) return;
    gravityScale_ = s;
    if (b2Body* b = bodyOf(*this)) {
        b->SetGravityScale(s);
        // A sleeping body must wake to feel the new gravity; a static one is handed its present
        // state, which changes nothing.
        b->SetAwake(b->GetType() != b2_staticBody ? true : b->IsAwake());
    }
}

void Rigidbody2D::setDrag(float d) {
    if (refuse(*this, "drag", finite(d))) return;
    // Negative drag would speed the body up, so it becomes 0.
    drag_ = std::max(0.0f, d);
    if (b2Body* b = bodyOf(*this)) b->SetLinearDamping(drag_);
}

void Rigidbody2D::setAngularDrag(float d) {
    if (refuse(*this, "angular drag", finite(d))) return;
    angularDrag_ = std::max(0.0f, d);
    if (b2Body* b = bodyOf(*this)) b->SetAngularDamping(angularDrag_);
}

void Rigidbody2D::setCollisionDetection(CollisionDetectionMode2D m) {
    ccd_ = m;
    if (b2Body* b = bodyOf(*this)) b->SetBullet(m == CollisionDetectionMode2D::Continuous);
}

void Rigidbody2D::setInterpolation(bool on) {
    if (interpolate_ && !on && native_.body) {
        // Leave the drawn pose where the body really is.
        native_.prevPos = native_.curPos;
        native_.prevAngle = native_.curAngle;
    }
    interpolate_ = on;
}

void Rigidbody2D::setConstraints(uint32_t bits) {
    bits &= constraints2d::kFreezeAll;
    // XOR leaves the bits that differ, so changing only position locks skips the mass work.
    bool rotChanged = (bits ^ constraints_) & constraints2d::kFreezeRotation;
    constraints_ = bits;
    if (b2Body* b = bodyOf(*this)) {
        native_.lockedPos = toU(b->GetPosition());
        if (rotChanged) {
            // Must come before applyMass(), which compares this flag with its cached one to decide
            // whether the old figures still hold.
            b->SetFixedRotation(bits & constraints2d::kFreezeRotation);
            applyMass();  // Box2D recomputes the mass from density here
        }
    }
}

void Rigidbody2D::setFreezeRotation(bool on) {
    setConstraints(on ? constraints_ | constraints2d::kFreezeRotation : constraints_ & ~constraints2d::kFreezeRotation);
}

void Rigidbody2D::addForce(Vec2 f, ForceMode2D mode) {
    if (refuse(*this, "force", finite(f))) return;
    b2Body* b = bodyOf(*this);
    // Without a body the force is dropped, not kept for later.
    if (!b) return;
    // An impulse changes velocity at once; a force builds up until the next step.
    if (mode == ForceMode2D::Impulse)
        b->ApplyLinearImpulseToCenter(toM(f), true);
    else
        b->ApplyForceToCenter(toM(f), true);
}

void Rigidbody2D::addForceAtPosition(Vec2 f, Vec2 p, ForceMode2D mode) {
    if (refuse(*this, "force", finite(f) && finite(p))) return;
    b2Body* b = bodyOf(*this);
    if (!b) return;
    if (mode == ForceMode2D::Impulse)
        b->ApplyLinearImpulse(toM(f), toM(p), true);
    else
        b->ApplyForce(toM(f), toM(p), true);
}

void Rigidbody2D::addTorque(float t, ForceMode2D mode) {
    if (refuse(*this, "torque", finite(t))) return;
    b2Body* b = bodyOf(*this);
    // Zero torque returns early, since the calls below would wake the body.
    if (!b || t == 0) return;
    if (mode == ForceMode2D::Impulse)
        b->ApplyAngularImpulse(sqM(t), true);
    else
        b->ApplyTorque(sqM(t), true);
}

void Rigidbody2D::wakeUp() {
    if (b2Body* b = bodyOf(*this)) b->SetAwake(true);
}

void Rigidbody2D::sleep() {
    if (b2Body* b = bodyOf(*this)) b->SetAwake(false);
}

bool Rigidbody2D::isAwake() const {
    b2Body* b = bodyOf(*this);
    return b && b->IsAwake();
}

Vec2 Rigidbody2D::position() const {
    if (b2Body* b = bodyOf(*this)) return toU(b->GetPosition());
    return transform().position().xy();
}

float Rigidbody2D::rotation() const {
    // Box2D's angle keeps counting past full turns, hence the wrap.
    if (b2Body* b = bodyOf(*this)) return wrapDegrees(deg(b->GetAngle()));
    return transform().rotationZ();
}

void Rigidbody2D::setPosition(Vec2 p) {
    if (refuse(*this, "position", finite(p))) return;
    Transform& t = transform();
    // Keeps z, which the 2D body knows nothing about. The transform is written before sync() runs,
    // and the body is not touched directly.
    t.setPosition({p.x, p.y, t.position().z});
    if (native_.world) native_.world->sync();
}

void Rigidbody2D::setRotation(float degrees) {
    if (refuse(*this, "rotation", finite(degrees))) return;
    transform().setRotation(Quat::axisAngle({0, 0, 1}, degrees));
    if (native_.world) native_.world->sync();
}

void Rigidbody2D::movePosition(Vec2 p) {
    if (refuse(*this, "position", finite(p))) return;
    // Nothing moves yet: only the target is noted, and a later call replaces one still waiting.
    native_.hasMoveTarget = true;
    native_.moveTarget = p;
}

void Rigidbody2D::moveRotation(float degrees) {
    if (refuse(*this, "rotation", finite(degrees))) return;
    native_.hasMoveAngle = true;
    native_.moveAngle = degrees;
}

}  // namespace kes
