/*
 * Steers one arrow from flight to its end and reports the result to the bow. In flight it follows
 * its velocity; the first hit on "target" stops it, scores it and sets collisionOccurred, after
 * which update fades it out. Both endings, the fade and a hit on "Cube", ask the bow for the next
 * arrow before destroying this one.
 */
#include "archery/rotateArrow.h"

#include <nlohmann/json.hpp>

#include "archery/archery_rules.h"
#include "archery/bowAndArrow.h"
#include "engine/audio/audio.h"
#include "engine/render/renderer.h"

namespace kestrava {

namespace {

bowAndArrow* bowOf(const kes::Ref<kes::GameObject>& bow) {
    return bow ? bow->getComponent<bowAndArrow>() : nullptr;
}

}  // namespace

void rotateArrow::start() {
    alpha = 1;
    life_loss = 0.5f;
}

void rotateArrow::update() {
    if (auto* rb = gameObject().getComponent<kes::Rigidbody3D>()) {
        kes::Vec3 v = rb->velocity();
        // At zero velocity the last rotation is kept, so an arrow that has stopped does not snap
        // level.
        if (!(v == kes::Vec3{})) transform().setRotation(flightRotation(v));
    }
    if (!collisionOccurred) return;
    // At 0.5 per second the fade takes 2 s, which is also the wait for the next arrow.
    alpha -= kes::gameTime().deltaTime * life_loss;
    if (auto* r = gameObject().getComponent<kes::Renderer>()) r->material()->setColor("_Color", color.withAlpha(std::max(alpha, 0.0f)));
    if (alpha <= 0) {
        if (auto* b = bowOf(bow)) b->createArrow(true);
        kes::engine().destroy(&gameObject());
    }
}

void rotateArrow::onCollisionEnter(const kes::Collision3D& collision) {
    kes::GameObject& other = *collision.gameObject;
    // Already scored: a further contact only lines the arrow up with the other object in x, so no
    // arrow scores twice.
    if (collisionOccurred) {
        kes::Vec3 p = transform().position();
        transform().setPosition({other.transform().position().x, p.y, p.z});
        return;
    }
    if (other.name == "Cube") {
        if (auto* b = bowOf(bow)) b->createArrow(false);
        kes::engine().destroy(&gameObject());
        return;
    }
    if (other.name != "target") return;
    if (auto* src = gameObject().getComponent<kes::AudioSource>(); src && targetHit) src->playOneShot(targetHit);
    if (auto* rb = gameObject().getComponent<kes::Rigidbody3D>()) {
        rb->setVelocity({0, 0, 0});
        rb->setIsKinematic(true);
        rb->setConstraints(kes::constraints3d::kFreezeAll);
    }
    collisionOccurred = true;
    if (arrowHead) arrowHead->setActive(false);
    kes::Vec3 centre = other.transform().position();
    float hitY = collision.contacts.empty() ? transform().position().y : collision.contacts[0].point.y;
    // Only the height counts. A hit 0.5 above the centre is outside the 50 ring (0.34) but inside
    // the next (0.6095), giving 40.
    int points = ringPoints(hitY - centre.y);
    if (kes::GameObject* rt = kes::engine().instantiate(risingText, centre + kes::Vec3{-1, 1, 0})) {
        rt->name = "rt";
        if (auto* t = rt->getComponentInChildren<kes::TextMesh>(true)) t->text = "+" + std::to_string(points);
    }
    if (auto* b = bowOf(bow)) b->setPoints(points);
}

void rotateArrow::reflect(kes::ClassBuilder<rotateArrow>& c) {
    c.field("collisionOccurred", &rotateArrow::collisionOccurred);
    c.field("alpha", &rotateArrow::alpha);
    c.field("life_loss", &rotateArrow::life_loss);
    c.field("bow", &rotateArrow::bow);
}

}  // namespace kestrava
