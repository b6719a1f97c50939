/*
 * Builds the bow-and-arrow scene from code: meshes are put together from rods, tubes, boxes and
 * rings, and the texts, buttons and sounds are wired to one bowAndArrow component. One entry point
 * registers the templates for the arrow and the rising text, the other creates the objects of the
 * scene. The bow refers to those templates by name, so the scene also depends on the registration
 * having run. Within the scene the manager object and the target come before the bow that points
 * to them, and the screens come last, because their buttons call the bow and their texts are
 * stored in it.
 */
#include "content/archery_scene.h"

#include "engine/ui/focus.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "archery/FloatingScore.h"
#include "archery/archery_rules.h"
#include "archery/bowAndArrow.h"
#include "archery/camMovement.h"
#include "archery/rotateArrow.h"
#include "content/sounds.h"
#include "engine/audio/audio.h"
#include "engine/physics3d/physics3d.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh3d.h"
#include "engine/ui/ui_builder.h"

namespace kestrava::content {

using kes::Color;
using kes::Mesh3D;
using kes::Vec2;
using kes::Vec3;
namespace meshes = kes::meshes;
namespace pal = kes::ui::palette;

namespace {

constexpr Color kWood = Color::hex(0x8a5a2b), kGrip = Color::hex(0x3b2416), kShaft = Color::hex(0xd8b27a);
constexpr Color kSteel = Color::hex(0x9aa3ad), kFeatherRed = Color::hex(0xd8342c), kFeatherWhite = Color::hex(0xf4f1ea);
constexpr Color kStraw = Color::hex(0xd9c48a), kGrass = Color::hex(0x5e9e48), kHill = Color::hex(0x4d8a5a);

// Takes the mesh by value and moves it into the renderer, so a freshly built mesh is not copied
// again. The renderer is returned so that a caller can set its sortingOrder in the same statement.
kes::MeshRenderer3D& meshOn(kes::GameObject& o, Mesh3D m) {
    auto& r = o.addComponent<kes::MeshRenderer3D>();
    r.mesh = std::move(m);
    return r;
}

// Limbs curving back from the grip to the tips where the string is tied.
Mesh3D bowMesh() {
    Mesh3D m;
    for (float side : {1.0f, -1.0f}) {
        std::vector<Vec3> path;
        for (int i = 0; i <= 12; ++i) {
            // s runs from 0 at the grip to 1 at the tip. Height grows linearly with s and x with
            // its square, so the limb leaves the grip upright and bends back more and more: the
            // upper limb passes (-0.02, 0.715) at s = 0.5 and ends at (-0.44, 1.43).
            float s = float(i) / 12;
            float tipY = side > 0 ? 1.43f : -1.32f, tipX = side > 0 ? -0.44f : -0.43f;
            path.push_back({0.12f + (tipX - 0.12f) * s * s, tipY * s, 0});
        }
        m.append(meshes::tube(path, 0.075f, 0.03f, 8, kWood));
        // The loop above includes i = 12, where s is exactly 1, so path.back() is the tip itself
        // and the small block sits right on the limb's end.
        m.append(meshes::box({0.09f, 0.07f, 0.09f}, kGrip), path.back());
    }
    // A rod starts at its origin and runs along +x, so a quarter turn about z stands it upright.
    // Starting at y = -0.23 with a length of 0.46, the grip is centred on y = 0, where both limbs
    // begin.
    m.append(meshes::rod(0.46f, 0.095f, 0.095f, 10, kGrip), {0.12f, -0.23f, 0}, kes::Quat::axisAngle({0, 0, 1}, 90));
    return m;
}

// Shaft, nock and three vanes; the head is its own object so it can be hidden.
Mesh3D arrowMesh() {
    Mesh3D m;
    // The shaft runs from x = -1.12 to 0.90 and the nock from -1.16 to -1.10. The separate head
    // starts at 0.86, inside the shaft's end, so no gap shows between them; change these lengths
    // together with the head's position in the arrow template.
    m.append(meshes::rod(2.02f, 0.025f, 0.025f, 6, kShaft), {-1.12f, 0, 0});
    m.append(meshes::rod(0.06f, 0.035f, 0.035f, 6, kFeatherRed), {-1.16f, 0, 0});
    for (int k = 0; k < 3; ++k) {
        // The vanes stand 120 degrees apart around the shaft, the whole set turned by 0.5 radians.
        // Their inner edge is 0.02 from the axis, just inside the shaft's radius of 0.025, so they
        // look attached.
        float a = 2 * kes::kPi * float(k) / 3 + 0.5f;
        Vec3 dir{0, std::cos(a), std::sin(a)};
        m.append(meshes::triangle(Vec3{-1.1f, 0, 0} + dir * 0.02f, Vec3{-0.72f, 0, 0} + dir * 0.02f,
                                  Vec3{-1.04f, 0, 0} + dir * 0.17f, k == 0 ? kFeatherWhite : kFeatherRed));
    }
    return m;
}

// The board faces -x; each painted ring spans exactly its row of the ring table.
Mesh3D targetMesh() {
    Mesh3D m;
    // The straw disc is centred on x = 0, from -0.1 to 0.1. Its thickness and its diameter of 3.24
    // are repeated in the target's box collider and have to change with it.
    m.append(meshes::rod(0.2f, 1.62f, 1.62f, 40, kStraw), {-0.1f, 0, 0});
    const Color paint[] = {Color::hex(0xffd21f), Color::hex(0xe03a2f), Color::hex(0x2f7fe0), Color::hex(0x202226),
                           Color::hex(0xf2f2ee)};
    constexpr int n = int(std::size(kRings));
    for (int i = 0; i < n; ++i) {
        // Rings are drawn from the last row of the table to the first, so the table must run from
        // the innermost ring outwards. The paint list uses the same row numbers and has five
        // entries, which is the most rows the table may have.
        const Ring& outer = kRings[size_t(n - 1 - i)];
        // A ring's limits need not be symmetric about the board's centre: above = 0.5 and below =
        // -0.3 give a centre of 0.1 and a radius of 0.4. The hole of the band is the next ring
        // inwards with its own centre, so neighbouring colours meet without overlapping. The last
        // pass finds no inner ring and keeps a hole of radius 0, which fills the bullseye.
        float oc = (outer.above + outer.below) * 0.5f, orad = (outer.above - outer.below) * 0.5f;
        float ic = 0, irad = 0;
        if (i + 1 < n) {
            const Ring& inner = kRings[size_t(n - 2 - i)];
            ic = (inner.above + inner.below) * 0.5f, irad = (inner.above - inner.below) * 0.5f;
        }
        // Painted on both faces, 0.004 outside the straw's own surface at 0.1, so that the paint
        // is neither buried in the straw nor level with it.
        for (float face : {-kTargetPaintOffset, kTargetPaintOffset})
            m.append(meshes::band({oc, 0}, orad, {ic, 0}, irad, 48, paint[size_t(n - 1 - i)]), {face, 0, 0});
    }
    return m;
}

// Positions are in the target's space, as the stand becomes its child: the board faces -x, so legs
// at x = 0.45 and a strut at 1.6 stand behind it and turn with it.
Mesh3D standMesh() {
    Mesh3D m;
    for (float z : {-0.9f, 0.9f})
        m.append(meshes::box({0.14f, 12, 0.14f}, kWood), {0.45f, -5.2f, z}, kes::Quat::axisAngle({1, 0, 0}, z > 0 ? -6 : 6));
    m.append(meshes::box({0.14f, 11, 0.14f}, kWood), {1.6f, -5, 0}, kes::Quat::axisAngle({0, 0, 1}, -12));
    return m;
}

Mesh3D groundMesh() {
    Mesh3D m;
    // One flat quad, near edge first. Colours are matched to vertices by index, so the lighter
    // green belongs to the two near corners and blends into the darker far edge. Both triangles
    // share the diagonal from corner 0 to corner 2.
    m.vertices = {{-300, kFloorTop, -30}, {300, kFloorTop, -30}, {300, kFloorTop, 320}, {-300, kFloorTop, 320}};
    m.colors = {Color::hex(0x6fb552), Color::hex(0x6fb552), kGrass, kGrass};
    m.triangles = {0, 1, 2, 0, 2, 3};
    return m;
}

Mesh3D sceneryMesh() {
    Mesh3D m;
    // Far hills as wide cones, trees as cones on trunks.
    const float hills[][3] = {{-70, 160, 55}, {-10, 190, 70}, {60, 170, 60}, {120, 200, 75}};
    // Each row is x, z and base radius; the height is 0.6 of the radius, so the first hill is 33
    // high.
    for (auto& h : hills)
        m.append(meshes::rod(h[2] * 0.6f, h[2], 0, 14, kHill), {h[0], kFloorTop, h[1]}, kes::Quat::axisAngle({0, 0, 1}, 90));
    const float trees[][3] = {{-16, 30, 1.2f}, {-9, 42, 1}, {13, 26, 1.1f}, {22, 38, 1.3f}, {-26, 55, 1.4f}, {32, 60, 1.2f}};
    for (auto& t : trees) {
        Vec3 base{t[0], kFloorTop, t[1]};
        // Each row is x, z and a scale. The crown starts at 1.5 times the scale while the trunk is
        // 2 times the scale high, so they overlap: at scale 1.2 the trunk ends 2.4 above the floor
        // and the crown spans 1.8 to 7.8.
        m.append(meshes::rod(2 * t[2], 0.3f * t[2], 0.25f * t[2], 6, Color::hex(0x6b4423)), base,
                 kes::Quat::axisAngle({0, 0, 1}, 90));
        m.append(meshes::rod(5 * t[2], 1.6f * t[2], 0, 8, Color::hex(0x2f7a3c)), base + Vec3{0, 1.5f * t[2], 0},
                 kes::Quat::axisAngle({0, 0, 1}, 90));
    }
    return m;
}

}  // namespace

// The names given here are the ones put into arrowTemplate and risingText, in the arrow template
// and in the scene. They are plain strings, so a renamed template must be changed in all those
// places.
void registerArcheryTemplates(kes::Engine& e) {
    e.registerTemplate("risingText", [](kes::Engine& eng) -> kes::GameObject& {
        kes::GameObject& o = eng.createObject("risingText");
        auto& t = o.addComponent<kes::TextMesh>();
        t.characterSize = 0.7f;
        t.color = pal::kYellow;
        t.outline = 0.1f;
        t.sortingOrder = 20;
        o.addComponent<FloatingScore>();
        return o;
    });
    e.registerTemplate("arrow", [](kes::Engine& eng) -> kes::GameObject& {
        kes::GameObject& o = eng.createObject("arrow");
        meshOn(o, arrowMesh());
        auto& cap = o.addComponent<kes::CapsuleCollider3D>();
        // Direction 0 lays the capsule along x, the arrow's length. Its height of 2.3 nearly
        // matches the drawn arrow, which reaches from -1.16 to 1.16 with its head.
        cap.setDirection(0);
        cap.setRadius(0.05f);
        cap.setHeight(2.3f);
        o.addComponent<kes::AudioSource>().playOnAwake = false;
        kes::GameObject& head = eng.createObject("arrowHead", &o);
        meshOn(head, meshes::rod(0.3f, 0.075f, 0, 8, kSteel)).sortingOrder = 1;
        head.transform().setLocalPosition({0.86f, 0, 0});
        auto& ra = o.addComponent<rotateArrow>();
        // The arrow's script gets its own head object, so each arrow made from the template
        // controls its own head and no other.
        ra.arrowHead = &head;
        ra.risingText = {"risingText"};
        ra.targetHit = gameSound("arrowHit");
        return o;
    });
}

namespace {

kes::Text& line(kes::GameObject& parent, const char* name, const std::string& text, kes::ui::Place at, float size,
                Color c = pal::kWhite) {
    kes::Text& t = kes::ui::label(parent, name, text, at, size, c);
    t.outlineWidth = 4;
    t.bold = true;
    return t;
}

// The operation is passed as a string, so the compiler cannot tell whether bowAndArrow has one of
// that name; keep these strings in step with the operations it registers.
kes::Button& button(kes::GameObject& parent, const char* name, const char* text, kes::ui::Place at, Color c,
                    bowAndArrow& bow, const char* op) {
    kes::Button& b = kes::ui::button(parent, name, text, at, c, 34);
    b.addClickCall(bow, op);
    return b;
}

// Creates the five canvases and stores them, with the texts that change, in the bow. No canvas is
// switched off here. The sort orders put the game's own display at 5, below the other screens at
// 10 to 13.
void buildScreens(kes::Engine& e, bowAndArrow& bow) {
    using kes::ui::Place;
    // Menu.
    kes::GameObject& menu = kes::ui::canvas(e, "menuCanvas", 10);
    kes::ui::panel(menu, "MenuPanel", {{0.5f, 0.5f}, {0, 0}, {560, 560}});
    kes::Text& title = line(menu, "ArcheryTitle", "ARCHERY", {{0.5f, 0.5f}, {0, -200}, {520, 110}}, 92, pal::kYellow);
    title.outlineWidth = 8;
    // Offsets are measured from the panel's centre with y growing downwards. The last button, 84
    // high at 236, ends at 278 and the panel at 280, so another entry needs a taller panel.
    button(menu, "PlayBtn", "PLAY", {{0.5f, 0.5f}, {0, -70}, {360, 96}}, pal::kGreen, bow, "startGame");
    button(menu, "InstructionsBtn", "HOW TO PLAY", {{0.5f, 0.5f}, {0, 40}, {360, 84}}, pal::kBlue, bow, "showInstructions");
    button(menu, "HighscoreBtn", "HIGH SCORE", {{0.5f, 0.5f}, {0, 138}, {360, 84}}, pal::kOrange, bow, "showHighscore");
    button(menu, "DrivingBtn", "BACK TO DRIVING", {{0.5f, 0.5f}, {0, 236}, {360, 84}}, pal::kRed, bow, "backToDriving");

    // Instructions.
    kes::GameObject& help = kes::ui::canvas(e, "instructionsCanvas", 11);
    kes::ui::panel(help, "InstructionsPanel", {{0.5f, 0.5f}, {0, 0}, {900, 560}});
    line(help, "InstructionsTitle", "HOW TO PLAY", {{0.5f, 0.5f}, {0, -215}, {800, 80}}, 60, pal::kYellow);
    kes::Text& how = kes::ui::label(help, "InstructionsText",
                                    "Press and drag away from where you want to shoot: the further you pull, the "
                                    "stronger the shot. Let go to loose the arrow.\n\nKeys and gamepad: Up and Down "
                                    "(left stick) aim, Left and Right set the pull, hold Space (A) to draw and let go "
                                    "to shoot.\n\nYou have 20 arrows. A bullseye gives one back. Escape: menu.",
                                    {{0.5f, 0.5f}, {0, 10}, {800, 330}}, 28);
    how.wrap = true;
    button(help, "InstructionsBackBtn", "BACK", {{0.5f, 0.5f}, {0, 212}, {300, 84}}, pal::kGreen, bow, "hideInstructions");

    // High score.
    kes::GameObject& high = kes::ui::canvas(e, "highscoreCanvas", 12);
    kes::ui::panel(high, "HighscorePanel", {{0.5f, 0.5f}, {0, 0}, {760, 480}});
    bow.newHighText = &line(high, "newHighText", "NEW HIGH SCORE!", {{0.5f, 0.5f}, {0, -170}, {700, 80}}, 58, pal::kYellow);
    bow.actualHighscoreText = &line(high, "actualHighscoreText", "", {{0.5f, 0.5f}, {0, -60}, {700, 60}}, 40);
    bow.newHighscoreText = &line(high, "newHighscoreText", "", {{0.5f, 0.5f}, {0, 20}, {700, 60}}, 40);
    button(high, "HighscoreOkBtn", "OK", {{0.5f, 0.5f}, {0, 160}, {300, 88}}, pal::kGreen, bow, "hideHighScore");

    // In the game.
    kes::GameObject& game = kes::ui::canvas(e, "gameCanvas", 5);
    // The fourth value makes the box's own top left corner the point that is placed, 40 units in
    // from the window's corner. The score mirrors this with its top right corner, so both keep
    // their margin at any window width.
    bow.arrowText = &line(game, "arrowText", "", {{0, 0}, {40, 40}, {360, 60}, {0, 0}}, 40);
    bow.arrowText->alignment = kes::TextAlign::MiddleLeft;
    bow.scoreText = &line(game, "scoreText", "", {{1, 0}, {-40, 40}, {360, 60}, {1, 0}}, 40);
    bow.scoreText->alignment = kes::TextAlign::MiddleRight;
    button(game, "MenuBtn", "MENU", {{0.5f, 0}, {0, 70}, {170, 70}}, pal::kBlue, bow, "showMenu");

    // Game over.
    kes::GameObject& over = kes::ui::canvas(e, "gameOverCanvas", 13);
    kes::ui::panel(over, "GameOverPanel", {{0.5f, 0.5f}, {0, 0}, {820, 400}});
    line(over, "GameOverTitle", "GAME OVER", {{0.5f, 0.5f}, {0, -120}, {700, 90}}, 70, pal::kRed);
    kes::Text& end = line(over, "endscoreText", "", {{0.5f, 0.5f}, {0, 0}, {740, 120}}, 36);
    end.wrap = true;
    bow.endscoreText = &end;
    button(over, "GameOverBtn", "CONTINUE", {{0.5f, 0.5f}, {0, 130}, {320, 88}}, pal::kGreen, bow, "checkHighScore");

    // Keys and the pad: each screen's button is focused first; in the game the
    // arrows and Space aim and shoot, and Escape keeps its own meaning everywhere.
    auto scope = [](kes::GameObject& canvas, const char* first, kes::KeyNavigation mode) {
        auto& f = canvas.addComponent<kes::FocusScope>();
        f.mode = mode;
        // A null name skips the search and leaves the first focus unset, as for the game canvas. A
        // name that matches no child ends the same way, without any message, so renaming a button
        // also means changing its name below.
        if (kes::GameObject* o = first ? canvas.findChild(first) : nullptr) f.firstFocus = o->getComponent<kes::Button>();
    };
    scope(menu, "PlayBtn", kes::KeyNavigation::Full);
    scope(help, "InstructionsBackBtn", kes::KeyNavigation::Full);
    scope(high, "HighscoreOkBtn", kes::KeyNavigation::Full);
    scope(game, nullptr, kes::KeyNavigation::TabOnly);
    scope(over, "GameOverBtn", kes::KeyNavigation::Full);

    bow.menuCanvas = &menu;
    bow.instructionsCanvas = &help;
    bow.highscoreCanvas = &high;
    bow.gameCanvas = &game;
    bow.gameOverCanvas = &over;
}

}  // namespace

// Everything is created and wired between beginBuild and endBuild, and the function has no early
// return, so the two calls stay paired. Keep new objects and their references inside that span.
void buildArcheryScene(kes::Engine& e) {
    kes::Materials::define("Materials/bowStringMaterial", Color::hex(0xf3ead8));
    e.beginBuild();

    kes::GameObject& camObj = e.createObject("Main Camera");
    camObj.tag = "MainCamera";
    camObj.transform().setPosition(kCameraHome);
    auto& cam = camObj.addComponent<kes::Camera>();
    cam.orthographic = false;
    cam.fieldOfView = 60;
    // The bow and the target stand at the two sides: a narrower window sees as wide, and taller.
    cam.minAspect = 16.0f / 9.0f;
    cam.narrowView = kes::Camera::NarrowView::Widen;
    cam.backgroundColor = Color::hex(0xbfe3ff);
    camObj.addComponent<camMovement>();
    // The sky is a child of the camera and so moves with it. Draw order then builds up from the
    // back: sky -100, ground -50, scenery -49, target stand -1.
    kes::GameObject& sky = e.createObject("Sky", &camObj);
    auto& grad = sky.addComponent<kes::GradientQuad>();
    grad.fillView = true;
    grad.stops = {{0, Color::hex(0x3f8fe0)}, {0.5f, Color::hex(0x9fd3ff)}, {1, Color::hex(0xe8f6ff)}};
    grad.sortingOrder = -100;

    kes::GameObject& backdrop = e.createObject("backdrop");
    meshOn(backdrop, groundMesh()).sortingOrder = -50;
    meshOn(e.createObject("scenery", &backdrop), sceneryMesh()).sortingOrder = -49;

    // What a miss falls onto: touching it ends the arrow.
    kes::GameObject& cube = e.createObject("Cube");
    // The box is 1 thick and centred half a unit below kFloorTop, which puts its upper face
    // exactly at the level of the drawn ground. It reaches 30 units to either side in z, far less
    // than the drawn ground, which goes on to 320.
    cube.transform().setPosition({0, kFloorTop - 0.5f, 0});
    cube.addComponent<kes::BoxCollider3D>().setSize({400, 1, 60});

    // The pointer's aim lands on this invisible plane through the bow.
    kes::GameObject& aim = e.createObject("aimPlane");
    // The thin box lies at z = 0, the same depth as the bow. It has to be a trigger, because a
    // solid one would get in the way of arrows flying in that very plane.
    auto& aimBox = aim.addComponent<kes::BoxCollider3D>();
    aimBox.setSize({600, 600, 0.02f});
    aimBox.setTrigger(true);

    kes::GameObject& gm = e.createObject("gameManager");

    kes::GameObject& target = e.createObject("target");
    target.transform().setPosition({3, 0, 0});
    // Without this turn the board would face the bow squarely and be seen almost edge-on from the
    // camera. At 55 degrees the rings are visible while the front still points partly towards the
    // bow.
    target.transform().setEulerAngles({0, -55, 0});
    target.addComponent<kes::BoxCollider3D>().setSize({0.2f, 3.24f, 3.24f});
    meshOn(target, targetMesh());
    meshOn(e.createObject("stand", &target), standMesh()).sortingOrder = -1;

    kes::GameObject& bowObj = e.createObject("bow");
    bowObj.transform().setPosition(kBowPosition);
    meshOn(bowObj, bowMesh());
    bowObj.addComponent<kes::AudioSource>().playOnAwake = false;
    kes::GameObject& string = e.createObject("bowString", &bowObj);
    string.transform().setLocalPosition({0, 0, -2});
    auto& bow = bowObj.addComponent<bowAndArrow>();
    bow.bowString = &string;
    // References by name only; this function does not register the templates, so its caller has to
    // see to registerArcheryTemplates.
    bow.arrowTemplate = {"arrow"};
    bow.gameManager = &gm;
    bow.risingText = {"risingText"};
    bow.target = &target;
    bow.stringPull = gameSound("bowString");
    bow.stringRelease = gameSound("bowRelease");
    bow.arrowSwoosh = gameSound("arrowSwoosh");
    buildScreens(e, bow);

    e.endBuild();
}

}  // namespace kestrava::content
