// The scenes beyond the driving game, reached from its main menu's EXTRAS
// panel: a splash into a legacy menu with sound switches, stars and levels,
// a vehicle test track, and a playground of character, drag, ropes and stars.
#pragma once

#include <string>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "runstate/layers.h"

namespace kestrava::content {

/// Scene names, as the scene list and the EXTRAS panel know them.
inline constexpr const char* kSplashScene = "Splash";
inline constexpr const char* kLegacyMenuScene = "MainMenu";
inline constexpr const char* kVehicleTestScene = "VehicleTest";
inline constexpr const char* kPlaygroundScene = "Playground";

/// "Main Camera" at (0, 0, -10), orthographic, with a sky gradient behind everything and the listener.
kes::GameObject& sceneCamera(kes::Engine& e, kes::Color top, kes::Color bottom, float orthographicSize);

void buildSplashScene(kes::Engine& e);
void buildLegacyMenuScene(kes::Engine& e);
void buildVehicleTestScene(kes::Engine& e);
void buildPlaygroundScene(kes::Engine& e);
/// Names the "Ground" layer and registers the templates these scenes clone.
void registerExtrasContent(kes::Engine& e);
void registerVehicleTestTemplates(kes::Engine& e);
void registerPlaygroundTemplates(kes::Engine& e);

/// Opens a scene by name from a button.
class SceneDoor : public kes::Component {
public:
    static constexpr const char* kClassName = "SceneDoor";

    void OpenScene(std::string name);
    /// Starts a run on Earth at the player's own level, as a restart does.
    void DriveEarth();

    static void reflect(kes::ClassBuilder<SceneDoor>& c);
};

}  // namespace kestrava::content
