// Small scene-side helpers of the game scene: the keyboard and gamepad
// pedals, decorations that follow the panels, and readouts that the game
// controller does not keep (lock badges, balances on every panel, pips).
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "runstate/cached_part.h"

namespace kes {
class Image;
class Slider;
}  // namespace kes

namespace kes {
class Button;
class Image;
class Slider;
class Text;
}  // namespace kes

namespace kestrava::content {

/// Holds the pedals from the keyboard (Right/D throttle, Left/A brake) and
/// the gamepad triggers, calling the controller's pedal hooks on each edge;
/// Escape and pad Start open the pause menu during a run and close it again;
/// losing the window's focus or minimising it opens it.
class PedalKeys : public kes::Component {
public:
    static constexpr const char* kClassName = "PedalKeys";

    /// The game controller's object; the hooks are called on its controller.
    kes::Ref<kes::GameObject> controller;
    /// The driving interface: keys act only while it is shown.
    kes::Ref<kes::GameObject> drivingPanel;
    kes::Ref<kes::GameObject> pausePanel;
    kes::Ref<kes::Button> pauseButton, resumeButton;
    /// Overlays during which Escape does nothing (shops, revive, tally, teleport).
    std::vector<kes::Ref<kes::GameObject>> blockers;
    /// A trigger counts as held beyond this pull.
    float triggerThreshold = 0.35f;

    bool throttleHeld = false;
    bool brakeHeld = false;

    void update();
    void onDisable();

    static void reflect(kes::ClassBuilder<PedalKeys>& c);

private:
    void send(const char* hook);
};

/// Shows each target exactly while one of its watched objects is shown.
class PanelFollow : public kes::Component {
public:
    static constexpr const char* kClassName = "PanelFollow";

    struct Rule {
        kes::Ref<kes::GameObject> target;
        std::vector<kes::Ref<kes::GameObject>> watch;
        bool yields = false;  ///< hidden while one is shown, instead of shown
    };
    std::vector<Rule> rules;

    void follow(kes::GameObject& target, std::vector<kes::GameObject*> watch);
    /// Hides `target` while one of `watch` is shown: the tutorial card gives way
    /// to the fail, flip and air-time texts of a run.
    void yieldTo(kes::GameObject& target, std::vector<kes::GameObject*> watch);
    void update();

    static void reflect(kes::ClassBuilder<PanelFollow>& c);
};

/// One world on the environment panel: its lock badge follows the stored
/// unlock key, its frame lights up while it is the selected world.
class WorldTile : public kes::Component {
public:
    static constexpr const char* kClassName = "WorldTile";

    int number = 1;
    kes::Ref<kes::GameObject> lockBadge;
    kes::Ref<kes::Image> frame;
    kes::Color normalOutline{}, selectedOutline{};

    void update();

    static void reflect(kes::ClassBuilder<WorldTile>& c);
};

/// The vehicle panel's caption: the selected vehicle's name, its place in
/// the line-up and a lock badge while it is not bought.
class VehicleCaption : public kes::Component {
public:
    static constexpr const char* kClassName = "VehicleCaption";

    kes::Ref<kes::Text> title, counter;
    kes::Ref<kes::GameObject> lockBadge;

    void update();

    static void reflect(kes::ClassBuilder<VehicleCaption>& c);
};

/// A label that shows a stored number (a balance on a panel the controller does not refresh).
class StoredNumberLabel : public kes::Component {
public:
    static constexpr const char* kClassName = "StoredNumberLabel";

    std::string key;

    void update();

    static void reflect(kes::ClassBuilder<StoredNumberLabel>& c);
};

/// Ten pips showing one upgrade level of the selected vehicle.
class UpgradePips : public kes::Component {
public:
    static constexpr const char* kClassName = "UpgradePips";

    std::string part;
    std::vector<kes::Ref<kes::Image>> pips;
    kes::Color lit{}, unlit{};

    void update();

    static void reflect(kes::ClassBuilder<UpgradePips>& c);
};

/// Interface images do not turn with their transform: this redraws a needle
/// polygon at the transform's angle (set by the speedometer) about the centre.
class DialNeedle : public kes::Component {
public:
    static constexpr const char* kClassName = "DialNeedle";

    /// Needle outline pointing along +x from the centre, in 0..1 of its box (y down).
    std::vector<kes::Vec2> shape;

    void lateUpdate();

    static void reflect(kes::ClassBuilder<DialNeedle>& c);

private:
    CachedPart<kes::Image> image_;
};

/// Colours a gauge's fill by its value: green, then amber, then red.
class GaugeTint : public kes::Component {
public:
    static constexpr const char* kClassName = "GaugeTint";

    float amberBelow = 0.55f, redBelow = 0.3f;  ///< fractions of the range
    kes::Color high{}, mid{}, low{};

    void update();

    static void reflect(kes::ClassBuilder<GaugeTint>& c);

private:
    CachedPart<kes::Slider> slider_;
};

}  // namespace kestrava::content
