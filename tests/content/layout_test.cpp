// Every panel of the game scene at common window shapes, from the
// interface's own rectangles: no two texts of one panel overlap and every
// control lies inside the window.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/game_scene_widgets.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/fonts.h"
#include "engine/ui/ui_system.h"
#include "scene_fixture.h"

namespace kestrava {
namespace {

using kes::GameObject;
using kes::RectF;

class LayoutTest : public GameSceneFixture {
protected:
    void TearDown() override {
        kes::Camera::setFallbackScreenSize(1280, 720);
        GameSceneFixture::TearDown();
    }
};

// Where a label's letters are: its box, narrowed to the measured text as its
// alignment places it (a wrapped label fills its box).
// The game's faces at 100 pixels, for measuring.
TTF_Font* face(bool bold) {
    static TTF_Font* regular = nullptr;
    static TTF_Font* boldFace = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        kes::FontFaces faces;
        std::string error;
        if (kes::findFontFaces({}, faces, error)) {
            regular = TTF_OpenFont(faces.regular.c_str(), 100);
            boldFace = TTF_OpenFont(faces.bold.c_str(), 100);
        }
    }
    return bold ? boldFace : regular;
}

RectF inkOf(const kes::Text& t, const RectF& box, float scale) {
    TTF_Font* f = face(t.bold);
    if (t.wrap || !f) return box;
    int w = 0, h = 0;
    TTF_SizeUTF8(f, t.text.c_str(), &w, &h);
    const float px = t.fontSize * scale / 100;
    const float iw = std::min(box.w, float(w) * px), ih = std::min(box.h, float(TTF_FontAscent(f)) * px);
    const int a = int(t.alignment);
    const float x = a % 3 == 0 ? box.x : a % 3 == 1 ? box.x + (box.w - iw) / 2 : box.x + box.w - iw;
    const float y = a / 3 == 0 ? box.y : a / 3 == 1 ? box.y + (box.h - ih) / 2 : box.y + box.h - ih;
    return {x, y, iw, ih};
}

bool overlap(const RectF& a, const RectF& b) {
    const float slack = 1;  // touching edges are fine
    return a.x + slack < b.x + b.w && b.x + slack < a.x + a.w && a.y + slack < b.y + b.h && b.y + slack < a.y + a.h;
}

void collect(GameObject& o, std::vector<GameObject*>& texts, std::vector<GameObject*>& controls) {
    if (!o.activeSelf()) return;
    if (auto* t = o.getComponent<kes::Text>(); t && t->enabled() && !t->text.empty()) texts.push_back(&o);
    if (auto* s = o.getComponent<kes::Selectable>(); s && s->enabled() && s->interactable) controls.push_back(&o);
    for (GameObject* c : o.children()) collect(*c, texts, controls);
}

void fillEmptyTexts(GameObject& o) {
    if (auto* t = o.getComponent<kes::Text>(); t && t->text.empty()) t->text = "Level 12 12500";
    for (GameObject* c : o.children()) fillEmptyTexts(*c);
}

// What can be on the screen at once: panels shown together (a modal panel may cover the HUD, so the HUD is
// not listed under one), with the parts of them that only show at times switched on.
struct Screen {
    const char* name;
    std::vector<const char*> panels;
    std::vector<const char*> shown;
    /// Shown over the others, hiding what lies under their whole box (a banner ad).
    std::vector<const char*> covers = {};
};

const Screen kScreens[] = {
    {"main menu", {"MAinMenuPanel", "Promotions"}, {"adsfeature0", "adsfeature3"}},
    {"worlds", {"EnvSelectionPanel"}, {}},
    {"garage", {"CarSelectionPanel"}, {}},
    {"upgrades", {"UpdatePanel"}, {}},
    {"shop", {"AbilityPanel"}, {}},
    {"exit question", {"ExitPanel"}, {}},
    {"settings", {"SettingsPanel"}, {}},
    {"controls", {"ControlsPanel"}, {}},
    {"pause", {"PausePanel"}, {}},
    {"run shop", {"AbilityPanelGamePlay"}, {}},
    {"revive", {"RevivePanel"}, {}},
    {"run over",
     {"LevelFAilPanel", "Promotions"},
     {"adsfeature0", "adsfeature3", "NewBestBanner", "NewBestDistance", "NewBestAirTime", "NewBestCombo", "NewBestScore"},
     {"AdBannerTop"}},
    {"replay", {"ReplayPanel"}, {}, {"AdBannerTop"}},
    {"gift", {"TimedRewardPanel"}, {}},
    // A first run: the tutorial up with the level text, every readout and power-up of a run shown.
    {"run with the tutorial",
     {"GamePlayPanel"},
     {"TutorialPanel", "InstructionText", "LowFuelAlertText", "MagnetImag", "AntiGravitySlider",
      "GamePlayAntigravityBtn", "TeleportingBtn"}},
    // Every run text that can show at once (the two flip texts replace each other); the tutorial card gives way.
    {"run texts with the back flip",
     {"GamePlayPanel"},
     {"TutorialPanel", "InstructionText", "NextLevelAchieveText", "LevelFailText", "BackFlipText", "InAirText",
      "LowFuelAlertText", "MagnetImag", "AntiGravitySlider", "GamePlayAntigravityBtn", "TeleportingBtn"}},
    {"run texts with the front flip",
     {"GamePlayPanel"},
     {"TutorialPanel", "InstructionText", "NextLevelAchieveText", "LevelFailText", "FrontFlipText", "InAirText"}},
};

TEST_F(LayoutTest, NoTextsOverlapAndEveryControlIsInsideTheWindowAtEveryShape) {
    struct Size {
        int w, h;
    };
    kes::UISystem& ui = *kes::UISystem::current();
    auto* yield = engine.find("SceneWiring", true)->getComponent<content::PanelFollow>();
    ASSERT_NE(yield, nullptr);
    // The texts as long as a run makes them.
    const std::pair<const char*, const char*> longTexts[] = {
        {"InstructionText", "Level 13 6500 Meters Ahead"}, {"NextLevelAchieveText", "Level 12 Reached"},
        {"BackFlipText", "Back Flip 12"},                  {"FrontFlipText", "Front Flip 12"},
        {"InAirScoreText", "12500"}};
    for (auto [name, text] : longTexts) {
        GameObject* o = engine.find(name, true);
        ASSERT_NE(o, nullptr) << name;
        o->getComponent<kes::Text>()->text = text;
    }
    for (Size size : {Size{1024, 768}, Size{1280, 720}, Size{2560, 1080}, Size{720, 1280}}) {
        kes::Camera::setFallbackScreenSize(size.w, size.h);
        const float scale = std::min(size.w / 1280.0f, size.h / 720.0f);
        for (const Screen& screen : kScreens) {
            // Every panel as it was before this screen, also those the controller opened on the way in.
            std::vector<std::pair<GameObject*, bool>> restore;
            for (kes::Component* c : engine.tracked<kes::Canvas>()) restore.emplace_back(&c->gameObject(), c->gameObject().activeSelf());
            auto show = [&](const char* name) {
                GameObject* o = engine.find(name, true);
                if (!o) return o;
                restore.emplace_back(o, o->activeSelf());
                o->setActive(true);
                return o;
            };
            // The world and vehicle panels show NEXT or the unlock buttons, as the controller decides on the way in.
            auto press = [&](const char* button) {
                if (GameObject* b = engine.find(button, true)) b->getComponent<kes::Button>()->click();
                frames(1);
            };
            const std::string first = screen.panels.front();
            if (first == "EnvSelectionPanel") press("PlayBtn");
            if (first == "CarSelectionPanel") press("EnvNextBtn");
            std::vector<GameObject*> panels;
            for (const char* name : screen.panels) {
                GameObject* panel = show(name);
                ASSERT_NE(panel, nullptr) << screen.name << ": " << name;
                panels.push_back(panel);
            }
            for (const char* name : screen.shown) ASSERT_NE(show(name), nullptr) << screen.name << ": " << name;
            std::vector<GameObject*> covers;
            for (const char* name : screen.covers) {
                covers.push_back(show(name));
                ASSERT_NE(covers.back(), nullptr) << screen.name << ": " << name;
            }
            if (first == "GamePlayPanel") fillEmptyTexts(*panels.front());
            yield->update();

            const std::string where = screen.name + std::string(" at ") + std::to_string(size.w) + "x" + std::to_string(size.h);
            struct Item {
                GameObject* o;
                size_t panel;
                RectF box;
            };
            std::vector<Item> texts, controls;
            for (size_t p = 0; p < panels.size(); ++p) {
                std::vector<GameObject*> t, c;
                collect(*panels[p], t, c);
                for (GameObject* o : t)
                    texts.push_back({o, p, inkOf(*o->getComponent<kes::Text>(), ui.rectOf(*o), scale)});
                for (GameObject* o : c) controls.push_back({o, p, ui.rectOf(*o)});
            }
            for (const Item& c : controls) {
                const RectF r = c.box;
                EXPECT_TRUE(r.x >= -1 && r.y >= -1 && r.x + r.w <= size.w + 1 && r.y + r.h <= size.h + 1)
                    << where << ": " << c.o->name << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h;
            }
            for (size_t i = 0; i < texts.size(); ++i)
                for (size_t j = i + 1; j < texts.size(); ++j)
                    EXPECT_FALSE(overlap(texts[i].box, texts[j].box))
                        << where << ": \"" << texts[i].o->getComponent<kes::Text>()->text << "\" and \""
                        << texts[j].o->getComponent<kes::Text>()->text << "\"";
            for (GameObject* cover : covers) {
                const RectF box = ui.rectOf(*cover);
                for (const Item& t : texts)
                    EXPECT_FALSE(overlap(t.box, box))
                        << where << ": \"" << t.o->getComponent<kes::Text>()->text << "\" under " << cover->name;
                for (const Item& c : controls) EXPECT_FALSE(overlap(c.box, box)) << where << ": " << c.o->name << " under " << cover->name;
            }
            // A control under another panel's control cannot be pressed.
            for (size_t i = 0; i < controls.size(); ++i)
                for (size_t j = i + 1; j < controls.size(); ++j)
                    if (controls[i].panel != controls[j].panel) {
                        EXPECT_FALSE(overlap(controls[i].box, controls[j].box))
                            << where << ": " << controls[i].o->name << " and " << controls[j].o->name;
                    }
            // With keys, the hint strip lies clear of every control they reach.
            input->injectKey("Tab", true);
            frames(1);
            input->injectKey("Tab", false);
            frames(1);
            const float hk = std::max(scale, 0.4f);
            int hintW = 0, hintH = 0;
            ASSERT_NE(face(true), nullptr);
            TTF_SizeUTF8(face(true), "ENTER SELECT    ESC BACK    TAB NEXT", &hintW, &hintH);
            const RectF hint = ui.focus().hintBox(float(hintW) * 17 * hk / 100 + 28 * hk, 30 * hk);
            for (const kes::Reachable& r : ui.reachableControls()) {
                const float ring = 7 * scale;  // the focus ring around a control
                const RectF around{r.rect.x - ring, r.rect.y - ring, r.rect.w + 2 * ring, r.rect.h + 2 * ring};
                EXPECT_FALSE(overlap(hint, around)) << where << ": the key hints cover " << r.control->gameObject().name;
            }
            for (auto it = restore.rbegin(); it != restore.rend(); ++it) it->first->setActive(it->second);
            yield->update();
        }
    }
}

TEST_F(LayoutTest, TheVehicleAndTheRoadAheadAreInViewAtEveryShape) {
    for (const char* button : {"PlayBtn", "EnvNextBtn", "VehicleNextBtn", "StartRunBtn"}) {
        engine.find(button, true)->getComponent<kes::Button>()->click();
        frames(2);
    }
    frames(int(1.5f / kFrame));
    GameObject* car = GameManager::Instance()->CurrrentCar.get();
    ASSERT_NE(car, nullptr);
    kes::Camera* cam = kes::Camera::main();
    ASSERT_NE(cam, nullptr);
    for (auto [w, h] : {std::pair{1024, 768}, {1280, 720}, {2560, 1080}, {720, 1280}, {640, 480}}) {
        kes::Camera::setFallbackScreenSize(w, h);
        const RectF view = cam->pixelRect();
        const kes::Vec3 at = cam->worldToScreenPoint(car->transform().position());
        const std::string where = std::to_string(w) + "x" + std::to_string(h);
        // Its whole length (about 10 units) inside the view, and more road ahead of it than behind.
        const float unit = cam->pixelsPerUnit();
        EXPECT_GT(at.x - 5 * unit, view.x) << where;
        EXPECT_GT(view.x + view.w - at.x, at.x - view.x) << where;
        EXPECT_GT(at.y, view.y) << where;
        EXPECT_LT(at.y, view.y + view.h) << where;
    }
}

TEST_F(LayoutTest, TheTutorialCardGivesWayToTheRunsTexts) {
    GameManager& g = *GameManager::Instance();
    GameObject* card = engine.find("TutorialTips", true);
    ASSERT_NE(card, nullptr);
    auto* yield = engine.find("SceneWiring", true)->getComponent<content::PanelFollow>();
    ASSERT_NE(yield, nullptr);
    g.TutorialPanel->setActive(true);
    g.GamePlayPanel->setActive(true);
    // The controller shows and hides these texts in its own tick; here they are set by hand, the rule run at once.
    for (kes::Text* t : {g.LevelFailText.get(), g.BackFlipText.get(), g.FrontFlipText.get(), g.InAirText.get()}) {
        ASSERT_NE(t, nullptr);
        for (kes::Text* other : {g.LevelFailText.get(), g.BackFlipText.get(), g.FrontFlipText.get(), g.InAirText.get(),
                                 g.InAirScoreText.get(), g.NextLevelAchieveText.get()})
            other->gameObject().setActive(false);
        yield->update();
        EXPECT_TRUE(card->activeInHierarchy());
        t->gameObject().setActive(true);
        yield->update();
        EXPECT_FALSE(card->activeInHierarchy()) << t->gameObject().name;
    }
}

}  // namespace
}  // namespace kestrava
