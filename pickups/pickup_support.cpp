/*
 * Works out which object touched a trigger and gives collected items their shared fly-off
 * animation and sound. A pickup asks taggedEntrant who came in, then hangs itself on the camera,
 * restarts its tween and plays its clip. The tween's end names OnComplete, which the item's own
 * class handles. The look-ups return null, and the actions do nothing, when the object or
 * component they need is absent.
 */
#include "pickups/pickup_support.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/tween.h"

namespace kestrava {

namespace pickups {

kes::GameObject* taggedEntrant(kes::Collider2D& other, std::string_view tag) {
    if (other.gameObject().compareTag(tag)) return &other.gameObject();
    kes::Rigidbody2D* rb = other.attachedRigidbody();
    if (rb && rb->gameObject().compareTag(tag)) return &rb->gameObject();
    return nullptr;
}

kes::GameObject* taggedEntrant(const kes::Collision2D& collision, std::string_view tag) {
    if (collision.gameObject && collision.gameObject->compareTag(tag)) return collision.gameObject;
    // The collision's object may be untagged while its collider, or that collider's body, carries
    // the tag, so the search goes on there.
    if (collision.collider) return taggedEntrant(*collision.collider, tag);
    return nullptr;
}

kes::GameObject* mainCameraObject() {
    if (auto* cam = kes::Camera::main()) return &cam->gameObject();
    return kes::engine().find("Main Camera");
}

void attachToCamera(kes::GameObject& o) {
    if (auto* cam = mainCameraObject()) o.setParent(cam, true);
}

void playCollectAnimation(kes::GameObject& o) {
    if (auto* tween = o.getComponent<kes::Tween>()) tween->restart();
}

void restartPulse(std::string_view tag) {
    kes::GameObject* target = kes::engine().findWithTag(tag);
    if (!target) return;
    if (auto* tween = target->getComponent<kes::Tween>()) tween->restart();
}

kes::Tween& addCollectTween(kes::GameObject& o) {
    // Every coin, gem and can of a tile plays the same animation: made once, copied into each.
    static const kes::TweenData collect = kes::TweenData::collect({0, 16, 0}, 0.8f, 0.6f);
    auto& tween = o.addComponent<kes::Tween>(collect);
    tween.completeOperation = "OnComplete";
    // The art's own alphas (a faint glow stays faint) are taken when the fade first runs.
    auto art = std::make_shared<std::vector<std::pair<kes::Ref<kes::Renderer>, float>>>();
    kes::Ref<kes::GameObject> self(&o);
    // Copies of this setter share one list through the pointer, and the Ref lets the fade skip an
    // item that is gone. A glow with alpha 0.2 gets 0.1 at a fade value of 0.5. Scaling the stored
    // base, not the current alpha, keeps successive frames from compounding.
    tween.alphaSetter = [art, self](float alpha) {
        if (art->empty())
            if (auto* obj = self.get())
                for (auto* r : obj->getComponentsInChildren<kes::Renderer>(true)) art->emplace_back(r, r->color.a);
        for (auto& [r, base] : *art)
            if (auto* live = r.get()) live->color.a = base * alpha;
    };
    return tween;
}

void playOnce(kes::GameObject& o, const kes::ClipPtr& clip, float volume) {
    if (!clip) return;
    if (auto* src = o.getComponent<kes::AudioSource>()) src->playOneShot(clip, volume);
}

void setAudioOn(kes::GameObject& o, bool on) {
    auto* src = o.getComponent<kes::AudioSource>();
    // The comparison lets a caller repeat the same request without switching the source again.
    if (src && src->enabled() != on) src->setEnabled(on);
}

}  // namespace pickups

}  // namespace kestrava
