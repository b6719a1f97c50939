// Interface controls driven through injected pointers: ray casts, clicks,
// held controls, several fingers, layout scaling and immediate-mode buttons.
#include <functional>
#include <optional>

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"

namespace kes {
namespace {

/// Records what a control did.
struct Counts {
    int clicks = 0, presses = 0, releases = 0;
};

// Counts presses, releases and clicks of a button. The reference returned points into storage
// owned by the three callbacks, so it is valid only while the button still holds at least one of
// them.
Counts& watch(Button& b) {
    auto shared = std::make_shared<Counts>();  // kept alive by the callbacks
    b.onClick.push_back([shared] { ++shared->clicks; });
    b.onPress.push_back([shared] { ++shared->presses; });
    b.onRelease.push_back([shared] { ++shared->releases; });
    return *shared;
}

class Ui : public ::testing::Test {
protected:
    Ui() {
        engine.addSystem(&input);
        UISystem::ensure(engine);
        // The canvases here are laid out at a scale of 1 on this size, so rectangles and pointer
        // positions in the tests can be read as plain pixels.
        Camera::setFallbackScreenSize(1280, 720);
        canvas = &ui::canvas(engine, "Canvas");
    }
    // The fallback size is static and outlives the engine. Without this, a test that changes it
    // and stops early would pass its screen size on to the next test.
    ~Ui() override { Camera::setFallbackScreenSize(1280, 720); }
    void frame() { engine.frame(1.0f / 60); }
    // Presses at one point and lifts at another. The press gets a frame of its own so that it is
    // handled before the move; the move and the release share the next one, and a further frame
    // lets the results settle.
    void tap(int id, Vec2 down, Vec2 up) {
        input.injectPointerDown(id, down);
        frame();
        input.injectPointerMove(id, up);
        input.injectPointerUp(id);
        frame();
        frame();
    }
    // Anchored to the top left corner, so centre is a screen position. The default size around
    // {300, 300} covers x 200 to 400 and y 250 to 350.
    Button& button(const char* name, Vec2 centre, Vec2 size = {200, 100}) {
        return ui::button(*canvas, name, name, {{0, 0}, centre, size});
    }

    // Must stay declared ahead of input, which is constructed from it; members are initialised in
    // the order of declaration.
    Engine engine;
    InputSystem input{engine};
    GameObject* canvas = nullptr;
    UISystem& uis() { return *UISystem::current(); }
};

TEST_F(Ui, RaycastPicksTheTopmostControl) {
    Button& under = button("Under", {300, 300});
    Button& over = button("Over", {350, 300});
    ui::label(*canvas, "Caption", "not a target", {{0, 0}, {300, 300}, {300, 60}});  // labels let presses through
    // Under spans x 200 to 400 and Over spans 250 to 450, so x = 330 lies in both and the later
    // one wins, while x = 220 lies in Under alone.
    EXPECT_EQ(uis().raycast({330, 300}), &over.gameObject());
    EXPECT_EQ(uis().controlAt({330, 300}), &over);
    EXPECT_EQ(uis().controlAt({220, 300}), &under);
    EXPECT_EQ(uis().raycast({900, 600}), nullptr);

    // A later canvas with a higher order covers both, even with no control of its own.
    GameObject& top = ui::canvas(engine, "Popup", 10);
    ui::panel(top, "Cover", {{0, 0}, {300, 300}, {100, 100}});
    EXPECT_EQ(uis().raycast({300, 300})->name, "Cover");
    // The panel stops the search although it is no control: a press on it must not fall through to
    // the buttons beneath.
    EXPECT_EQ(uis().controlAt({300, 300}), nullptr);
    auto hits = uis().raycastAll({300, 300});
    // Cover, Over and Under, from the top down. The label also lies at this point but is not
    // listed.
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[1].object, &over.gameObject());
    EXPECT_EQ(hits[2].object, &under.gameObject());
}

TEST_F(Ui, HiddenPanelsAreNotHit) {
    Button& b = button("B", {300, 300});
    b.gameObject().setActive(false);
    EXPECT_EQ(uis().raycast({300, 300}), nullptr);
    b.gameObject().setActive(true);
    canvas->setActive(false);
    // The button itself is active again here; the inactive canvas above it is enough to hide it.
    EXPECT_EQ(uis().raycast({300, 300}), nullptr);
}

TEST_F(Ui, ClickNeedsPressAndReleaseOnTheSameButton) {
    Button& b = button("B", {300, 300});
    Counts& n = watch(b);
    tap(1, {300, 300}, {900, 500});  // dragged off onto the playfield
    EXPECT_EQ(n.presses, 1);
    // A release is reported to the button that took the press, wherever the finger lifts. Only the
    // click depends on where it ends.
    EXPECT_EQ(n.releases, 1);
    EXPECT_EQ(n.clicks, 0);
    tap(1, {900, 500}, {300, 300});  // began on the playfield
    // The finger went down on nothing, so no button holds it, and sliding onto one later does not
    // count as a press.
    EXPECT_EQ(n.presses, 1);
    EXPECT_EQ(n.clicks, 0);
    tap(1, {300, 300}, {320, 310});
    EXPECT_EQ(n.clicks, 1);
    EXPECT_EQ(n.releases, 2);
}

TEST_F(Ui, NonInteractableButtonIgnoresPressesButStillBlocks) {
    Button& b = button("B", {300, 300});
    Counts& n = watch(b);
    b.setInteractable(false);
    tap(1, {300, 300}, {300, 300});
    EXPECT_EQ(n.presses + n.releases + n.clicks, 0);
    // raycast still finds the object, so the greyed button shields what is behind it, while
    // controlAt reports only controls that can be used.
    EXPECT_EQ(uis().raycast({300, 300}), &b.gameObject());
    EXPECT_EQ(uis().controlAt({300, 300}), nullptr);
    nlohmann::json j;
    b.dumpState(j);
    EXPECT_EQ(j["interactable"], false);
    b.setInteractable(true);
    tap(1, {300, 300}, {300, 300});
    EXPECT_EQ(n.clicks, 1);
}

// Each press belongs to the finger that made it. A button must follow its own finger and ignore
// the others, or lifting the brake would also let go of the throttle.
TEST_F(Ui, TwoFingersHoldTwoControlsIndependently) {
    Button& gas = button("Gas", {1100, 600});
    Button& brake = button("Brake", {180, 600});
    Counts& g = watch(gas);
    Counts& br = watch(brake);
    input.injectPointerDown(1, {1100, 600});
    frame();
    input.injectPointerDown(2, {180, 600});
    frame();
    EXPECT_TRUE(gas.pressed());
    EXPECT_TRUE(brake.pressed());
    input.injectPointerUp(2);  // lifting the brake finger
    frame();
    frame();
    EXPECT_TRUE(gas.pressed()) << "another finger released the throttle";
    EXPECT_FALSE(brake.pressed());
    EXPECT_EQ(br.releases, 1);
    EXPECT_EQ(g.releases, 0);
    // A third finger landing on the held throttle and lifting does not let it go.
    input.injectPointerDown(3, {1110, 610});
    frame();
    input.injectPointerUp(3);
    frame();
    frame();
    EXPECT_TRUE(gas.pressed());
    // The third finger neither took over the hold nor counted as a new press; finger 1 still
    // decides when the button is released.
    EXPECT_EQ(g.presses, 1);
    input.injectPointerUp(1);
    frame();
    frame();
    EXPECT_FALSE(gas.pressed());
    EXPECT_EQ(g.releases, 1);
}

TEST_F(Ui, HidingAHeldControlReleasesIt) {
    Button& gas = button("Gas", {1100, 600});
    Counts& g = watch(gas);
    input.injectPointerDown(1, {1100, 600});
    frame();
    ASSERT_TRUE(gas.pressed());
    gas.gameObject().setActive(false);
    // Checked without running a frame: deactivating the object sends the release at once, so a
    // held throttle cannot stay on behind a hidden panel.
    EXPECT_EQ(g.releases, 1);
    input.injectPointerUp(1);
    frame();
    frame();
    // Lifting the finger afterwards finds nothing held, so there is no second release and no
    // click.
    EXPECT_EQ(g.releases, 1);
    EXPECT_EQ(g.clicks, 0);
}

// Receives a click by operation name, with the word passed as an argument, which lets one
// operation serve several buttons.
struct Dispatcher : Component {
    static constexpr const char* kClassName = "UiTestDispatcher";
    std::string last;
    void BtnClick(std::string word) { last = word; }
    static void reflect(ClassBuilder<Dispatcher>& c) { c.op("BtnClick", &Dispatcher::BtnClick); }
};

TEST_F(Ui, ButtonSendsACommandWordToAnOperation) {
    auto& d = engine.createObject("GameManager").addComponent<Dispatcher>();
    Button& b = button("Restart", {300, 300});
    b.addClickCall(d, "BtnClick", {Json("restart")});
    // Both calls run on the same click. The unknown operation is only logged and does not keep the
    // first one from being delivered.
    b.addClickCall(d, "NoSuchOp");
    tap(1, {300, 300}, {300, 300});
    EXPECT_EQ(d.last, "restart");
    EXPECT_TRUE(engine.log().containsSinceMark("no operation NoSuchOp"));
}

TEST_F(Ui, LayoutScalesWithTheScreenHeight) {
    Button& corner = ui::button(*canvas, "Corner", "", {{1, 1}, {-100, -60}, {160, 80}});
    auto& rt = *corner.gameObject().getComponent<RectTransform>();
    struct Case {
        int w, h;
    };
    for (Case c : {Case{1280, 720}, Case{2400, 1080}, Case{3840, 2160}}) {
        Camera::setFallbackScreenSize(c.w, c.h);
        // The scale follows the height alone. At 2400 x 1080 it is 1.5, so the button is 240 wide
        // and its centre sits 150 in from the right edge, at x = 2250, and 90 up from the bottom,
        // at y = 990.
        float k = c.h / 720.0f;
        // No frame runs after the size changes, so the query itself has to bring the layout up to
        // date.
        RectF r = uis().rectOf(corner.gameObject());
        EXPECT_NEAR(r.w, 160 * k, 1e-3f);
        EXPECT_NEAR(r.center().x, c.w - 100 * k, 1e-3f);
        EXPECT_NEAR(r.center().y, c.h - 60 * k, 1e-3f);
        EXPECT_EQ(rt.rect(), r);
        EXPECT_EQ(uis().controlAt({c.w - 100 * k, c.h - 60 * k}), &corner);
    }
    // Stretched panels fill their parent less the inset; local scale shrinks about the pivot.
    Image& back = ui::panel(*canvas, "Back", {});
    back.gameObject().getComponent<RectTransform>()->stretch(10);
    Camera::setFallbackScreenSize(1280, 720);
    // 1280 - 2 * 10 = 1260 and 720 - 2 * 10 = 700.
    EXPECT_EQ(uis().rectOf(back.gameObject()), (RectF{10, 10, 1260, 700}));
    back.gameObject().transform().setLocalScale({0.5f, 0.5f, 1});
    // The centre stays at {640, 360} while the size halves to 630 x 350, so the left edge is 640 -
    // 315 = 325 and the top is 360 - 175 = 185.
    EXPECT_EQ(uis().rectOf(back.gameObject()), (RectF{325, 185, 630, 350}));
}

// Sizes a pill to its caption, as the game's counters do.
struct FitToText : Component {
    static constexpr const char* kClassName = "UiTestFitToText";
    void update() {
        if (auto* t = gameObject().getComponent<Text>()) gameObject().getComponent<RectTransform>()->size.x = 20 + 18.0f * t->text.size();
    }
};

// Guards both sides of the layout cache: each kind of change must lead to a new layout, and frames
// without a change must not. A new property that the layout reads needs a row in the table below.
TEST_F(Ui, TheLayoutFollowsEveryChangeItReadsAndASteadyFrameLaysOutNothing) {
    Image& panel = ui::panel(*canvas, "Panel", {{0.5f, 0.5f}, {0, 0}, {600, 400}});
    Button& ok = ui::button(panel.gameObject(), "Ok", "OK", {{0.5f, 0.5f}, {0, 100}, {200, 80}});
    Button& other = ui::button(panel.gameObject(), "Other", "NO", {{0.5f, 0.5f}, {0, -100}, {200, 80}});
    Text& caption = ui::label(panel.gameObject(), "Caption", "HI", {{0, 0}, {10, 10}, {50, 40}, {0, 0}});
    caption.gameObject().addComponent<FitToText>();
    auto& rt = *ok.gameObject().getComponent<RectTransform>();
    // Looks a control up in the list the focus uses. An empty result means that the control is not
    // reachable, which is different from having an empty rectangle.
    auto reachRect = [&](Selectable& s) -> std::optional<RectF> {
        for (const Reachable& r : uis().reachableControls())
            if (r.control == &s) return r.rect;
        return std::nullopt;
    };
    // The keyboard leads: focus asks for the reachable controls every frame.
    input.injectKey("Down", true);
    frame();
    input.injectKey("Down", false);
    frame();
    ASSERT_EQ(uis().focus().device(), "keyboard");
    const RectF base = uis().rectOf(ok.gameObject());
    // The panel is centred on {640, 360}. An offset of 100 puts the button's centre at y = 460,
    // and taking off half its size gives {540, 420}.
    ASSERT_EQ(base, (RectF{540, 420, 200, 80}));

    // The first frame may still lay out what the last change left behind. The counter is read
    // after it and must then stand still for five frames, although FitToText writes its size in
    // each of them.
    auto steady = [&](const char* when) {
        frame();
        const uint64_t before = uis().layouts();
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_EQ(uis().layouts(), before) << "a steady frame laid out again " << when;
    };
    steady("at the start");

    // One kind of change, the way to take it back and where the Ok button should end up.
    struct Case {
        const char* what;
        std::function<void()> change, undo;
        std::optional<RectF> okRect;  // none: the control cannot be reached
    };
    // Offsets grow downwards while local positions grow upwards: in "cover it" a local y of -200
    // lowers Other from a centre of 260 to 460, right over Ok. For the window size the scale is
    // 1080 / 720 = 1.5, and for the canvas a reference of 360 on a height of 720 gives 2.
    const Case cases[] = {
        {"move", [&] { ok.gameObject().transform().setLocalPosition({50, 0, 0}); },
         [&] { ok.gameObject().transform().setLocalPosition({0, 0, 0}); }, RectF{590, 420, 200, 80}},
        {"offset", [&] { rt.offset.y = 120; }, [&] { rt.offset.y = 100; }, RectF{540, 440, 200, 80}},
        {"resize", [&] { rt.size = {300, 80}; }, [&] { rt.size = {200, 80}; }, RectF{490, 420, 300, 80}},
        {"anchor", [&] { rt.setAnchor({0, 0.5f}); }, [&] { rt.setAnchor({0.5f, 0.5f}); }, RectF{240, 420, 200, 80}},
        {"scale the panel", [&] { panel.gameObject().transform().setLocalScale({0.5f, 0.5f, 1}); },
         [&] { panel.gameObject().transform().setLocalScale({1, 1, 1}); }, RectF{590, 390, 100, 40}},
        {"hide the panel", [&] { panel.gameObject().setActive(false); }, [&] { panel.gameObject().setActive(true); },
         std::nullopt},
        {"hide the button", [&] { ok.gameObject().setActive(false); }, [&] { ok.gameObject().setActive(true); },
         std::nullopt},
        {"turn the control off", [&] { ok.setEnabled(false); }, [&] { ok.setEnabled(true); }, std::nullopt},
        {"grey it out", [&] { ok.interactable = false; }, [&] { ok.interactable = true; }, std::nullopt},
        {"cover it", [&] { other.gameObject().transform().setLocalPosition({0, -200, 0}); },
         [&] { other.gameObject().transform().setLocalPosition({0, 0, 0}); }, std::nullopt},
        {"window size", [&] { Camera::setFallbackScreenSize(2400, 1080); },
         [&] { Camera::setFallbackScreenSize(1280, 720); }, RectF{1050, 630, 300, 120}},
        {"canvas scaling", [&] { canvas->getComponent<Canvas>()->referenceResolution = {640, 360}; },
         [&] { canvas->getComponent<Canvas>()->referenceResolution = {1280, 720}; }, RectF{440, 480, 400, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before = uis().layouts();
        c.change();
        frame();
        // Comparing the counter shows that the change was noticed; the rectangles checked next
        // show that it was applied correctly.
        EXPECT_GT(uis().layouts(), before);
        EXPECT_EQ(reachRect(ok), c.okRect);
        if (c.okRect) {
            EXPECT_EQ(rt.rect(), *c.okRect);
            EXPECT_EQ(uis().controlAt(c.okRect->center()), &ok);
        } else {
            // The old centre is tested because there is no new rectangle. Another object may
            // answer there, but Ok must not.
            EXPECT_NE(uis().controlAt(base.center()), &ok);
        }
        steady(c.what);
        c.undo();
        frame();
        // Back at the base rectangle, so that each row starts from the same state and a failure in
        // one does not depend on those before it.
        EXPECT_EQ(reachRect(ok), base);
        EXPECT_EQ(uis().controlAt(base.center()), &ok);
    }

    // A caption sized by its text: the pill follows the new text in the next frame.
    const float wide = uis().rectOf(caption.gameObject()).w;
    caption.text = "HELLO THERE";
    frame();
    // The text grows from 2 to 11 characters, and 9 more at 18 each add 162: the width goes from
    // 56 to 218.
    EXPECT_EQ(uis().rectOf(caption.gameObject()).w, wide + 18 * 9);
    steady("after the text changed");

    // A new control in the panel is reachable in the frame it appears; a removed one is gone.
    Button& added = ui::button(panel.gameObject(), "Added", "+", {{0, 0}, {60, 60}, {80, 80}});
    frame();
    // The panel's corner is at {340, 160}, so the offset of 60 puts the centre at {400, 220}, and
    // half of 80 comes off each way.
    EXPECT_EQ(reachRect(added), (RectF{360, 180, 80, 80}));
    engine.destroy(&added.gameObject());
    frame();
    EXPECT_EQ(uis().controlAt({400, 220}), nullptr);
    for (const Reachable& r : uis().reachableControls()) EXPECT_NE(r.control->gameObject().name, "Added");

    // A control put on an object already laid out, and taken off again.
    Button& late = caption.gameObject().addComponent<Button>();
    frame();
    EXPECT_TRUE(reachRect(late));
    engine.destroy(&late);
    frame();
    frame();
    for (const Reachable& r : uis().reachableControls()) EXPECT_NE(r.control, static_cast<Selectable*>(&late));
    // The caption is still there with its rectangle, but without its Button it is no longer
    // something to press.
    EXPECT_EQ(uis().controlAt(uis().rectOf(caption.gameObject()).center()), nullptr);
}

// When only objects' own values move, their subtrees alone are laid out again:
// every rectangle, press target and reachable control must equal what a whole
// layout gives, however the moved objects nest.
TEST_F(Ui, LayingOutOnlyWhatMovedGivesWhatAWholeLayoutGives) {
    Image& left = ui::panel(*canvas, "Left", {{0.25f, 0.5f}, {0, 0}, {500, 500}});
    Image& right = ui::panel(*canvas, "Right", {{0.75f, 0.5f}, {0, 0}, {500, 500}});
    // An extra level that is no control, which makes A and B grandchildren of Left. A partial
    // layout has to pass a change of Left down through it.
    GameObject& group = ui::element(left.gameObject(), "Group", {{0.5f, 0.3f}, {0, 0}, {400, 150}});
    Button& a = ui::button(group, "A", "A", {{0.25f, 0.5f}, {0, 0}, {150, 100}});
    Button& b = ui::button(group, "B", "B", {{0.75f, 0.5f}, {0, 0}, {150, 100}});
    Button& c = ui::button(right.gameObject(), "C", "C", {{0.5f, 0.3f}, {0, 0}, {200, 100}});
    Button& d = ui::button(right.gameObject(), "D", "D", {{0.5f, 0.7f}, {0, 0}, {200, 100}});
    Text& pill = ui::label(right.gameObject(), "Pill", "12", {{0.5f, 0.5f}, {0, 0}, {120, 50}});
    std::vector<GameObject*> all;
    // Lists the canvas and everything beneath it once, before the cases. The cases move and switch
    // these objects but do not add or remove them, so the pointers stay good.
    std::function<void(GameObject&)> collect = [&](GameObject& o) {
        all.push_back(&o);
        for (GameObject* ch : o.children()) collect(*ch);
    };
    collect(*canvas);
    // What the layout tells the outside world: a rectangle for each object, the control found at
    // its centre, and the reachable controls. The comparison covers order as well, so controls
    // listed in a different sequence count as a difference.
    struct Seen {
        std::vector<RectF> rects;
        std::vector<Selectable*> pressed;
        std::vector<std::pair<Selectable*, RectF>> reach;
        bool operator==(const Seen&) const = default;
    };
    auto seen = [&] {
        Seen s;
        for (GameObject* o : all) {
            const RectF r = uis().rectOf(*o);
            s.rects.push_back(r);
            s.pressed.push_back(uis().controlAt(r.center()));
        }
        for (const Reachable& r : uis().reachableControls()) s.reach.emplace_back(r.control, r.rect);
        return s;
    };
    frame();
    // The result is dropped. Asking for it makes sure that a full layout is in place for the first
    // case to update.
    seen();

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    auto scale = [](Component& x, float k) { x.transform().setLocalScale({k, k, 1}); };
    auto move = [](Component& x, float dx) { x.transform().setLocalPosition({dx, 0, 0}); };
    // Nothing is undone between these cases, so each builds on the positions left by those before
    // it. Where two changes are joined by a comma they land in the same frame, which tests nested
    // and separate subtrees being updated together.
    const Case cases[] = {
        {"a panel scaled: its children follow", [&] { scale(left, 0.8f); }},
        {"a child and its grandparent in one frame", [&] { move(a, 30), scale(left, 0.6f); }},
        {"one object in each of two panels", [&] { move(b, -20), move(c, 40); }},
        {"a grandchild alone", [&] { move(a, -60); }},
        {"a greyed button inside a moved panel", [&] { d.interactable = false, move(right, 25); }},
        {"the pill pulses", [&] { scale(pill, 1.25f); }},
        {"the pill pulses on", [&] { scale(pill, 1.1f); }},
        {"a control over another", [&] { c.transform().setLocalPosition({0, -200, 0}); }},
        {"a button turned off and a panel moved", [&] { b.setEnabled(false), move(left, -40); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const uint64_t before = uis().layouts();
        k.change();
        frame();
        // Taken before the unrelated object below forces a whole layout; the same questions are
        // then asked again and must get the same answers.
        const Seen partly = seen();
        EXPECT_GT(uis().layouts(), before);
        // A new object anywhere makes the next layout a whole one.
        engine.destroy(&engine.createObject("elsewhere"));
        frame();
        EXPECT_EQ(partly, seen());
    }

    // A canvas under a hidden object that is no interface element: shown and
    // hidden again by that object alone, in frames where nothing else moves.
    GameObject& holder = engine.createObject("Holder");
    // Order 5 puts this canvas above the main one, so E is found at the screen centre whatever the
    // panels there are doing.
    GameObject& inner = ui::canvas(engine, "Inner", 5);
    inner.setParent(&holder);
    Button& e = ui::button(inner, "E", "E", {{0.5f, 0.5f}, {0, 0}, {100, 60}});
    holder.setActive(false);
    auto reachable = [&] {
        for (const Reachable& r : uis().reachableControls())
            if (r.control == &e) return true;
        return false;
    };
    // Repeated because one pass could succeed on a first layout alone. From the second round on,
    // the hidden check depends on the previous round's setActive(false) having been noticed.
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_FALSE(reachable());
        holder.setActive(true);
        frame();
        EXPECT_TRUE(reachable());
        EXPECT_EQ(uis().controlAt({640, 360}), &e);
        holder.setActive(false);
    }
}

// The focus keeps each control's panel and the panel's FocusScope between
// frames: one put on or taken off a panel counts from the next frame.
TEST_F(Ui, AFocusScopePutOnOrTakenOffAPanelCountsAtOnce) {
    Image& panel = ui::panel(*canvas, "Panel", {{0.5f, 0.5f}, {0, 0}, {600, 400}});
    Button& x = ui::button(panel.gameObject(), "X", "X", {{0.3f, 0.5f}, {0, 0}, {150, 80}});
    Button& y = ui::button(panel.gameObject(), "Y", "Y", {{0.7f, 0.5f}, {0, 0}, {150, 80}});
    // Runs a frame with the key down and one with it up, so that a later tap of the same key is a
    // new press and not a continued hold.
    auto keyTap = [&](const char* k) {
        input.injectKey(k, true);
        frame();
        input.injectKey(k, false);
        frame();
    };
    keyTap("Down");
    ASSERT_EQ(uis().focus().device(), "keyboard");
    EXPECT_EQ(uis().focus().focused(), &x) << "no scope: the first in reading order";

    auto& gameKeys = panel.gameObject().addComponent<FocusScope>();
    gameKeys.mode = KeyNavigation::TabOnly;
    frame();
    // Adding the scope takes away a focus that already exists; it does not merely stop the next
    // arrow key from setting one.
    EXPECT_EQ(uis().focus().focused(), nullptr) << "the panel's keys now belong to the game";
    keyTap("Right");
    EXPECT_EQ(uis().focus().focused(), nullptr);

    engine.destroy(&gameKeys);
    frame();
    frame();
    EXPECT_EQ(uis().focus().focused(), &x) << "the scope is gone";

    auto& primary = panel.gameObject().addComponent<FocusScope>();
    primary.firstFocus = &y;
    frame();
    // The focus moves from X to Y without a key being pressed, because the scope's own first
    // choice replaces the default by reading order.
    EXPECT_EQ(uis().focus().focused(), &y) << "the new scope names its first focus";
    keyTap("Left");
    EXPECT_EQ(uis().focus().focused(), &x) << "and its arrows move the focus";
}

TEST_F(Ui, AControlIsDrawnWithTheTintOfItsState) {
    Button& b = button("Tinted", {300, 300});
    auto& look = *b.gameObject().getComponent<Image>();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGB888);
    // The software renderer paints into the surface in memory, so drawing can be tested without a
    // window.
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    auto draw = [&] {
        Painter p(r, nullptr, s->w, s->h, s);
        uis().drawOverlay(p);
    };
    frame();
    draw();
    // Read after draw() because drawing is what copies the tint for the current state into the
    // image. The last check of the held state relies on that: it draws again without running a
    // frame.
    EXPECT_EQ(look.stateTint, b.normalTint);
    input.injectPointerDown(1, {300, 300});
    frame();
    draw();
    EXPECT_EQ(look.stateTint, b.pressedTint);
    // A tint changed while held shows at once, though it moves no rectangle.
    const uint64_t layouts = uis().layouts();
    b.pressedTint = Color{0.5f, 0.1f, 0.1f, 1};
    draw();
    EXPECT_EQ(look.stateTint, b.pressedTint);
    EXPECT_EQ(uis().layouts(), layouts);
    input.injectPointerUp(1);
    frame();
    draw();
    EXPECT_EQ(look.stateTint, b.normalTint);
    // The renderer draws into the surface, so it has to go first.
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);
}

TEST_F(Ui, SliderAndImageReportTheirState) {
    Slider& s = ui::slider(*canvas, "FuelSlider", {{0, 0}, {200, 40}, {300, 30}});
    s.setRange(0, 100);
    s.setValue(130);
    // Values are clamped to the range that was set: 130 becomes 100, and -4 becomes 0.
    EXPECT_EQ(s.value(), 100);
    s.setValue(-4);
    EXPECT_EQ(s.value(), 0);
    s.setValue(std::nanf(""));
    // A NaN passes ordinary comparisons with both limits as false, so it needs care beyond a plain
    // clamp; the value must remain a usable number.
    EXPECT_EQ(s.value(), 0);
    s.setValue(42);
    nlohmann::json j;
    s.dumpState(j);
    EXPECT_EQ(j["value"], 42.0);
    EXPECT_EQ(j["min"], 0.0);
    EXPECT_EQ(j["max"], 100.0);

    // Gauges ignore presses; an interactable slider follows the finger.
    tap(1, {350, 40}, {350, 40});
    EXPECT_EQ(s.value(), 42);
    s.setInteractable(true);
    input.injectPointerDown(1, {125, 40});
    frame();
    // The track runs from x = 50 to 350, so 125 is 75 / 300 = a quarter of the way, which is 25 in
    // a range of 0 to 100.
    EXPECT_NEAR(s.value(), 25, 0.5f);
    input.injectPointerMove(1, {900, 40});
    frame();
    // The slider keeps following its finger far outside its own rectangle, and the value stops at
    // the end of the range.
    EXPECT_NEAR(s.value(), 100, 1e-3f);
    input.injectPointerUp(1);
    frame();

    Image& im = ui::image(*canvas, "BostFillImage", {}, Color{0.5f, 0.25f, 1, 1});
    im.fillMethod = FillMethod::Horizontal;
    im.setFill(0.3f);
    nlohmann::json k;
    im.dumpState(k);
    // Compared with a tolerance because 0.3f widened to double is not quite 0.3. The colour parts
    // below are exact in binary and can be compared directly.
    EXPECT_NEAR(k["fill"].get<double>(), 0.3, 1e-6);
    EXPECT_EQ(k["color"], (nlohmann::json{0.5, 0.25, 1.0, 1.0}));
    Text& t = ui::label(*canvas, "InstructionText", "Level 2", {});
    nlohmann::json l;
    t.dumpState(l);
    EXPECT_EQ(l["text"], "Level 2");
}

/// Draws one immediate-mode button each frame and counts its clicks.
struct SceneChooser : Component {
    int clicks = 0;
    // The button exists only through this call, so it has to be made every frame; the return value
    // is true in the frame the click is completed.
    void update() {
        if (ImmediateGui::button({1180, 10, 70, 30}, "Scene 1")) ++clicks;
    }
};

TEST_F(Ui, ImmediateButtonClicksOnReleaseOfAPressThatBeganInside) {
    auto& menu = engine.createObject("Menu").addComponent<SceneChooser>();
    // Lets the button be declared once before a finger goes down on it.
    frame();
    tap(1, {1200, 20}, {1210, 25});
    EXPECT_EQ(menu.clicks, 1);
    tap(1, {600, 300}, {1200, 20});  // began outside
    tap(1, {1200, 20}, {600, 300});  // ended outside
    // Its rectangle spans x 1180 to 1250 and y 10 to 40. Both taps have just one end inside it, so
    // the count stays at 1.
    EXPECT_EQ(menu.clicks, 1);
    // Immediate buttons count as interface too, although no object on the canvas lies at this
    // point.
    EXPECT_TRUE(uis().overInterface({1200, 20}));
    EXPECT_FALSE(uis().overInterface({600, 300}));
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

// Digits are cut off, not rounded, so a player never sees more than the balance holds: 12599 shows
// as 12.5K. Shortening begins at 10000. One decimal is kept below 100 units and left out when it
// is zero, and from 100 units on there is none, so 999999999 gives 999M. Three billion does not
// fit in 32 bits, which is why the count is a long long.
TEST(ShortNumber, BigBalancesAreShortenedWithoutRoundingUp) {
    struct Case {
        long long n;
        const char* shown;
    };
    for (Case c : {Case{0, "0"}, Case{9999, "9999"}, Case{10000, "10K"}, Case{12500, "12.5K"}, Case{12599, "12.5K"},
                   Case{99999, "99.9K"}, Case{250000, "250K"}, Case{1234567, "1.2M"}, Case{999999999, "999M"},
                   Case{3000000000LL, "3B"}, Case{-12500, "-12.5K"}})
        EXPECT_EQ(shortNumber(c.n), c.shown) << c.n;
}

}  // namespace
}  // namespace kes
