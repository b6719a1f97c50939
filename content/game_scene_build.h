// Shared pieces of the game scene's builder: the objects one part of the
// scene hands to another, the house widgets and the icon shapes.
#pragma once

#include <string>
#include <vector>

#include "content/game_scene_widgets.h"
#include "engine/ui/ui_builder.h"
#include "gameflow/GameManager.h"

namespace kestrava::content::scene {

using kes::Button;
using kes::Color;
using kes::Image;
using kes::Text;
using kes::TextAlign;
using kes::Vec2;
using kes::ui::Place;

/// Canvas drawing order of the scene's screens, back to front.
namespace order {
inline constexpr int kMenuBackdrop = 0, kMenu = 10, kWorlds = 11, kGarage = 12, kUpgrades = 13, kMenuShop = 14,
                     kHud = 20, kPromotions = 50, kPause = 30, kRunShop = 31, kRevive = 32, kFail = 33,
                     kTeleport = 40, kRewards = 55, kExit = 60, kLoading = 100;
}

/// House colours beyond the engine's palette.
namespace colors {
inline constexpr Color kCoin = Color::hex(0xffc928);
inline constexpr Color kCoinEdge = Color::hex(0xb7791f);
inline constexpr Color kGem = Color::hex(0xe040b0);
inline constexpr Color kGemDark = Color::hex(0x8a1468);
inline constexpr Color kPurple = Color::hex(0x8e44d8);
inline constexpr Color kTeal = Color::hex(0x1fb5a8);
inline constexpr Color kDim = Color::hex(0x0b1020, 0.62f);
inline constexpr Color kDialog = Color::hex(0x22345a, 0.96f);
inline constexpr Color kCard = Color::hex(0x2f4778);
inline constexpr Color kOutline = Color::hex(0x0e1424, 0.85f);
}  // namespace colors

/// What the scene's parts share while the scene is built.
struct Build {
    kes::Engine& e;
    GameManager& gm;
    PanelFollow& follow;
    kes::GameObject* menu = nullptr;
    kes::GameObject* worlds = nullptr;
    kes::GameObject* garage = nullptr;
    kes::GameObject* upgrades = nullptr;
    kes::GameObject* menuShop = nullptr;
    kes::GameObject* exitQuestion = nullptr;
    kes::GameObject* hud = nullptr;
    kes::GameObject* pause = nullptr;
    kes::GameObject* runShop = nullptr;
    kes::GameObject* revive = nullptr;
    kes::GameObject* fail = nullptr;
    kes::GameObject* teleport = nullptr;
    kes::GameObject* loading = nullptr;
    Button* pauseButton = nullptr;
    Button* resumeButton = nullptr;
};

// --- the parts (game_scene_menus.cpp, game_scene_run.cpp)
void buildMenus(Build& b);
void buildRunScreens(Build& b);
void buildPromotions(Build& b);
/// The gift on the main menu and its screen (rewards_content.cpp).
void buildTimedRewards(Build& b);
/// The EXTRAS panel of the main menu (game_scene_extras.cpp).
void buildExtras(Build& b);

// --- widgets (game_scene_art.cpp)

/// The screen root of one panel: a canvas, inactive unless `shown`.
kes::GameObject& screen(Build& b, const std::string& name, int sortingOrder, bool shown);
/// A full-screen shade that also keeps presses off what lies beneath.
Image& shade(kes::GameObject& parent, const std::string& name, Color color = colors::kDim);
/// A centred dialog box.
Image& dialog(kes::GameObject& parent, const std::string& name, Vec2 size, Vec2 offset = {0, 0});
/// A chunky button that plays the click and sends a command word.
Button& wordButton(Build& b, kes::GameObject& parent, const std::string& name, const std::string& text,
                   const Place& at, Color color, const std::string& word, float fontSize = 34);
/// A chunky button with a white icon on it instead of a text.
Button& iconButton(kes::GameObject& parent, const std::string& name, const Place& at, Color color,
                   std::vector<Vec2> icon, bool round = true);
/// A card-shaped purchase button whose first child's first child is its icon
/// (the controller greys that icon once the item is bought).
Button& shopButton(kes::GameObject& parent, const std::string& name, const Place& at, Color color,
                   std::vector<Vec2> icon);
/// One item of a power-up shop, and the card it becomes.
struct ShopItem {
    const char* name;
    const char* title;
    const char* about;
    const char* word;
    std::vector<Vec2> icon;
    Color color;
    int amount;
    bool gems;
    Ref<Button>* field;
};
/// Sizes of a shop card: the menu's cards are larger than the run's.
struct ShopCardLook {
    Vec2 size;
    float nameY, nameW, nameH, nameFont;
    float aboutY, aboutW, aboutH, aboutFont;
    Vec2 tagSize;
    float tagY, tagFont;
};
/// A purchase card that says its item's word when tapped, and is kept in the item's field.
Button& shopCard(Build& b, kes::GameObject& parent, const ShopItem& item, Vec2 offset, const ShopCardLook& look);
void clickShows(Button& button, kes::GameObject& target);
void clickHides(Button& button, kes::GameObject& target);
void clickCalls(Build& b, Button& button, const std::string& op, std::vector<kes::Json> args = {});
void clickSays(Build& b, Button& button, const std::string& word);

/// A gold coin drawn from two discs.
Image& coinIcon(kes::GameObject& parent, const std::string& name, const Place& at);
Image& gemIcon(kes::GameObject& parent, const std::string& name, const Place& at);
/// A padlock: a body with a keyhole under a shackle.
kes::GameObject& lockIcon(kes::GameObject& parent, const std::string& name, const Place& at, Color color = Color::hex(0xf4c542));
/// A rounded pill with a coin or gem and a number; the number's label is named `valueName`.
Text& balancePill(kes::GameObject& parent, const std::string& name, const std::string& valueName, const Place& at,
                  bool gems);
/// A price tag inside a button: an icon and the amount, whose label is named `valueName`.
Text& priceTag(kes::GameObject& button, const std::string& valueName, const std::string& amount, bool gems,
               float fontSize = 32);
/// A message on a dark pill (the pill shows exactly while the message does), hidden at first.
Text& toast(Build& b, kes::GameObject& parent, const std::string& name, const std::string& text, const Place& at,
            float fontSize);
/// A label whose text follows a stored number.
Text& storedNumber(kes::GameObject& parent, const std::string& name, const std::string& key, const Place& at,
                   float fontSize, TextAlign align);
/// A top bar with a back button and a title; returns the back button.
Button& topBar(Build& b, kes::GameObject& parent, const std::string& prefix, const std::string& title);

/// Icon shapes, points 0..1 across their box from the top left.
namespace shapes {
std::vector<Vec2> gem();
std::vector<Vec2> fuelCan();
std::vector<Vec2> magnet();
std::vector<Vec2> bolt();
std::vector<Vec2> upArrow();
std::vector<Vec2> sparkle(int points = 4, float inner = 0.28f);
std::vector<Vec2> speaker();
std::vector<Vec2> cross(float thickness = 0.2f);
std::vector<Vec2> star();
std::vector<Vec2> podium();
std::vector<Vec2> ribbon();
std::vector<Vec2> home();
std::vector<Vec2> restart();
std::vector<Vec2> share();
std::vector<Vec2> video();
std::vector<Vec2> shackle();
std::vector<Vec2> plus(float thickness = 0.24f);
/// Icons drawn from several polygons.
using Shape = std::vector<std::vector<Vec2>>;
Shape engine();
Shape coilSpring();
Shape tyre();
Shape doubleChevrons();
std::vector<Vec2> ring(float inner = 0.55f);
std::vector<Vec2> chevrons();
std::vector<Vec2> flag();
std::vector<Vec2> pedal(bool throttle);
std::vector<Vec2> needle();
std::vector<Vec2> arc(float fromDeg, float toDeg, float inner, float outer, int steps = 24);
}  // namespace shapes

}  // namespace kestrava::content::scene
