/*
 * Puts the game-services platform on screen and turns presses into calls on it. The widgets are
 * built once and hidden; after that update() runs once a frame, advances the platform and copies
 * its current screen, scores, unlocks and notices into them. Button handlers change the platform
 * or the draft name, and the next refresh shows the result. The stage has to come from ensure(),
 * which binds the platform's data and registers the stage, because the handlers find it again
 * through current(). The same platform state is also published as JSON for dumps and scripts.
 */
#include "services/GameServicesStage.h"

#include <cctype>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/ui/focus.h"
#include "engine/ui/ui_builder.h"
#include "services/GameServicesPlatform.h"
#include "services/playServicesScript.h"

namespace kestrava {

namespace ui = kes::ui;
namespace palette = kes::ui::palette;
using kes::Color;
using kes::GameObject;
using kes::TextAlign;

namespace {

// The slot that ensure() fills and current() reads. As a function-local static it is made on first
// use, whatever the order in which other statics are initialised.
kes::Ref<GameServicesStage>& stageRef() {
    static kes::Ref<GameServicesStage> stage;
    return stage;
}

constexpr Color kShade = Color::hex(0x0b1020, 0.8f);
constexpr Color kDialog = Color::hex(0x22345a);
constexpr Color kCard = Color::hex(0x2f4778);
constexpr Color kSoft = Color::hex(0xbfe3ff);
constexpr Color kLocked = Color::hex(0x56627a);

// Anchor and pivot are both the top left corner, so x and y place the label's own top left corner
// inside its parent, with y growing downward. The text starts empty and is set by the caller or by
// a later refresh.
kes::Text& textAt(GameObject& parent, const std::string& name, float x, float y, float w, float h, float size,
                  Color color, TextAlign align = TextAlign::MiddleLeft) {
    return ui::label(parent, name, "", {{0, 0}, {x, y}, {w, h}, {0, 0}}, size, color, align);
}

const char* screenName(GameServicesPlatform::Screen s) {
    switch (s) {
        case GameServicesPlatform::Screen::Leaderboard: return "leaderboard";
        case GameServicesPlatform::Screen::Achievements: return "achievements";
        default: return "none";
    }
}

}  // namespace

std::string servicesDate(int64_t secondsSince1970) {
    std::time_t t = std::time_t(secondsSince1970);
    std::tm tm{};
    // The conversion fails when the year does not fit in tm; the card then shows a question mark
    // instead of a date made from zeroed fields.
    if (!localtime_r(&t, &tm)) return "?";
    char out[32];
    std::strftime(out, sizeof out, "%d %b %Y", &tm);
    return out;
}

GameServicesStage& GameServicesStage::ensure() {
    if (GameServicesStage* s = current()) return *s;
    auto& platform = GameServicesPlatform::get();
    // A platform that is already attached is left alone: attaching replaces what is in memory, so
    // a stage built again later must not do it a second time.
    if (!platform.attached()) platform.attach(ServicesFile::besideStore(GameServicesPlatform::kFileName));
    kes::Engine& e = kes::engine();
    GameObject& root = ui::canvas(e, "GameServices", kSortingOrder);
    e.dontDestroyOnLoad(root);
    GameServicesStage& stage = root.addComponent<GameServicesStage>();
    stage.build();
    // Registered after build(), so current() does not hand out a stage whose widgets are still
    // missing.
    stageRef() = &stage;
    return stage;
}

// A stage marked destroyed counts as gone even while the reference still resolves, so ensure()
// builds a new one instead of returning one that is going away.
GameServicesStage* GameServicesStage::current() {
    GameServicesStage* s = stageRef().get();
    return s && !s->destroyed_ ? s : nullptr;
}

// Builds the frame both screens share and leaves it hidden until refreshScreens() turns it on. The
// panel is called name plus "Dialog", and build() looks it up by that name and dereferences the
// result, so the two spellings must change together.
void GameServicesStage::buildScreen(GameObject& root, kes::Ref<GameObject>& screen, const std::string& name,
                                    kes::Ref<kes::Text>& title, kes::Ref<kes::Text>& sub) {
    GameObject& s = ui::element(root, name, {});
    s.getComponent<kes::RectTransform>()->stretch();
    ui::image(s, "", {}, kShade).raycastTarget = true;  // the screen takes every press meant for the game
    kes::Image& dialog = ui::panel(s, name + "Dialog", {{0.5f, 0.5f}, {0, 0}, {1160, 664}}, kDialog, 26);
    GameObject& d = dialog.gameObject();
    title = &textAt(d, name + "Title", 40, 22, 640, 58, 44, palette::kYellow);
    sub = &textAt(d, name + "Player", 40, 80, 700, 32, 23, kSoft);
    kes::Button& close = ui::button(d, name + "Close", "X", {{1, 0}, {-22, 22}, {72, 72}, {1, 0}}, palette::kRed, 40);
    // Closing changes just the platform's state; refreshScreens() sees that no screen is wanted
    // and hides the canvas element.
    close.addClick([] { GameServicesPlatform::get().closeScreen(); });
    kes::Button& out = ui::button(d, name + "SignOut", "SIGN OUT", {{1, 0}, {-114, 28}, {200, 60}, {1, 0}},
                                  palette::kBlue, 24);
    out.addClick([] { GameServicesPlatform::get().signOut(); });
    kes::Button& other = ui::button(d, name + "SwitchPlayer", "SWITCH PLAYER", {{1, 0}, {-330, 28}, {240, 60}, {1, 0}},
                                    Color::hex(0x8e44d8), 22);
    other.addClick([] {
        if (GameServicesStage* st = GameServicesStage::current()) st->openProfile();
    });
    auto& keys = s.addComponent<kes::FocusScope>();
    keys.firstFocus = &close;
    keys.backButton = &close;
    s.setActive(false);
    screen = &s;
}

void GameServicesStage::build() {
    GameObject& root = gameObject();

    // Leaderboard: rank, player, best and latest, the local player's line in yellow.
    kes::Ref<GameObject> board;
    buildScreen(root, board, "ServicesLeaderboard", boardTitle_, boardSub_);
    leaderboard_ = board;
    GameObject& bd = *board->findChild("ServicesLeaderboardDialog");
    const char* heads[] = {"RANK", "PLAYER", "BEST", "LATEST"};
    const float headX[] = {60, 200, 600, 840}, headW[] = {120, 380, 220, 220};
    for (int i = 0; i < 4; ++i)
        textAt(bd, std::string("BoardHead") + heads[i], headX[i], 128, headW[i], 30, 20, kSoft,
               i >= 2 ? TextAlign::MiddleRight : TextAlign::MiddleLeft)
            .text = heads[i];
    for (int i = 0; i < kLeaderboardRows; ++i) {
        Row r;
        // Rows are 52 high and start 58 apart, which leaves a gap of 6. The eighth (i = 7) runs
        // from 572 to 624 and still fits the dialog's height of 664; more rows or a larger step
        // would run out of it.
        GameObject& o = ui::element(bd, "BoardRow", {{0, 0}, {40, 166 + 58.0f * float(i)}, {1080, 52}, {0, 0}});
        r.root = &o;
        r.back = &ui::image(o, "", {}, kCard, 14);
        r.back->raycastTarget = false;
        r.a = &textAt(o, "BoardRank", 20, 0, 120, 52, 28, palette::kWhite);
        r.b = &textAt(o, "BoardPlayer", 160, 0, 400, 52, 28, palette::kWhite);
        r.c = &textAt(o, "BoardBest", 560, 0, 220, 52, 28, palette::kWhite, TextAlign::MiddleRight);
        r.d = &textAt(o, "BoardLatest", 800, 0, 220, 52, 26, kSoft, TextAlign::MiddleRight);
        boardRows_.push_back(r);
    }
    boardEmpty_ = &ui::label(bd, "BoardEmpty", "No scores posted yet.", {{0.5f, 0.5f}, {0, 20}, {800, 50}}, 30, kSoft);

    // Achievements: two columns of ten cards.
    kes::Ref<GameObject> ach;
    buildScreen(root, ach, "ServicesAchievements", achTitle_, achSub_);
    achievements_ = ach;
    GameObject& ad = *ach->findChild("ServicesAchievementsDialog");
    for (int i = 0; i < 20; ++i) {
        // The left column fills first. Card 13 gets col 1 and row 3, so it sits at x = 40 + 550 =
        // 590 and y = 124 + 159 = 283. The last row ends at 649, just inside the dialog.
        const int col = i / 10, row = i % 10;
        Row r;
        GameObject& o = ui::element(ad, "AchievementCard",
                                    {{0, 0}, {40 + 550.0f * float(col), 124 + 53.0f * float(row)}, {530, 48}, {0, 0}});
        r.root = &o;
        r.back = &ui::image(o, "", {}, kCard, 12);
        r.back->raycastTarget = false;
        r.badge = &ui::image(o, "AchievementBadge", {{0, 0.5f}, {8, 0}, {34, 34}, {0, 0.5f}}, kLocked);
        r.badge->shape = kes::ImageShape::Ellipse;
        r.badge->outlineWidth = 2.5f;
        r.badge->outlineColor = Color::hex(0x0e1424, 0.85f);
        r.badge->raycastTarget = false;
        r.a = &textAt(o, "AchievementTitle", 52, 2, 320, 24, 19, palette::kWhite);
        r.b = &textAt(o, "AchievementAbout", 52, 25, 360, 20, 14, kSoft);
        r.c = &textAt(o, "AchievementDate", 380, 0, 140, 48, 16, kSoft, TextAlign::MiddleRight);
        achRows_.push_back(r);
    }

    buildProfile(root);

    // The pop-up notice; it never takes a press.
    GameObject& n = ui::element(root, "ServicesNotice", {{0.5f, 0}, {0, 18}, {660, 88}, {0.5f, 0}});
    kes::Image& pill = ui::panel(n, "", {}, Color::hex(0x1d2b44, 0.95f), 44);
    pill.raycastTarget = false;
    kes::Image& medal = ui::image(n, "ServicesNoticeBadge", {{0, 0.5f}, {18, 0}, {58, 58}, {0, 0.5f}}, palette::kYellow);
    medal.shape = kes::ImageShape::Ellipse;
    medal.outlineWidth = 3;
    medal.outlineColor = Color::hex(0xb7791f);
    medal.raycastTarget = false;
    noticeTitle_ = &textAt(n, "ServicesNoticeTitle", 92, 10, 540, 28, 21, palette::kYellow);
    noticeText_ = &textAt(n, "ServicesNoticeText", 92, 38, 540, 40, 30, palette::kWhite);
    n.setActive(false);
    notice_ = &n;
}

// Builds the name panel hidden. Its handlers look the stage up through current() when pressed
// instead of capturing this, so a press after the stage is gone does nothing.
void GameServicesStage::buildProfile(GameObject& root) {
    GameObject& p = ui::element(root, "ServicesProfile", {});
    p.getComponent<kes::RectTransform>()->stretch();
    ui::image(p, "", {}, kShade).raycastTarget = true;
    GameObject& d = ui::panel(p, "ServicesProfileDialog", {{0.5f, 0.5f}, {0, 0}, {900, 560}}, kDialog, 26).gameObject();
    ui::label(d, "ServicesProfileTitle", "WHO IS PLAYING?", {{0.5f, 0}, {0, 52}, {800, 56}}, 42, palette::kYellow);
    ui::label(d, "ServicesProfileHint", "Each name keeps its own achievements and place on the leaderboard.",
              {{0.5f, 0}, {0, 96}, {820, 28}}, 19, kSoft)
        .outlineWidth = 0;
    ui::image(d, "ServicesProfileField", {{0.5f, 0}, {0, 160}, {560, 64}}, Color::hex(0x101a30), 16).raycastTarget =
        false;
    draftText_ = &ui::label(d, "ServicesProfileName", "", {{0.5f, 0}, {0, 160}, {540, 64}}, 36, palette::kWhite);
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    for (int r = 0; r < 3; ++r) {
        const std::string keys = rows[r];
        const float width = float(keys.size()) * 70;
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string k(1, keys[i]);
            // Keys are centred on the dialog at a step of 70. The top row has ten, so width is 700
            // and the centres run from -315 to 315; the nine keys of the second row run from -280
            // to 280.
            kes::Button& b = ui::button(
                d, "ServicesKey" + k, k,
                {{0.5f, 0}, {-width / 2 + 35 + 70 * float(i), 246 + 66 * float(r)}, {62, 58}, {0.5f, 0}}, kCard, 28);
            b.addClick([k] {
                if (GameServicesStage* st = GameServicesStage::current()) st->profileKey(k);
            });
        }
    }
    struct Wide {
        const char* name;
        const char* text;
        const char* key;
        float x, w;
        Color color;
    };
    // An empty key marks the cancel button, which closes the panel without touching the signed-in
    // player. The others send their key to profileKey(), as the letter buttons do.
    const Wide wide[] = {
        {"ServicesProfileCancel", "CANCEL", "", -300, 200, palette::kRed},
        {"ServicesKeySpace", "SPACE", " ", -80, 200, kCard},
        {"ServicesKeyDel", "DEL", "DEL", 110, 140, palette::kOrange},
        {"ServicesProfileOk", "SIGN IN", "OK", 300, 200, palette::kGreen},
    };
    for (const Wide& w : wide) {
        kes::Button& b = ui::button(d, w.name, w.text, {{0.5f, 0}, {w.x, 474}, {w.w, 62}, {0.5f, 0}}, w.color, 26);
        // Copied so that the handler owns its key; w refers to an array that is gone once this
        // method returns.
        const std::string key = w.key;
        b.addClick([key] {
            if (GameServicesStage* st = GameServicesStage::current()) key.empty() ? st->closeProfile() : st->profileKey(key);
        });
    }
    auto& keys = p.addComponent<kes::FocusScope>();
    keys.mode = kes::KeyNavigation::TextEntry;
    if (GameObject* ok = d.findChild("ServicesProfileOk")) keys.firstFocus = ok->getComponent<kes::Button>();
    if (GameObject* cancel = d.findChild("ServicesProfileCancel")) keys.backButton = cancel->getComponent<kes::Button>();
    p.setActive(false);
    profile_ = &p;
}

// Editing starts from the current profile name, so a draft abandoned earlier is dropped and OK
// without typing signs in under the same name.
void GameServicesStage::openProfile() {
    draft_ = GameServicesPlatform::get().profileName();
    if (GameObject* p = profile_.get()) p->setActive(true);
}

void GameServicesStage::closeProfile() {
    if (GameObject* p = profile_.get()) p->setActive(false);
}

bool GameServicesStage::profileOpen() const { return profile_.get() && profile_->activeSelf(); }

// Edits the draft, or with "OK" switches player. Panel buttons and the physical keyboard both come
// through here, so the rules on length, spaces and capitals hold for either. A key that fits no
// case is ignored.
void GameServicesStage::profileKey(const std::string& key) {
    constexpr size_t kLongest = 16;
    if (key == "DEL") {
        if (!draft_.empty()) draft_.pop_back();
    } else if (key == "OK") {
        auto& platform = GameServicesPlatform::get();
        // Checked before signOut(), so a blank name leaves the current player signed in and the
        // panel open.
        if (draft_.find_first_not_of(' ') == std::string::npos) return;  // a name is needed
        // The old player has to be signed out first: the profile name is what the next sign-in
        // uses, and signInSequence() must start after it has been set.
        platform.signOut();
        platform.setProfileName(draft_);
        closeProfile();
        playServicesScript::signInSequence();
    } else if (key.size() == 1 && draft_.size() < kLongest) {
        const char c = key[0];
        // Refuses a leading space and a second one in a row, which also keeps the word test below
        // down to a look at the last character.
        if (c == ' ' && (draft_.empty() || draft_.back() == ' ')) return;
        // Capitals start the name and each word; the rest is lower case.
        const bool capital = draft_.empty() || draft_.back() == ' ';
        // Typing A, N, N, space, L gives "Ann L". Digits pass through unchanged. The cast to
        // unsigned char is needed because toupper and tolower are undefined for negative values.
        draft_ += char(capital ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
    }
}

// Passes on the keys that went down this frame. Letters pressed in the same frame arrive in
// alphabetical order, not in the order typed. Return comes last, so a letter pressed together with
// it is still part of the name.
void GameServicesStage::typeFromKeyboard() {
    kes::InputSystem* in = kes::InputSystem::current();
    if (!in) return;
    for (char c = 'A'; c <= 'Z'; ++c)
        if (in->getKeyDown(std::string(1, c))) profileKey(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c)
        if (in->getKeyDown(std::string(1, c))) profileKey(std::string(1, c));
    if (in->getKeyDown("Space")) profileKey(" ");
    if (in->getKeyDown("Backspace")) profileKey("DEL");
    if (in->getKeyDown("Return")) profileKey("OK");
}

// The platform is ticked first, so a sign-in that completes now, and the notices it posts, show in
// this same frame. Typing comes before the draft is drawn for the same reason. Unscaled time keeps
// both going while the game is paused.
void GameServicesStage::update() {
    const float dt = kes::gameTime().unscaledDeltaTime;
    GameServicesPlatform::get().tick(dt);
    if (profileOpen()) {
        typeFromKeyboard();
        if (auto* t = draftText_.get()) t->text = draft_ + "_";
    }
    refreshScreens();
    refreshNotice(dt);
}

void GameServicesStage::refreshScreens() {
    const auto& p = GameServicesPlatform::get();
    const auto shown = p.screen();
    // Touches the active flag just when it differs, since this runs once a frame.
    auto show = [](kes::Ref<GameObject>& o, bool on) {
        if (GameObject* g = o.get(); g && g->activeSelf() != on) g->setActive(on);
    };
    show(leaderboard_, shown == GameServicesPlatform::Screen::Leaderboard);
    show(achievements_, shown == GameServicesPlatform::Screen::Achievements);
    if (shown == GameServicesPlatform::Screen::None) return;
    const std::string who = "Signed in as " + p.player();

    if (shown == GameServicesPlatform::Screen::Leaderboard) {
        if (auto* t = boardTitle_.get()) t->text = "LEADERBOARD \u00b7 " + p.leaderboardTitle();
        if (auto* t = boardSub_.get()) t->text = who;
        std::vector<LeaderboardRow> rows = p.leaderboard(p.leaderboardId());
        // The local player always has a line, in the last place if below the top.
        if (rows.size() > boardRows_.size()) {
            // The list is a copy, so overwriting a line leaves the platform's data alone. With 12
            // players and the local one at index 10, that line replaces index 7 and keeps its real
            // rank: the screen reads #1 to #7 and then #11, given no ties. A local player within
            // the first eight stays in place.
            auto mine = std::find_if(rows.begin(), rows.end(), [](const LeaderboardRow& r) { return r.local; });
            if (mine != rows.end() && size_t(mine - rows.begin()) >= boardRows_.size()) rows[boardRows_.size() - 1] = *mine;
        }
        for (size_t i = 0; i < boardRows_.size(); ++i) {
            Row& r = boardRows_[i];
            const bool on = i < rows.size();
            if (GameObject* o = r.root.get(); o && o->activeSelf() != on) o->setActive(on);
            if (!on) continue;
            const LeaderboardRow& row = rows[i];
            // Both looks are set on each refresh because a row widget belongs to a position, not a
            // player: a line that was yellow must turn back when somebody else moves into it.
            const Color ink = row.local ? palette::kInk : palette::kWhite;
            if (auto* b = r.back.get()) b->color = row.local ? palette::kYellow : kCard;
            for (auto* t : {r.a.get(), r.b.get(), r.c.get(), r.d.get()})
                if (t) {
                    t->color = ink;
                    t->outlineWidth = row.local ? 0 : 2;
                }
            if (auto* t = r.a.get()) t->text = "#" + std::to_string(row.rank);
            if (auto* t = r.b.get()) t->text = row.player + (row.local ? "  (you)" : "");
            if (auto* t = r.c.get()) t->text = std::to_string(row.best);
            if (auto* t = r.d.get()) t->text = std::to_string(row.latest);
        }
        if (GameObject* e = boardEmpty_.get() ? &boardEmpty_->gameObject() : nullptr) e->setActive(rows.empty());
    }

    if (shown == GameServicesPlatform::Screen::Achievements) {
        const auto& defs = p.achievements();
        int count = 0;
        for (size_t i = 0; i < achRows_.size(); ++i) {
            Row& r = achRows_[i];
            const bool on = i < defs.size();
            if (GameObject* o = r.root.get(); o && o->activeSelf() != on) o->setActive(on);
            if (!on) continue;
            // Empty means locked; the colours, the date text and the count below follow from this
            // one lookup.
            const auto at = p.unlockedAt(p.player(), defs[i].id);
            if (at) ++count;
            if (auto* b = r.badge.get()) b->color = at ? palette::kYellow : kLocked;
            if (auto* b = r.back.get()) b->color = at ? Color::hex(0x3a5a96) : kCard;
            if (auto* t = r.a.get()) {
                t->text = defs[i].title;
                t->color = at ? palette::kWhite : Color::hex(0xc8d0de);
            }
            if (auto* t = r.b.get()) t->text = defs[i].about;
            if (auto* t = r.c.get()) {
                t->text = at ? servicesDate(*at) : "Locked";
                t->color = at ? palette::kYellow : Color::hex(0x8d98ad);
            }
        }
        if (auto* t = achTitle_.get()) t->text = "ACHIEVEMENTS";
        if (auto* t = achSub_.get())
            t->text = who + "  \u00b7  " + std::to_string(count) + " of " + std::to_string(defs.size()) + " unlocked";
    }
}

// Shows queued notices one at a time. The time left runs down first and the next notice is taken
// in the same call, so there is no gap between two: three waiting notices take about 7.5 seconds.
// A new notice gets its full time even after a long frame, as dt was subtracted before it was set.
void GameServicesStage::refreshNotice(float dt) {
    GameObject* n = notice_.get();
    if (!n) return;
    auto& platform = GameServicesPlatform::get();
    auto& queue = platform.notices();
    if (noticeLeft_ > 0) noticeLeft_ -= dt;
    // A sign-out changes the session number, which ends the notice on screen early.
    if (noticeSession_ != platform.session()) noticeLeft_ = 0;
    if (noticeLeft_ <= 0 && !queue.empty()) {
        // Taken by value, because pop_front() destroys the element a reference would point to.
        ServicesNotice next = queue.front();
        queue.pop_front();
        noticeLeft_ = kNoticeSeconds;
        noticeSession_ = next.session;
        if (auto* t = noticeTitle_.get()) t->text = next.title;
        if (auto* t = noticeText_.get()) t->text = next.text;
        auto* rt = n->getComponent<kes::RectTransform>();
        // Anchor, pivot and offset must change together: they put the pill 18 below the top edge
        // or 18 above the bottom one. dumpState() reads the anchor back to tell which.
        rt->setAnchor({0.5f, next.top ? 0.0f : 1.0f});
        rt->pivot = {0.5f, next.top ? 0.0f : 1.0f};
        rt->offset = {0, next.top ? 18.0f : -18.0f};
    }
    const bool on = noticeLeft_ > 0;
    if (n->activeSelf() != on) n->setActive(on);
}

namespace {

// Builds a fresh snapshot on each call. Unlocked ids come out sorted, since they are map keys,
// while pending ones keep the platform's order.
nlohmann::json platformState() {
    const auto& p = GameServicesPlatform::get();
    nlohmann::json j;
    j["signedIn"] = p.authenticated();
    j["signingIn"] = p.signingIn();
    j["player"] = p.player();
    j["profile"] = p.profileName();
    j["offline"] = p.offline();
    j["popupsAtTop"] = p.popupsAtTop();
    j["screen"] = screenName(p.screen());
    nlohmann::json pending = nlohmann::json::array();
    for (const auto& u : p.pendingUnlocks()) pending.push_back(u.id);
    j["pending"] = std::move(pending);
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& [id, at] : p.unlocked()) ids.push_back(id);
    j["unlocked"] = std::move(ids);
    j["unlockedDates"] = p.unlocked();
    j["unlockedCount"] = p.unlocked().size();
    nlohmann::json board = nlohmann::json::array();
    // Each pair starts with a string, so the JSON library turns the braces into an object per line
    // and not into nested arrays.
    for (const auto& r : p.leaderboard(p.leaderboardId()))
        board.push_back({{"rank", r.rank}, {"player", r.player}, {"best", r.best}, {"latest", r.latest}, {"local", r.local}});
    j["leaderboard"] = std::move(board);
    return j;
}

}  // namespace

// Reports what is on screen, not what is queued: a hidden notice gives null, although the widget
// still holds its last text.
void GameServicesStage::dumpState(nlohmann::json& j) const {
    const bool up = notice_.get() && notice_->activeSelf();
    j["profileOpen"] = profileOpen();
    j["draft"] = draft_;
    j["notice"] = up && noticeText_.get() ? nlohmann::json(noticeText_->text) : nlohmann::json(nullptr);
    // The exact comparison works because refreshNotice() sets the anchor to the literal 0 or 1.
    j["noticeAtTop"] = up && notice_->getComponent<kes::RectTransform>()->anchorMin.y == 0.0f;
}

// The names here must match the keys platformState() writes; one it lacks would read as null. The
// state is built when a global is read, so values are current, at the cost of a whole snapshot per
// read.
void GameServicesStage::reflect(kes::ClassBuilder<GameServicesStage>& c) {
    for (const char* key : {"signedIn", "signingIn", "player", "profile", "offline", "popupsAtTop", "screen", "pending",
                            "unlocked", "unlockedDates", "unlockedCount", "leaderboard"}) {
        const std::string k = key;
        c.global(key, std::function<kes::Json()>([k] { return platformState()[k]; }));
    }
}

}  // namespace kestrava
