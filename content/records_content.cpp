// The scene side of records, the ghost and the replay: the recorder, the
// ghost and replay vehicles, the ghost's edge marker, the replay controls,
// the run-over panel's records and picture, the records on the world and
// vehicle panels, and the ghost switch in the pause menu.
#include "content/records_content.h"

#include <nlohmann/json.hpp>

#include "content/vehicles.h"
#include "engine/render/renderer.h"
#include "records/Ghost.h"
#include "records/RecordLabels.h"
#include "records/ReplayPlayer.h"
#include "records/RunPlot.h"
#include "records/RunRecorder.h"

namespace kestrava::content::scene {

namespace {

namespace pal = kes::ui::palette;
namespace ui = kes::ui;
using kes::GameObject;

const Color kSoftBlue = Color::hex(0xbfe3ff);
const Color kBadge = Color::hex(0xffd23f);

// The outline grows with the font, at 8% of its size: the 48-point replay title gets 3.84 and a
// 22-point line gets 1.76. The returned reference lets a caller keep a pointer to the text and
// change it later.
Text& outlined(GameObject& parent, const std::string& name, const std::string& text, const Place& at, float size,
               Color color, TextAlign align = TextAlign::MiddleCenter) {
    Text& t = ui::label(parent, name, text, at, size, color, align);
    t.outlineWidth = size * 0.08f;
    return t;
}

// A yellow pill that says "NEW BEST!".
GameObject& newBestBadge(GameObject& parent, const std::string& name, const Place& at, float font) {
    // Half the height as the corner radius rounds the ends fully, so the 36-high banner gets 18
    // and the 26-high row badges get 13.
    Image& pill = ui::panel(parent, name, at, kBadge, at.size.y * 0.5f);
    pill.color.a = 1;
    pill.raycastTarget = false;
    ui::label(pill.gameObject(), "Text", "NEW BEST!", {{0.5f, 0.5f}, {0, 0}, at.size}, font, pal::kInk);
    // The badge starts hidden. Callers store the returned object, and activating it shows the pill
    // and its text together.
    pill.gameObject().setActive(false);
    return pill.gameObject();
}

// Adds the record rows, the plot and the replay button to the run-over dialog. Without a fail
// screen, or without a FailDialog in it, none of these is made and the rest of the scene still
// builds.
void buildRunRecords(Build& b, ReplayPlayer& replay) {
    GameObject* dialogObj = b.fail ? b.fail->findChild("FailDialog") : nullptr;
    if (!dialogObj) return;
    GameObject& d = *dialogObj;
    const float right = 240;  // centre of the right column, from the dialog's centre
    auto& view = d.addComponent<RunOverRecords>();
    const char* captions[4] = {"DISTANCE", "AIR TIME", "COMBO", "SCORE"};
    for (int i = 0; i < 4; ++i) {
        // Row centres fall at 46, 80, 114 and 148. With rows 32 high the step of 34 leaves a gap
        // of 2, and the last row ends at 164, above the plot that starts at 186.
        const float y = 46 + 34 * float(i);
        Image& stripe = ui::image(d, "RecordRow", {{0.5f, 0}, {right, y}, {440, 32}}, Color{1, 1, 1, i % 2 ? 0.04f : 0.09f}, 10);
        stripe.raycastTarget = false;
        GameObject& row = stripe.gameObject();
        ui::label(row, "Caption", captions[i], {{0, 0.5f}, {14, 0}, {150, 30}, {0, 0.5f}}, 20, kSoftBlue, TextAlign::MiddleLeft);
        // The index ties a caption to its slot in runValues, bestValues and newBest, so the order
        // of the captions, these keys and the component's arrays must change together. Index 1
        // gives RunAirTimeText, BestAirTimeText and NewBestAirTime.
        const std::string key = i == 0 ? "Distance" : i == 1 ? "AirTime" : i == 2 ? "Combo" : "Score";
        view.runValues[i] = &ui::label(row, "Run" + key + "Text", "", {{0, 0.5f}, {250, 0}, {120, 30}, {1, 0.5f}}, 24,
                                       pal::kWhite, TextAlign::MiddleRight);
        view.bestValues[i] = &ui::label(row, "Best" + key + "Text", "", {{1, 0.5f}, {-12, 0}, {170, 30}, {1, 0.5f}}, 19,
                                        kSoftBlue, TextAlign::MiddleRight);
        // The badge hangs from the same right edge as the best value, so the two overlap while
        // both are shown.
        view.newBest[i] = &newBestBadge(row, "NewBest" + key, {{1, 0.5f}, {-10, 0}, {128, 26}, {1, 0.5f}}, 17);
    }
    // On the dialog's top edge, below where a top banner ad ends in a 16:9 window.
    view.banner = &newBestBadge(d, "NewBestBanner", {{0.5f, 0}, {right, 12}, {210, 36}}, 24);

    // A fully transparent image that only gives the plot its place and size. It hangs from its top
    // edge, so it reaches from 186 down to 470.
    Image& frame = ui::image(d, "RunPlotFrame", {{0.5f, 0}, {right, 186}, {440, 284}, {0.5f, 0}}, Color{0, 0, 0, 0});
    frame.raycastTarget = false;
    auto& plot = frame.gameObject().addComponent<RunPlot>();
    plot.raycastTarget = false;
    // Renamed after creation, so a search by name finds this object as RunPlot and not as
    // RunPlotFrame.
    frame.gameObject().name = "RunPlot";

    Button& play = wordButton(b, d, "ReplayBtn", "REPLAY", {{0.5f, 1}, {360, -58}, {200, 92}}, pal::kBlue, "", 38);
    clickCalls(b, play, "BottonSound");
    // The method is given as a string, so the compiler won't notice if Play is renamed in
    // ReplayPlayer. The same holds for the other addClickCall lines.
    play.addClickCall(replay, "Play");
}

void buildReplayScreen(Build& b, ReplayPlayer& replay) {
    // One step above the fail screen's order, so the replay's title and controls lie over the
    // run-over panel.
    GameObject& root = screen(b, "ReplayPanel", order::kFail + 1, false);
    replay.ReplayPanel = &root;
    // Passed on unchecked: RunOverPanel is null when the scene has no fail screen.
    replay.RunOverPanel = b.fail;
    outlined(root, "ReplayTitle", "REPLAY", {{0.5f, 0}, {0, 140}, {400, 60}}, 48, pal::kYellow);
    replay.VerdictText = &outlined(root, "VerdictText", "", {{0.5f, 0}, {0, 186}, {900, 30}}, 22, kSoftBlue);
    Image& bar = ui::panel(root, "ReplayControls", {{0.5f, 1}, {0, -20}, {1160, 104}, {0.5f, 1}}, colors::kDialog, 30);
    // Unlike the decorative pills, the bar takes pointer hits, so a press between two buttons
    // stops here instead of reaching what lies beneath.
    bar.raycastTarget = true;
    GameObject& c = bar.gameObject();
    Button& close = iconButton(c, "ReplayCloseBtn", {{0, 0.5f}, {52, 0}, {76, 76}}, pal::kRed, shapes::cross());
    clickCalls(b, close, "BottonSound");
    close.addClickCall(replay, "Close");
    Button& pause = ui::button(c, "ReplayPauseBtn", "", {{0, 0.5f}, {142, 0}, {84, 76}}, pal::kGreen);
    pause.addClickCall(replay, "TogglePause");
    // Both icons sit on the one button and neither is hidden here. The player holds both objects,
    // so it can switch between them.
    replay.PauseIcon = &ui::icon(pause.gameObject(), "PauseIcon", {{0.5f, 0.5f}, {0, 0}, {40, 40}}, ui::pauseIcon()).gameObject();
    replay.PlayIcon = &ui::icon(pause.gameObject(), "PlayIcon", {{0.5f, 0.5f}, {4, 0}, {40, 40}}, ui::playIcon()).gameObject();
    Button& speed = ui::button(c, "ReplaySpeedBtn", "1x", {{0, 0.5f}, {242, 0}, {96, 76}}, pal::kOrange, 34);
    speed.addClickCall(replay, "CycleSpeed");
    if (GameObject* t = speed.gameObject().findChild("Text")) replay.SpeedText = t->getComponent<Text>();
    // The bar runs from 310 to 930 in the 1160-wide panel, and the time text from 936 to 1136.
    // Widening either one makes them collide.
    kes::Slider& scrub = ui::slider(c, "ScrubBar", {{0, 0.5f}, {310, 0}, {620, 34}, {0, 0.5f}}, pal::kYellow);
    scrub.interactable = true;
    scrub.showHandle = true;
    replay.ScrubBar = &scrub;
    replay.TimeText = &ui::label(c, "ReplayTimeText", "0:00 / 0:00", {{1, 0.5f}, {-24, 0}, {200, 50}, {1, 0.5f}}, 30,
                                 pal::kWhite, TextAlign::MiddleRight);
}

// Builds the ghost vehicle first and its HUD marker second, so a scene without a HUD still gets a
// ghost, with the marker fields left unset. Taking 16 off the draw order keeps the layering among
// the ghost's own parts: one at 18 goes to 2, one at 20 to 4.
void buildGhost(Build& b) {
    GameObject& ghost = b.e.createObject("Ghost");
    auto& g = ghost.addComponent<Ghost>();
    buildVehicleLooks(b.e, ghost, "GhostLook", 0.45f);
    // Takes whatever children the ghost has now, in child order. Anything else parented to it
    // before this loop would be counted as a look.
    for (GameObject* look : ghost.children()) g.looks.emplace_back(look);
    // Behind the live vehicle, whose parts draw from 18 up.
    for (kes::Renderer* r : ghost.getComponentsInChildren<kes::Renderer>(true)) r->sortingOrder -= 16;

    // The marker at the screen's edge while the ghost is out of sight.
    if (!b.hud) return;
    Image& pill = ui::panel(*b.hud, "GhostMarker", {{1, 0.5f}, {-16, 0}, {210, 46}, {1, 0.5f}}, Color::hex(0x101a30, 0.8f), 23);
    pill.raycastTarget = false;
    pill.outlineWidth = 2;
    pill.outlineColor = Color{1, 1, 1, 0.5f};
    GameObject& m = pill.gameObject();
    g.marker = &m;
    g.markerAhead = &ui::icon(m, "Ahead", {{1, 0.5f}, {-10, 0}, {26, 26}, {1, 0.5f}}, ui::playIcon(), Color{1, 1, 1, 0.8f}).gameObject();
    auto& back = ui::icon(m, "Behind", {{0, 0.5f}, {10, 0}, {26, 26}, {0, 0.5f}}, ui::playIcon(), Color{1, 1, 1, 0.8f});
    // Icon points lie in a 0 to 1 box, so 1 - x mirrors them about the middle: a point at 0.2
    // moves to 0.8 and its height stays.
    for (kes::Vec2& p : back.polygon) p.x = 1 - p.x;  // the play arrow turned to point left
    g.markerBehind = &back.gameObject();
    g.markerText = &ui::label(m, "GhostMarkerText", "GHOST", {{0.5f, 0.5f}, {0, 0}, {150, 40}}, 20, pal::kWhite);
    m.setActive(false);
}

// Makes the replay's own car and ground, apart from the live ones, and hands them to the player.
// Both start inactive, and the player keeps pointers to them for switching them on.
void buildReplayStage(Build& b, ReplayPlayer& replay) {
    GameObject& car = b.e.createObject("ReplayCar");
    buildVehicleLooks(b.e, car, "ReplayLook", 1);
    for (GameObject* look : car.children()) replay.looks.emplace_back(look);
    car.setActive(false);
    replay.ReplayCar = &car;
    GameObject& ground = b.e.createObject("ReplayGround");
    auto& mesh = ground.addComponent<kes::MeshRenderer>();
    // Far below the vehicle parts, which draw from 18 up, so the ground stays behind the car.
    mesh.sortingOrder = -30;
    mesh.outlineWidth = 1.2f;
    mesh.outlineColor = Color::hex(0x5b8c2a);
    replay.ground = &mesh;
    ground.setActive(false);
}

void buildWorldBests(Build& b) {
    GameObject* grid = b.worlds ? b.worlds->findChild("WorldGrid") : nullptr;
    if (!grid) return;
    for (int n = 1; n <= 12; ++n) {
        // Tiles are found by name, World1 to World12. A missing one is skipped, so a shorter grid
        // works, but a thirteenth world needs a higher loop limit.
        GameObject* tile = grid->findChild("World" + std::to_string(n));
        if (!tile) continue;
        Image& pill = ui::panel(*tile, "WorldBest", {{0.5f, 0}, {0, 104}, {150, 26}}, Color::hex(0x101a30, 0.85f), 13);
        pill.raycastTarget = false;
        // The component sits on the tile and not on the pill, because the pill starts inactive and
        // a component on it would be switched off too.
        auto& best = tile->addComponent<WorldBestLabel>();
        best.world = n;
        best.pill = &pill.gameObject();
        best.label = &ui::label(pill.gameObject(), "WorldBestText", "", {{0.5f, 0.5f}, {0, 0}, {146, 24}}, 17, kBadge);
        pill.gameObject().setActive(false);
    }
}

// The text starts empty and is reached through the component's label field. Without a garage
// screen nothing is added.
void buildVehicleRecords(Build& b) {
    if (!b.garage) return;
    auto& view = b.garage->addComponent<VehicleRecordsLabel>();
    view.label = &outlined(*b.garage, "VehicleRecordsText", "", {{0.5f, 0}, {0, 234}, {900, 30}}, 22, kBadge);
}

void buildGhostSwitch(Build& b) {
    GameObject* d = b.pause ? b.pause->findChild("PauseDialog") : nullptr;
    if (!d) return;
    // In the corner, clear of the title.
    Button& btn = ui::button(*d, "GhostSwitchBtn", "GHOST: ON", {{1, 0}, {-12, 12}, {118, 42}, {1, 0}}, colors::kTeal, 17);
    // The switch lives on the button it serves, so the two share one lifetime and the click below
    // can target it directly.
    auto& sw = btn.gameObject().addComponent<GhostSwitch>();
    if (GameObject* t = btn.gameObject().findChild("Text")) sw.label = t->getComponent<Text>();
    clickCalls(b, btn, "BottonSound");
    btn.addClickCall(sw, "Toggle");
}

}  // namespace

// The ReplayPlayer must exist before the stage, the replay screen and the run-over records are
// built, since those fill its fields or bind buttons to it. The parts that add to an existing menu
// look it up and leave themselves out when it is absent, so calling this too early gives a scene
// with pieces missing and no error.
void buildRecords(Build& b) {
    GameObject& records = b.e.createObject("Records");
    records.addComponent<RunRecorder>();
    auto& replay = records.addComponent<ReplayPlayer>();
    buildGhost(b);
    buildReplayStage(b, replay);
    buildReplayScreen(b, replay);
    buildRunRecords(b, replay);
    buildWorldBests(b);
    buildVehicleRecords(b);
    buildGhostSwitch(b);
}

}  // namespace kestrava::content::scene
