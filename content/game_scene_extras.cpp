// The main menu's EXTRAS panel, which opens the scenes beyond the driving
// game, and the developers' hazard switches (only with --developer).
#include <string>
#include <nlohmann/json.hpp>

#include "content/extras_scenes.h"
#include "content/game_scene_build.h"
#include "engine/core/object.h"
#include "track/TrackCompanions.h"

namespace kestrava::content::scene {

using kes::GameObject;
namespace ui = kes::ui;
namespace pal = kes::ui::palette;

namespace {

// Builds a column of buttons at the left edge, each calling the Testing operation of the same
// index in ops. The two arrays and the count of 5 must change together, or a caption ends up on
// the wrong operation.
void buildDeveloperSwitches(Build& b) {
    GameObject& root = screen(b, "DeveloperPanel", order::kPromotions + 1, false);
    auto& testing = root.addComponent<Testing>();
    const char* ops[] = {"stone", "mountain", "blade", "mezile", "clear"};
    const char* captions[] = {"STONES", "MOUNTAINS", "BLADES", "SHIPS", "WIPE SAVE"};
    for (int i = 0; i < 5; ++i) {
        // The offsets run -120, -60, 0, 60, 120, so the 48-high buttons stand centred on the left
        // edge with gaps of 12. Only the last, which wipes the save, is red.
        Button& btn = ui::button(root, std::string("Debug_") + ops[i], captions[i],
                                 {{0, 0.5f}, {80, -120 + float(i) * 60}, {140, 48}},
                                 i == 4 ? pal::kRed : Color::hex(0x59606e), 18);
        btn.addClickCall(testing, ops[i]);
    }
    // Beside the run and the main menu; a player's build has no such panel at all.
    b.follow.follow(root, {b.hud, b.menu});
}

}  // namespace

// Needs buildMenus to have run, because the opening button is placed on b.menu without a null
// check. The panel's order of 15 puts it over the menu screens and under the HUD.
void buildExtras(Build& b) {
    GameObject& panel = screen(b, "ExtrasPanel", order::kMenuShop + 1, false);
    auto& doorComp = panel.addComponent<SceneDoor>();
    shade(panel, "ExtrasShade");
    Image& box = dialog(panel, "ExtrasDialog", {760, 470});
    Text& title = ui::label(box.gameObject(), "ExtrasTitle", "EXTRAS", {{0.5f, 0}, {0, 52}, {600, 70}}, 56, pal::kYellow);
    title.outlineWidth = 6;
    struct Door {
        const char* name;
        const char* text;
        const char* scene;
        Color color;
    };
    // Rows follow this order at 150, 242 and 334 below the dialog's top edge.
    const Door doors[] = {
        {"ExtrasLegacyBtn", "LEGACY MENU", kSplashScene, colors::kPurple},
        {"ExtrasVehicleTestBtn", "VEHICLE TEST", kVehicleTestScene, pal::kBlue},
        {"ExtrasPlaygroundBtn", "PLAYGROUND", kPlaygroundScene, pal::kGreen},
    };
    for (int i = 0; i < 3; ++i) {
        Button& btn = ui::button(box.gameObject(), doors[i].name, doors[i].text,
                                 {{0.5f, 0}, {0, 150 + float(i) * 92}, {460, 76}}, doors[i].color, 32);
        clickCalls(b, btn, "BottonSound");
        btn.addClickCall(doorComp, "OpenScene", {std::string(doors[i].scene)});
    }
    Button& close = iconButton(box.gameObject(), "ExtrasCloseBtn", {{1, 0}, {-44, 44}, {64, 64}}, pal::kRed, shapes::cross());
    clickCalls(b, close, "BottonSound");
    clickHides(close, panel);

    // The menu stays active beneath the panel, so closing the panel is enough to return to it.
    Button& open = ui::button(*b.menu, "ExtrasBtn", "EXTRAS", {{0, 0}, {150, 215}, {230, 62}}, pal::kOrange, 28);
    clickCalls(b, open, "BottonSound");
    clickShows(open, panel);

    if (b.e.developerMode()) buildDeveloperSwitches(b);
}

}  // namespace kestrava::content::scene
