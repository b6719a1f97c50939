// The screens of a run: the driving interface, the tutorial, the pause menu,
// the in-run shop, the revive offer, the tally, the teleport and the loading cover.
#include <string>
#include <nlohmann/json.hpp>

#include "content/game_scene_build.h"
#include "engine/core/object.h"
#include "engine/ui/tween.h"
#include "gameflow/catalogue.h"
#include "vehicle/EngineSound.h"

namespace kestrava::content::scene {

using kes::GameObject;
using kes::RectTransform;
namespace ui = kes::ui;
namespace pal = kes::ui::palette;

namespace {

// The quiet tone for captions and units here, such as SPEED, LEVEL, m TO GO and the tally's row
// names; changing it recolours those labels together.
const Color kSoftBlue = Color::hex(0xbfe3ff);

// Builds a badge that is there to be seen, not pressed: the disc takes no raycasts, so it cannot
// swallow a touch meant for something under it. The icon is sized from the disc at 60 percent, so
// a 64 wide disc carries a 38.4 wide icon. The disc is what comes back, not the icon.
Image& iconDisc(GameObject& parent, const std::string& name, const Place& at, Color color, std::vector<Vec2> icon) {
    Image& disc = ui::image(parent, name, at, color);
    disc.shape = kes::ImageShape::Ellipse;
    disc.bottomTint = Color{0.75f, 0.75f, 0.75f, 1};
    disc.outlineWidth = 3;
    disc.outlineColor = Color{1, 1, 1, 0.8f};
    disc.raycastTarget = false;
    Image& ic = ui::icon(disc.gameObject(), "Icon", {{0.5f, 0.5f}, {0, 0}, {at.size.x * 0.6f, at.size.y * 0.6f}},
                         std::move(icon), pal::kWhite);
    ic.outlineWidth = 2;
    ic.outlineColor = Color{0.05f, 0.07f, 0.12f, 0.4f};
    return disc;
}

// Outline and shadow grow with the font size, so a heading keeps its look at any size: 60 gives an
// outline of 6 and a shadow 4.8 down. A caller that wants another weight sets it on the returned
// text, as the loading title does.
Text& bigText(GameObject& parent, const std::string& name, const std::string& text, const Place& at, float size,
              Color color) {
    Text& t = ui::label(parent, name, text, at, size, color);
    t.outlineWidth = size * 0.1f;
    t.shadowOffset = {0, size * 0.08f};
    return t;
}

// A pedal held by touch or mouse: press and release call the controller's pedal hooks.
Button& pedal(Build& b, GameObject& parent, const std::string& name, const Place& at, bool throttle) {
    Button& btn = ui::button(parent, name, "", at, throttle ? Color::hex(0x5b6478) : Color::hex(0x5b6478));
    auto* im = btn.getComponent<Image>();
    im->shape = kes::ImageShape::Polygon;
    im->polygon = shapes::pedal(throttle);
    im->bottomTint = Color{0.62f, 0.62f, 0.68f, 1};
    im->outlineWidth = 5;
    // Ridges for the foot.
    const int ridges = throttle ? 5 : 4;
    // Spreads the ridges evenly from 0.2 to 0.76 of the pedal's height. Dividing by ridges - 1
    // puts the last one exactly at 0.76: five ridges step by 0.14, four by about 0.187. A count of
    // one would divide by zero, so keep at least two.
    for (int i = 0; i < ridges; ++i) {
        float y = 0.2f + 0.56f * float(i) / float(ridges - 1);
        Image& r = ui::image(btn.gameObject(), "Ridge", {{0.5f, y}, {0, 0}, {at.size.x * 0.56f, 9}},
                             Color::hex(0x2c3140), 4.5f);
        // Ridges and band stay out of raycasts, so a finger that lands on them still presses the
        // pedal beneath.
        r.raycastTarget = false;
    }
    Image& band = ui::image(btn.gameObject(), "Band", {{0.5f, throttle ? 0.06f : 0.12f}, {0, 0}, {at.size.x * 0.5f, 10}},
                            throttle ? pal::kGreen : pal::kRed, 5);
    band.raycastTarget = false;
    ui::label(btn.gameObject(), "Caption", throttle ? "GAS" : "BRAKE", {{0.5f, 1}, {0, -18}, {140, 28}}, 20);
    // Press and release go in as a pair, because the controller learns that a pedal is held from
    // these two events. The hooks are bound by name, so a rename in the controller must be made
    // here too.
    btn.addPressCall(b.gm, throttle ? "RaceDown" : "BrakeDown");
    btn.addReleaseCall(b.gm, throttle ? "RaceUp" : "BrakeUp");
    return btn;
}

// Draws the dial in layers around one centre and hands the controller the speed number. The dial's
// pivot is its bottom edge, so it stands 12 above the bottom of the screen whatever its size.
// Scale, red zone, ticks and needle share the same angles; a change to the sweep has to be made in
// each of them.
void buildSpeedometer(Build& b, GameObject& hud) {
    Image& dial = ui::image(hud, "Speedometer", {{0.5f, 1}, {0, -12}, {172, 172}, {0.5f, 1}}, Color::hex(0x101a30, 0.78f));
    dial.shape = kes::ImageShape::Ellipse;
    dial.outlineWidth = 5;
    dial.outlineColor = Color{1, 1, 1, 0.85f};
    dial.raycastTarget = false;
    GameObject& d = dial.gameObject();
    // The needle sweeps from 223.3 degrees at rest, clockwise over the top.
    Image& scale = ui::icon(d, "Scale", {{0.5f, 0.5f}, {0, 0}, {148, 148}}, shapes::arc(63.3f, 223.3f, 0.84f, 0.96f, 30),
                            Color{1, 1, 1, 0.85f});
    (void)scale;
    // Angles fall as speed rises, so the red zone is the fast end of the scale: it covers 36.7 of
    // the 160 degrees, starting about 77 percent of the way round.
    Image& red = ui::icon(d, "RedZone", {{0.5f, 0.5f}, {0, 0}, {148, 148}}, shapes::arc(63.3f, 100, 0.84f, 0.96f, 8),
                          pal::kRed);
    (void)red;
    // Eleven ticks, 16 degrees apart, run from 223.3 down to 63.3, which are the two ends of the
    // scale's arc. Ticks 0, 5 and 10 reach further inward, from 0.66 of the radius instead of
    // 0.74, to mark the start, middle and end.
    for (int i = 0; i <= 10; ++i) {
        float deg = 223.3f - 16.0f * float(i);
        Image& tick = ui::icon(d, "Tick", {{0.5f, 0.5f}, {0, 0}, {148, 148}},
                               shapes::arc(deg - 0.9f, deg + 0.9f, i % 5 == 0 ? 0.66f : 0.74f, 0.84f, 1),
                               Color{1, 1, 1, 0.9f});
        (void)tick;
    }
    b.gm.SpeedText = &ui::label(d, "SpeedText", "0", {{0.5f, 0.5f}, {0, 34}, {130, 44}}, 36, pal::kWhite);
    ui::label(d, "SpeedUnit", "SPEED", {{0.5f, 0.5f}, {0, 62}, {120, 20}}, 15, kSoftBlue);
    GameObject& needleObj = ui::element(d, "needle", {{0.5f, 0.5f}, {0, 0}, {150, 150}});
    Image& needle = needleObj.addComponent<Image>();
    needle.shape = kes::ImageShape::Polygon;
    needle.color = pal::kOrange;
    needle.outlineWidth = 2;
    needle.outlineColor = colors::kOutline;
    needle.raycastTarget = false;
    auto& turn = needleObj.addComponent<DialNeedle>();
    // The outline goes to the DialNeedle component and not to the image, whose own polygon is left
    // unset here.
    turn.shape = shapes::needle();
    // Puts the needle at its rest angle at build time, so the dial already reads zero before any
    // speed arrives.
    needleObj.transform().setRotationZ(Speedometer::ZERO_SPEED_ANGLE);
    Image& hub = ui::image(d, "Hub", {{0.5f, 0.5f}, {0, 0}, {26, 26}}, Color::hex(0xdfe6ee));
    hub.shape = kes::ImageShape::Ellipse;
    hub.outlineWidth = 2.5f;
    hub.outlineColor = colors::kOutline;
    hub.raycastTarget = false;
    d.addComponent<Speedometer>();
}

// Builds the driving interface and fills most of the controller's display fields. It also leaves
// b.hud and b.pauseButton for the builders that follow: the tutorial is parented to the hud, the
// pause menu binds to the button, and the run shop looks up its opener among the hud's children.
void buildHud(Build& b) {
    GameObject& hud = screen(b, "GamePlayPanel", order::kHud, false);
    b.hud = &hud;
    b.gm.GamePlayPanel = &hud;

    // --- top left: fuel, magnet and anti-gravity timers
    iconDisc(hud, "FuelIcon", {{0, 0}, {56, 50}, {64, 64}}, pal::kRed, shapes::fuelCan());
    kes::Slider& fuel = ui::slider(hud, "FuelSlider", {{0, 0}, {100, 50}, {220, 32}, {0, 0.5f}}, pal::kGreen);
    // Range before value, so that 100 is set against the range it belongs to and the tank starts
    // full.
    fuel.setRange(0, 100);
    fuel.setValue(100);
    auto& tint = fuel.gameObject().addComponent<GaugeTint>();
    tint.high = pal::kGreen, tint.mid = pal::kYellow, tint.low = pal::kRed;
    auto& wobble = fuel.gameObject().addComponent<kes::Tween>(kes::TweenData::wobble(0.14f, 0.45f));
    // The shake is attached now but switched off, so the gauge sits still until something enables
    // it.
    wobble.setEnabled(false);
    b.gm.FuelSlider = &fuel;
    Text& lowFuel = bigText(hud, "LowFuelAlertText", "LOW FUEL!", {{0, 0}, {100, 94}, {220, 40}, {0, 0.5f}}, 32, pal::kRed);
    lowFuel.alignment = TextAlign::MiddleLeft;
    lowFuel.gameObject().addComponent<kes::Tween>(kes::TweenData::wobble(0.1f, 0.6f), true);
    lowFuel.gameObject().setActive(false);
    // This field takes the whole object and not the Text, because the wording is fixed and showing
    // or hiding it is all that is needed.
    b.gm.LowFuelAlertText = &lowFuel.gameObject();

    Image& magnet = ui::image(hud, "MagnetImag", {{0, 0}, {100, 134}, {200, 20}, {0, 0.5f}}, Color::hex(0xff5a6e), 10);
    // This timer is a plain image cut down by its horizontal fill, while the anti-gravity one
    // below is a slider from 0 to 1. Code that drives them has to treat them differently.
    magnet.fillMethod = kes::FillMethod::Horizontal;
    magnet.outlineWidth = 2.5f;
    magnet.outlineColor = Color{1, 1, 1, 0.85f};
    magnet.raycastTarget = false;
    // As a child of the bar, the icon appears and vanishes with it. It sits 26 left of the bar's
    // left edge and is 40 wide, which leaves a gap of 6.
    iconDisc(magnet.gameObject(), "MagnetIcon", {{0, 0.5f}, {-26, 0}, {40, 40}}, pal::kRed, shapes::magnet());
    magnet.gameObject().setActive(false);
    b.gm.MagnetImag = &magnet;

    kes::Slider& anti = ui::slider(hud, "AntiGravitySlider", {{0, 0}, {100, 176}, {200, 20}, {0, 0.5f}}, colors::kTeal);
    anti.setRange(0, 1);
    anti.setValue(1);
    iconDisc(anti.gameObject(), "AntiGravityIcon", {{0, 0.5f}, {-26, 0}, {40, 40}}, colors::kTeal, shapes::upArrow());
    anti.gameObject().setActive(false);
    b.gm.AntiGravitySlider = &anti;

    // --- top centre: level progress
    kes::Slider& dist = ui::slider(hud, "DistanceSlider", {{0.5f, 0}, {0, 44}, {340, 28}}, pal::kBlue);
    dist.setRange(0, 500);
    b.gm.DistanceSlider = &dist;
    // The badge spans -241 to -171 from the screen's centre and the progress bar starts at -170,
    // so the badge caps the bar's left end. Moving or resizing one means adjusting the other.
    Image& levelBadge = ui::image(hud, "LevelBadge", {{0.5f, 0}, {-206, 44}, {70, 70}}, pal::kBlue);
    levelBadge.shape = kes::ImageShape::Ellipse;
    levelBadge.bottomTint = Color{0.75f, 0.75f, 0.75f, 1};
    levelBadge.outlineWidth = 4;
    levelBadge.outlineColor = Color{1, 1, 1, 0.9f};
    levelBadge.raycastTarget = false;
    ui::label(levelBadge.gameObject(), "LevelCaption", "LEVEL", {{0.5f, 0.5f}, {0, -16}, {70, 18}}, 14, kSoftBlue);
    b.gm.CurrentLevelText = &ui::label(levelBadge.gameObject(), "CurrentLevelText", "1", {{0.5f, 0.5f}, {0, 8}, {70, 36}},
                                       32);
    iconDisc(hud, "GoalFlag", {{0.5f, 0}, {204, 44}, {50, 50}}, pal::kGreen, shapes::flag());
    // The number is pinned by its right edge 6 left of centre and the unit by its left edge 6
    // right of it. The gap between them therefore stays at 12 however many digits the distance
    // has.
    b.gm.DistanceMultyplyeText = &ui::label(hud, "DistanceMultyplyeText", "0", {{0.5f, 0}, {-6, 86}, {180, 36}, {1, 0.5f}},
                                            30, pal::kWhite, TextAlign::MiddleRight);
    ui::label(hud, "DistanceUnit", "m TO GO", {{0.5f, 0}, {6, 86}, {180, 36}, {0, 0.5f}}, 24, kSoftBlue,
              TextAlign::MiddleLeft);
    b.gm.planetText = &ui::label(hud, "planetText", "", {{0.5f, 0}, {0, 118}, {300, 30}}, 22, pal::kYellow);

    // --- top right: score, shop, pause
    Image& scorePill = ui::panel(hud, "ScorePill", {{1, 0}, {-282, 50}, {184, 60}}, Color::hex(0x101a30, 0.72f), 30);
    scorePill.raycastTarget = false;
    // The number inside has a controller field but the pill itself has none; the tag is the handle
    // for finding it, so keep the two words in step with whatever looks it up.
    scorePill.gameObject().tag = "score";
    scorePill.gameObject().addComponent<kes::Tween>(kes::TweenData::pulse(1.25f, 0.35f));
    coinIcon(scorePill.gameObject(), "ScoreCoin", {{0, 0.5f}, {32, 0}, {46, 46}});
    b.gm.GamePlayScoreText = &ui::label(scorePill.gameObject(), "GamePlayScoreText", "0",
                                        {{1, 0.5f}, {-16, 0}, {120, 54}, {1, 0.5f}}, 36, pal::kWhite,
                                        TextAlign::MiddleRight);
    // The object's name matters: buildRunShop finds this button as "GameShopBtn" to make it open
    // the shop, which does not exist yet at this point. The strings bound below are names as well,
    // so their spelling must stay as it is.
    Button& shop = iconButton(hud, "GameShopBtn", {{1, 0}, {-142, 50}, {76, 76}}, colors::kPurple, shapes::plus());
    clickCalls(b, shop, "BottonSound");
    clickSays(b, shop, "addability");
    Button& pause = iconButton(hud, "PauseBtn", {{1, 0}, {-56, 50}, {76, 76}}, pal::kOrange, ui::pauseIcon());
    clickCalls(b, pause, "BottonSound");
    clickSays(b, pause, "pause");
    // Kept because the pause panel is built later; buildPauseMenu adds the binding that opens it.
    b.pauseButton = &pause;

    // --- messages
    Text& instruction = bigText(hud, "InstructionText", "", {{0.5f, 0}, {0, 178}, {900, 56}}, 42, pal::kWhite);
    instruction.gameObject().setActive(false);
    b.gm.InstructionText = &instruction;
    Text& reached = bigText(hud, "NextLevelAchieveText", "", {{0.5f, 0}, {0, 240}, {900, 70}}, 60, pal::kGreen);
    reached.gameObject().addComponent<kes::Tween>(kes::TweenData::pulse(1.2f, 0.5f), true);
    reached.gameObject().setActive(false);
    b.gm.NextLevelAchieveText = &reached;
    // The run's messages in lanes of their own, so any of them can show together: the level texts at the top,
    // then the fail text, the air time and its points, and the flip text lowest, above the speedometer.
    Text& back = bigText(hud, "BackFlipText", "", {{0.5f, 0.5f}, {0, 132}, {700, 60}}, 54, pal::kOrange);
    back.gameObject().addComponent<kes::Tween>(kes::TweenData::pulse(1.3f, 0.4f), true);
    back.gameObject().setActive(false);
    b.gm.BackFlipText = &back;
    // Uses the same place as the back flip text, so the two would print over each other if both
    // were shown.
    Text& front = bigText(hud, "FrontFlipText", "", {{0.5f, 0.5f}, {0, 132}, {700, 60}}, 54, pal::kOrange);
    front.gameObject().addComponent<kes::Tween>(kes::TweenData::pulse(1.3f, 0.4f), true);
    front.gameObject().setActive(false);
    b.gm.FrontFlipText = &front;
    // The lanes, measured down from the centre: the fail text spans -82 to 8, this caption 10 to
    // 50, its points 50 to 102 and the flip texts 102 to 162. They fit with almost no slack, so
    // enlarging one means moving its neighbours.
    Text& air = bigText(hud, "InAirText", "AIR TIME", {{0.5f, 0.5f}, {0, 30}, {400, 40}}, 34, kSoftBlue);
    // Hung from the bottom edge of the caption, so hiding the caption hides the points with it.
    b.gm.InAirScoreText = &bigText(air.gameObject(), "InAirScoreText", "0", {{0.5f, 1}, {0, 26}, {300, 52}}, 46,
                                   pal::kYellow);
    air.gameObject().setActive(false);
    b.gm.InAirText = &air;
    Text& failed = bigText(hud, "LevelFailText", "LEVEL FAILED", {{0.5f, 0.5f}, {0, -37}, {1000, 90}}, 84, pal::kRed);
    failed.gameObject().addComponent<kes::Tween>(kes::TweenData::pulse(1.15f, 0.5f), true);
    failed.gameObject().setActive(false);
    b.gm.LevelFailText = &failed;

    // --- bottom: pedals, speedometer, boost and the ability switches
    pedal(b, hud, "BrakePedal", {{0, 1}, {104, -128}, {150, 184}}, false);
    pedal(b, hud, "ThrottlePedal", {{1, 1}, {-104, -132}, {150, 220}}, true);
    buildSpeedometer(b, hud);

    // The ring is 150 wide and shares its centre with the 118 wide button, which leaves a rim of
    // 16 to show the charge as a radial fill. It takes no raycasts, so it cannot block the button.
    Image& boostRing = ui::image(hud, "BostFillImage", {{1, 1}, {-288, -112}, {150, 150}}, pal::kYellow);
    boostRing.shape = kes::ImageShape::Ellipse;
    boostRing.fillMethod = kes::FillMethod::Radial;
    boostRing.fillAmount = 0;
    boostRing.outlineWidth = 3;
    boostRing.outlineColor = Color{1, 1, 1, 0.6f};
    boostRing.raycastTarget = false;
    b.gm.BostFillImage = &boostRing;
    Button& boost = iconButton(hud, "BostBtn", {{1, 1}, {-288, -112}, {118, 118}}, pal::kBlue, shapes::bolt());
    clickCalls(b, boost, "ClickOnBostBtn");
    // Locked to match the ring's fill of 0: there is no charge at the start. The controller holds
    // both ring and button and has to keep them in agreement.
    boost.setInteractable(false);
    ui::label(boost.gameObject(), "Caption", "BOOST", {{0.5f, 1}, {0, 30}, {140, 28}}, 20);
    b.gm.BostBtn = &boost;

    Button& antiOn = iconButton(hud, "GamePlayAntigravityBtn", {{1, 1}, {-288, -262}, {96, 96}}, colors::kTeal,
                                shapes::upArrow());
    clickCalls(b, antiOn, "BottonSound");
    clickSays(b, antiOn, "GamePlayAntiGravityBtn");
    // Above the switch: below it the boost ring begins.
    ui::label(antiOn.gameObject(), "Caption", "ANTI-GRAVITY", {{0.5f, 0}, {0, -18}, {160, 26}}, 18);
    antiOn.gameObject().setActive(false);
    b.gm.GamePlayAntigravityBtn = &antiOn.gameObject();

    // Its right edge is at -376 and the boost ring's left edge at -363, a gap of 13, so neither
    // can grow much towards the other.
    Button& tele = iconButton(hud, "TeleportingBtn", {{1, 1}, {-424, -112}, {96, 96}}, colors::kPurple, shapes::sparkle());
    clickCalls(b, tele, "BottonSound");
    clickSays(b, tele, "teleporting");
    ui::label(tele.gameObject(), "Caption", "TELEPORT", {{0.5f, 1}, {0, 22}, {140, 26}}, 18);
    tele.gameObject().setActive(false);
    b.gm.TeleportingBtn = &tele;
}

// Needs buildHud to have run, since the panel becomes a child of the hud, and so it can be seen
// only while the hud is shown.
void buildTutorial(Build& b) {
    GameObject& t = ui::element(*b.hud, "TutorialPanel", {});
    t.getComponent<RectTransform>()->stretch();
    // Makes a dark panel with wrapped text inset by 12 and returns the panel. The text object is
    // named after the panel with "Text" added, and the tips card below relies on that to find it.
    auto bubble = [&](const std::string& name, const std::string& text, const Place& at) {
        Image& bg = ui::panel(t, name, at, Color::hex(0x101a30, 0.82f), 22);
        bg.raycastTarget = false;
        Text& label = ui::label(bg.gameObject(), name + "Text", text, {}, 23);
        label.gameObject().getComponent<RectTransform>()->stretch(12);
        label.wrap = true;
        return &bg;
    };
    bubble("TutorialBrake", "HOLD TO BRAKE AND REVERSE", {{0, 1}, {340, -112}, {270, 76}});
    // Sits just above the throttle: the pedal's top edge is 242 above the bottom of the screen and
    // the bubble's lower edge 260, leaving 18 between them.
    bubble("TutorialGas", "HOLD TO DRIVE", {{1, 1}, {-150, -290}, {230, 60}});
    Image& card = *bubble("TutorialTips", "", {{0.5f, 0.5f}, {150, -66}, {720, 170}});
    // The card borrows the bubble's panel but not its text, which is switched off to make way for
    // two one-line tips and the button.
    if (GameObject* txt = card.gameObject().findChild("TutorialTipsText")) txt->setActive(false);
    ui::label(card.gameObject(), "TipAir", "In the air, the pedals tilt you: land on your wheels!",
              {{0.5f, 0}, {0, 34}, {690, 36}}, 23);
    ui::label(card.gameObject(), "TipDraw", "Drag a finger over the road to draw a bridge.", {{0.5f, 0}, {0, 72}, {690, 36}},
              23);
    Button& ok = wordButton(b, card.gameObject(), "TutorialOkBtn", "GOT IT", {{0.5f, 1}, {0, -36}, {190, 58}}, pal::kGreen,
                            "", 30);
    // No binding here hides the panel, so closing it rests on the controller's CloseTutorial.
    clickCalls(b, ok, "CloseTutorial");
    t.setActive(false);
    b.gm.TutorialPanel = &t;
}

// Unlike the revive and tally panels, this one is not stored in a controller field. The click
// bindings made here show and hide it: the hud's pause button opens it and RESUME closes it.
void buildPauseMenu(Build& b) {
    GameObject& root = screen(b, "PausePanel", order::kPause, false);
    b.pause = &root;
    // Without a pause button the menu is still built, but nothing here would open it.
    if (b.pauseButton) clickShows(*b.pauseButton, root);
    shade(root, "PauseShade");
    Image& box = dialog(root, "PauseDialog", {560, 500});
    GameObject& d = box.gameObject();
    bigText(d, "PauseTitle", "PAUSED", {{0.5f, 0}, {0, 70}, {500, 80}}, 60, pal::kYellow);
    Button& resume = wordButton(b, d, "ResumeBtn", "RESUME", {{0.5f, 0}, {0, 180}, {380, 100}}, pal::kGreen, "resume", 46);
    // The message and the hiding are two separate bindings on RESUME. RESTART and HOME send their
    // message without hiding this panel.
    clickHides(resume, root);
    b.resumeButton = &resume;
    Button& restart = wordButton(b, d, "PauseRestartBtn", "RESTART", {{0.5f, 0}, {0, 300}, {380, 96}}, pal::kBlue,
                                 "restart", 40);
    ui::icon(restart.gameObject(), "Icon", {{0, 0.5f}, {44, 0}, {46, 46}}, shapes::restart(), pal::kWhite);
    Button& home = wordButton(b, d, "PauseHomeBtn", "HOME", {{0.5f, 0}, {0, 414}, {380, 96}}, pal::kOrange, "home", 40);
    ui::icon(home.gameObject(), "Icon", {{0, 0.5f}, {44, 0}, {46, 46}}, shapes::home(), pal::kWhite);
}

void buildRunShop(Build& b) {
    GameObject& root = screen(b, "AbilityPanelGamePlay", order::kRunShop, false);
    b.runShop = &root;
    b.gm.AbilityPanelGamePlay = &root;
    // Dereferences b.hud unchecked, so the hud must exist by now. The button is found by name, and
    // if that name changes the shop is left without its opener and no error is raised.
    if (GameObject* open = b.hud->findChild("GameShopBtn"))
        if (auto* btn = open->getComponent<Button>()) clickShows(*btn, root);
    shade(root, "RunShopShade");
    Image& box = dialog(root, "RunShopDialog", {1160, 560}, {0, 10});
    GameObject& d = box.gameObject();
    bigText(d, "RunShopTitle", "POWER-UPS", {{0.5f, 0}, {0, 52}, {600, 70}}, 50, pal::kYellow);
    // The balances under the title, on a row of their own so a long balance never reaches it.
    Image& wallet = ui::panel(d, "RunShopWallet", {{0.5f, 0}, {0, 114}, {480, 50}}, Color::hex(0x101a30, 0.6f), 25);
    wallet.raycastTarget = false;
    GameObject& w = wallet.gameObject();
    coinIcon(w, "RunShopCoinIcon", {{0.5f, 0.5f}, {-200, 0}, {38, 38}});
    // Inside the 480 wide wallet the coin figure may run from -172 to 18, and the gem icon starts
    // at 31. A wider figure or larger font needs the gem half moved right, where its own text
    // already ends at 228 of 240.
    b.gm.AbiltyPanelCoinText2 = &ui::label(w, "AbiltyPanelCoinText2", "0", {{0.5f, 0.5f}, {-172, 0}, {190, 46}, {0, 0.5f}},
                                           30, pal::kWhite, TextAlign::MiddleLeft);
    gemIcon(w, "RunShopGemIcon", {{0.5f, 0.5f}, {50, 0}, {38, 38}});
    b.gm.AbiltyPanelgemText2 = &ui::label(w, "AbiltyPanelgemText2", "0", {{0.5f, 0.5f}, {78, 0}, {150, 46}, {0, 0.5f}}, 30,
                                          pal::kWhite, TextAlign::MiddleLeft);
    Button& close = iconButton(d, "RunShopCloseBtn", {{1, 0}, {-26, 26}, {76, 76}}, pal::kRed, shapes::cross());
    clickCalls(b, close, "BottonSound");
    // Leaving the shop takes both steps, the message for the controller and the hiding of the
    // panel. CONTINUE at the bottom does the same two, so keep both exits alike.
    clickSays(b, close, "closeability");
    clickHides(close, root);

    const PriceList& price = prices();
    // An entry ties together a button name, its wording, the message it sends, its price, whether
    // that price is in gems (true) or coins (false), and the controller field for the button.
    // Prices come from prices(), but the wording is fixed text: the "15 s" will not follow a
    // change to the real duration.
    ShopItem items[] = {
        {"GameAddFuelBtn", "FUEL", "A full tank", "addfuel", shapes::fuelCan(), pal::kRed, price.fuelCoins, false, &b.gm.GameAddFuelBtn},
        {"GameAddMagnetAbilityBtn", "MAGNET", "Coins fly to you", "addmagnetability", shapes::magnet(), Color::hex(0xff5a6e),
         price.magnetCoins, false, &b.gm.GameAddMagnetAbilityBtn},
        {"GameAddBoostAbilityBtn", "BOOST", "Full boost charge", "addboostability", shapes::bolt(), pal::kOrange, price.boostCoins, false,
         &b.gm.GameAddBoostAbilityBtn},
        {"GameAddAntiGravityAbilityBtn", "ANTI-GRAVITY", "Earth's pull, 15 s", "addntigravityability", shapes::upArrow(), colors::kTeal,
         price.antiGravityGems, true, &b.gm.GameAddAntiGravityAbilityBtn},
        {"TeleportAbilityBtnOFGamePanel", "TELEPORT", "Hop to a new world", "teleportability", shapes::sparkle(), colors::kPurple,
         price.teleportGems, true, &b.gm.TeleportAbilityBtnOFGamePanel},
    };
    const ShopCardLook look{{198, 258}, 146, 190, 34, 24, 180, 190, 28, 18, {170, 46}, -36, 26};
    // Centres the row on the dialog: the offsets are -428, -214, 0, 214 and 428, so 198 wide cards
    // stand 16 apart. The 5 must match the number of items, and the - 2 is its middle index.
    for (int i = 0; i < 5; ++i) shopCard(b, d, items[i], {(float(i) - 2) * 214, 0}, look);

    // Placed between the cards and CONTINUE: the message's lower edge is 103 above the dialog's
    // bottom and the button's top edge 94.
    b.gm.LowCashTextGamePlay =
        &toast(b, d, "LowCashTextGamePlay", "NOT ENOUGH COINS OR GEMS!", {{0.5f, 1}, {0, -128}, {640, 50}}, 30);
    Button& back = wordButton(b, d, "RunShopContinueBtn", "CONTINUE", {{0.5f, 1}, {0, -52}, {320, 84}}, pal::kGreen,
                              "closeability", 38);
    clickHides(back, root);
}

// Both buttons just send a message; neither hides the panel here. Showing and closing it is left
// to the controller, which receives it in RevivePanel.
void buildRevive(Build& b) {
    GameObject& root = screen(b, "RevivePanel", order::kRevive, false);
    b.revive = &root;
    b.gm.RevivePanel = &root;
    shade(root, "ReviveShade");
    Image& box = dialog(root, "ReviveDialog", {640, 430});
    GameObject& d = box.gameObject();
    bigText(d, "ReviveTitle", "CONTINUE?", {{0.5f, 0}, {0, 72}, {560, 80}}, 60, pal::kYellow);
    ui::label(d, "ReviveHint", "Watch a short video and drive on from your last coin.", {{0.5f, 0}, {0, 140}, {560, 60}},
              24, kSoftBlue)
        .wrap = true;
    Button& revive = wordButton(b, d, "ReviveBtn", "REVIVE", {{0.5f, 0}, {30, 240}, {380, 104}}, pal::kGreen, "revive", 48);
    ui::icon(revive.gameObject(), "Icon", {{0, 0.5f}, {52, 0}, {56, 56}}, shapes::video(), pal::kWhite);
    Button& close = wordButton(b, d, "ReviveCloseBtn", "NO THANKS", {{0.5f, 1}, {0, -50}, {300, 70}},
                               Color::hex(0x6a7894), "reviveclose", 30);
    (void)close;
}

void buildTally(Build& b) {
    GameObject& root = screen(b, "LevelFAilPanel", order::kFail, false);
    b.fail = &root;
    b.gm.LevelFAilPanel = &root;
    shade(root, "FailShade");
    // Below the top banner that goes up with the tally; the tally on the left, the run's records and picture on
    // the right (buildRunRecords), clear of the promotion tiles in the corner.
    Image& box = dialog(root, "FailDialog", {960, 580}, {100, 42});
    GameObject& d = box.gameObject();
    const float left = -240;  // centre of the tally column, from the dialog's centre
    bigText(d, "FailTitle", "RUN OVER", {{0.5f, 0}, {left, 54}, {440, 70}}, 56, pal::kYellow);
    // Pairs a row's wording with the address of the controller field that will show its figure, so
    // one loop can create the labels and store them where they belong.
    struct Row {
        const char* caption;
        const char* name;
        Ref<Text>* field;
    };
    Row rows[] = {{"AIR TIME", "LevelFailInAirScoreText", &b.gm.LevelFailInAirScoreText},
                  {"FLIPS", "TotalFlipScoreText", &b.gm.TotalFlipScoreText},
                  {"COINS", "TotalCoinsScoreText", &b.gm.TotalCoinsScoreText},
                  {"LEVEL BONUS", "LevelAchieveBonusText", &b.gm.LevelAchieveBonusText}};
    // Rows are centred at 122, 172, 222 and 272; at 44 tall they leave gaps of 6, and the last
    // ends at 294, above the dividing line at 318. A fifth row would run into that line. Odd rows
    // are fainter, to give stripes.
    for (int i = 0; i < 4; ++i) {
        float y = 122 + 50 * float(i);
        Image& stripe = ui::image(d, "TallyRow", {{0.5f, 0}, {left, y}, {420, 44}}, Color{1, 1, 1, i % 2 ? 0.04f : 0.09f}, 12);
        stripe.raycastTarget = false;
        ui::label(stripe.gameObject(), "Caption", rows[i].caption, {{0, 0.5f}, {18, 0}, {240, 40}, {0, 0.5f}}, 26, kSoftBlue,
                  TextAlign::MiddleLeft);
        *rows[i].field = &ui::label(stripe.gameObject(), rows[i].name, "0", {{1, 0.5f}, {-18, 0}, {160, 40}, {1, 0.5f}}, 30,
                                    pal::kWhite, TextAlign::MiddleRight);
    }
    Image& line = ui::image(d, "TallyLine", {{0.5f, 0}, {left, 318}, {420, 4}}, Color{1, 1, 1, 0.4f}, 2);
    line.raycastTarget = false;
    ui::label(d, "GrandCaption", "TOTAL", {{0.5f, 0}, {left - 200, 362}, {200, 56}, {0, 0.5f}}, 38, pal::kWhite,
              TextAlign::MiddleLeft);
    coinIcon(d, "GrandCoin", {{0.5f, 0}, {left + 185, 362}, {46, 46}});
    // Anchored by its right edge 10 short of the coin, so a larger total grows to the left and
    // does not run over the coin.
    Text& grand = bigText(d, "GrandTotalText", "0", {{0.5f, 0}, {left + 152, 362}, {260, 64}, {1, 0.5f}}, 50, pal::kYellow);
    grand.alignment = TextAlign::MiddleRight;
    b.gm.GrandTotalText = &grand;
    // HOME and RESTART stay where players have found them (x 550 and 850 of 1280).
    wordButton(b, d, "FailHomeBtn", "HOME", {{0.5f, 1}, {-190, -58}, {240, 92}}, pal::kOrange, "home", 42);
    wordButton(b, d, "FailRestartBtn", "RESTART", {{0.5f, 1}, {110, -58}, {240, 92}}, pal::kGreen, "restart", 42);
}

void buildTeleportCover(Build& b) {
    GameObject& root = screen(b, "TeleportPanel", order::kTeleport, false);
    b.teleport = &root;
    b.gm.TeleportPanel = &root;
    Image& bg = shade(root, "TeleportShade", Color::hex(0x3a1670, 0.88f));
    bg.bottomTint = Color{0.45f, 0.55f, 1.0f, 1};
    // Rings of 180, 290, 400 and 510 fade outward, with opacity 0.8, 0.65, 0.5 and 0.35. The
    // formula drops below zero from a seventh ring on. Their wobble settings differ too, so they
    // do not move as one.
    for (int i = 0; i < 4; ++i) {
        float s = 180 + 110 * float(i);
        Image& ring = ui::icon(root, "TeleportRing", {{0.5f, 0.5f}, {0, -20}, {s, s}}, shapes::ring(0.9f),
                               Color::hex(i % 2 ? 0x7de8ff : 0xd08cff, 0.8f - 0.15f * float(i)));
        ring.gameObject().addComponent<kes::Tween>(kes::TweenData::wobble(0.08f + 0.02f * float(i), 0.5f + 0.15f * float(i)),
                                                  true);
    }
    Image& star = ui::icon(root, "TeleportSpark", {{0.5f, 0.5f}, {0, -20}, {150, 150}}, shapes::sparkle(), pal::kWhite);
    star.gameObject().addComponent<kes::Tween>(kes::TweenData::wobble(0.2f, 0.4f), true);
    bigText(root, "TeleportText", "TELEPORTING...", {{0.5f, 1}, {0, -110}, {900, 90}}, 70, pal::kWhite);
}

// The one screen here created with true, so it is up from the start and covers the others until it
// is taken down through the controller's LoadingPanel.
void buildLoadingCover(Build& b) {
    GameObject& root = screen(b, "LoadingPanel", order::kLoading, true);
    b.loading = &root;
    b.gm.LoadingPanel = &root;
    Image& bg = shade(root, "LoadingShade", Color::hex(0x1d2b44));
    bg.bottomTint = Color{0.55f, 0.45f, 0.85f, 1};
    Text& title = bigText(root, "LoadingTitle", "KESTRAVA", {{0.5f, 0.5f}, {0, -50}, {900, 130}}, 112, pal::kYellow);
    // Replaces the 11.2 that bigText works out for size 112 with a slightly thinner outline.
    title.outlineWidth = 9;
    bigText(root, "LoadingText", "LOADING...", {{0.5f, 0.5f}, {0, 70}, {500, 50}}, 36, pal::kWhite);
    for (int i = 0; i < 3; ++i) {
        Image& dot = ui::image(root, "LoadingDot", {{0.5f, 0.5f}, {(float(i) - 1) * 44, 130}, {24, 24}}, pal::kYellow);
        dot.shape = kes::ImageShape::Ellipse;
        auto& tw = dot.gameObject().addComponent<kes::Tween>(kes::TweenData::wobble(0.3f, 0.5f + 0.1f * float(i)), true);
        // Runs on real time, so the dots keep moving even when game time is slowed or stopped
        // during loading.
        tw.unscaledTime = true;
    }
}

}  // namespace

// The order matters: buildHud goes first because the tutorial, the pause menu and the run shop use
// what it leaves in b. The menu shop must be built before this call, otherwise its start button is
// skipped without any error and no run can be begun from it.
void buildRunScreens(Build& b) {
    buildHud(b);
    buildTutorial(b);
    buildPauseMenu(b);
    buildRunShop(b);
    buildRevive(b);
    buildTally(b);
    buildTeleportCover(b);
    buildLoadingCover(b);

    // The menu shop's start button begins the run behind the loading cover.
    if (GameObject* start = b.menuShop ? b.menuShop->findChild("StartRunBtn") : nullptr)
        if (auto* btn = start->getComponent<Button>()) {
            // The hud is created hidden, and this click is what brings it up. The cover is shown
            // again as well, so a start made after it has been taken down is still hidden behind
            // it.
            clickShows(*btn, *b.hud);
            clickShows(*btn, *b.loading);
            clickCalls(b, *btn, "GameStart");
        }
}

}  // namespace kestrava::content::scene
