// The menu screens of the game scene: main menu, worlds, garage, upgrades,
// the menu's power-up shop, the exit question and the promotion tiles.
#include <algorithm>
#include <string>
#include <nlohmann/json.hpp>

#include "content/game_scene_build.h"
#include "content/vehicles.h"
#include "content/worlds.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "gameflow/catalogue.h"
#include "gameflow/config.h"
#include "runstate/keys.h"

namespace kestrava::content::scene {

using kes::GameObject;
using kes::RectTransform;
namespace ui = kes::ui;
namespace pal = kes::ui::palette;

namespace {

// Pins the left and right anchors to the parent's edges, so the width follows the parent. Callers
// pass a width of 0 because the size then only adds to the stretched span. The object must already
// have a RectTransform.
void stretchX(GameObject& o) {
    auto* rt = o.getComponent<RectTransform>();
    rt->anchorMin.x = 0, rt->anchorMax.x = 1;
}

// --- the sky and hills behind the menu screens

void buildMenuBackdrop(Build& b) {
    GameObject& root = screen(b, "MenuBackdrop", order::kMenuBackdrop, true);
    // A shade takes presses by default. This one is only scenery at the very back, so that is
    // switched off below, as it is for the other backdrop pieces.
    Image& sky = shade(root, "MenuSky", Color::hex(0x4aa3f0));
    sky.bottomTint = Color{1.0f, 0.93f, 0.78f, 1};
    sky.raycastTarget = false;

    Image& sun = ui::image(root, "MenuSun", {{0.9f, 0.42f}, {0, 0}, {170, 170}}, Color::hex(0xfff3b0, 0.45f));
    sun.shape = kes::ImageShape::Ellipse;
    sun.raycastTarget = false;
    // The core is a child of the pale halo and centred in it, so moving or scaling the sun means
    // changing the halo alone.
    Image& core = ui::image(sun.gameObject(), "MenuSunCore", {{0.5f, 0.5f}, {0, 0}, {110, 110}}, Color::hex(0xfff0a0));
    core.shape = kes::ImageShape::Ellipse;
    core.raycastTarget = false;

    const float cloudX[] = {0.12f, 0.4f, 0.66f};
    const float cloudY[] = {0.16f, 0.1f, 0.3f};
    for (int i = 0; i < 3; ++i) {
        GameObject& cloud = ui::element(root, "MenuCloud", {{cloudX[i], cloudY[i]}, {0, 0}, {160, 70}});
        // The four overlapping ellipses are placed from the cloud's own centre, so one set of
        // offsets serves all three clouds.
        const Vec2 puffs[] = {{-40, 8}, {0, -8}, {40, 8}, {5, 14}};
        for (Vec2 p : puffs) {
            Image& puff = ui::image(cloud, "Puff", {{0.5f, 0.5f}, p, {84, 64}}, Color{1, 1, 1, 0.92f});
            puff.shape = kes::ImageShape::Ellipse;
            puff.raycastTarget = false;
        }
    }

    // Samples a ridge line at 25 points and fills everything below it. Heights are fractions of
    // the screen from the top, so a larger y is lower, and they stay between top - 0.4 * amp and
    // top + 1.4 * amp. For the far hills that is 0.512 to 0.728; at x = 0 their phase of 0.6 gives
    // 0.56 + 0.094 + 0.045, about 0.70.
    auto hills = [&](const std::string& name, float top, float amp, float phase, Color c, Color bottom) {
        std::vector<Vec2> pts;
        for (int i = 0; i <= 24; ++i) {
            float x = float(i) / 24;
            float y = top + amp * (0.5f + 0.5f * std::sin(x * 9.0f + phase)) + amp * 0.4f * std::sin(x * 21 + phase * 2);
            pts.push_back({x, y});
        }
        // The ridge runs left to right, so the bottom right corner must come before the bottom
        // left one. Swapped, the outline would cross itself.
        pts.push_back({1, 1});
        pts.push_back({0, 1});
        Image& h = ui::icon(root, name, {}, pts, c);
        // The icon is made with an empty place; stretching it over the root makes its 0..1 points
        // span the whole screen.
        h.gameObject().getComponent<RectTransform>()->stretch();
        h.bottomTint = bottom;
    };
    // Built from back to front: far hills, near hills, road, then grass, each covering the foot of
    // the one before.
    hills("MenuFarHills", 0.56f, 0.12f, 0.6f, Color::hex(0x9fd4b0), Color{0.85f, 0.92f, 0.88f, 1});
    hills("MenuNearHills", 0.7f, 0.1f, 2.3f, Color::hex(0x5cb839), Color{0.6f, 0.75f, 0.55f, 1});
    Image& road = ui::image(root, "MenuRoad", {{0.5f, 1}, {0, 0}, {0, 70}, {0.5f, 1}}, Color::hex(0x8a5a32));
    stretchX(road.gameObject());
    road.bottomTint = Color{0.55f, 0.5f, 0.45f, 1};
    road.raycastTarget = false;
    // The strip spans 62 to 78 units above the bottom edge while the road's top is at 70, so the
    // grass hides that edge.
    Image& grass = ui::image(root, "MenuGrass", {{0.5f, 1}, {0, -62}, {0, 16}, {0.5f, 1}}, Color::hex(0x5cb839));
    stretchX(grass.gameObject());
    grass.raycastTarget = false;
}

// --- main menu

void buildMainMenu(Build& b) {
    // Builds the title screen and records it in both b.menu, for the builders that follow, and the
    // controller. Later builders look up PlayBtn and QuitBtn here by name to finish their clicks,
    // so renaming either one cuts its link.
    GameObject& root = screen(b, "MAinMenuPanel", order::kMenu, true);
    b.menu = &root;
    b.gm.MAinMenuPanel = &root;

    // The controller keeps pointers to these two labels in order to write the balances, so the
    // pill's number label is stored and not the pill itself.
    b.gm.coinsscrore = &balancePill(root, "CoinBalance", "coinsscrore", {{0, 0}, {150, 52}, {230, 62}}, false);
    b.gm.gemsscrore = &balancePill(root, "GemBalance", "gemsscrore", {{0, 0}, {400, 52}, {210, 62}}, true);

    Text& title = ui::label(root, "MenuTitle", "KESTRAVA", {{0.5f, 0}, {0, 175}, {900, 130}}, 112, pal::kYellow);
    title.outlineWidth = 9;
    title.shadowOffset = {0, 8};
    ui::label(root, "MenuSubtitle", "HILL CLIMB ACROSS THE PLANETS", {{0.5f, 0}, {0, 255}, {800, 44}}, 30);

    // The command word is empty because PLAY works through the clicks added below: it hides this
    // menu and asks for the details of world 1. Showing the world panel is added in buildMenus,
    // since that screen does not exist yet.
    Button& play = wordButton(b, root, "PlayBtn", "PLAY", {{0.5f, 0.5f}, {0, 45}, {330, 124}}, pal::kGreen, "", 62);
    clickHides(play, root);
    clickCalls(b, play, "GetEnvirementInfo", {1});

    struct Round {
        const char* name;
        const char* word;
        Color color;
        std::vector<Vec2> icon;
    };
    // The words are sent to the controller exactly as spelled, "leaderbord" included, so
    // correcting a spelling here changes the command.
    const Round row[] = {
        {"ShareBtn", "share", pal::kBlue, shapes::share()},
        {"RateBtn", "rateus", pal::kOrange, shapes::star()},
        {"LeaderboardBtn", "leaderbord", colors::kTeal, shapes::podium()},
        {"AchievementsBtn", "achievements", colors::kPurple, shapes::ribbon()},
    };
    for (int i = 0; i < 4; ++i) {
        // Subtracting 1.5 centres four buttons on the middle: x is -180, -60, 60 and 180, which
        // leaves 28 between buttons 92 wide.
        Button& btn = iconButton(root, row[i].name, {{0.5f, 0.5f}, {(float(i) - 1.5f) * 120, 205}, {92, 92}}, row[i].color,
                                 row[i].icon);
        clickCalls(b, btn, "BottonSound");
        clickSays(b, btn, row[i].word);
    }
    // The tray is an open-topped box laid over the share icon as a second polygon. It is optional:
    // if the button is not found by name, it is left out.
    if (GameObject* share = root.findChild("ShareBtn"))
        ui::icon(*share, "Tray", {{0.5f, 0.5f}, {0, 0}, {57, 57}},
                 {{0.1f, 0.5f}, {0.24f, 0.5f}, {0.24f, 0.78f}, {0.76f, 0.78f}, {0.76f, 0.5f}, {0.9f, 0.5f}, {0.9f, 0.92f},
                  {0.1f, 0.92f}},
                 pal::kWhite);
    // The medal under the achievements ribbon.
    if (GameObject* ach = root.findChild("AchievementsBtn")) {
        // The medal lies on top of the button, so it must not take presses itself or its middle
        // would stop responding.
        Image& medal = ui::image(*ach, "Medal", {{0.5f, 0.5f}, {0, 12}, {30, 30}}, pal::kYellow);
        medal.shape = kes::ImageShape::Ellipse;
        medal.outlineWidth = 2.5f;
        medal.outlineColor = colors::kOutline;
        medal.raycastTarget = false;
    }

    // The two sound buttons occupy the same spot, so just one of them may be active at a time. The
    // scene starts with the "soundoff" button showing and the "soundon" one hidden, and the
    // controller receives both objects.
    Button& soundOff = iconButton(root, "SoundOffBtn", {{1, 0}, {-150, 52}, {78, 78}}, pal::kBlue, shapes::speaker());
    clickCalls(b, soundOff, "BottonSound");
    clickSays(b, soundOff, "soundoff");
    for (int i = 0; i < 2; ++i) {
        // Two arcs of 100 degrees, the second larger and further right: boxes of 30 and 46 at
        // offsets 6 and 14. Their right edges fall at 21 and 37, so they read as waves leaving the
        // speaker.
        Image& wave = ui::icon(soundOff.gameObject(), "Wave",
                               {{0.5f, 0.5f}, {6 + 8 * float(i), 0}, {30 + 16 * float(i), 30 + 16 * float(i)}},
                               shapes::arc(-50, 50, 0.7f, 1.0f, 10), pal::kWhite);
        wave.outlineWidth = 1.5f;
    }
    Button& soundOn = iconButton(root, "SoundOnBtn", {{1, 0}, {-150, 52}, {78, 78}}, Color::hex(0x7a8598),
                                 shapes::speaker());
    clickCalls(b, soundOn, "BottonSound");
    clickSays(b, soundOn, "soundon");
    ui::icon(soundOn.gameObject(), "Muted", {{0.5f, 0.5f}, {12, 0}, {30, 30}}, shapes::cross(0.26f), pal::kRed);
    soundOn.gameObject().setActive(false);
    b.gm.SoundOffBtn = &soundOff.gameObject();
    b.gm.SoundOnBtn = &soundOn.gameObject();

    // Only the click sound is added here. buildExitQuestion finds this button by name and makes it
    // open the question.
    Button& quit = iconButton(root, "QuitBtn", {{1, 0}, {-58, 52}, {78, 78}}, pal::kRed, shapes::cross());
    clickCalls(b, quit, "BottonSound");

    // The button's own text is empty because its caption is put together from an icon, a label and
    // a coin, each placed from the left edge.
    Button& video = ui::button(root, "FreeCoinsBtn", "", {{1, 1}, {-150, -120}, {250, 84}}, colors::kPurple);
    clickCalls(b, video, "BottonSound");
    clickSays(b, video, "watchvideoad");
    ui::icon(video.gameObject(), "Icon", {{0, 0.5f}, {40, 0}, {48, 48}}, shapes::video(), pal::kWhite);
    ui::label(video.gameObject(), "FreeCoinsText", "+1000", {{0, 0.5f}, {124, -2}, {116, 60}}, 31, pal::kYellow);
    coinIcon(video.gameObject(), "FreeCoinsCoin", {{0, 0.5f}, {214, 0}, {34, 34}});

    // The way into the bow-and-arrow game, by the scene's name.
    Button& archery = ui::button(root, "ArcheryBtn", "ARCHERY", {{0, 0}, {150, 135}, {230, 72}}, pal::kOrange, 34);
    clickCalls(b, archery, "BottonSound");
    // The handler captures nothing and fetches the engine when pressed. It must not capture b,
    // which serves only while the scene is being built.
    archery.addClick([] { kes::engine().loadScene("Archery"); });
}

// --- the world panel

struct PlanetArt {
    // The band colour is used for more than stripes: the ring, the craters and the land of world 1
    // are drawn in it too.
    Color body, band;
    int bands;      // stripes across the disc
    bool ring;      // Saturn's
    bool craters;   // grey worlds
};

// Numbers 1 to 11 have an entry of their own. Everything else, including the grid's twelfth world,
// gets the pale cratered default, so an unknown number still draws a planet.
PlanetArt planetArt(int n) {
    switch (n) {
        case 1: return {Color::hex(0x2f8cf0), Color::hex(0x5cb839), 0, false, false};
        case 2: return {Color::hex(0xf2c46d), Color::hex(0xd99a4a), 2, false, false};
        case 3: return {Color::hex(0xe9f4ff), Color::hex(0xa9cdee), 1, false, false};
        case 4: return {Color::hex(0xe0a66c), Color::hex(0xb5683a), 3, false, false};
        case 5: return {Color::hex(0xd0603a), Color::hex(0xa5401f), 0, false, true};
        case 6: return {Color::hex(0xa8a4a0), Color::hex(0x7d7a78), 0, false, true};
        case 7: return {Color::hex(0xdcdce2), Color::hex(0xa2a2aa), 0, false, true};
        case 8: return {Color::hex(0x3a6fe0), Color::hex(0x8fc2ee), 2, false, false};
        case 9: return {Color::hex(0xe8d29a), Color::hex(0xc4a466), 2, true, false};
        case 10: return {Color::hex(0x8ee3ea), Color::hex(0x5ec0cc), 1, false, false};
        case 11: return {Color::hex(0xf0c85a), Color::hex(0xd89a30), 2, false, false};
        default: return {Color::hex(0xd8d2e6), Color::hex(0xa89cc0), 0, false, true};
    }
}

// Draws a planet as a disc with details on it. Everything is scaled from the width alone, so the
// place should be square. Bands, land, craters and shine are children of the disc, while the two
// ring halves are its siblings in the parent; moving the returned disc would leave the ring
// behind.
Image& planetDisc(GameObject& parent, const std::string& name, const Place& at, int n) {
    const PlanetArt art = planetArt(n);
    const float d = at.size.x;
    // The ring is split so that it seems to pass around the planet: this half is made before the
    // disc and is covered by it, the other half is made after and covers it. Both use the same
    // box, 1.7 times as wide as the disc, so their ends meet.
    if (art.ring) {
        Image& back = ui::icon(parent, name + "RingBack", {at.anchor, at.offset, {d * 1.7f, d * 0.55f}},
                               shapes::arc(0, 180, 0.62f, 1.0f, 20), art.band);
        back.outlineWidth = 2;
        back.outlineColor = colors::kOutline;
    }
    Image& disc = ui::image(parent, name, at, art.body);
    disc.shape = kes::ImageShape::Ellipse;
    disc.bottomTint = Color{0.7f, 0.7f, 0.78f, 1};
    disc.outlineWidth = 3;
    disc.outlineColor = colors::kOutline;
    disc.raycastTarget = false;
    GameObject& o = disc.gameObject();
    for (int i = 0; i < art.bands; ++i) {
        // Spreads the stripes evenly and narrows them towards the poles to stay within the disc.
        // With 3 bands y is -0.25, 0 and 0.25, and the widths come to 0.77, 0.92 and 0.77 of the
        // diameter. With no bands the loop does not run.
        float y = (float(i) + 1) / float(art.bands + 1) - 0.5f;
        float w = d * (0.92f - 1.2f * y * y * 2);
        Image& band = ui::image(o, "Band", {{0.5f, 0.5f}, {0, y * d * 0.9f}, {w, d * 0.11f}}, art.band, d * 0.05f);
        band.raycastTarget = false;
    }
    // The land polygons share the disc's full box. Nothing clips them to the circle, so their
    // points have to stay within 0.5 of the centre; the farthest, {0.78, 0.78}, is about 0.40
    // away.
    if (n == 1) {
        const std::vector<Vec2> land{{0.2f, 0.3f}, {0.45f, 0.18f}, {0.55f, 0.4f}, {0.4f, 0.62f}, {0.22f, 0.55f}};
        const std::vector<Vec2> land2{{0.6f, 0.55f}, {0.8f, 0.5f}, {0.78f, 0.78f}, {0.58f, 0.8f}};
        ui::icon(o, "Land", {{0.5f, 0.5f}, {0, 0}, {d, d}}, land, art.band);
        ui::icon(o, "Land", {{0.5f, 0.5f}, {0, 0}, {d, d}}, land2, art.band);
    }
    if (art.craters) {
        // Positions and sizes are fractions of the diameter, measured from the centre. The
        // outermost crater reaches about 0.24 + 0.12 = 0.36, well inside the disc's edge at 0.5.
        const Vec2 spots[] = {{-0.18f, -0.16f}, {0.2f, 0.05f}, {-0.05f, 0.24f}};
        const float sizes[] = {0.24f, 0.18f, 0.13f};
        for (int i = 0; i < 3; ++i) {
            Image& c = ui::image(o, "Crater", {{0.5f, 0.5f}, {spots[i].x * d, spots[i].y * d}, {sizes[i] * d, sizes[i] * d}},
                                 art.band);
            c.shape = kes::ImageShape::Ellipse;
            c.raycastTarget = false;
        }
    }
    // Added after the bands, land and craters so that the highlight lies over them.
    Image& shine = ui::image(o, "Shine", {{0.5f, 0.5f}, {-d * 0.2f, -d * 0.22f}, {d * 0.26f, d * 0.16f}},
                             Color{1, 1, 1, 0.45f});
    shine.shape = kes::ImageShape::Ellipse;
    shine.raycastTarget = false;
    if (art.ring) {
        Image& front = ui::icon(parent, name + "RingFront", {at.anchor, at.offset, {d * 1.7f, d * 0.55f}},
                                shapes::arc(180, 360, 0.62f, 1.0f, 20), art.band);
        front.outlineWidth = 2;
        front.outlineColor = colors::kOutline;
    }
    return disc;
}

// Builds the world grid and the details bar under it. The screen starts hidden and is one step in
// a chain: PLAY shows it, back returns to the main menu, and NEXT hides it while buildGaragePanel
// adds the click that shows the garage.
void buildWorldPanel(Build& b) {
    GameObject& root = screen(b, "EnvSelectionPanel", order::kWorlds, false);
    b.worlds = &root;
    b.gm.EnvSelectionPanel = &root;
    Button& back = topBar(b, root, "Worlds", "CHOOSE A WORLD");
    clickHides(back, root);
    if (b.menu) clickShows(back, *b.menu);

    GameObject& grid = ui::element(root, "WorldGrid", {{0.5f, 0}, {0, 300}, {1140, 380}});
    for (int n = 1; n <= 12; ++n) {
        // The result may be null for a number the catalogue does not know. The tile is still made,
        // with "?" for its name and gravity.
        const EnvironmentEntry* entry = environment(n);
        // Worlds fill two rows of six, left to right. World 8 gives column 1 and row 1, so it sits
        // at x = (1 - 2.5) * 188 = -282 and y = 0.5 * 192 = 96 from the grid's centre.
        const int col = (n - 1) % 6, row = (n - 1) / 6;
        Place at{{0.5f, 0.5f}, {(float(col) - 2.5f) * 188, (float(row) - 0.5f) * 192}, {174, 178}};
        Button& tile = ui::button(grid, "World" + std::to_string(n), "", at, colors::kCard);
        Image& frame = *tile.getComponent<Image>();
        frame.cornerRadius = 22;
        frame.bottomTint = Color{0.7f, 0.72f, 0.82f, 1};
        clickCalls(b, tile, "BottonSound");
        // The same call PLAY makes for world 1, here with the tile's own number.
        clickCalls(b, tile, "GetEnvirementInfo", {n});
        GameObject& t = tile.gameObject();
        planetDisc(t, "Planet", {{0.5f, 0}, {0, 62}, {86, 86}}, n);
        ui::label(t, "Name", entry ? entry->name : "?", {{0.5f, 1}, {0, -44}, {170, 36}}, 28);
        ui::label(t, "Gravity", "g " + (entry ? entry->gravityLabel : std::string("?")), {{0.5f, 1}, {0, -16}, {170, 26}},
                  20, Color::hex(0xbfe3ff));
        GameObject& lock = lockIcon(t, "Lock", {{1, 0}, {-28, 30}, {40, 46}});
        // The tile's look depends on the game's state, so the component is given the lock, the
        // frame and both outline colours instead of having one of them fixed here.
        auto& tileState = t.addComponent<WorldTile>();
        tileState.number = n;
        tileState.lockBadge = &lock;
        tileState.frame = &frame;
        tileState.normalOutline = Color{0.08f, 0.1f, 0.16f, 0.8f};
        tileState.selectedOutline = pal::kYellow;
    }

    Image& bar = ui::panel(root, "WorldDetails", {{0.5f, 1}, {0, -22}, {1160, 170}, {0.5f, 1}}, colors::kDialog, 28);
    // The bar takes presses itself, so a tap between its buttons stops there.
    bar.raycastTarget = true;
    GameObject& d = bar.gameObject();
    b.gm.PlanetNameText = &ui::label(d, "PlanetNameText", "", {{0, 0.5f}, {36, -26}, {420, 70}, {0, 0.5f}}, 56,
                                     pal::kYellow, TextAlign::MiddleLeft);
    ui::label(d, "GravityCaption", "GRAVITY", {{0, 0.5f}, {36, 36}, {150, 40}, {0, 0.5f}}, 26, Color::hex(0xbfe3ff),
              TextAlign::MiddleLeft);
    b.gm.PlanetGrivityText = &ui::label(d, "PlanetGrivityText", "", {{0, 0.5f}, {180, 36}, {200, 44}, {0, 0.5f}}, 34,
                                        pal::kWhite, TextAlign::MiddleLeft);

    // The coin unlock stands to the left of the gem unlock. The gem button and NEXT have the same
    // centre, 160 in from the right edge, so those two must not be shown together.
    Button& coin = ui::button(d, "EnvUnlockBtnCoin", "", {{1, 0.5f}, {-470, 0}, {290, 104}}, pal::kOrange);
    clickCalls(b, coin, "BottonSound");
    clickCalls(b, coin, "UnlockEnvCoins");
    b.gm.EnvPurchaseAmountCoinText = &priceTag(coin.gameObject(), "EnvPurchaseAmountCoinText", "0", false, 36);
    Button& gem = ui::button(d, "EnvUnlockBtnGem", "", {{1, 0.5f}, {-160, 0}, {270, 104}}, colors::kPurple);
    clickCalls(b, gem, "BottonSound");
    clickCalls(b, gem, "UnlockEnvGems");
    b.gm.EnvPurchaseAmountGemText = &priceTag(gem.gameObject(), "EnvPurchaseAmountGemText", "0", true, 36);
    // Over both unlock buttons, and gone with them once the world is bought.
    ui::label(coin.gameObject(), "UnlockCaption", "UNLOCK", {{0.5f, 0}, {155, -16}, {200, 28}}, 22, Color::hex(0xbfe3ff));
    b.gm.EnvUnlockBtnCoin = &coin;
    b.gm.EnvUnlockBtnGem = &gem;

    // NEXT has no command word; its own clicks only play the sound and leave this screen. It is
    // stored in the controller, and buildGaragePanel fetches it from there to add the next step.
    Button& next = wordButton(b, d, "EnvNextBtn", "NEXT", {{1, 0.5f}, {-160, 0}, {270, 108}}, pal::kGreen, "", 50);
    ui::icon(next.gameObject(), "Arrow", {{1, 0.5f}, {-34, 0}, {36, 36}}, ui::playIcon(), pal::kWhite);
    clickHides(next, root);
    b.gm.EnvNextBtn = &next;
}

// --- garage: the vehicle panel and the stage its previews stand on

void buildGarageStage(Build& b, GameObject& panel) {
    // Far from the track, seen by a camera of its own while the panel is shown.
    const kes::Vec3 stage{-20000, 0, 0};
    // The stage is made of world objects, not canvas widgets, so it needs a camera. Floor,
    // turntable and vehicles are all placed from the same stage point; moving that one constant
    // moves the whole set.
    GameObject& cam = b.e.createObject("GarageCamera");
    // Framed so the wheels stand a little above the panel's buttons.
    cam.transform().setPosition({stage.x, stage.y + 2.6f, -10});
    auto& c = cam.addComponent<kes::Camera>();
    c.orthographicSize = 19;
    // A portrait window sees the stage as wide as a landscape one, the vehicle clear of the arrows.
    c.minAspect = 16.0f / 9.0f;
    c.narrowView = kes::Camera::NarrowView::Widen;
    c.depth = 5;
    c.backgroundColor = Color::hex(0x1d2b44);
    // The wall and the spot are children of the camera, so they stay framed by it and switch on
    // and off with it. The floor, turntable and vehicles are separate objects at the stage.
    GameObject& wall = b.e.createObject("GarageWall", &cam);
    auto& grad = wall.addComponent<kes::GradientQuad>();
    grad.fillView = true;
    grad.stops = {{0, Color::hex(0x263a63)}, {0.55f, Color::hex(0x3d5c94)}, {1, Color::hex(0x1a2540)}};
    // Sorting runs wall -100, glow -90, floor -20, turntable -19. Keep that sequence, or the wall
    // would cover the stage.
    grad.sortingOrder = -100;
    GameObject& light = b.e.createObject("GarageSpot", &cam);
    // The camera stands at z = -10, so a local z of 10 puts the glow at z = 0, level with the
    // vehicles.
    light.transform().setLocalPosition({0, 1, 10});
    auto& glow = light.addComponent<kes::CircleRenderer>();
    glow.radius = 11;
    glow.color = Color{1, 0.95f, 0.8f, 0.12f};
    glow.sortingOrder = -90;

    GameObject& floor = b.e.createObject("GarageFloor");
    floor.transform().setPosition({stage.x, stage.y - 7.2f, 1});
    auto& f = floor.addComponent<kes::MeshRenderer>();
    f.setPolygon({{-60, 0}, {60, 0}, {60, -20}, {-60, -20}});
    f.setVerticalGradient(Color::hex(0x55607a), Color::hex(0x22293a));
    // Just the two top corners are listed, which draws the yellow line along the floor's front
    // edge and not around the whole polygon.
    f.outlinePath = {{-60, 0}, {60, 0}};
    f.outlineWidth = 0.35f;
    f.outlineColor = Color::hex(0xffd23f);
    f.sortingOrder = -20;
    // Below the gradient, for the taller view of a portrait window.
    GameObject& deep = b.e.createObject("GarageFloorDeep", &floor);
    // Continues the floor from its lower edge at -20 down to -80. Both ends of its gradient repeat
    // the floor's bottom colour, so no seam shows where they meet.
    auto& fd = deep.addComponent<kes::MeshRenderer>();
    fd.setPolygon({{-60, -20}, {60, -20}, {60, -80}, {-60, -80}});
    fd.setVerticalGradient(Color::hex(0x22293a), Color::hex(0x22293a));
    fd.sortingOrder = -20;
    GameObject& plate = b.e.createObject("GarageTurntable");
    plate.transform().setPosition({stage.x, stage.y - 7.3f, 1});
    auto& p = plate.addComponent<kes::RoundedBoxRenderer>();
    p.size = {26, 1.4f};
    p.cornerRadius = 0.7f;
    p.color = Color::hex(0x8d99b3);
    p.sortingOrder = -19;

    // The parent sits at the floor's height, 7.2 below the stage point, so a local y of 0 is
    // ground level for every vehicle beneath it.
    GameObject& previews = b.e.createObject("CarPreviews");
    previews.transform().setPosition({stage.x, stage.y - 7.2f, 0});
    buildVehiclePreviews(b.e, previews);
    // Every vehicle stands on the floor, centred over the turntable, whatever its size.
    const auto& table = vehicleTable();
    // Relies on buildVehiclePreviews adding its children in the table's order, since child i is
    // placed from the measurements of entry i. Checking both counts keeps the index valid if one
    // list is shorter.
    for (size_t i = 0; i < previews.childCount() && i < table.size(); ++i) {
        const VehicleSpec& s = table[i];
        float lowest = 0, left = 0, right = 0;
        bool first = true;
        for (const WheelSpec& w : s.wheels) {
            // Finds the lowest point of any wheel. The first wheel sets the value outright,
            // because starting from 0 would be wrong for wheels that lie wholly above it. Without
            // wheels it stays 0 and the vehicle is not lifted.
            lowest = first ? w.position.y - w.radius : std::min(lowest, w.position.y - w.radius);
            first = false;
        }
        for (size_t k = 0; k < s.hull.size(); ++k) {
            // Takes the hull's leftmost and rightmost points, again starting from the first one.
            // An empty hull leaves both at 0, so the vehicle is not shifted sideways.
            left = k == 0 ? s.hull[k].x : std::min(left, s.hull[k].x);
            right = k == 0 ? s.hull[k].x : std::max(right, s.hull[k].x);
        }
        // Moves the vehicle by the opposite of what was measured. A hull from -3 to 5 shifts by
        // -1, and a lowest wheel point of -1.6 raises it by 1.6 so the tyre touches the floor.
        previews.child(i)->transform().setLocalPosition({-(left + right) * 0.5f, -lowest, 0});
    }
    // Handed over in the order of the table, so a position in the controller's list stands for the
    // same vehicle as in the table.
    for (GameObject* car : previews.children()) b.gm.Cars.emplace_back(car);

    // The camera is shown along with the garage panel. The panel starts hidden, so the camera is
    // switched off here as well.
    b.follow.follow(cam, {&panel});
    cam.setActive(false);
}

// Builds the vehicle chooser and then the stage behind it. It comes after buildWorldPanel, because
// its back button leads to b.worlds and the world panel's NEXT must be made to open it; if either
// is absent, that link is skipped without an error.
void buildGaragePanel(Build& b) {
    GameObject& root = screen(b, "CarSelectionPanel", order::kGarage, false);
    b.garage = &root;
    b.gm.CarSelectionPanel = &root;
    Button& back = topBar(b, root, "Garage", "CHOOSE A VEHICLE");
    clickHides(back, root);
    if (b.worlds) clickShows(back, *b.worlds);
    if (b.worlds)
        if (auto* next = b.gm.EnvNextBtn.get()) {
            // Completes the step begun in buildWorldPanel: there NEXT was made to hide the worlds,
            // here the same press shows the garage.
            clickShows(*next, root);
        }

    Text& title = ui::label(root, "VehicleTitle", "", {{0.5f, 0}, {0, 146}, {700, 64}}, 54, pal::kWhite);
    Text& counter = ui::label(root, "VehicleCounter", "", {{0.5f, 0}, {0, 196}, {300, 34}}, 26, Color::hex(0xbfe3ff));
    GameObject& lockRoot = lockIcon(root, "VehicleLock", {{0.5f, 0.5f}, {0, 10}, {96, 112}});
    // The title and counter are created empty and the lock is a plain icon; this component is
    // given all three so they can reflect the chosen vehicle.
    auto& caption = root.addComponent<VehicleCaption>();
    caption.title = &title;
    caption.counter = &counter;
    caption.lockBadge = &lockRoot;

    Button& left = iconButton(root, "VehicleLeftBtn", {{0, 0.5f}, {96, 10}, {112, 112}}, pal::kOrange, ui::arrowIcon(false));
    // The arrows change nothing themselves. They send "left" and "right" to the controller, which
    // holds the list of vehicles.
    clickCalls(b, left, "BottonSound");
    clickSays(b, left, "left");
    Button& right = iconButton(root, "VehicleRightBtn", {{1, 0.5f}, {-96, 10}, {112, 112}}, pal::kOrange, ui::arrowIcon(true));
    clickCalls(b, right, "BottonSound");
    clickSays(b, right, "right");

    // The bottom row has two slots, 170 either side of the middle. The left one is shared by the
    // coin unlock and UPGRADE, the right one by the gem unlock and NEXT, so a pair for a locked
    // vehicle and a pair for an owned one should not be active together.
    Button& coin = ui::button(root, "VehicleUnlockBtnCoin", "", {{0.5f, 1}, {-170, -76}, {310, 104}}, pal::kOrange);
    clickCalls(b, coin, "BottonSound");
    clickCalls(b, coin, "UnlockVehicle");
    b.gm.VehiclePriceCoinText = &priceTag(coin.gameObject(), "VehiclePriceCoinText", "0", false, 36);
    // A child of the coin button, so it disappears with it. The offset of 170 cancels the button's
    // own -170 and centres the caption between the two unlock buttons.
    ui::label(coin.gameObject(), "UnlockCaption", "UNLOCK", {{0.5f, 0}, {170, -16}, {200, 28}}, 22, Color::hex(0xbfe3ff));
    Button& gem = ui::button(root, "VehicleUnlockBtnGem", "", {{0.5f, 1}, {170, -76}, {280, 104}}, colors::kPurple);
    clickCalls(b, gem, "BottonSound");
    clickCalls(b, gem, "UnlockVehicleGems");
    b.gm.VehiclePriceGemText = &priceTag(gem.gameObject(), "VehiclePriceGemText", "0", true, 36);
    b.gm.VehicleUnlockBtnCoin = &coin;
    b.gm.VehicleUnlockBtnGem = &gem;

    Button& upgrade = wordButton(b, root, "UpdateBtn", "UPGRADE", {{0.5f, 1}, {-170, -76}, {300, 104}}, pal::kBlue, "", 42);
    // Stored as a game object, unlike NEXT, which is stored as a button. buildUpgradePanel
    // therefore has to ask it for its Button component.
    b.gm.UpdateBtn = &upgrade.gameObject();
    Button& next = wordButton(b, root, "VehicleNextBtn", "NEXT", {{0.5f, 1}, {170, -76}, {280, 108}}, pal::kGreen, "", 50);
    ui::icon(next.gameObject(), "Arrow", {{1, 0.5f}, {-34, 0}, {36, 36}}, ui::playIcon(), pal::kWhite);
    // Besides leaving the garage, this press calls the controller's NextBtn. The power-up shop
    // that appears next is linked in buildMenuShop.
    clickCalls(b, next, "NextBtn");
    clickHides(next, root);
    b.gm.VehicleNextBtn = &next;

    buildGarageStage(b, root);
}

// Builds the upgrade dialog as an overlay: the garage stays active beneath it, so closing only
// hides this screen. It must follow buildGaragePanel, which creates the UPGRADE button that opens
// it.
void buildUpgradePanel(Build& b) {
    GameObject& root = screen(b, "UpdatePanel", order::kUpgrades, false);
    b.upgrades = &root;
    b.gm.UpdatePanel = &root;
    if (auto* open = b.gm.UpdateBtn.get())
        if (auto* btn = open->getComponent<Button>()) clickShows(*btn, root);
    shade(root, "UpgradeShade");
    Image& box = dialog(root, "UpgradeDialog", {1120, 590}, {0, 20});
    GameObject& d = box.gameObject();
    Text& title = ui::label(d, "UpgradeTitle", "UPGRADES", {{0.5f, 0}, {0, 50}, {600, 70}}, 52, pal::kYellow);
    title.outlineWidth = 5;
    // This wallet follows the stored score key through its own component, whereas the main menu's
    // balances are labels handed to the controller.
    balancePill(d, "UpgradeWallet", "UpgradeCoins", {{0, 0}, {170, 50}, {250, 56}}, false)
        .gameObject()
        .addComponent<StoredNumberLabel>()
        .key = std::string(keys::kScore);
    Button& close = iconButton(d, "UpgradeCloseBtn", {{1, 0}, {-24, 24}, {76, 76}}, pal::kRed, shapes::cross());
    clickCalls(b, close, "BottonSound");
    clickHides(close, root);

    // One row describes a whole upgrade card. The button, level and price members point at the
    // controller's fields, which the loop below fills with the widgets it creates, so a new part
    // needs matching fields there.
    struct Part {
        const char* title;
        const char* key;
        shapes::Shape icon;
        Color color;
        const char* op;
        const char* about;
        Ref<Button>* button;
        Ref<Text>* level;
        Ref<Text>* price;
        const char* buttonName;
        const char* levelName;
        const char* priceName;
    };
    // The keys and operation names are plain text with uneven spelling, such as "farward" and
    // "BuytyreUpdate". The compiler cannot check them, so they must be kept exactly as the
    // receiving side expects.
    Part parts[] = {
        {"ENGINE", "engine", shapes::engine(), pal::kRed, "BuyEngineUpdate", "Quicker pick-up", &b.gm.UpdateEngineBtn,
         &b.gm.EngineLevelAchieveText, &b.gm.EngineUpdatePriceText, "UpdateEngineBtn", "EngineLevelAchieveText",
         "EngineUpdatePriceText"},
        {"SUSPENSION", "suspension", shapes::coilSpring(), pal::kBlue, "BuySuspensionUpdate", "Softer springs", &b.gm.UpdateSuspentionBtn,
         &b.gm.SuspebsionLevelAchieveText, &b.gm.SuspentionUpdatePriceText, "UpdateSuspentionBtn",
         "SuspebsionLevelAchieveText", "SuspentionUpdatePriceText"},
        {"TYRES", "tyres", shapes::tyre(), Color::hex(0x4a4f5e), "BuytyreUpdate", "Lighter wheels", &b.gm.UpdateTyresBtn,
         &b.gm.TyreLevelAchieveText, &b.gm.TyreUpdatePriceText, "UpdateTyresBtn", "TyreLevelAchieveText",
         "TyreUpdatePriceText"},
        {"FORWARD", "farward", shapes::doubleChevrons(), pal::kGreen, "BuyFarwardUpdate", "Lighter body", &b.gm.UpdatefarwardBtn,
         &b.gm.FarwardLevelAchieveText, &b.gm.FarwardUpdatePriceText, "UpdatefarwardBtn", "FarwardLevelAchieveText",
         "FarwardUpdatePriceText"},
    };
    for (int i = 0; i < 4; ++i) {
        const Part& p = parts[i];
        // Cards 244 wide at steps of 262 leave gaps of 18. Their centres are -393, -131, 131 and
        // 393, so the row ends 515 from the middle, inside the dialog's half width of 560.
        Image& card = ui::panel(d, std::string("Upgrade") + p.key, {{0.5f, 0.5f}, {(float(i) - 1.5f) * 262, 40}, {244, 430}},
                                colors::kCard, 24);
        GameObject& c = card.gameObject();
        Image& disc = ui::image(c, "Badge", {{0.5f, 0}, {0, 72}, {104, 104}}, p.color);
        disc.shape = kes::ImageShape::Ellipse;
        disc.bottomTint = Color{0.75f, 0.75f, 0.75f, 1};
        disc.outlineWidth = 4;
        disc.outlineColor = Color{1, 1, 1, 0.7f};
        // These icons consist of several polygons. Each is drawn in the same 60 by 60 box, so
        // together they form one picture.
        for (const auto& poly : p.icon)
            ui::icon(disc.gameObject(), "Icon", {{0.5f, 0.5f}, {0, 0}, {60, 60}}, poly, pal::kWhite).outlineWidth = 2;
        ui::label(c, "PartName", p.title, {{0.5f, 0}, {0, 150}, {236, 40}}, 30);
        ui::label(c, "LevelCaption", "LEVEL", {{0.5f, 0}, {-34, 196}, {110, 34}}, 24, Color::hex(0xbfe3ff));
        *p.level = &ui::label(c, p.levelName, "1", {{0.5f, 0}, {46, 194}, {70, 48}}, 42, pal::kYellow);
        GameObject& pipRow = ui::element(c, "Pips", {{0.5f, 0}, {0, 244}, {210, 20}});
        ui::label(c, "PartAbout", p.about, {{0.5f, 0}, {0, 286}, {230, 30}}, 21, Color::hex(0xbfe3ff)).bold = false;
        // The key chosen above tells the component which part's level to show, and the two colours
        // are for reached and unreached steps.
        auto& pips = pipRow.addComponent<UpgradePips>();
        pips.part = p.key;
        pips.lit = pal::kYellow;
        pips.unlit = Color{1, 1, 1, 0.16f};
        // Ten pips fill the 210-wide row exactly: centres run from 10.5 to 199.5 in steps of 21,
        // with 5 between them. All start unlit and are stored from left to right, the order in
        // which they should light up.
        for (int k = 0; k < 10; ++k) {
            Image& pip = ui::image(pipRow, "Pip", {{0, 0.5f}, {10.5f + float(k) * 21, 0}, {16, 16}}, pips.unlit, 4);
            pip.raycastTarget = false;
            pips.pips.emplace_back(&pip);
        }
        Button& buy = ui::button(c, p.buttonName, "", {{0.5f, 1}, {0, -62}, {214, 88}}, pal::kOrange);
        clickCalls(b, buy, "BottonSound");
        // The purchase is carried out by the controller under the part's operation name; the card
        // holds no price logic, and its "4000" is just the starting text.
        clickCalls(b, buy, p.op);
        *p.price = &priceTag(buy.gameObject(), p.priceName, "4000", false, 32);
        *p.button = &buy;
    }
}

// Builds the last menu screen before a run. It is opened by the garage's NEXT and leads back to
// the garage, so buildGaragePanel must have run first for both links to be made.
void buildMenuShop(Build& b) {
    GameObject& root = screen(b, "AbilityPanel", order::kMenuShop, false);
    b.menuShop = &root;
    b.gm.AbilityPanel = &root;
    if (auto* next = b.gm.VehicleNextBtn.get()) clickShows(*next, root);

    // Given a width of 0 and then stretched, so the bar reaches both edges at any window width.
    // The items on it are anchored to its left, middle or right.
    Image& bar = ui::image(root, "ShopTopBar", {{0.5f, 0}, {0, 0}, {0, 96}, {0.5f, 0}}, Color::hex(0x101a30, 0.55f));
    stretchX(bar.gameObject());
    bar.raycastTarget = false;
    Button& back = iconButton(bar.gameObject(), "ShopBackBtn", {{0, 0.5f}, {62, 0}, {78, 78}}, pal::kOrange,
                              ui::arrowIcon(false));
    clickCalls(b, back, "BottonSound");
    clickHides(back, root);
    if (b.garage) clickShows(back, *b.garage);
    ui::label(bar.gameObject(), "ShopTitle", "POWER-UPS", {{0.5f, 0.5f}, {0, 0}, {600, 80}}, 46, pal::kYellow).outlineWidth = 5;
    // Both balances are pinned by their right edge, so longer numbers grow leftwards, away from
    // their icon. The gem number ends at -70, and its icon begins at -62.
    b.gm.AbiltyPanelCoinText1 = &ui::label(bar.gameObject(), "AbiltyPanelCoinText1", "0",
                                           {{1, 0.5f}, {-300, 0}, {190, 60}, {1, 0.5f}}, 32, pal::kWhite,
                                           TextAlign::MiddleRight);
    coinIcon(bar.gameObject(), "ShopCoinIcon", {{1, 0.5f}, {-262, 0}, {44, 44}});
    b.gm.AbiltyPanelGemText1 = &ui::label(bar.gameObject(), "AbiltyPanelGemText1", "0",
                                          {{1, 0.5f}, {-70, 0}, {150, 60}, {1, 0.5f}}, 32, pal::kWhite,
                                          TextAlign::MiddleRight);
    gemIcon(bar.gameObject(), "ShopGemIcon", {{1, 0.5f}, {-40, 0}, {44, 44}});

    ui::label(root, "ShopHint", "TAKE A POWER-UP INTO YOUR NEXT RUN", {{0.5f, 0}, {0, 140}, {900, 40}}, 28);

    // Prices are read while the scene is built and copied into the items, so the cards keep these
    // amounts even if the list were to change later.
    const PriceList& price = prices();
    // The amount and the flag after it belong together: true means the price is in gems, as for
    // anti-gravity and teleport, and false means coins. The last entry is the controller field in
    // which shopCard keeps the finished button.
    ShopItem items[] = {
        {"AntiGravityAbilityBtn", "ANTI-GRAVITY", "Earth's pull, 15 s", "antigravityability", shapes::upArrow(),
         colors::kTeal, price.antiGravityGems, true, &b.gm.AntiGravityAbilityBtn},
        {"MagnetAbilityBtn", "MAGNET", "Coins fly to you", "magnetability", shapes::magnet(), pal::kRed,
         price.magnetCoins, false, &b.gm.MagnetAbilityBtn},
        {"BoostAbilityBtn", "BOOST", "Full boost at start", "boostability", shapes::bolt(), pal::kOrange,
         price.boostCoins, false, &b.gm.BoostAbilityBtn},
        {"TeleportAbilityBtnOFMenuPanel", "TELEPORT", "Hop to a new world", "teleportability", shapes::sparkle(),
         colors::kPurple, price.teleportGems, true, &b.gm.TeleportAbilityBtnOFMenuPanel},
    };
    // Values are given by position: card size; y, width, height and font of the name; the same
    // four for the description; then the tag's size, y and font. The tag's y is negative, unlike
    // the other two.
    const ShopCardLook look{{240, 330}, 180, 230, 40, 27, 222, 224, 30, 20, {190, 52}, -38, 28};
    // Centres the four cards at steps of 262; being 240 wide, they stand 22 apart.
    for (int i = 0; i < 4; ++i) shopCard(b, root, items[i], {(float(i) - 1.5f) * 262, 20}, look);

    // Over the hint line, where it is read against its own backing instead of the hills.
    b.gm.LowCashText = &toast(b, root, "LowCashText", "NOT ENOUGH COINS OR GEMS!", {{0.5f, 0}, {0, 140}, {720, 58}}, 34);

    Button& drive = wordButton(b, root, "StartRunBtn", "DRIVE!", {{0.5f, 1}, {0, -70}, {360, 112}}, pal::kGreen, "", 58);
    clickHides(drive, root);
    // The run's screens are made later; the start button is finished in buildRunScreens.
    drive.gameObject().name = "StartRunBtn";
}

// Builds the question shown before leaving. Its order of 60 puts it over the menus, promotions and
// rewards, with only the loading screen higher. YES sends "yes" to the controller, while NO merely
// hides the question and so returns to whatever was showing.
void buildExitQuestion(Build& b) {
    GameObject& root = screen(b, "ExitPanel", order::kExit, false);
    b.exitQuestion = &root;
    shade(root, "ExitShade");
    Image& box = dialog(root, "ExitDialog", {660, 340});
    GameObject& d = box.gameObject();
    ui::label(d, "ExitTitle", "LEAVE THE GAME?", {{0.5f, 0}, {0, 80}, {600, 70}}, 50, pal::kYellow).outlineWidth = 5;
    ui::label(d, "ExitHint", "Your progress is saved.", {{0.5f, 0}, {0, 140}, {600, 40}}, 26, Color::hex(0xbfe3ff));
    Button& yes = wordButton(b, d, "ExitYesBtn", "YES", {{0.5f, 1}, {-140, -74}, {230, 96}}, pal::kRed, "yes", 44);
    (void)yes;
    Button& no = wordButton(b, d, "ExitNoBtn", "NO", {{0.5f, 1}, {140, -74}, {230, 96}}, pal::kGreen, "", 44);
    clickHides(no, root);
    // The quit button was made with the main menu, before this screen existed, so its opening
    // click is added here. Without a menu or a button of that name, the question is built but
    // nothing here opens it.
    if (GameObject* quit = b.menu ? b.menu->findChild("QuitBtn") : nullptr)
        if (auto* btn = quit->getComponent<Button>()) clickShows(*btn, root);
}

}  // namespace

// Builds the menu screens in an order that matters, because each one links itself to buttons and
// screens made before it: worlds need the menu, the garage needs the worlds, and upgrades and the
// shop need the garage. Most links are guarded by null checks, so a changed order would not fail
// loudly but leave buttons that lead nowhere.
void buildMenus(Build& b) {
    buildMenuBackdrop(b);
    buildMainMenu(b);
    buildWorldPanel(b);
    // The second half of PLAY: buildMainMenu made it hide the menu, and now that the world panel
    // exists it can show it.
    if (GameObject* play = b.menu->findChild("PlayBtn"))
        if (auto* btn = play->getComponent<Button>()) clickShows(*btn, *b.worlds);
    buildGaragePanel(b);
    buildUpgradePanel(b);
    buildMenuShop(b);
    buildExitQuestion(b);
    // The garage is left out on purpose, since it has a stage and camera of its own that the sky
    // and hills would cover. The upgrade dialog opens over the garage and is left out for the same
    // reason.
    if (GameObject* backdrop = b.e.find("MenuBackdrop", true))
        b.follow.follow(*backdrop, {b.menu, b.worlds, b.menuShop, b.exitQuestion});
}

// Builds the strip of promotion tiles for the main menu and the fail screen. The root stays active
// all the time, and only the strip inside it follows those screens. Both b.menu and b.fail are
// read here, so their builders must run first.
void buildPromotions(Build& b) {
    GameObject& root = screen(b, "Promotions", order::kPromotions, true);
    GameObject& strip = ui::element(root, "MoreGames", {{0, 1}, {24, -20}, {250, 150}, {0, 1}});
    ui::label(strip, "MoreGamesCaption", "MORE GAMES", {{0, 0}, {0, 14}, {250, 30}, {0, 0.5f}}, 22, pal::kWhite,
              TextAlign::MiddleLeft);
    const Color tints[] = {pal::kGreen,   pal::kRed,       pal::kBlue,        pal::kOrange, colors::kTeal,
                           Color::hex(0x9aa6b8), Color::hex(0x5fa8e0), Color::hex(0xd9a55b), colors::kPurple};
    // Tints and icons are matched to promotions by index and have nine entries each, so extend
    // both, and the limit in the loop, together.
    const std::vector<Vec2> icons[] = {shapes::flag(),     shapes::star(),     shapes::bolt(),
                                       shapes::chevrons(), shapes::home(),     shapes::sparkle(),
                                       shapes::ring(0.4f), shapes::sparkle(5), shapes::upArrow()};
    int i = 0;
    for (const auto& promo : config::kPromotions) {
        // Stops before a tenth promotion could read past the end of the two arrays; any further
        // ones get no tile.
        if (i >= 9) break;
        // Tile 0 has a slot of its own; the others share the second one and one of them is shown.
        Place at{{0, 0}, {i == 0 ? 52.0f : 168.0f, 88}, {104, 104}};
        // The tiles are 104 wide, so the slots centred at 52 and 168 cover 0 to 104 and 116 to
        // 220, within the strip's 250.
        Button& tile = iconButton(strip, "adsfeature" + std::to_string(i), at, tints[i], icons[i], false);
        tile.getComponent<Image>()->cornerRadius = 24;
        clickCalls(b, tile, "BottonSound");
        // Passes the promotion's id, not its index, so a tap still names the right one if the list
        // is reordered.
        clickCalls(b, tile, "bannerad", {std::string(promo.id)});
        // Each tile starts hidden, because those sharing the second slot would otherwise be
        // stacked on one another. The controller receives them in index order to choose which to
        // show.
        tile.gameObject().setActive(false);
        b.gm.adsfeature.emplace_back(&tile.gameObject());
        ++i;
    }
    b.follow.follow(strip, {b.menu, b.fail});
}

}  // namespace kestrava::content::scene
