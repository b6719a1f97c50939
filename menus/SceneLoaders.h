// Scene loaders and small legacy menus: a timed splash loader, a reload on
// press or three fingers, an immediate-mode scene chooser, the test scene's
// vehicle chooser and an overlay that lives across scene loads once.
#pragma once

#include "engine/core/engine.h"

namespace kestrava {

class NextScene : public kes::Component {
public:
    static constexpr const char* kClassName = "NextScene";
    static constexpr float kDelay = 3;

    void start() { invoke("LoadScene", kDelay); }
    void LoadScene();

    static void reflect(kes::ClassBuilder<NextScene>& c);
};

class Restart : public kes::Component {
public:
    static constexpr const char* kClassName = "Restart";
    static constexpr int kFingers = 3;

    void update();
};

class Menu : public kes::Component {
public:
    static constexpr const char* kClassName = "Menu";

    void update();
};

class GUIVehicleSelector : public kes::Component {
public:
    static constexpr const char* kClassName = "GUIVehicleSelector";

    kes::Ref<kes::GameObject> policeCar, redCar, grayCar;
    kes::Ref<kes::GameObject> currentCar;

    void start();
    void update();
    /// What the buttons do: only `chosen` keeps its sound and control.
    void choose(kes::GameObject* chosen);

    void dumpState(nlohmann::json& j) const { kes::dumpFields(*this, j); }
    static void reflect(kes::ClassBuilder<GUIVehicleSelector>& c);
};

class instatiatatecanvas : public kes::Component {
public:
    static constexpr const char* kClassName = "instatiatatecanvas";

    kes::TemplateRef canvas;

    void awake();
};

class SurviveSceneLoads : public kes::Component {
public:
    static constexpr const char* kClassName = "SurviveSceneLoads";

    void awake();
};

}  // namespace kestrava
