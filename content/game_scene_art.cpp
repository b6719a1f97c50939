// The game scene's house widgets and icon shapes.
#include <cmath>
#include <nlohmann/json.hpp>

#include "content/game_scene_build.h"
#include "engine/core/object.h"
#include "runstate/keys.h"

namespace kestrava::content::scene {

using kes::GameObject;
using kes::RectTransform;
namespace ui = kes::ui;

// A hidden screen is still fully built, so its children can be wired up before it is first shown.
GameObject& screen(Build& b, const std::string& name, int sortingOrder, bool shown) {
    GameObject& o = ui::canvas(b.e, name, sortingOrder);
    o.setActive(shown);
    return o;
}

// The place is left empty because stretch() then fits the image to its parent.
Image& shade(GameObject& parent, const std::string& name, Color color) {
    Image& im = ui::image(parent, name, {}, color);
    im.gameObject().getComponent<RectTransform>()->stretch();
    return im;
}

// Alpha is forced to 1 after the panel is made, so a dialog is opaque whatever alpha kDialog
// carries.
Image& dialog(GameObject& parent, const std::string& name, Vec2 size, Vec2 offset) {
    Image& im = ui::panel(parent, name, {{0.5f, 0.5f}, offset, size}, colors::kDialog, 30);
    im.color.a = 1;
    im.bottomTint = Color{0.72f, 0.76f, 0.86f, 1};
    im.outlineWidth = 5;
    im.outlineColor = Color{1, 1, 1, 0.22f};
    im.shadowOffset = {0, 12};
    im.shadowColor = Color{0, 0, 0, 0.4f};
    return im;
}

// The handler keeps a Ref instead of the raw reference, because the button may outlive its target.
// Once the target is gone, get() gives null and the click does nothing.
void clickShows(Button& button, GameObject& target) {
    kes::Ref<GameObject> t(&target);
    button.addClick([t] {
        if (GameObject* o = t.get()) o->setActive(true);
    });
}

void clickHides(Button& button, GameObject& target) {
    kes::Ref<GameObject> t(&target);
    button.addClick([t] {
        if (GameObject* o = t.get()) o->setActive(false);
    });
}

// The operation is bound by its name as a string, so renaming a controller method means changing
// the callers' strings too; the compiler will not catch a mismatch.
void clickCalls(Build& b, Button& button, const std::string& op, std::vector<kes::Json> args) {
    button.addClickCall(b.gm, op, std::move(args));
}

void clickSays(Build& b, Button& button, const std::string& word) { button.addClickCall(b.gm, "BtnClick", {word}); }

// Each click first calls BottonSound and then, if a word was given, BtnClick with that word. An
// empty word leaves a button that only sounds, for callers that add their own action.
Button& wordButton(Build& b, GameObject& parent, const std::string& name, const std::string& text, const Place& at,
                   Color color, const std::string& word, float fontSize) {
    Button& btn = ui::button(parent, name, text, at, color, fontSize);
    clickCalls(b, btn, "BottonSound");
    if (!word.empty()) clickSays(b, btn, word);
    return btn;
}

// The icon is a square of 0.62 times the shorter side, so it keeps its proportions on an oblong
// button: a 78 by 78 button gets an icon of about 48. No click call is attached here, not even the
// sound; that is left to the caller.
Button& iconButton(GameObject& parent, const std::string& name, const Place& at, Color color, std::vector<Vec2> icon,
                   bool round) {
    Button& btn = ui::button(parent, name, "", at, color);
    auto* im = btn.getComponent<Image>();
    if (round) im->shape = kes::ImageShape::Ellipse;
    const float s = std::min(at.size.x, at.size.y) * 0.62f;
    Image& ic = ui::icon(btn.gameObject(), "Icon", {{0.5f, 0.5f}, {0, 0}, {s, s}}, std::move(icon), ui::palette::kWhite);
    ic.outlineWidth = 2.5f;
    ic.outlineColor = Color{0.05f, 0.07f, 0.12f, 0.45f};
    return btn;
}

Button& shopButton(GameObject& parent, const std::string& name, const Place& at, Color color, std::vector<Vec2> icon) {
    Button& btn = ui::button(parent, name, "", at, colors::kCard);
    btn.getComponent<Image>()->cornerRadius = 24;
    // The disc is limited by both width and height so that the texts below it keep their room. A
    // 200 by 300 card gives min(120, 126) = 120, and the centre offset of 18 + 60 = 78 leaves 18
    // units above the disc.
    const float d = std::min(at.size.x * 0.6f, at.size.y * 0.42f);
    Image& frame = ui::image(btn.gameObject(), "Frame", {{0.5f, 0}, {0, 18 + d * 0.5f}, {d, d}}, color);
    frame.shape = kes::ImageShape::Ellipse;
    frame.bottomTint = Color{0.75f, 0.75f, 0.75f, 1};
    frame.outlineWidth = 4;
    frame.outlineColor = Color{1, 1, 1, 0.75f};
    // The disc lies over the button, so it must not take the pointer itself.
    frame.raycastTarget = false;
    Image& ic = ui::icon(frame.gameObject(), "Icon", {{0.5f, 0.5f}, {0, 0}, {d * 0.6f, d * 0.6f}}, std::move(icon),
                         ui::palette::kWhite);
    ic.outlineWidth = 2.5f;
    ic.outlineColor = Color{0.05f, 0.07f, 0.12f, 0.45f};
    return btn;
}

// Two ellipses, the inner one 0.56 times the size of the outer. Neither takes the pointer, so a
// coin can sit on a button without blocking its clicks.
Image& coinIcon(GameObject& parent, const std::string& name, const Place& at) {
    Image& c = ui::image(parent, name, at, colors::kCoin);
    c.shape = kes::ImageShape::Ellipse;
    c.bottomTint = Color{0.85f, 0.72f, 0.5f, 1};
    c.outlineWidth = 3;
    c.outlineColor = colors::kCoinEdge;
    c.raycastTarget = false;
    Image& inner = ui::image(c.gameObject(), "Rim", {{0.5f, 0.5f}, {0, 0}, {at.size.x * 0.56f, at.size.y * 0.56f}},
                             Color{1, 0.93f, 0.55f, 1});
    inner.shape = kes::ImageShape::Ellipse;
    inner.outlineWidth = 2;
    inner.outlineColor = Color::hex(0xd99a1e);
    inner.raycastTarget = false;
    return c;
}

Image& gemIcon(GameObject& parent, const std::string& name, const Place& at) {
    Image& g = ui::icon(parent, name, at, shapes::gem(), colors::kGem);
    g.bottomTint = Color{0.62f, 0.35f, 0.62f, 1};
    g.outlineWidth = 3;
    g.outlineColor = colors::kGemDark;
    // The shine has the full size of the gem, not the size of the highlight, so its points use the
    // same 0 to 1 coordinates as the gem outline.
    Image& shine = ui::icon(g.gameObject(), "Shine", {{0.5f, 0.5f}, {0, 0}, at.size},
                            {{0.3f, 0.18f}, {0.5f, 0.18f}, {0.42f, 0.38f}, {0.2f, 0.38f}}, Color{1, 1, 1, 0.6f});
    (void)shine;
    return g;
}

GameObject& lockIcon(GameObject& parent, const std::string& name, const Place& at, Color color) {
    GameObject& root = ui::element(parent, name, at);
    Image& arcImg = ui::icon(root, "Shackle", {{0.5f, 0.5f}, {0, 0}, at.size}, shapes::shackle(), Color::hex(0xc9ced8));
    arcImg.outlineWidth = 2.5f;
    arcImg.outlineColor = colors::kOutline;
    // The body hangs from the bottom edge and is 0.52 of the height, so its top is at 0.48. The
    // shackle's legs reach down to 0.5, and the body, added later, covers their ends; changing
    // either number alone can open a gap.
    Image& body = ui::image(root, "Body", {{0.5f, 1}, {0, 0}, {at.size.x * 0.78f, at.size.y * 0.52f}, {0.5f, 1}}, color, 8);
    body.bottomTint = Color{0.8f, 0.7f, 0.5f, 1};
    body.outlineWidth = 3;
    body.outlineColor = colors::kOutline;
    body.raycastTarget = false;
    Image& hole = ui::image(body.gameObject(), "Keyhole", {{0.5f, 0.5f}, {0, 0}, {at.size.x * 0.14f, at.size.y * 0.2f}},
                            colors::kOutline, 4);
    hole.raycastTarget = false;
    return root;
}

// The icon is 12 less than the pill's height, leaving 6 around it. For a pill of 220 by 60 the
// icon is 48 wide and ends at 54; the label is 220 - 48 - 30 = 142 wide, ends 18 from the right
// and so starts at 60. The label is returned for the caller to update.
Text& balancePill(GameObject& parent, const std::string& name, const std::string& valueName, const Place& at,
                  bool gems) {
    Image& pill = ui::panel(parent, name, at, Color::hex(0x101a30, 0.72f), at.size.y * 0.5f);
    pill.raycastTarget = false;
    const float d = at.size.y - 12;
    Place icon{{0, 0.5f}, {6 + d * 0.5f, 0}, {d, d}};
    if (gems)
        gemIcon(pill.gameObject(), "GemIcon", icon);
    else
        coinIcon(pill.gameObject(), "CoinIcon", icon);
    Text& value = ui::label(pill.gameObject(), valueName, "0", {{1, 0.5f}, {-18, 0}, {at.size.x - d - 30, at.size.y}, {1, 0.5f}},
                            at.size.y * 0.56f, ui::palette::kWhite, TextAlign::MiddleRight);
    // Big balances never run over the coin: shortened, then smaller.
    value.shortNumbers = value.shrinkToFit = true;
    return value;
}

Text& priceTag(GameObject& button, const std::string& valueName, const std::string& amount, bool gems, float fontSize) {
    GameObject& row = ui::element(button, valueName + "Row", {{0.5f, 0.5f}, {0, 0}, {0, 0}});
    row.getComponent<RectTransform>()->stretch(6);
    const float d = fontSize * 1.05f;
    Place icon{{0, 0.5f}, {14 + d * 0.5f, 0}, {d, d}};
    if (gems)
        gemIcon(row, "GemIcon", icon);
    else
        coinIcon(row, "CoinIcon", icon);
    Text& t = ui::label(row, valueName, amount, {{1, 0.5f}, {-12, 0}, {0, 0}, {1, 0.5f}}, fontSize, ui::palette::kWhite,
                        TextAlign::MiddleCenter);
    auto* rt = t.gameObject().getComponent<RectTransform>();
    // Replaces the placement given to the label above. With the anchors at both ends, size is
    // added to the row's own size, so the negative width cuts space out for the icon. At font size
    // 40, d is 42: the label is 66 narrower than the row and shifted right by 27, so it starts at
    // 60, just past the icon's end at 56, and stops 6 before the right edge.
    rt->anchorMin = {0, 0}, rt->anchorMax = {1, 1}, rt->pivot = {0.5f, 0.5f};
    rt->size = {-(d + 24), 0}, rt->offset = {(d + 12) * 0.5f, 0};
    return t;
}

// Builds one card from its item and stores the button through it.field, which therefore must not
// be null. A click sends only the item's word; the amount is used here just as the text of the
// price, so changing it does not by itself change what a purchase costs.
Button& shopCard(Build& b, GameObject& parent, const ShopItem& it, Vec2 offset, const ShopCardLook& look) {
    Button& btn = shopButton(parent, it.name, {{0.5f, 0.5f}, offset, look.size}, it.color, it.icon);
    clickCalls(b, btn, "BottonSound");
    clickSays(b, btn, it.word);
    GameObject& o = btn.gameObject();
    ui::label(o, "ItemName", it.title, {{0.5f, 0}, {0, look.nameY}, {look.nameW, look.nameH}}, look.nameFont);
    ui::label(o, "ItemAbout", it.about, {{0.5f, 0}, {0, look.aboutY}, {look.aboutW, look.aboutH}}, look.aboutFont,
              Color::hex(0xbfe3ff))
        .bold = false;
    GameObject& tag = ui::element(o, "ItemPrice", {{0.5f, 1}, {0, look.tagY}, look.tagSize});
    Image& tagBg = ui::image(tag, "", {}, Color::hex(0x101a30, 0.6f), 20);
    tagBg.raycastTarget = false;
    priceTag(tag, "ItemPriceText", std::to_string(it.amount), it.gems, look.tagFont);
    *it.field = &btn;
    return btn;
}

// Callers switch only the returned text on and off; the follower makes the backing match. Both
// start hidden, so neither shows before the first message.
Text& toast(Build& b, GameObject& parent, const std::string& name, const std::string& text, const Place& at,
            float fontSize) {
    // The backing is a sibling drawn first; it shows exactly while the message does.
    Image& back = ui::panel(parent, name + "Back", at, Color::hex(0x101a30, 0.94f), at.size.y * 0.5f);
    back.outlineWidth = 3;
    back.outlineColor = ui::palette::kRed;
    back.raycastTarget = false;
    Text& t = ui::label(parent, name, text, at, fontSize, ui::palette::kRed);
    t.outlineWidth = fontSize * 0.08f;
    t.gameObject().setActive(false);
    back.gameObject().setActive(false);
    b.follow.follow(back.gameObject(), {&t.gameObject()});
    return t;
}

// The "0" is a placeholder; the attached component is given the key of the stored value to show.
Text& storedNumber(GameObject& parent, const std::string& name, const std::string& key, const Place& at, float fontSize,
                   TextAlign align) {
    Text& t = ui::label(parent, name, "0", at, fontSize, ui::palette::kWhite, align);
    t.gameObject().addComponent<StoredNumberLabel>().key = key;
    return t;
}

// The prefix goes into the children's names, which keeps several bars apart when looked up by
// name: "Worlds" yields "WorldsBackBtn", a name the focus table searches for. The returned back
// button only sounds so far, so the caller must add where it leads.
Button& topBar(Build& b, GameObject& parent, const std::string& prefix, const std::string& title) {
    Image& bar = ui::image(parent, prefix + "TopBar", {{0.5f, 0}, {0, 0}, {0, 96}, {0.5f, 0}}, Color::hex(0x101a30, 0.55f));
    auto* rt = bar.gameObject().getComponent<RectTransform>();
    // Anchored to both upper corners, so the width of 0 means the full width of the parent.
    rt->anchorMin = {0, 0}, rt->anchorMax = {1, 0};
    bar.raycastTarget = false;
    Button& back = iconButton(bar.gameObject(), prefix + "BackBtn", {{0, 0.5f}, {62, 0}, {78, 78}}, ui::palette::kOrange,
                              ui::arrowIcon(false));
    clickCalls(b, back, "BottonSound");
    Text& t = ui::label(bar.gameObject(), prefix + "Title", title, {{0, 0.5f}, {124, 0}, {560, 80}, {0, 0.5f}}, 42,
                        ui::palette::kYellow, TextAlign::MiddleLeft);
    t.outlineWidth = 5;
    // Offsets run from the right edge. The coin number ends at 300 and its coin spans 284 to 240;
    // the gem number spans 220 to 70 and its gem 62 to 18. Widening the gem number by more than 20
    // would run it into the coin.
    storedNumber(bar.gameObject(), prefix + "Coins", std::string(keys::kScore),
                 {{1, 0.5f}, {-300, 0}, {190, 60}, {1, 0.5f}}, 32, TextAlign::MiddleRight);
    coinIcon(bar.gameObject(), prefix + "CoinIcon", {{1, 0.5f}, {-262, 0}, {44, 44}});
    storedNumber(bar.gameObject(), prefix + "Gems", std::string(keys::kGems),
                 {{1, 0.5f}, {-70, 0}, {150, 60}, {1, 0.5f}}, 32, TextAlign::MiddleRight);
    gemIcon(bar.gameObject(), prefix + "GemIcon", {{1, 0.5f}, {-40, 0}, {44, 44}});
    return back;
}

// --- shapes

namespace shapes {

// Outlines a band of a ring in a unit box whose y grows downwards; the minus before the sine makes
// 90 degrees point up and angles run anticlockwise. Radii are fractions of half the box, so 1
// touches its edge. The outer edge is walked forwards and the inner one backwards, which closes
// the outline without crossing itself. This gives 2 * (steps + 1) points, and steps must be at
// least 1 because it is a divisor.
std::vector<Vec2> arc(float fromDeg, float toDeg, float inner, float outer, int steps) {
    std::vector<Vec2> out;
    auto at = [](float deg, float r) {
        const float a = deg * kes::kDeg2Rad;
        return Vec2{0.5f + std::cos(a) * r * 0.5f, 0.5f - std::sin(a) * r * 0.5f};
    };
    for (int i = 0; i <= steps; ++i) out.push_back(at(fromDeg + (toDeg - fromDeg) * float(i) / float(steps), outer));
    for (int i = steps; i >= 0; --i) out.push_back(at(fromDeg + (toDeg - fromDeg) * float(i) / float(steps), inner));
    return out;
}

std::vector<Vec2> gem() { return {{0.26f, 0.12f}, {0.74f, 0.12f}, {0.96f, 0.38f}, {0.5f, 0.94f}, {0.04f, 0.38f}}; }

std::vector<Vec2> fuelCan() {
    // A jerry can: the spout leaning out at the top left, the handle block at the top right.
    return {{0.14f, 0.38f}, {0.26f, 0.26f}, {0.12f, 0.14f}, {0.2f, 0.05f}, {0.36f, 0.21f}, {0.48f, 0.21f},
            {0.48f, 0.08f}, {0.86f, 0.08f}, {0.86f, 0.94f}, {0.14f, 0.94f}};
}

std::vector<Vec2> magnet() {
    // A horseshoe: two legs joined by a half ring at the bottom.
    std::vector<Vec2> out{{0.1f, 0.08f}, {0.36f, 0.08f}};
    const Vec2 c{0.5f, 0.55f};
    // The inner edge runs from the left leg at x = 0.36 through the bottom at y = 0.69 to the
    // right leg at 0.64. The radius of 0.14 has to match those leg edges, as 0.4 does for the
    // outer edge at 0.1 and 0.9.
    for (int i = 0; i <= 12; ++i) {
        float a = kes::kPi * (1 - float(i) / 12);
        out.push_back({c.x + std::cos(a) * 0.14f, c.y + std::sin(a) * 0.14f});
    }
    out.push_back({0.64f, 0.08f});
    out.push_back({0.9f, 0.08f});
    // Back the other way, right to left, so that the last point (0.1, 0.55) closes straight up to
    // the first.
    for (int i = 0; i <= 12; ++i) {
        float a = kes::kPi * float(i) / 12;
        out.push_back({c.x + std::cos(a) * 0.4f, c.y + std::sin(a) * 0.4f});
    }
    return out;
}

std::vector<Vec2> bolt() {
    return {{0.6f, 0.04f}, {0.18f, 0.56f}, {0.46f, 0.56f}, {0.36f, 0.96f}, {0.82f, 0.4f}, {0.54f, 0.4f}, {0.66f, 0.04f}};
}

std::vector<Vec2> upArrow() {
    return {{0.5f, 0.06f}, {0.9f, 0.48f}, {0.64f, 0.48f}, {0.64f, 0.94f}, {0.36f, 0.94f}, {0.36f, 0.48f}, {0.1f, 0.48f}};
}

// Even points lie at 0.48 from the centre and odd ones at inner, which is measured in box units,
// not as a share of 0.48. The quarter turn subtracted from the angle puts the first tip at the
// top. Five points make ten corners, 36 degrees apart.
std::vector<Vec2> sparkle(int points, float inner) {
    std::vector<Vec2> out;
    for (int i = 0; i < points * 2; ++i) {
        float a = kes::kPi * float(i) / float(points) - kes::kPi / 2;
        float r = i % 2 == 0 ? 0.48f : inner;
        out.push_back({0.5f + std::cos(a) * r, 0.5f + std::sin(a) * r});
    }
    return out;
}

std::vector<Vec2> speaker() {
    return {{0.08f, 0.36f}, {0.3f, 0.36f}, {0.58f, 0.1f}, {0.58f, 0.9f}, {0.3f, 0.64f}, {0.08f, 0.64f}};
}

std::vector<Vec2> cross(float t) {
    // Two bars at right angles, turned by 45 degrees.
    const float a = 0.5f - t * 0.5f, b = 0.5f + t * 0.5f;
    std::vector<Vec2> plusShape{{a, 0.08f}, {b, 0.08f}, {b, a}, {0.92f, a}, {0.92f, b}, {b, b},
                                {b, 0.92f}, {a, 0.92f}, {a, b}, {0.08f, b}, {0.08f, a}, {a, a}};
    // Turns each point about the centre of the box; k is the sine and cosine of 45 degrees. With t
    // = 0.2 the corner (0.4, 0.08) is (-0.1, -0.42) from the centre and moves to about (0.73,
    // 0.13).
    for (auto& p : plusShape) {
        Vec2 d{p.x - 0.5f, p.y - 0.5f};
        const float k = 0.70710678f;
        p = {0.5f + (d.x - d.y) * k, 0.5f + (d.x + d.y) * k};
    }
    return plusShape;
}

std::vector<Vec2> plus(float t) {
    const float a = 0.5f - t * 0.5f, b = 0.5f + t * 0.5f;
    return {{a, 0.08f}, {b, 0.08f}, {b, a}, {0.92f, a}, {0.92f, b}, {b, b},
            {b, 0.92f}, {a, 0.92f}, {a, b}, {0.08f, b}, {0.08f, a}, {a, a}};
}

std::vector<Vec2> star() { return sparkle(5, 0.2f); }

std::vector<Vec2> podium() {
    return {{0.04f, 0.92f}, {0.04f, 0.56f}, {0.34f, 0.56f}, {0.34f, 0.22f}, {0.66f, 0.22f},
            {0.66f, 0.44f}, {0.96f, 0.44f}, {0.96f, 0.92f}};
}

std::vector<Vec2> ribbon() {
    return {{0.3f, 0.04f}, {0.46f, 0.04f}, {0.5f, 0.4f}, {0.54f, 0.04f}, {0.7f, 0.04f}, {0.62f, 0.5f}, {0.38f, 0.5f}};
}

std::vector<Vec2> home() {
    return {{0.5f, 0.08f}, {0.94f, 0.5f}, {0.8f, 0.5f}, {0.8f, 0.92f}, {0.6f, 0.92f}, {0.6f, 0.66f},
            {0.4f, 0.66f}, {0.4f, 0.92f}, {0.2f, 0.92f}, {0.2f, 0.5f}, {0.06f, 0.5f}};
}

std::vector<Vec2> restart() {
    // Three quarters of a ring ending in an arrow head.
    std::vector<Vec2> out = arc(120, 400, 0.5f, 0.8f, 20);
    // The arrow head sits at the start of the arc (120 degrees), pointing along the turn.
    const float a = 120 * kes::kDeg2Rad;
    // The band's radii of 0.5 and 0.8 are halved inside arc() to 0.25 and 0.4, so 0.325 is its
    // middle. The head's base runs from 0.15 to 0.5, wider than the band on both sides, and its
    // tip points clockwise into the gap between the two ends.
    const Vec2 mid{0.5f + std::cos(a) * 0.325f, 0.5f - std::sin(a) * 0.325f};
    const Vec2 out1{0.5f + std::cos(a) * 0.5f, 0.5f - std::sin(a) * 0.5f};
    const Vec2 in1{0.5f + std::cos(a) * 0.15f, 0.5f - std::sin(a) * 0.15f};
    const Vec2 tip{mid.x + std::sin(a) * 0.22f, mid.y + std::cos(a) * 0.22f};
    // Placed at the front because the arc ends on its inner edge at 120 degrees and begins on its
    // outer edge there. The order in1, tip, out1 joins the two; any other order would make the
    // outline cross itself.
    out.insert(out.begin(), {in1, tip, out1});
    return out;
}

std::vector<Vec2> share() {
    return {{0.5f, 0.04f}, {0.82f, 0.34f}, {0.6f, 0.34f}, {0.6f, 0.66f}, {0.4f, 0.66f}, {0.4f, 0.34f}, {0.18f, 0.34f}};
}

std::vector<Vec2> video() {
    return {{0.06f, 0.24f}, {0.64f, 0.24f}, {0.64f, 0.4f}, {0.94f, 0.22f}, {0.94f, 0.78f},
            {0.64f, 0.6f},  {0.64f, 0.76f}, {0.06f, 0.76f}};
}

std::vector<Vec2> shackle() {
    // The upper half of a ring with straight legs, above a lock body.
    std::vector<Vec2> out{{0.22f, 0.5f}};
    // The outer edge goes over the top from left to right, peaking at y = 0.08, and the second
    // loop returns along the inner edge, peaking at 0.22. The band is thus 0.14 thick both at the
    // top and in the legs.
    for (int i = 0; i <= 14; ++i) {
        float a = kes::kPi * (1 - float(i) / 14);
        out.push_back({0.5f + std::cos(a) * 0.28f, 0.4f - std::sin(a) * 0.32f});
    }
    out.push_back({0.78f, 0.5f});
    out.push_back({0.64f, 0.5f});
    for (int i = 14; i >= 0; --i) {
        float a = kes::kPi * (1 - float(i) / 14);
        out.push_back({0.5f + std::cos(a) * 0.14f, 0.4f - std::sin(a) * 0.18f});
    }
    out.push_back({0.36f, 0.5f});
    return out;
}

Shape engine() {
    // An engine block seen from the side: filler cap on top, mount on the left, fan on the right.
    return {{{0.06f, 0.42f}, {0.16f, 0.42f}, {0.16f, 0.32f}, {0.3f, 0.32f}, {0.3f, 0.22f}, {0.42f, 0.22f},
             {0.42f, 0.14f}, {0.3f, 0.14f}, {0.3f, 0.06f}, {0.7f, 0.06f}, {0.7f, 0.14f}, {0.58f, 0.14f},
             {0.58f, 0.22f}, {0.76f, 0.22f}, {0.76f, 0.4f}, {0.84f, 0.4f}, {0.84f, 0.3f}, {0.96f, 0.3f},
             {0.96f, 0.8f}, {0.84f, 0.8f}, {0.84f, 0.66f}, {0.76f, 0.66f}, {0.76f, 0.9f}, {0.3f, 0.9f},
             {0.16f, 0.76f}, {0.16f, 0.66f}, {0.06f, 0.66f}}};
}

Shape coilSpring() {
    // Two plates with four slanted coils between them.
    Shape out{{{0.2f, 0.05f}, {0.8f, 0.05f}, {0.8f, 0.15f}, {0.2f, 0.15f}},
              {{0.2f, 0.85f}, {0.8f, 0.85f}, {0.8f, 0.95f}, {0.2f, 0.95f}}};
    // Each coil is a slanted strip 0.08 thick, lower on the left, with 0.06 between neighbours.
    // The centres run from 0.29 to 0.71, so the coils reach from 0.19 to 0.81 and stay clear of
    // the plates at 0.15 and 0.85.
    for (int i = 0; i < 4; ++i) {
        const float c = 0.29f + 0.14f * float(i);
        out.push_back({{0.24f, c + 0.02f}, {0.76f, c - 0.1f}, {0.76f, c - 0.02f}, {0.24f, c + 0.1f}});
    }
    return out;
}

Shape tyre() {
    std::vector<Vec2> hub;
    for (int i = 0; i < 24; ++i) {
        const float a = 2 * kes::kPi * float(i) / 24;
        hub.push_back({0.5f + std::cos(a) * 0.17f, 0.5f + std::sin(a) * 0.17f});
    }
    // Two separate polygons: the ring's hole has a radius of 0.3 and the hub one of 0.17, so a gap
    // of 0.13 stays open between them.
    return {ring(0.6f), hub};
}

// The copies end up 0.36 apart while each arm is 0.22 wide, which leaves 0.14 between them: along
// the top the first spans 0.04 to 0.26 and the second 0.40 to 0.62.
Shape doubleChevrons() {
    std::vector<Vec2> one = chevrons(), two = chevrons();
    for (auto& p : one) p.x -= 0.04f;
    for (auto& p : two) p.x += 0.32f;
    return {one, two};
}

// A full turn, so the first and last points of each edge coincide and the outline crosses from
// outer to inner edge along a single line at the top. That lets one polygon describe a shape with
// a hole.
std::vector<Vec2> ring(float inner) { return arc(90, 450, inner, 1.0f, 36); }

std::vector<Vec2> chevrons() {
    return {{0.08f, 0.14f}, {0.3f, 0.14f}, {0.6f, 0.5f}, {0.3f, 0.86f}, {0.08f, 0.86f}, {0.38f, 0.5f}};
}

std::vector<Vec2> flag() {
    return {{0.16f, 0.06f}, {0.86f, 0.2f}, {0.26f, 0.42f}, {0.26f, 0.94f}, {0.16f, 0.94f}};
}

// Both shapes widen towards the bottom; the throttle is the taller and narrower one.
std::vector<Vec2> pedal(bool throttle) {
    if (throttle) return {{0.2f, 0.04f}, {0.8f, 0.04f}, {0.92f, 0.96f}, {0.08f, 0.96f}};
    return {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.96f, 0.9f}, {0.04f, 0.9f}};
}

// Drawn pointing right, with its thick end around the centre of the box and a short tail behind
// it, so turning the image about its centre swings the tip on a radius of 0.4.
std::vector<Vec2> needle() { return {{0.5f, 0.47f}, {0.9f, 0.495f}, {0.9f, 0.505f}, {0.5f, 0.53f}, {0.44f, 0.5f}}; }

}  // namespace shapes

}  // namespace kestrava::content::scene
