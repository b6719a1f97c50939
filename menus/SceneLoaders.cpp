#include "menus/SceneLoaders.h"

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
                    engine().reloadScene();
                    return;
                }
        }
    int fingers = 0;
    for (const Pointer& p : in->pointers())
        if (!p.fromMouse && p.phase != PointerPhase::Ended && p.phase != PointerPhase::Cancelled) ++fingers;
    if (fingers >= kFingers) engine().reloadScene();
}

void Menu::update() {
    const float w = Camera::screenSize().x;
    if (ImmediateGui::button({w - 100, 10, 70, 30}, "Scene 1")) engine().loadScene(0);
    if (ImmediateGui::button({w - 100, 50, 70, 30}, "Scene 2")) engine().loadScene(1);
    if (ImmediateGui::button({w - 100, 90, 70, 30}, "Scene 3")) engine().loadScene(2);
}

namespace {

template <class T>
void switchOn(GameObject* vehicle, bool on) {
    if (!vehicle) return;
    if (auto* c = vehicle->getComponent<T>()) c->setEnabled(on);
}

}  // namespace

void GUIVehicleSelector::start() {
    for (GameObject* v : {redCar.get(), grayCar.get()}) {
        switchOn<AudioSource>(v, false);
        switchOn<run::Vehicle>(v, false);
    }
    currentCar = policeCar;
    if (auto* follow = getComponent<run::Follower>()) follow->follow(currentCar.get());
}

void GUIVehicleSelector::update() {
    if (ImmediateGui::button({10, 10, 100, 50}, "Police Car")) choose(policeCar.get());
    if (ImmediateGui::button({10, 110, 100, 50}, "Red Car")) choose(redCar.get());
    if (ImmediateGui::button({10, 220, 100, 50}, "Gray Car")) choose(grayCar.get());
}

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
