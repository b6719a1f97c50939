#include "content/game_setup.h"

#include "content/game_scene.h"
#include "content/test_scene.h"
#include "services/AdVerb.h"


namespace kestrava {

const kes::GameSetup& gameSetup() {
    static const kes::GameSetup setup = [] {
        kes::GameSetup s;
        s.title = "Kestrava";
#ifdef KES_VERSION
        s.version = KES_VERSION;
#endif
        s.registerContent = [](kes::Engine& e) {
            e.addScene("Game", [](kes::Engine& eng) { content::buildGameScene(eng); });
            e.addScene("RenderTest", [](kes::Engine& eng) { kes::buildRenderTestScene(eng); });
        };
        s.firstScene = 0;
        s.controllerClass = "GameManager";
        s.commandOperation = "BtnClick";
        s.throttleDown = "RaceDown";
        s.throttleUp = "RaceUp";
        s.brakeDown = "BrakeDown";
        s.brakeUp = "BrakeUp";
        s.adVerb = [](const std::vector<std::string>& args) { return handleAdVerb(args); };
        return s;
    }();
    return setup;
}

}  // namespace kestrava
