/*
 * Two components each hold a pair of pedal flags that ops switch and that other code reaches
 * through a static instance. The instance is set on waking, so the last one to wake is the one
 * seen. GUIManager also polls the arrow keys every frame.
 */
#include "vehicle/GUIManager.h"

#include <nlohmann/json.hpp>

#include "engine/input/input.h"

namespace kestrava {

using namespace kes;

void GUIManager::awake() { instance = this; }

void GUIManager::start() { gameTime().timeScale = 1; }

void GUIManager::update() {
    auto* in = InputSystem::current();
    if (!in) return;
    // Only key presses and releases write the flags, so an idle keyboard does not cancel a pedal
    // held through the ops. Releasing the key does clear the flag, even if an op had set it.
    if (in->getKeyDown("Right")) raceboo = true;
    if (in->getKeyUp("Right")) raceboo = false;
    if (in->getKeyDown("Left")) reverseboo = true;
    if (in->getKeyUp("Left")) reverseboo = false;
}

void GUIManager::reflect(ClassBuilder<GUIManager>& c) {
    c.global("instance", [] { return toJson(instance); });
    c.field("raceboo", &GUIManager::raceboo);
    c.field("reverseboo", &GUIManager::reverseboo);
    c.op("raceon", &GUIManager::raceon);
    c.op("raceoff", &GUIManager::raceoff);
    c.op("reverseon", &GUIManager::reverseon);
    c.op("reverseoff", &GUIManager::reverseoff);
    c.instance([] { return instance.get(); });
}

void FakeGui::awake() { instance = this; }

void FakeGui::Restart() { engine().loadScene(0); }

void FakeGui::reflect(ClassBuilder<FakeGui>& c) {
    c.global("instance", [] { return toJson(instance); });
    c.field("raceboo", &FakeGui::raceboo);
    c.field("reverseboo", &FakeGui::reverseboo);
    c.op("raceon", &FakeGui::raceon);
    c.op("raceoff", &FakeGui::raceoff);
    c.op("reverseon", &FakeGui::reverseon);
    c.op("reverseoff", &FakeGui::reverseoff);
    c.op("Restart", &FakeGui::Restart);
    c.instance([] { return instance.get(); });
}

}  // namespace kestrava
