// The gift on the main menu: its round button with the time left under it,
// the gift screen, the timed-reward component with its prize list, and the
// game's listener on its claims.
#include "content/game_scene_build.h"
#include "engine/core/object.h"
#include "services/TimedRewards.h"

namespace kestrava::content::scene {

using kes::GameObject;
namespace ui = kes::ui;
namespace pal = kes::ui::palette;

namespace {

/// A wrapped box with a bow, drawn inside `parent` at `at`.
void giftIcon(GameObject& parent, const std::string& name, const Place& at) {
    GameObject& g = ui::element(parent, name, at);
    auto part = [&](const char* n, std::vector<Vec2> pts, Color c) {
        Image& im = ui::icon(g, n, {{0, 0}, {0, 0}, at.size, {0, 0}}, std::move(pts), c);
        im.outlineWidth = 2;
        im.outlineColor = colors::kOutline;
    };
    part("BowLeft", {{0.5f, 0.3f}, {0.2f, 0.08f}, {0.18f, 0.3f}}, pal::kYellow);
    part("BowRight", {{0.5f, 0.3f}, {0.82f, 0.3f}, {0.8f, 0.08f}}, pal::kYellow);
    part("Box", {{0.14f, 0.46f}, {0.86f, 0.46f}, {0.86f, 0.94f}, {0.14f, 0.94f}}, pal::kRed);
    part("Lid", {{0.06f, 0.28f}, {0.94f, 0.28f}, {0.94f, 0.48f}, {0.06f, 0.48f}}, Color::hex(0xff6f5a));
    part("Ribbon", {{0.43f, 0.28f}, {0.57f, 0.28f}, {0.57f, 0.94f}, {0.43f, 0.94f}}, pal::kYellow);
}

}  // namespace

void buildTimedRewards(Build& b) {
    // The screen.
    GameObject& root = screen(b, "TimedRewardPanel", order::kRewards, false);
    shade(root, "TimedRewardShade");
    Image& box = dialog(root, "TimedRewardDialog", {760, 600});
    GameObject& d = box.gameObject();
    ui::label(d, "TimedRewardTitle", "FREE GIFT", {{0.5f, 0}, {0, 62}, {600, 70}}, 52, pal::kYellow).outlineWidth = 5;
    Button& close = iconButton(d, "TimedRewardCloseBtn", {{1, 0}, {-20, 20}, {72, 72}, {1, 0}}, pal::kRed, shapes::cross());
    clickCalls(b, close, "BottonSound");
    clickHides(close, root);
    giftIcon(d, "TimedRewardGift", {{0.5f, 0}, {0, 168}, {120, 120}});
    Text& status = ui::label(d, "TimedRewardStatus", "", {{0.5f, 0}, {0, 246}, {640, 36}}, 26, Color::hex(0xbfe3ff));
    Text& countdown = ui::label(d, "TimedRewardCountdown", "", {{0.5f, 0}, {0, 298}, {500, 70}}, 60, pal::kWhite);
    Button& claim = ui::button(d, "TimedRewardClaimBtn", "OPEN GIFT", {{0.5f, 0}, {0, 384}, {320, 90}}, pal::kGreen, 40);
    clickCalls(b, claim, "BottonSound");
    Text& result = ui::label(d, "TimedRewardResult", "", {{0.5f, 0}, {0, 452}, {660, 40}}, 30, pal::kYellow);
    // The listener only logs what a gift holds, so the screen promises nothing more.
    Text& note = ui::label(d, "TimedRewardNote", "Opened gifts go to your gift log; they do not add coins or gems.",
                           {{0.5f, 0}, {0, 496}, {700, 30}}, 19, Color::hex(0xbfe3ff));
    note.outlineWidth = 0;
    Text& log = ui::label(d, "TimedRewardLog", "", {{0.5f, 0}, {0, 534}, {700, 30}}, 20, pal::kWhite);
    log.outlineWidth = 0;

    // The gift on the main menu, above the free-coin video.
    Button& gift = ui::button(*b.menu, "GiftBtn", "", {{1, 1}, {-130, -270}, {104, 104}}, colors::kTeal);
    gift.getComponent<Image>()->shape = kes::ImageShape::Ellipse;
    giftIcon(gift.gameObject(), "Icon", {{0.5f, 0.5f}, {0, 0}, {66, 66}});
    clickCalls(b, gift, "BottonSound");
    clickShows(gift, root);
    Image& pill = ui::image(*b.menu, "GiftTimerPill", {{1, 1}, {-130, -196}, {150, 38}}, Color::hex(0x101a30, 0.8f), 19);
    pill.raycastTarget = false;
    Text& timer = ui::label(pill.gameObject(), "GiftTimer", "", {{0.5f, 0.5f}, {0, 0}, {150, 38}}, 24, pal::kWhite);
    Image& dot = ui::image(gift.gameObject(), "GiftReadyDot", {{1, 0}, {-2, 4}, {30, 30}, {1, 0}}, pal::kRed);
    dot.shape = kes::ImageShape::Ellipse;
    dot.outlineWidth = 3;
    dot.outlineColor = pal::kWhite;
    dot.raycastTarget = false;

    // The component and the listener live on objects of their own, active while the scene is.
    auto& rewards = b.e.createObject("TimedRewards").addComponent<TimedRewards>();
    rewards.prizes = {{"coins", 100}, {"gems", 5}, {"coins", 250}, {"gems", 10}};
    rewards.countdownText = &countdown;
    rewards.statusText = &status;
    rewards.resultText = &result;
    rewards.logText = &log;
    rewards.menuTimerText = &timer;
    rewards.claimButton = &claim;
    rewards.readyBadge = &dot.gameObject();
    claim.addClickCall(rewards, "Claim");
    b.e.createObject("IntegrationTimedRewards").addComponent<IntegrationTimedRewards>();
}

}  // namespace kestrava::content::scene
