/*
 * Assembles the one description of the game that the platform works from: title and icon, scene
 * and template registration, script verbs, state sections and the checks of data and kept runs.
 * Much of it is callbacks, so scenes are registered and tables checked when the platform calls
 * them, not while the setup is made. The data check gathers faults as text lines from the vehicle
 * table and the tile descriptions.
 */
#include "content/game_setup.h"

#include "content/archery_scene.h"
#include "content/extras_scenes.h"
#include "content/game_scene.h"
#include "content/icon_art.h"
#include "content/pedal_verbs.h"
#include "content/sounds.h"
#include "content/test_scene.h"
#include "content/tiles.h"
#include "content/vehicles.h"
#include "records/RecordsAutomation.h"
#include "runstate/layers.h"
#include "services/AdVerb.h"
#include "services/ServicesVerb.h"


namespace kestrava {

const kes::GameSetup& gameSetup() {
    // The lambda runs on the first call only; later calls return the same const object.
    static const kes::GameSetup setup = [] {
        kes::GameSetup s;
        s.icon = content::paintGameIcon;
        s.title = "Kestrava";
        s.program = "kestrava";
        s.summary = "a side-view physics driving game";
        s.oldDataFolder = "Kestrava/Kestrava";
#ifdef KES_VERSION
        // Without the build macro the field keeps whatever GameSetup starts it with.
        s.version = KES_VERSION;
#endif
        s.registerContent = [](kes::Engine& e) {
            registerLayerNames();
            content::registerGameSounds();
            content::registerExtrasContent(e);
            // Numbers matter: the legacy chooser loads 0, 1 and 2, the splash and
            // the ad helper load the next number, the test pedals' restart loads 0.
            e.addScene("Game", [](kes::Engine& eng) { content::buildGameScene(eng); });
            e.addScene(content::kVehicleTestScene, [](kes::Engine& eng) { content::buildVehicleTestScene(eng); });
            e.addScene(content::kPlaygroundScene, [](kes::Engine& eng) { content::buildPlaygroundScene(eng); });
            e.addScene(content::kSplashScene, [](kes::Engine& eng) { content::buildSplashScene(eng); });
            e.addScene(content::kLegacyMenuScene, [](kes::Engine& eng) { content::buildLegacyMenuScene(eng); });
            e.addScene("RenderTest", [](kes::Engine& eng) { kes::buildRenderTestScene(eng); });
            content::registerArcheryTemplates(e);
            e.addScene("Archery", [](kes::Engine& eng) { content::buildArcheryScene(eng); });
        };
        s.firstScene = 0;
        s.controllerClass = "GameManager";
        s.commandOperation = "BtnClick";
        // The lambda picks the overload without arguments, which checks the built-in tables.
        s.checkData = [] { return gameDataFaults(); };
        // Reads s.controllerClass, so it has to come after that field is set.
        content::addPedalVerbs(s.verbs, s.controllerClass);
        s.verbs["ad"] = {checkAdVerb, handleAdVerb};
        s.verbs["services"] = {checkServicesVerb, handleServicesVerb};
        s.verbs["reward"] = {checkRewardVerb, handleRewardVerb};
        s.verbs["replay"] = {checkReplayVerb, runReplayVerb};
        // The setup comes in as an argument, and only its registerContent is passed on to the kept
        // run.
        s.checkRun = [](const std::string& which, const std::string& dataDir, const kes::GameSetup& setup) {
            return checkKeptRun(which, dataDir, setup.registerContent);
        };
        s.stateSections["records"] = recordsState;
        s.stateSections["replay"] = replayState;
        return s;
    }();
    return setup;
}

std::vector<std::string> gameDataFaults(const std::string& vehicleTable, const nlohmann::json& tileDescriptions) {
    std::vector<std::string> faults;
    // Faults found here do not stop the tile check, so one call can report both tables.
    content::loadVehicleTable(vehicleTable, faults);
    std::vector<content::TileDesc> tiles;
    std::string error;
    // The count is compared only after a successful parse; a failed one adds its error alone.
    if (!content::parseTileDescs(tileDescriptions, tiles, error))
        faults.push_back(error);
    else if (tiles.size() != size_t(content::kTileTemplateCount))
        faults.push_back("tile table: holds " + std::to_string(tiles.size()) + " tiles, " +
                         std::to_string(content::kTileTemplateCount) + " expected");
    return faults;
}

std::vector<std::string> gameDataFaults() {
    return gameDataFaults(content::kVehicleTableJson, content::builtinTileDescriptions());
}

}  // namespace kestrava
