// Small helpers the controller's files share: the store, switching and
// labelling scene controls, and the tally's number format.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/physics2d/physics2d.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui.h"
#include "gameflow/GameManager.h"
#include "runstate/Wallet.h"
#include "runstate/stored.h"

namespace kestrava::flow {

inline constexpr kes::Color kGreyed = kes::Color::bytes(73, 73, 73, 255);
inline constexpr kes::Color kWhite = kes::Color::bytes(255, 255, 255, 255);

inline kes::SettingsStore& store() { return kes::engine().store(); }
inline int readKey(std::string_view key) { return kestrava::stored::read(store(), key); }
inline void writeKey(std::string_view key, int value) { store().setInt(key, value); }
using Currency = kestrava::Wallet::Currency;
using kestrava::stored::addPoints;

inline GameObject* objectOf(const Ref<GameObject>& r) { return r.get(); }
template <class T>
GameObject* objectOf(const Ref<T>& r) {
    T* p = r.get();
    return p ? &p->gameObject() : nullptr;
}

// "show" and "hide" switch the object itself; "visible" is its own switch.
template <class R>
void setShown(const R& r, bool on) {
    if (GameObject* o = objectOf(r)) o->setActive(on);
}
template <class R>
bool isShown(const R& r) {
    GameObject* o = objectOf(r);
    return o && o->activeSelf();
}

inline void setText(const Ref<kes::Text>& t, std::string s) {
    if (kes::Text* p = t.get()) p->text = std::move(s);
}
/// The two balances on a panel's coin and gem labels.
inline void showBalances(const Ref<kes::Text>& coins, const Ref<kes::Text>& gems) {
    const Wallet wallet = Wallet::live();
    setText(coins, std::to_string(wallet.balance(Currency::Coins)));
    setText(gems, std::to_string(wallet.balance(Currency::Gems)));
}
inline void setInteractable(const Ref<kes::Button>& b, bool on) {
    if (kes::Button* p = b.get()) p->setInteractable(on);
}
// The icon of a shop button is the first child of its first child.
inline void tintIcon(const Ref<kes::Button>& b, kes::Color c) {
    GameObject* o = objectOf(b);
    GameObject* frame = o ? o->child(0) : nullptr;
    GameObject* icon = frame ? frame->child(0) : nullptr;
    if (!icon) return;
    if (auto* img = icon->getComponent<kes::Image>()) img->color = c;
}
inline void setShopButton(const Ref<kes::Button>& b, bool available) {
    setInteractable(b, available);
    tintIcon(b, available ? kWhite : kGreyed);
}

// Tally values are whole numbers held in floats; they print without decimals.
inline std::string realText(float v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9f) return std::to_string(int64_t(v));
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

inline void setWorldGravity(float magnitude) { kes::Physics2D::setGravity({0, -magnitude}); }

inline void pauseAudio(bool paused) {
    if (auto* a = kes::AudioSystem::current()) a->pauseAll(paused);
}

inline float frameTime() { return kes::gameTime().deltaTime; }

inline kes::Rigidbody2D* bodyOf(GameObject* car) { return car ? car->getComponent<kes::Rigidbody2D>() : nullptr; }

}  // namespace kestrava::flow
