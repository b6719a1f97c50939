#include "content/focus_content.h"

#include "engine/core/object.h"
#include "engine/ui/focus.h"
#include "engine/ui/ui.h"

namespace kestrava::content {

namespace {

struct PanelKeys {
    const char* panel;
    const char* first;  ///< the primary action
    const char* back;   ///< pressed by Escape, Backspace and pad B; null for none
    kes::KeyNavigation mode = kes::KeyNavigation::Full;
};

// Enter pressed again and again from the main menu walks PLAY, NEXT, NEXT,
// DRIVE! and starts a run; going back never leaves a run or the tally by accident.
const PanelKeys kPanels[] = {
    {"MAinMenuPanel", "PlayBtn", "QuitBtn"},
    {"EnvSelectionPanel", "EnvNextBtn", "WorldsBackBtn"},
    {"CarSelectionPanel", "VehicleNextBtn", "GarageBackBtn"},
    {"UpdatePanel", "UpdateEngineBtn", "UpgradeCloseBtn"},
    {"AbilityPanel", "StartRunBtn", "ShopBackBtn"},
    {"ExitPanel", "ExitNoBtn", "ExitNoBtn"},
    {"TimedRewardPanel", "TimedRewardClaimBtn", "TimedRewardCloseBtn"},
    {"GamePlayPanel", nullptr, "PauseBtn", kes::KeyNavigation::TabOnly},
    {"PausePanel", "ResumeBtn", "ResumeBtn"},
    {"AbilityPanelGamePlay", "RunShopContinueBtn", "RunShopCloseBtn"},
    {"RevivePanel", "ReviveBtn", "ReviveCloseBtn"},
    {"LevelFAilPanel", "FailRestartBtn", nullptr},
    {"SettingsPanel", "EffectsVolume", "SettingsBackBtn"},
    {"ControlsPanel", "ControlsBackBtn", "ControlsBackBtn"},
    {"ExtrasPanel", "ExtrasLegacyBtn", "ExtrasCloseBtn"},
    {"ReplayPanel", "ReplayPauseBtn", "ReplayCloseBtn"},
};

template <class T>
T* componentNamed(kes::GameObject& root, const char* name) {
    if (!name) return nullptr;
    kes::GameObject* o = root.findChild(name);
    return o ? o->getComponent<T>() : nullptr;
}

}  // namespace

void wireFocus(kes::Engine& e) {
    for (const PanelKeys& p : kPanels) {
        kes::GameObject* panel = e.find(p.panel, true);
        if (!panel) {
            e.log().warning(std::string("no panel for key navigation: ") + p.panel);
            continue;
        }
        auto& scope = panel->addComponent<kes::FocusScope>();
        scope.mode = p.mode;
        scope.firstFocus = componentNamed<kes::Selectable>(*panel, p.first);
        scope.backButton = componentNamed<kes::Button>(*panel, p.back);
    }
}

}  // namespace kestrava::content
