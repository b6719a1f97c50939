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
RectF inkOf(const kes::Text& t, const RectF& box, float scale) {
    static TTF_Font* regular = nullptr;
    static TTF_Font* bold = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        kes::FontFaces faces;
        std::string error;
        if (kes::findFontFaces({}, faces, error)) {
            regular = TTF_OpenFont(faces.regular.c_str(), 100);
            bold = TTF_OpenFont(faces.bold.c_str(), 100);
        }
    }
    TTF_Font* f = t.bold ? bold : regular;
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

void collectAll(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (GameObject* c : o.children()) collectAll(*c, out);
}

void collect(GameObject& o, std::vector<GameObject*>& texts, std::vector<GameObject*>& controls) {
    if (!o.activeSelf()) return;
    if (auto* t = o.getComponent<kes::Text>(); t && t->enabled() && !t->text.empty()) texts.push_back(&o);
    if (auto* s = o.getComponent<kes::Selectable>(); s && s->enabled() && s->interactable) controls.push_back(&o);
    for (GameObject* c : o.children()) collect(*c, texts, controls);
}

TEST_F(LayoutTest, NoTextsOverlapAndEveryControlIsInsideTheWindowAtEveryShape) {
    struct Size {
        int w, h;
    };
    const char* panels[] = {"MAinMenuPanel", "EnvSelectionPanel", "CarSelectionPanel", "UpdatePanel", "AbilityPanel",
                            "ExitPanel", "SettingsPanel", "ControlsPanel", "PausePanel", "AbilityPanelGamePlay",
                            "RevivePanel", "LevelFAilPanel", "TimedRewardPanel", "Promotions", "GamePlayPanel"};
    kes::UISystem& ui = *kes::UISystem::current();
    for (Size size : {Size{1024, 768}, Size{1280, 720}, Size{2560, 1080}, Size{720, 1280}}) {
        kes::Camera::setFallbackScreenSize(size.w, size.h);
        for (const char* name : panels) {
            GameObject* panel = engine.find(name, true);
            ASSERT_NE(panel, nullptr) << name;
            const bool was = panel->activeSelf();
            panel->setActive(true);
            // The world and vehicle panels show NEXT or the unlock buttons, as the controller decides on the way in.
            auto press = [&](const char* button) {
                if (GameObject* b = engine.find(button, true)) b->getComponent<kes::Button>()->click();
                frames(1);
            };
            if (std::string(name) == "EnvSelectionPanel") press("PlayBtn");
            if (std::string(name) == "CarSelectionPanel") press("EnvNextBtn");
            // The driving panel with the tutorial card up, as on a first run.
            if (std::string(name) == "GamePlayPanel") {
                engine.find("TutorialPanel", true)->setActive(true);
                // Every readout and message of a run at once, with long values.
                std::vector<GameObject*> all;
                collectAll(*panel, all);
                for (GameObject* o : all)
                    if (auto* t = o->getComponent<kes::Text>(); t && t->text.empty()) t->text = "Level 12 12500";
            }
            std::vector<GameObject*> texts, controls;
            collect(*panel, texts, controls);
            const std::string where = std::string(name) + " at " + std::to_string(size.w) + "x" + std::to_string(size.h);
            for (GameObject* c : controls) {
                const RectF r = ui.rectOf(*c);
                EXPECT_TRUE(r.x >= -1 && r.y >= -1 && r.x + r.w <= size.w + 1 && r.y + r.h <= size.h + 1)
                    << where << ": " << c->name << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h;
            }
            for (size_t i = 0; i < texts.size(); ++i)
                for (size_t j = i + 1; j < texts.size(); ++j) {
                    const float scale = std::min(size.w / 1280.0f, size.h / 720.0f);
                    const RectF a = inkOf(*texts[i]->getComponent<kes::Text>(), ui.rectOf(*texts[i]), scale);
                    const RectF b = inkOf(*texts[j]->getComponent<kes::Text>(), ui.rectOf(*texts[j]), scale);
                    EXPECT_FALSE(overlap(a, b)) << where << ": \"" << texts[i]->getComponent<kes::Text>()->text
                                                << "\" and \"" << texts[j]->getComponent<kes::Text>()->text << "\"";
                }
            panel->setActive(was);
        }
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
