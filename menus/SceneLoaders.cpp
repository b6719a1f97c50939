/*
 * Moves between scenes and picks the driven car from input read each frame. The update methods
 * poll the mouse, the touches or the immediate-mode buttons and act in the same call, so no choice
 * is stored apart from currentCar. The last two classes work as a pair: one spawns the overlay
 * unless a SurviveSceneLoads object is already there, and the other keeps its own object alive
 * across loads.
 */
#include "menus/SceneLoaders.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "runstate/RunState.h"

namespace kestrava {

using namespace kes;

void NextScene::LoadScene() { engine().loadScene(engine().activeScene().number() + 1); }

// start() asks for this operation by name, so the string here and the one passed to invoke must
// match.
void NextScene::reflect(ClassBuilder<NextScene>& c) { c.op("LoadScene", &NextScene::LoadScene); }

void Restart::update() {
    auto* in = InputSystem::current();
    if (!in) return;
    if (in->getMouseButtonDown(0))
        // A scene may have no camera tagged as the main one (the test track): any camera sees the press.
        if (Camera* cam = Camera::main() ? Camera::main() : engine().findObjectOfType<Camera>()) {
            const Vec3 w = cam->screenToWorldPoint({in->mousePosition().x, in->mousePosition().y, 10});
            for (auto* col : gameObject().getComponentsInChildren<Collider2D>())
                if (col->overlapPoint(w.xy())) {
                    // Returning here keeps the finger count below from asking for a second reload
                    // in the same frame.
                    engine().reloadScene();
                    return;
                }
        }
    int fingers = 0;
    for (const Pointer& p : in->pointers())
        if (!p.fromMouse && p.phase != PointerPhase::Ended && p.phase != PointerPhase::Cancelled) ++fingers;
    if (fingers >= kFingers) engine().reloadScene();
}

namespace {
// The pixel buttons are laid out for a 1280x720 window and scale as the scenes' canvases do, so a small
// window does not put them over the panels and a large one does not make them specks.
float guiScale() {
    // The smaller ratio wins, so the layout fits both ways: 1920x1080 gives 1.5, while 2560x720
    // gives min(2, 1) = 1.
    const Vec2 s = Camera::screenSize();
    return std::min(s.x / 1280, s.y / 720);
}
}  // namespace

void Menu::update() {
    const float w = Camera::screenSize().x, k = guiScale();
    // Labels count from 1 and scene numbers from 0. The x is measured from the right edge: at
    // 1280x720 the button spans 1180 to 1250.
    if (ImmediateGui::button({w - 100 * k, 10 * k, 70 * k, 30 * k}, "Scene 1")) engine().loadScene(0);
    if (ImmediateGui::button({w - 100 * k, 50 * k, 70 * k, 30 * k}, "Scene 2")) engine().loadScene(1);
    if (ImmediateGui::button({w - 100 * k, 90 * k, 70 * k, 30 * k}, "Scene 3")) engine().loadScene(2);
}

namespace {

template <class T>
void switchOn(GameObject* vehicle, bool on) {
    if (!vehicle) return;
    if (auto* c = vehicle->getComponent<T>()) c->setEnabled(on);
}

}  // namespace

void GUIVehicleSelector::start() {
    // The police car's components are not touched here, so it starts as the scene has them.
    for (GameObject* v : {redCar.get(), grayCar.get()}) {
        switchOn<AudioSource>(v, false);
        switchOn<run::Vehicle>(v, false);
    }
    currentCar = policeCar;
    if (auto* follow = getComponent<run::Follower>()) follow->follow(currentCar.get());
}

void GUIVehicleSelector::update() {
    const float k = guiScale();
    if (ImmediateGui::button({10 * k, 10 * k, 100 * k, 50 * k}, "Police Car")) choose(policeCar.get());
    if (ImmediateGui::button({10 * k, 110 * k, 100 * k, 50 * k}, "Red Car")) choose(redCar.get());
    if (ImmediateGui::button({10 * k, 220 * k, 100 * k, 50 * k}, "Gray Car")) choose(grayCar.get());
}

// Unassigned cars are skipped. A null choice switches the assigned cars off and hands the follower
// null.
void GUIVehicleSelector::choose(GameObject* chosen) {
    GameObject* order[] = {redCar.get(), grayCar.get(), policeCar.get()};
    for (GameObject* v : order) switchOn<AudioSource>(v, v == chosen);
    for (GameObject* v : order) switchOn<run::Vehicle>(v, v == chosen);
    currentCar = chosen;
    if (auto* follow = getComponent<run::Follower>()) follow->follow(currentCar.get());
}

void GUIVehicleSelector::reflect(ClassBuilder<GUIVehicleSelector>& c) {
    c.field("policeCar", &GUIVehicleSelector::policeCar);
    c.field("redCar", &GUIVehicleSelector::redCar);
    c.field("grayCar", &GUIVehicleSelector::grayCar);
    c.field("currentCar", &GUIVehicleSelector::currentCar);
}

void instatiatatecanvas::awake() {
    if (engine().findObjectOfType<SurviveSceneLoads>(true)) {
        engine().destroy(&gameObject());
        return;
    }
    engine().instantiate(canvas);
}

void SurviveSceneLoads::awake() { engine().dontDestroyOnLoad(gameObject()); }

}  // namespace kestrava
