/*
 * Connects the engine's joint components to Box2D joints. Setters store checked values in world
 * units and degrees, then either push them into the live joint through native_.joint or, when
 * Box2D fixes the value at creation, call markDirty to ask for a rebuild. A build turns the stored
 * settings into a joint definition in metres and radians, using the bodies and anchors of the
 * given JointFrame. Spring stiffness is left out of the definitions and set by refresh. With no
 * live joint, setters only store, and the next build picks the values up.
 */
#include <cfloat>

#include "engine/physics2d/box2d_bridge.h"

namespace kes {

using namespace phys;

namespace {

// Turns frequency and damping ratio into Box2D's stiffness and damping, using the effective mass
// of the pair. Two dynamic 1 kg bodies at 2 Hz and ratio 0.7 have an effective mass of 0.5 kg and
// an angular frequency of about 12.57 rad/s, giving a stiffness near 79 and a damping near 8.8. A
// frequency of 0 or less leaves both at 0, meaning no spring.
void springSettings(float freq, float ratio, b2Body* a, b2Body* b, float& stiffness, float& damping) {
    stiffness = damping = 0;
    if (freq > 0) b2LinearStiffness(stiffness, damping, freq, std::max(0.0f, ratio), a, b);
}

// Setters return early on false, so a NaN or infinity leaves the stored value and the live joint
// as they were.
bool check(const Component& c, const char* what, bool ok) {
    if (!ok) warn(who(c) + ": non-finite " + what + " refused");
    return ok;
}

}  // namespace

// --- Joint2D

Joint2D::~Joint2D() {
    if (native_.world) native_.world->impl().removeJoint(*this);
}

void Joint2D::onEnable() { worldOf(*this).impl().addJoint(*this); }

void Joint2D::onDisable() {
    if (native_.world) native_.world->impl().removeJoint(*this);
}

// Flags both the joint and its world; outside a world only the joint's own flag is set. Clearing
// refused gives changed settings a fresh attempt after an impossible set-up.
void Joint2D::markDirty() {
    native_.dirty = true;
    native_.refused = false;
    if (native_.world) native_.world->impl().jointsDirty = true;
}

void Joint2D::setConnectedBody(Rigidbody2D* rb) {
    connected_.reset(rb);
    // Kept apart from connected_, so a null reference can be told from a deliberate choice of the
    // world.
    wantsBody_ = rb != nullptr;
    markDirty();
}

void Joint2D::setAnchor(Vec2 a) {
    if (!check(*this, "anchor", finite(a))) return;
    anchor_ = a;
    markDirty();
}

void Joint2D::setConnectedAnchor(Vec2 a) {
    if (!check(*this, "connected anchor", finite(a))) return;
    connectedAnchor_ = a;
    // Without this, the next build would derive the point from the anchor again and lose the one
    // just given.
    autoConnected_ = false;
    markDirty();
}

void Joint2D::setAutoConfigureConnectedAnchor(bool on) {
    autoConnected_ = on;
    markDirty();
}

void Joint2D::setEnableCollision(bool on) {
    collide_ = on;
    markDirty();
}

// --- WheelJoint2D

void* WheelJoint2D::build(const detail::JointFrame& f) {
    b2WheelJointDef d;
    d.bodyA = f.bodyA;
    d.bodyB = f.bodyB;
    d.localAnchorA = f.localA;
    d.localAnchorB = f.localB;
    // Unit vector in body A's frame: 90 degrees gives (0, 1) up to rounding, 0 degrees gives (1,
    // 0).
    d.localAxisA = b2Vec2(std::cos(rad(suspension_.angle)), std::sin(rad(suspension_.angle)));
    d.collideConnected = f.collide;
    d.enableMotor = useMotor_;
    d.motorSpeed = rad(motor_.motorSpeed);
    d.maxMotorTorque = sqM(motor_.maxMotorTorque);
    return f.world->CreateJoint(&d);
}

// Box2D's spring wants a stiffness in N/m; the masses change at run time, so it is recomputed every step.
void WheelJoint2D::refresh() {
    auto* j = static_cast<b2WheelJoint*>(native_.joint);
    if (!j) return;
    float k, c;
    springSettings(suspension_.frequency, suspension_.dampingRatio, j->GetBodyA(), j->GetBodyB(), k, c);
    j->SetStiffness(k);
    j->SetDamping(c);
}

void WheelJoint2D::setSuspension(JointSuspension2D s) {
    if (!check(*this, "suspension", finite(s.angle) && finite(s.dampingRatio) && finite(s.frequency))) return;
    // Box2D has no setter for the axis of an existing wheel joint, so a new angle needs a rebuild.
    // Going from 2 Hz to 4 Hz at the same angle only refreshes the spring and keeps the joint.
    bool axisChanged = s.angle != suspension_.angle;
    suspension_ = s;
    if (axisChanged)
        markDirty();
    else
        refresh();
}

void WheelJoint2D::setUseMotor(bool on) {
    useMotor_ = on;
    if (auto* j = static_cast<b2WheelJoint*>(native_.joint)) {
        j->EnableMotor(on);
        j->GetBodyA()->SetAwake(true);
    }
}

void WheelJoint2D::setMotor(JointMotor2D m) {
    if (!check(*this, "motor", finite(m.motorSpeed) && finite(m.maxMotorTorque))) return;
    motor_ = m;
    if (auto* j = static_cast<b2WheelJoint*>(native_.joint)) {
        j->SetMotorSpeed(rad(m.motorSpeed));
        // A negative torque becomes 0 in the live joint, while motor_ keeps the value as given.
        j->SetMaxMotorTorque(sqM(std::max(0.0f, m.maxMotorTorque)));
    }
}

float WheelJoint2D::jointTranslation() const {
    auto* j = static_cast<b2WheelJoint*>(native_.joint);
    return j ? lenU(j->GetJointTranslation()) : 0.0f;
}

float WheelJoint2D::jointSpeed() const {
    auto* j = static_cast<b2WheelJoint*>(native_.joint);
    return j ? deg(j->GetJointAngularSpeed()) : 0.0f;
}

// --- HingeJoint2D

void* HingeJoint2D::build(const detail::JointFrame& f) {
    b2RevoluteJointDef d;
    d.bodyA = f.bodyA;
    d.bodyB = f.bodyB;
    d.localAnchorA = f.localA;
    d.localAnchorB = f.localB;
    // Makes the pose at build time the zero of the joint angle. With A at 10 degrees and B at 40,
    // the reference is 30, so jointAngle starts at 0 and limits of -45 to 45 let B turn 45 degrees
    // either way from there. A rebuild takes a new zero.
    d.referenceAngle = f.bodyB->GetAngle() - f.bodyA->GetAngle();
    d.collideConnected = f.collide;
    d.enableMotor = useMotor_;
    d.motorSpeed = rad(motor_.motorSpeed);
    d.maxMotorTorque = sqM(motor_.maxMotorTorque);
    d.enableLimit = useLimits_;
    // Box2D needs lower <= upper, so swapped limits are put in order here; limits_ keeps the order
    // it was given.
    d.lowerAngle = rad(std::min(limits_.x, limits_.y));
    d.upperAngle = rad(std::max(limits_.x, limits_.y));
    return f.world->CreateJoint(&d);
}

void HingeJoint2D::setUseMotor(bool on) {
    useMotor_ = on;
    if (auto* j = static_cast<b2RevoluteJoint*>(native_.joint)) {
        j->EnableMotor(on);
        j->GetBodyA()->SetAwake(true);
    }
}

void HingeJoint2D::setMotor(JointMotor2D m) {
    if (!check(*this, "motor", finite(m.motorSpeed) && finite(m.maxMotorTorque))) return;
    motor_ = m;
    if (auto* j = static_cast<b2RevoluteJoint*>(native_.joint)) {
        j->SetMotorSpeed(rad(m.motorSpeed));
        j->SetMaxMotorTorque(sqM(std::max(0.0f, m.maxMotorTorque)));
    }
}

void HingeJoint2D::setUseLimits(bool on) {
    useLimits_ = on;
    if (auto* j = static_cast<b2RevoluteJoint*>(native_.joint)) j->EnableLimit(on);
}

void HingeJoint2D::setLimits(float lower, float upper) {
    if (!check(*this, "limits", finite(lower) && finite(upper))) return;
    limits_ = {lower, upper};
    if (auto* j = static_cast<b2RevoluteJoint*>(native_.joint))
        j->SetLimits(rad(std::min(lower, upper)), rad(std::max(lower, upper)));
}

float HingeJoint2D::jointAngle() const {
    auto* j = static_cast<b2RevoluteJoint*>(native_.joint);
    return j ? deg(j->GetJointAngle()) : 0.0f;
}

// --- DistanceJoint2D and SpringJoint2D

namespace {
// Measured in metres between the anchors' current world positions; callers convert it to world
// units.
float anchorDistance(const detail::JointFrame& f) {
    return b2Distance(f.bodyA->GetWorldPoint(f.localA), f.bodyB->GetWorldPoint(f.localB));
}
}  // namespace

void* DistanceJoint2D::build(const detail::JointFrame& f) {
    // The measured value overwrites distance_, so distance() reports it, and each rebuild measures
    // again while autoDistance_ stays on.
    if (autoDistance_) distance_ = lenU(anchorDistance(f));
    b2DistanceJointDef d;
    d.bodyA = f.bodyA;
    d.bodyB = f.bodyB;
    d.localAnchorA = f.localA;
    d.localAnchorB = f.localB;
    d.collideConnected = f.collide;
    // setDistance accepts 0, but a rod of no length has no direction to act along, so the length
    // never drops below Box2D's slop.
    d.length = std::max(lenM(distance_), b2_linearSlop);
    d.maxLength = d.length;
    d.minLength = maxOnly_ ? 0.0f : d.length;  // a rope only stops the anchors moving apart
    return f.world->CreateJoint(&d);
}

void DistanceJoint2D::setDistance(float d) {
    if (!check(*this, "distance", finite(d))) return;
    distance_ = std::max(0.0f, d);
    // An explicit distance must switch the derivation off, or the rebuild requested below would
    // replace it with a measured one.
    autoDistance_ = false;
    markDirty();
}

void DistanceJoint2D::setAutoConfigureDistance(bool on) {
    autoDistance_ = on;
    markDirty();
}

void DistanceJoint2D::setMaxDistanceOnly(bool on) {
    maxOnly_ = on;
    markDirty();
}

void* SpringJoint2D::build(const detail::JointFrame& f) {
    if (autoDistance_) distance_ = lenU(anchorDistance(f));
    b2DistanceJointDef d;
    d.bodyA = f.bodyA;
    d.bodyB = f.bodyB;
    d.localAnchorA = f.localA;
    d.localAnchorB = f.localB;
    d.collideConnected = f.collide;
    d.length = std::max(lenM(distance_), b2_linearSlop);
    // Box2D applies the spring only when the minimum and maximum lengths differ. The widest range
    // also keeps the length limits from stopping the spring's travel.
    if (frequency_ > 0) {
        d.minLength = 0;
        d.maxLength = FLT_MAX;
    } else {
        d.minLength = d.maxLength = d.length;  // no spring: a rigid rod
    }
    return f.world->CreateJoint(&d);
}

// Recomputes from the bodies' present masses, so the spring keeps its frequency when a mass
// changes. For a rigid rod both values come out as 0, and the equal length limits do the holding.
void SpringJoint2D::refresh() {
    auto* j = static_cast<b2DistanceJoint*>(native_.joint);
    if (!j) return;
    float k, c;
    springSettings(frequency_, dampingRatio_, j->GetBodyA(), j->GetBodyB(), k, c);
    j->SetStiffness(k);
    j->SetDamping(c);
}

void SpringJoint2D::setDistance(float d) {
    if (!check(*this, "distance", finite(d))) return;
    distance_ = std::max(0.0f, d);
    autoDistance_ = false;
    markDirty();
}

void SpringJoint2D::setAutoConfigureDistance(bool on) {
    autoDistance_ = on;
    markDirty();
}

void SpringJoint2D::setDampingRatio(float r) {
    if (!check(*this, "damping ratio", finite(r))) return;
    dampingRatio_ = std::max(0.0f, r);
    refresh();
}

void SpringJoint2D::setFrequency(float hz) {
    if (!check(*this, "frequency", finite(hz))) return;
    // Crossing zero switches between spring and rod, which have different length limits and so
    // need a rebuild. From 2 to 0 rebuilds, from 2 to 3 only refreshes, and from 0 to -1 counts as
    // no change because both mean a rod.
    bool rigidChanged = (hz > 0) != (frequency_ > 0);
    frequency_ = std::max(0.0f, hz);
    if (rigidChanged)
        markDirty();
    else
        refresh();
}

}  // namespace kes
