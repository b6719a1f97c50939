/*
 * Builds the settings dialog, its controls page and the buttons that lead to them, and keeps the
 * dialog in step with the stored settings. The store holds the truth: a click or slider move reads
 * all settings, changes one field and writes them all back. SettingsPanel::update then reads the
 * store and sets the captions and sliders from it, so the click handlers never touch a caption.
 * The menus must be built first, because the entry buttons are added to them.
 */
#include "content/settings_content.h"

#include <nlohmann/json.hpp>

#include "content/game_scene_build.h"
#include "engine/app/player_settings.h"
#include "engine/core/object.h"
#include "engine/render/render_system.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui.h"

namespace kestrava::content {

using kes::GameObject;
namespace ui = kes::ui;
namespace pal = kes::ui::palette;
namespace keys = kes::settings_keys;

namespace {

// Looked up anew on each call, and null while the engine has no store, so callers must check it.
kes::SettingsStore* store() { return kes::engine().hasStore() ? &kes::engine().store() : nullptr; }

// Returns a copy, with default values when there is no store. Changing the copy has no effect
// until it goes through save().
kes::PlayerSettings current() {
    kes::SettingsStore* s = store();
    return s ? kes::PlayerSettings::read(*s) : kes::PlayerSettings{};
}

// Writes the whole set, so pass a copy freshly read with current(); an older one would put back
// old values of the other fields. Without a store the change is dropped.
void save(const kes::PlayerSettings& p) {
    if (kes::SettingsStore* s = store()) p.write(*s);
}

// A cap of 0 stands for no limit; 60 reads "FRAME CAP: 60".
std::string capText(int cap) { return cap == 0 ? "FRAME CAP: NONE" : "FRAME CAP: " + std::to_string(cap); }

}  // namespace

// One read of the store serves all the widgets, so they agree with each other within a call. Each
// reference is tested before use and an unset one is skipped.
void SettingsPanel::update() {
    const kes::PlayerSettings p = current();
    // A slider held by a finger leads; otherwise it shows what is stored.
    if (kes::Slider* s = effects.get(); s && !s->pressed()) s->setValue(float(p.effects));
    if (kes::Slider* s = music.get(); s && !s->pressed()) s->setValue(float(p.music));
    if (kes::Text* t = vsyncCaption.get()) t->text = p.vsync ? "VSYNC: ON" : "VSYNC: OFF";
    if (kes::Text* t = capCaption.get()) t->text = capText(p.frameCap);
    if (kes::Text* t = fullscreenCaption.get()) t->text = p.fullscreen ? "FULLSCREEN: ON" : "FULLSCREEN: OFF";
    if (kes::Text* t = rendererCaption.get()) t->text = p.gpu ? "GPU DRAWING: ON" : "GPU DRAWING: OFF";
    // A window's renderer is chosen when it opens; without a window nothing draws on the GPU anyway.
    if (kes::Text* t = rendererNote.get()) {
        kes::RenderSystem* rs = kes::engine().system<kes::RenderSystem>();
        const bool window = rs && rs->window();
        // Testing the window first also keeps a null render system from being used. If the window
        // draws on the GPU and the player turns that off, the note appears; turning it back on
        // hides it again.
        t->gameObject().setActive(window && rs->gpu() != p.gpu);
    }
}

void SettingsPanel::reflect(kes::ClassBuilder<SettingsPanel>&) {}

namespace scene {

namespace {

kes::Slider& volumeRow(GameObject& d, const std::string& name, const std::string& caption, float y, bool music) {
    ui::label(d, name + "Label", caption, {{0, 0}, {60, y}, {220, 50}, {0, 0.5f}}, 30, pal::kWhite, TextAlign::MiddleLeft);
    kes::Slider& s = ui::slider(d, name, {{0, 0}, {300, y}, {400, 34}, {0, 0.5f}}, pal::kGreen);
    s.interactable = true;
    s.showHandle = true;
    s.wholeNumbers = true;
    s.setRange(0, 100);
    s.setValue(100);
    // Added only after the starting value of 100 is set, so building the row can't save 100 over
    // the stored volume. The flag is captured by value because the handler outlives this call.
    // Adding 0.5 before the cast rounds to nearest: 69.9 is stored as 70, not 69.
    s.onValueChanged.push_back([music](float v) {
        kes::PlayerSettings p = current();
        (music ? p.music : p.effects) = int(v + 0.5f);
        save(p);
    });
    return s;
}

}  // namespace

void buildSettings(Build& b) {
    // Two below the exit screen's order, with the controls page one below it, so the page covers
    // this dialog and the exit screen covers both.
    GameObject& root = screen(b, "SettingsPanel", order::kExit - 2, false);
    shade(root, "SettingsShade");
    GameObject& d = dialog(root, "SettingsDialog", {760, 700}).gameObject();
    ui::label(d, "SettingsTitle", "SETTINGS", {{0.5f, 0}, {0, 62}, {600, 70}}, 50, pal::kYellow).outlineWidth = 5;
    auto& panel = root.addComponent<SettingsPanel>();
    panel.effects = &volumeRow(d, "EffectsVolume", "EFFECTS", 150, false);
    panel.music = &volumeRow(d, "MusicVolume", "MUSIC", 225, true);

    // Makes one toggle button and returns its caption for the panel to keep. The caption starts as
    // the object's name, such as VsyncBtn, until update() writes the real state.
    auto toggle = [&](const std::string& name, Vec2 at, Color color, std::function<void(kes::PlayerSettings&)> change) {
        Button& btn = ui::button(d, name, name, {{0.5f, 0}, at, {320, 80}}, color, 26);
        clickCalls(b, btn, "BottonSound");
        // Captures the change by value, since the click comes long after this function has
        // returned. Settings are read at click time, so edits made in between are kept.
        btn.addClick([change] {
            kes::PlayerSettings p = current();
            change(p);
            save(p);
        });
        return btn.gameObject().findChild("Text")->getComponent<Text>();
    };
    panel.vsyncCaption = toggle("VsyncBtn", {-175, 310}, pal::kBlue, [](kes::PlayerSettings& p) { p.vsync = !p.vsync; });
    panel.capCaption = toggle("FrameCapBtn", {175, 310}, pal::kBlue,
                              [](kes::PlayerSettings& p) { p.frameCap = kes::PlayerSettings::nextFrameCap(p.frameCap); });
    panel.fullscreenCaption =
        toggle("FullscreenBtn", {-175, 405}, pal::kOrange, [](kes::PlayerSettings& p) { p.fullscreen = !p.fullscreen; });
    panel.rendererCaption =
        toggle("RendererBtn", {-175, 500}, pal::kOrange, [](kes::PlayerSettings& p) { p.gpu = !p.gpu; });
    // Fills the free place right of the renderer button: the button spans -335 to -15 from the
    // centre and the note 15 to 335.
    Text& note = ui::label(d, "RendererNote", "FROM THE NEXT START", {{0.5f, 0}, {175, 500}, {320, 60}}, 24, pal::kWhite);
    note.gameObject().setActive(false);
    panel.rendererNote = &note;

    // The controls page.
    GameObject& page = screen(b, "ControlsPanel", order::kExit - 1, false);
    shade(page, "ControlsShade");
    GameObject& cd = dialog(page, "ControlsDialog", {1000, 620}).gameObject();
    ui::label(cd, "ControlsTitle", "CONTROLS", {{0.5f, 0}, {0, 62}, {600, 70}}, 50, pal::kYellow).outlineWidth = 5;
    // Display text only, not tied to the input code, so a changed key or button must be edited
    // here as well. Row 0 holds the headings.
    const char* rows[][3] = {
        {"", "KEYBOARD", "GAMEPAD"},
        {"Throttle", "Right or D", "right trigger"},
        {"Brake, reverse", "Left or A", "left trigger"},
        {"Tilt in the air", "Up / Down", "left stick"},
        {"Pause", "Escape", "Start or B"},
        {"Menus: move", "arrows, Tab", "D-pad, left stick"},
        {"Menus: press / back", "Enter / Escape", "A / B"},
        {"Fullscreen / screenshot", "F11 / F12", ""},
    };
    // The limits are written out by hand and must match the table: a ninth row stays unseen until
    // the 8 is raised.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 3; ++c) {
            // Columns start at 60, 430 and 700 and end at 420, 690 and 960, inside the 1000-wide
            // dialog. The last row starts at 120 + 46 * 7 = 442 and ends at 484, above the back
            // button.
            Text& t = ui::label(cd, "ControlsCell", rows[r][c], {{0, 0}, {c == 0 ? 60.0f : c == 1 ? 430.0f : 700.0f, 120 + 46 * float(r)}, {c == 0 ? 360.0f : 260.0f, 42}, {0, 0}},
                                r == 0 ? 26 : 24, r == 0 ? pal::kYellow : pal::kWhite, TextAlign::MiddleLeft);
            t.outlineWidth = 0;
        }
    Button& controlsBack = wordButton(b, cd, "ControlsBackBtn", "BACK", {{0.5f, 1}, {0, -60}, {260, 84}}, pal::kGreen, "", 36);
    clickHides(controlsBack, page);

    Button& controls = ui::button(d, "ControlsBtn", "CONTROLS", {{0.5f, 0}, {175, 405}, {320, 80}}, colors::kTeal, 26);
    clickCalls(b, controls, "BottonSound");
    clickShows(controls, page);
    Button& back = wordButton(b, d, "SettingsBackBtn", "BACK", {{0.5f, 1}, {0, -62}, {260, 88}}, pal::kGreen, "", 38);
    // Hides only this screen, so the player returns to whichever menu opened it.
    clickHides(back, root);

    // The ways in: the main menu and the pause menu.
    if (b.menu) {
        Button& open = ui::button(*b.menu, "SettingsBtn", "SETTINGS", {{0, 0}, {150, 295}, {230, 62}}, colors::kTeal, 28);
        clickCalls(b, open, "BottonSound");
        clickShows(open, root);
    }
    // The two ways in are independent: either menu may be absent and the other still gets its
    // button.
    if (GameObject* pd = b.pause ? b.pause->findChild("PauseDialog") : nullptr) {
        Button& open = iconButton(*pd, "PauseSettingsBtn", {{0, 0}, {56, 56}, {76, 76}}, colors::kTeal, shapes::sparkle(10, 0.74f));
        clickCalls(b, open, "BottonSound");
        clickShows(open, root);
    }
}

}  // namespace scene
}  // namespace kestrava::content
