/*
 * Casts and overlap tests turn the vehicle's contact with the ground into flags. Tyre probes write
 * shared static flags every frame, and the vehicle control reads them for its mud spray and its
 * masses. The roof trigger plays its effects and asks for the car's removal, while the ground
 * check refreshes its own flag in each physics step and publishes itself as the static instance
 * when it wakes.
 */
#include "vehicle/DetectCollision.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "runstate/layers.h"

namespace kestrava {

using namespace kes;

void DetectCollision::start() {
    // These are shared statics that outlive the component, so readings from an earlier vehicle
    // would otherwise carry over.
    FrontTyreOnGround = false;
    BackTyreOnGround = false;
    FrontWheelMud = false;
    BackWheelMud = false;
}

void DetectCollision::update() {
    // Copied before the casts below, so these two fields hold the reading from before this probe's
    // own update.
    FrontIsGrounded = FrontTyreOnGround;
    BackIsGrounded = BackTyreOnGround;
    if (FrontTyre) probe(FrontTyreOnGround, FrontWheelMud);
    if (BackTyre) probe(BackTyreOnGround, BackWheelMud);
}

void DetectCollision::probe(bool& clear, bool& mud) {
    auto* circle = circle_.of(gameObject());
    // Without a circle the radius counts as 0, and the two thresholds become plain distances of
    // 1.5 and 0.5.
    const float r = circle ? circle->radius() : 0;
    const Vec2 from = transform().position().xy();
    // A tyre is mostly near the ground, and a short cast finds the same nearest
    // surface as an endless one for far less tree search. A miss, or a reading
    // so close to a threshold or the short end that rounding could decide it,
    // takes the endless cast.
    constexpr float kSure = 1e-3f;
    // A radius of 0.5 gives a reach of 3.0, past both thresholds at 2.0 and 1.0, so a firm short
    // hit settles both flags.
    const float reach = r + kShortReach;
    RaycastHit2D hit = Physics2D::raycast(from, {0, -1}, reach, whatIsGround);
    auto near = [&](float edge) { return std::abs(hit.distance - edge) < kSure; };
    if (!hit || near(r + kAirClearance) || near(r + kMudReach) || hit.distance > reach - kSure)
        hit = Physics2D::raycast(from, {0, -1}, Physics2D::kUnlimitedDistance, whatIsGround);
    if (!hit) return;  // over a gap the last reading stands
    GameObject* other = hit.gameObject();
    // With a radius of 0.5 the tyre is clear from a distance of 2.0 and in mud up to 1.0; between
    // the two both flags are false. A surface on another layer does not count as clear, however
    // far down it lies.
    clear = other && other->layer == kTrackLayer && hit.distance >= r + kAirClearance;
    mud = other && other->compareTag("Ground") && hit.distance <= r + kMudReach;
}

void DetectCollision::onCollisionEnter2D(const Collision2D& c) {
    auto* rb = getComponent<Rigidbody2D>();
    if (!rb) return;
    bool rope = c.gameObject && c.gameObject->compareTag("rope2D");
    // The mode is chosen only when a contact begins, so a body that leaves a rope keeps discrete
    // detection until it next touches something else.
    rb->setCollisionDetection(rope ? CollisionDetectionMode2D::Discrete : CollisionDetectionMode2D::Continuous);
}

void DetectCollision::reflect(ClassBuilder<DetectCollision>& c) {
    c.global("FrontTyreOnGround", &FrontTyreOnGround);
    c.global("BackTyreOnGround", &BackTyreOnGround);
    c.global("FrontWheelMud", &FrontWheelMud);
    c.global("BackWheelMud", &BackWheelMud);
    c.field("FrontTyre", &DetectCollision::FrontTyre);
    c.field("BackTyre", &DetectCollision::BackTyre);
    c.field("FrontIsGrounded", &DetectCollision::FrontIsGrounded);
    c.field("BackIsGrounded", &DetectCollision::BackIsGrounded);
    c.field("whatIsGround", &DetectCollision::whatIsGround);
}

void FlipCheck::start() { audio = getComponent<AudioSource>(); }

void FlipCheck::onTriggerEnter2D(Collider2D& other) {
    if (!other.gameObject().compareTag("Ground")) return;
    if (auto* a = audio.get(); a && impact1) a->playOneShot(impact1, 0.95f);
    if (!impactTemplate.empty()) engine().instantiate(impactTemplate, transform().position(), Quat{});
    if (auto* car = engine().findWithTag("Car")) engine().destroy(car, 0.01f);
}

void FlipCheck::reflect(ClassBuilder<FlipCheck>& c) {
    c.global("cardestroy", &cardestroy);
    c.field("audio", &FlipCheck::audio);
}

void CheckGrounded::awake() { instance = this; }

void CheckGrounded::fixedUpdate() {
    auto* marker = GroundCheck1.get();
    auto* circle = getComponent<CircleCollider2D>();
    if (!marker || !circle) {
        // With no marker or circle the flag drops to false rather than keep a stale true.
        isGrounded = false;
        return;
    }
    isGrounded = Physics2D::overlapCircle(marker->transform().position().xy(), circle->radius(), ground_layers);
}

void CheckGrounded::reflect(ClassBuilder<CheckGrounded>& c) {
    c.global("instance", [] { return toJson(instance); });
    c.field("isGrounded", &CheckGrounded::isGrounded);
    c.field("GroundCheck1", &CheckGrounded::GroundCheck1);
    c.field("ground_layers", &CheckGrounded::ground_layers);
    c.instance([] { return instance.get(); });
}

}  // namespace kestrava
