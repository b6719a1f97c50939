// What the pickups and hazards share: the camera they fly off with, the
// collect animation and one-shot sounds.
#pragma once

#include <string_view>

#include "engine/audio/clip.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"

namespace kes {
class Tween;
class Collider2D;
struct Collision2D;
}  // namespace kes

namespace kestrava::pickups {

/// The entering object carrying `tag`: the collider's own object, or the object of
/// the body it belongs to (a vehicle's hull is a child collider of the tagged body).
kes::GameObject* taggedEntrant(kes::Collider2D& other, std::string_view tag);
kes::GameObject* taggedEntrant(const kes::Collision2D& collision, std::string_view tag);

/// The object of the main camera (tagged "MainCamera", else named "Main Camera"), or nullptr.
kes::GameObject* mainCameraObject();
/// Re-parents `o` under the main camera keeping its world pose; stays put without a camera.
void attachToCamera(kes::GameObject& o);
/// Plays the first collect animation on `o`; its end calls the pickup's `OnComplete`.
void playCollectAnimation(kes::GameObject& o);
/// Gives a pickup its collect animation: up and away with the view, fading; its end calls `OnComplete`.
kes::Tween& addCollectTween(kes::GameObject& o);
/// Restarts the pulse of the first object tagged `tag`; nothing when there is none.
void restartPulse(std::string_view tag);
/// Plays `clip` once on the object's own audio source; silent without a source or clip.
void playOnce(kes::GameObject& o, const kes::ClipPtr& clip, float volume);
/// Switches the object's own audio source on or off (a looping hum).
void setAudioOn(kes::GameObject& o, bool on);


}  // namespace kestrava::pickups
