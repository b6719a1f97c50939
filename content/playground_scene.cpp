// The playground: a running and jumping character, a walking buddy, bodies
// to drag, star pickups and their counter, ropes made with C and removed
// with R, a rope blade, drifting clouds, a flier, a mirrored sign, a crate
// dispenser, a shove-able crate and a checkpoint flag.
#include <cmath>
#include <string>
#include <nlohmann/json.hpp>

#include "content/extras_scenes.h"
#include "content/sounds.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/physics2d/physics2d.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/ui/focus.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui_builder.h"
#include "gameflow/catalogue.h"
#include "pickups/AddForce.h"
#include "pickups/RisingText.h"
#include "pickups/Rope.h"
#include "pickups/StarCounter.h"
#include "pickups/checkpoint.h"
#include "presentation/CharacterControl.h"
#include "presentation/Scenery.h"
#include "track/TrackCompanions.h"
#include "vehicle/GUIManager.h"

namespace kestrava::content {

using namespace kes;
namespace pal = kes::ui::palette;

/// The character's animation: the body leans into its speed and squashes when it jumps.
class LeanSquashPose : public Component {
public:
    static constexpr const char* kClassName = "LeanSquashPose";

    // Both references are filled in by buildPlaygroundScene. lateUpdate leaves the pose alone
    // while either of them gives null.
    Ref<Animator> animator;
    Ref<GameObject> body;
    float squash = 0;  ///< 1 just after a jump, easing back to 0

    // Reads the animator's "Jump" trigger and "Speed" value and turns them into a rotation and
    // scale on the body object alone. The colliders sit on other objects, so leaning and squashing
    // never change what the character bumps into.
    void lateUpdate() {
        auto* a = animator.get();
        auto* b = body.get();
        if (!a || !b) return;
        if (a->consumeTrigger("Jump")) squash = 1;
        // Falls by 4 a second, so a full squash is gone after a quarter of a second. A jump sets
        // it to 1 just before this line, so with a 0.02 s frame the first pose drawn already uses
        // 0.92. The clamp at 0 lets the scale settle at exactly 1.
        squash = std::max(0.0f, squash - gameTime().deltaTime * 4);
        // The minus sign turns the body clockwise for a positive speed, so the top tips towards
        // the side it is running to. A Speed of 1 gives -12, and 0 stands it upright.
        const float lean = -12 * a->getFloat("Speed");
        b->transform().setLocalRotation(Quat::axisAngle({0, 0, 1}, lean));
        // Widens while it flattens. At squash 1 the scale is 1.25 by 0.7, at 0.5 it is 1.125 by
        // 0.85, and at 0 the body has its own shape again.
        b->transform().setLocalScale({1 + 0.25f * squash, 1 - 0.3f * squash, 1});
    }

    static void reflect(ClassBuilder<LeanSquashPose>& c) { c.field("squash", &LeanSquashPose::squash); }
};

/// The star buttons: saving shows the stars saved as a rising number over the character,
/// and the time button shows the playground's time as minutes and seconds.
class StarButtons : public Component {
public:
    static constexpr const char* kClassName = "StarButtons";

    Ref<GameObject> player;
    Ref<Text> timeLabel;
    // Set by SaveAndShow and cleared by lateUpdate; it is non-null only while a fresh label still
    // waits for its setup call.
    Ref<RisingText> pending;
    // The star count copied when saving, so the label shows the number as it stood then even if
    // another star is picked up before lateUpdate runs.
    int pendingPoints = 0;
    double openedAt = 0;

    // Times shown by ShowTime count from here, not from the start of the program.
    void start() { openedAt = gameTime().time; }

    // Saves through the ScoreManager singleton, then makes a new world-space label 1.8 units above
    // the player, or at the origin when there is no player. Does nothing when no ScoreManager
    // exists. The number itself is filled in later, by lateUpdate.
    void SaveAndShow() {
        auto* counter = ScoreManager::Instance();
        if (!counter) return;
        counter->SaveStar();
        Vec3 at = player.get() ? player->transform().position() + Vec3{0, 1.8f, 0} : Vec3{0, 0, 0};
        GameObject& label = engine().createObject("SavedStars");
        label.transform().setPosition({at.x, at.y, -1});
        auto& t = label.addComponent<TextMesh>();
        t.characterSize = 1;
        t.color = pal::kYellow;
        // Higher than the sorting orders given to the scene's other world objects, the blade's
        // trail (30) and the cut sparks (35) included, so the number is drawn over them.
        t.sortingOrder = 40;
        pending = &label.addComponent<RisingText>();
        pendingPoints = counter->star;
    }

    // Writes the time once per press, so the label keeps its text until the button is pressed
    // again. The cast drops the fraction: 75.9 seconds are passed on as 75.
    void ShowTime() {
        if (auto* counter = ScoreManager::Instance()) {
            std::string s = counter->GetTimeString(int(gameTime().time - openedAt));
            if (auto* l = timeLabel.get()) l->text = "TIME " + s;
        }
    }

    // The label's start hook resets its rise and fade, so it is set up after that.
    void lateUpdate() {
        // Clearing the reference after setup makes this run once for each label; calling setup on
        // every frame would keep restarting the rise.
        if (auto* r = pending.get()) {
            r->setup(pendingPoints, 1.5f, 1.2f);
            pending = nullptr;
        }
    }

    // The names given here are the strings the buttons pass to addClickCall, so renaming one means
    // changing the matching call in buildPlaygroundScene too.
    static void reflect(ClassBuilder<StarButtons>& c) {
        c.op("SaveAndShow", &StarButtons::SaveAndShow);
        c.op("ShowTime", &StarButtons::ShowTime);
    }
};

namespace {

// The height characters and props stand on. Their start positions are written as offsets from it,
// so moving the floor moves them along.
constexpr float kFloorTop = -5;

// Makes only the look: a rounded box whose middle is at the world position `at`. Callers that want
// it solid or movable add the collider and body themselves, with a size matching the one passed
// here.
GameObject& box(Engine& e, const std::string& name, Vec2 at, Vec2 size, Color color, GameObject* parent = nullptr) {
    GameObject& o = e.createObject(name, parent);
    o.transform().setPosition({at.x, at.y, 0});
    auto& r = o.addComponent<RoundedBoxRenderer>();
    r.size = size;
    // A fifth of the shorter side, which keeps the rounding in proportion: a 1 by 1 crate gets
    // 0.2, and the 26 by 2 floor gets 0.4.
    r.cornerRadius = std::min(size.x, size.y) * 0.2f;
    r.color = color;
    r.outlineWidth = 0.06f;
    r.sortingOrder = 2;
    return o;
}

// A box with a collider of the same size on the ground layer, plus a grass strip as its child. It
// gets no rigid body.
GameObject& groundPiece(Engine& e, const std::string& name, Vec2 at, Vec2 size) {
    GameObject& g = box(e, name, at, size, Color::hex(0x6b4a2e));
    g.layer = kGroundLayer;
    g.getComponent<RoundedBoxRenderer>()->bottomTint = Color{0.7f, 0.65f, 0.6f, 1};
    g.addComponent<BoxCollider2D>().setSize(size);
    GameObject& top = e.createObject(name + "Grass", &g);
    // The strip is 0.25 high and its middle lies 0.1 under the top edge, so it covers 0.225 of the
    // soil and rises 0.025 above it. It has no collider; things rest on the box's own edge.
    top.transform().setLocalPosition({0, size.y * 0.5f - 0.1f, 0});
    auto& t = top.addComponent<RoundedBoxRenderer>();
    t.size = {size.x, 0.25f};
    t.cornerRadius = 0.1f;
    t.color = Color::hex(0x5cb839);
    t.sortingOrder = 3;
    return g;
}

// Ten points, 36 degrees apart, going counterclockwise from straight up. Even indices lie on the
// outer radius and odd ones on the inner: point 0 is (0, outer), and point 1 sits at 126 degrees
// on the inner radius.
std::vector<Vec2> starOutline(float outer, float inner) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 10; ++i) {
        float a = (90 + float(i) * 36) * kDeg2Rad;
        float r = i % 2 ? inner : outer;
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return pts;
}

void starPickup(Engine& e, Vec2 at) {
    GameObject& s = e.createObject("StarPickup");
    s.transform().setPosition({at.x, at.y, 0});
    auto& look = s.addComponent<MeshRenderer>();
    look.setPolygon(starOutline(0.5f, 0.22f));
    look.color = pal::kYellow;
    look.outlineWidth = 0.06f;
    look.outlineColor = Color::hex(0xb7791f);
    look.sortingOrder = 6;
    auto& col = s.addComponent<PolygonCollider2D>();
    // The same outline as the drawn one, so touching the visible star is what counts. Change both
    // calls together.
    col.addPath(starOutline(0.5f, 0.22f));
    col.setTrigger(true);
    s.addComponent<AudioSource>().playOnAwake = false;
    auto& spin = s.addComponent<Tween>(TweenData::collect({0, 1.5f, 0}, 0.25f, 1.6f));
    // Switched off at build time, so the collect movement does not play while the star is still
    // waiting to be picked up.
    spin.setEnabled(false);
    s.addComponent<CoinsScore>().impact = gameSound("coin");
}

// Four overlapping circles under one parent, so `scale` sizes the whole cloud, and moving the
// parent carries all of them.
void cloud(Engine& e, Vec2 at, float speed, float scale) {
    GameObject& c = e.createObject("Cloud");
    c.transform().setPosition({at.x, at.y, 5});
    c.transform().setLocalScale({scale, scale, 1});
    const Vec2 puffs[] = {{-0.8f, 0}, {0, 0.35f}, {0.8f, 0}, {0.1f, -0.2f}};
    for (Vec2 p : puffs) {
        GameObject& puff = e.createObject("Puff", &c);
        puff.transform().setLocalPosition({p.x, p.y, 0});
        auto& r = puff.addComponent<CircleRenderer>();
        // Only the puff at (0, 0.35) is above the middle line, so it alone gets the larger radius
        // and forms the cloud's crown.
        r.radius = p.y > 0 ? 0.8f : 0.65f;
        r.color = Color{1, 1, 1, 0.92f};
        r.sortingOrder = -50;
    }
    c.addComponent<cloudMove>().speed = speed;
}

// A fixed point for a rope to hang from. `at` is a world position even when a parent is given, and
// a null parent is allowed.
GameObject& anchorPost(Engine& e, const std::string& name, Vec2 at, GameObject* parent) {
    GameObject& a = e.createObject(name, parent);
    a.transform().setPosition({at.x, at.y, 0});
    auto& r = a.addComponent<CircleRenderer>();
    r.radius = 0.22f;
    r.color = Color::hex(0x3b3f4a);
    r.outlineWidth = 0.05f;
    r.sortingOrder = 8;
    // Kinematic, so neither gravity nor the weight of a rope pulls the post away, while there is
    // still a body for the rope to be tied to.
    a.addComponent<Rigidbody2D>().setBodyType(BodyType2D::Kinematic);
    return a;
}

}  // namespace

// Builds the whole scene in one pass and wires objects to each other by reference as they appear.
// It names the templates "RopeLink", "CutSpark" and "PlayCrate", which registerPlaygroundTemplates
// supplies.
void buildPlaygroundScene(Engine& e) {
    // The catalogue keeps gravity as a positive number, so it is negated to pull down. If there is
    // no environment 1, the gravity already in force stays.
    if (const auto* earth = environment(1)) Physics2D::setGravity({0, -earth->gravity});
    e.beginBuild();

    GameObject& camObj = sceneCamera(e, Color::hex(0x4aa3f0), Color::hex(0xcdeeff), 7);
    auto& mouseDrag = camObj.addComponent<Drag>();
    // The shift turns a layer index into a mask with that single bit, so this drag picks up
    // objects on the default layer only; ground pieces are put on the ground layer.
    mouseDrag.layerMask = 1u << layers::kDefault;
    auto& touchDrag = e.createObject("TouchDrag").addComponent<Drag>();
    touchDrag.forTouchScreen = true;
    touchDrag.layerMask = 1u << layers::kDefault;

    cloud(e, {-8, 5}, 0.01f, 1.2f);
    cloud(e, {2, 5.6f}, 0.006f, 0.9f);
    cloud(e, {9, 4.4f}, 0.014f, 1.0f);

    // The floor is 2 high and placed by its middle, so the middle goes 1 below kFloorTop to bring
    // the upper edge exactly to that height.
    groundPiece(e, "Floor", {0, kFloorTop - 1}, {26, 2});
    groundPiece(e, "Ledge", {-7.5f, -1.6f}, {5, 0.6f});
    groundPiece(e, "Shelf", {7.8f, -2.2f}, {4.4f, 0.6f});

    // The character: a body that leans and squashes, on a round-footed collider.
    GameObject& player = e.createObject("Player");
    player.tag = "Player";
    // The feet circle reaches 0.8 + 0.4 = 1.2 below the player's origin, so this height sets the
    // character down exactly on the floor.
    player.transform().setPosition({-3, kFloorTop + 1.2f, 0});
    auto& prb = player.addComponent<Rigidbody2D>();
    prb.setMass(3);
    // Keeps the colliders upright. The visible lean comes from LeanSquashPose turning the
    // PlayerBody child instead.
    prb.setFreezeRotation(true);
    prb.setInterpolation(true);
    player.addComponent<BoxCollider2D>().setSize({0.8f, 1.6f});
    GameObject& feet = e.createObject("Feet", &player);
    // Centred on the box's lower edge with a radius of half its width, the circle gives the
    // character a round foot without square corners to catch on.
    feet.transform().setLocalPosition({0, -0.8f, 0});
    feet.addComponent<CircleCollider2D>().setRadius(0.4f);
    GameObject& check = e.createObject("groundCheck", &player);
    // Lies 0.15 below the lowest point of the feet, so it is just inside the ground while the
    // character stands on it and leaves the ground soon after a jump.
    check.transform().setLocalPosition({0, -1.35f, 0});
    auto& anim = player.addComponent<Animator>();
    // The look hangs on its own child so that the pose can rotate and scale it without touching
    // the physics; the eye is a child of this one and follows along.
    GameObject& body = e.createObject("PlayerBody", &player);
    auto& torso = body.addComponent<RoundedBoxRenderer>();
    torso.size = {1, 1.9f};
    torso.cornerRadius = 0.45f;
    torso.color = pal::kOrange;
    torso.outlineWidth = 0.07f;
    torso.sortingOrder = 10;
    GameObject& eye = e.createObject("PlayerEye", &body);
    eye.transform().setLocalPosition({0.22f, 0.45f, 0});
    auto& eyeLook = eye.addComponent<CircleRenderer>();
    eyeLook.radius = 0.14f;
    eyeLook.color = pal::kInk;
    eyeLook.sortingOrder = 11;
    auto& pose = player.addComponent<LeanSquashPose>();
    pose.animator = &anim;
    pose.body = &body;
    auto& control = player.addComponent<PlayerControl>();
    control.jumpClips = {gameSound("jump"), gameSound("click")};

    // The buddy walked by A and D.
    GameObject& buddy = e.createObject("Buddy");
    // With a radius of 0.6 the ball starts 0.1 above the floor and drops onto it.
    buddy.transform().setPosition({3, kFloorTop + 0.7f, 0});
    auto& brb = buddy.addComponent<Rigidbody2D>();
    brb.setFreezeRotation(true);
    buddy.addComponent<CircleCollider2D>().setRadius(0.6f);
    auto& buddyLook = buddy.addComponent<CircleRenderer>();
    buddyLook.radius = 0.6f;
    buddyLook.color = Color::hex(0x1fb5a8);
    buddyLook.outlineWidth = 0.06f;
    buddyLook.sortingOrder = 9;
    buddy.addComponent<PlayerMovement>();

    // Things to drag with the secondary button or a finger.
    for (int i = 0; i < 3; ++i) {
        GameObject& candy = e.createObject("Candy");
        candy.tag = "candy";
        // The candies start at x -10.5, -9.3 and -8.1, each one unit higher than the last. The
        // ledge begins at x -10, so the first has only floor beneath it and the other two have the
        // ledge.
        candy.transform().setPosition({-10.5f + float(i) * 1.2f, 0.5f + float(i), 0});
        candy.addComponent<Rigidbody2D>().setMass(0.5f);
        candy.addComponent<CircleCollider2D>().setRadius(0.4f);
        auto& c = candy.addComponent<CircleRenderer>();
        c.radius = 0.4f;
        c.color = i % 2 ? Color::hex(0xff6fb5) : Color::hex(0xb04de0);
        c.outlineWidth = 0.05f;
        c.sortingOrder = 7;
    }
    GameObject& tack = box(e, "Tack", {4.6f, 3.6f}, {0.9f, 0.9f}, Color::hex(0x9aa6b8));
    tack.tag = "tack";
    tack.addComponent<BoxCollider2D>().setSize({0.9f, 0.9f});
    // Kinematic, so the tack stays up in the air where it was placed.
    tack.addComponent<Rigidbody2D>().setBodyType(BodyType2D::Kinematic);
    GameObject& pin = e.createObject("Pin");
    pin.tag = "tack";
    pin.transform().setPosition({6.2f, 3.6f, 0});
    pin.addComponent<CircleCollider2D>().setRadius(0.35f);
    auto& pinLook = pin.addComponent<CircleRenderer>();
    pinLook.radius = 0.35f;
    pinLook.color = pal::kRed;
    pinLook.outlineWidth = 0.05f;
    pinLook.sortingOrder = 7;

    // Stars and their counter.
    for (Vec2 at : {Vec2{-7.5f, -0.6f}, Vec2{-5, kFloorTop + 0.9f}, Vec2{0, kFloorTop + 0.9f}, Vec2{7.8f, -1.2f},
                    Vec2{10, kFloorTop + 0.9f}})
        starPickup(e, at);
    GameObject& counterObj = e.createObject("ScoreManager");
    // Kept in a local because its label does not exist yet; the interface part below sets
    // counter.Star. StarButtons finds the same object through ScoreManager::Instance().
    auto& counter = counterObj.addComponent<ScoreManager>();

    // Ropes: C makes a ring of four round the holder's anchors and one line between two posts; R removes them.
    GameObject& ring = e.createObject("RopeAnchors");
    const Vec2 corners[] = {{-2.5f, 5.2f}, {0.5f, 5.2f}, {0.5f, 2.6f}, {-2.5f, 2.6f}};
    // The corners are listed in order round a rectangle 3 wide and 2.6 high and become the
    // holder's children in that order, so neighbours in the list are neighbours in the ring.
    for (int i = 0; i < 4; ++i) anchorPost(e, "Anchor" + std::to_string(i), corners[i], &ring);
    GameObject& ringMaker = e.createObject("RopeRing");
    auto& ringRope = ringMaker.addComponent<RuntimeRope>();
    ringRope.chainObject = {"RopeLink"};
    // The ring takes its points from a holder's children, while the line rope below is given its
    // two ends directly as pointA and pointB.
    ringRope.pointsHolder = &ring;
    GameObject& postA = anchorPost(e, "PostA", {2.5f, 4.8f}, nullptr);
    GameObject& postB = anchorPost(e, "PostB", {6.5f, 4.8f}, nullptr);
    GameObject& lineMaker = e.createObject("RopeLineMaker");
    auto& lineRope = lineMaker.addComponent<RuntimeRope>();
    lineRope.chainObject = {"RopeLink"};
    lineRope.pointA = &postA;
    lineRope.pointB = &postB;
    lineRope.drawAsLine = true;
    lineRope.ropeMat = Materials::define("Materials/ropeLine", Color::hex(0xc8914a));
    lineRope.ropeWidth = 0.14f;

    // The blade follows the primary pointer (or the first finger) and cuts rope links.
    GameObject& blade = e.createObject("RopeCutter");
    // Parked far below the floor, out of reach of anything that could be cut, until the pointer
    // moves it.
    blade.transform().setPosition({0, -20, -1});
    auto& bladeBody = blade.addComponent<Rigidbody2D>();
    bladeBody.setBodyType(BodyType2D::Kinematic);
    blade.addComponent<CircleCollider2D>().setRadius(0.25f);
    // A trigger notices the links it passes through without pushing them aside.
    blade.getComponent<CircleCollider2D>()->setTrigger(true);
    auto& trail = blade.addComponent<TrailRenderer>();
    trail.time = 0.25f;
    trail.startWidth = 0.22f;
    trail.startColor = Color{1, 1, 1, 0.9f};
    trail.sortingOrder = 30;
    blade.addComponent<AudioSource>().playOnAwake = false;
    auto& cutter = blade.addComponent<RopeCutter>();
    cutter.cutSound = gameSound("click");
    cutter.cutFX = {"CutSpark"};

    // Scenery: a flier drifting right far behind everything (it wraps like the clouds) and a mirrored sign.
    GameObject& bird = e.createObject("Flier");
    bird.transform().setPosition({-11, 3.4f, 2});
    bird.transform().setLocalEulerAngles({0, 183, 0});
    auto& wing = bird.addComponent<MeshRenderer>();
    wing.setPolygon({{-0.5f, 0}, {0, -0.15f}, {0.5f, 0}, {0.05f, 0.3f}, {0, 0.05f}, {-0.05f, 0.3f}});
    wing.color = pal::kInk;
    wing.sortingOrder = -40;
    bird.addComponent<fly>();
    // A speed of 0 leaves the drifting to `fly`; this component is here for the wrap.
    bird.addComponent<cloudMove>().speed = 0;
    GameObject& sign = e.createObject("MirrorSign");
    sign.transform().setPosition({-11.2f, kFloorTop + 1.3f, 0});
    auto& arrow = sign.addComponent<MeshRenderer>();
    arrow.setPolygon({{-0.6f, -0.25f}, {0.2f, -0.25f}, {0.2f, -0.55f}, {0.8f, 0}, {0.2f, 0.55f}, {0.2f, 0.25f}, {-0.6f, 0.25f}});
    arrow.color = pal::kYellow;
    arrow.outlineWidth = 0.05f;
    arrow.sortingOrder = 4;
    sign.addComponent<Rotation1>();

    // A pad on the shelf drops a crate from the marker above it; a crate shoved by
    // the character flies off and goes, and an untouched one goes after 15 s.
    GameObject& marker = e.createObject("CrateMarker");
    // The marker is 1.7 to the right of the pad's middle. A crate 1 wide dropped from here covers
    // x 9 to 10, the right end of the shelf, clear of the pad, which ends at 8.5.
    marker.transform().setPosition({9.5f, 6, 0});
    // The shelf's top is at -2.2 + 0.3 = -1.9, and a pad 0.3 high centred at -1.75 rests exactly
    // on it.
    GameObject& pad = box(e, "CratePad", {7.8f, -1.75f}, {1.4f, 0.3f}, pal::kBlue);
    // Twice as high as the drawn pad, so the trigger zone reaches 0.15 above its surface and
    // something standing on it is inside.
    pad.addComponent<BoxCollider2D>().setSize({1.4f, 0.6f});
    pad.getComponent<BoxCollider2D>()->setTrigger(true);
    auto& dispenser = pad.addComponent<NextTileGenerator>();
    dispenser.hoard = {"PlayCrate"};
    dispenser.tile = &marker;
    GameObject& flag = e.createObject("CheckpointFlag");
    // The flag's shape and collider are both 3 high, so a middle 1.5 above the floor puts the foot
    // of the pole on it.
    flag.transform().setPosition({1.5f, kFloorTop + 1.5f, 0});
    flag.addComponent<BoxCollider2D>().setSize({0.6f, 3});
    flag.getComponent<BoxCollider2D>()->setTrigger(true);
    auto& flagLook = flag.addComponent<MeshRenderer>();
    flagLook.setPolygon({{-0.05f, -1.5f}, {0.05f, -1.5f}, {0.05f, 1.5f}, {1.1f, 1.1f}, {0.05f, 0.7f}, {-0.05f, 0.7f}});
    flagLook.color = pal::kGreen;
    flagLook.sortingOrder = 4;
    flag.addComponent<checkpoint>();

    // Interface: the star counter, its two buttons, the way back and the key help.
    GameObject& canvas = ui::canvas(e, "PlaygroundCanvas");
    // The arrows, Space and the pad drive here; Tab and Enter still reach the buttons.
    canvas.addComponent<kes::FocusScope>().mode = kes::KeyNavigation::TabOnly;
    Image& starPill = ui::panel(canvas, "StarPill", {{0, 0}, {110, 44}, {180, 58}}, pal::kPanel, 29);
    ui::icon(starPill.gameObject(), "StarIcon", {{0, 0.5f}, {34, 0}, {40, 40}}, {{0.5f, 0}, {0.62f, 0.36f}, {1, 0.38f},
             {0.7f, 0.6f}, {0.8f, 1}, {0.5f, 0.76f}, {0.2f, 1}, {0.3f, 0.6f}, {0, 0.38f}, {0.38f, 0.36f}}, pal::kYellow);
    counter.Star = &ui::label(starPill.gameObject(), "Star", "0", {{1, 0.5f}, {-50, 0}, {80, 48}}, 34);
    auto& starButtons = canvas.addComponent<StarButtons>();
    starButtons.player = &player;
    Button& save = ui::button(canvas, "SaveStarBtn", "SAVE STARS", {{0, 0}, {330, 44}, {220, 58}}, pal::kGreen, 26);
    save.addClickCall(starButtons, "SaveAndShow");
    Button& time = ui::button(canvas, "TimeBtn", "TIME", {{0, 0}, {530, 44}, {150, 58}}, pal::kBlue, 26);
    time.addClickCall(starButtons, "ShowTime");
    // Shows dashes until the TIME button is first pressed, when ShowTime replaces the text.
    starButtons.timeLabel = &ui::label(canvas, "TimeText", "TIME --:--", {{0, 0}, {700, 44}, {170, 40}}, 26);
    ui::label(canvas, "KeyHelp",
              "ARROWS/STICK run, SPACE/A jump, A D walk the ball, C ropes, R remove, drag with right button, cut with left",
              {{0.5f, 1}, {0, -18}, {1240, 28}}, 18, Color{1, 1, 1, 0.9f});
    // On a phone the character's keys are on the screen: each button holds its key while pressed.
    struct TouchKey {
        const char* name;
        const char* caption;
        const char* key;
        ui::Place at;
    };
    const TouchKey touchKeys[] = {
        {"TouchLeft", "<", "Left", {{0, 1}, {70, -100}, {96, 96}}},
        {"TouchRight", ">", "Right", {{0, 1}, {180, -100}, {96, 96}}},
        {"TouchJump", "JUMP", "Space", {{1, 1}, {-90, -100}, {130, 96}}},
    };
    // These buttons feed the named keys into the input system instead of calling the character, so
    // touch and keyboard go through the same controls.
    for (const TouchKey& k : touchKeys) {
        Button& b = ui::button(canvas, k.name, k.caption, k.at, Color::hex(0x1d2b44, 0.55f), 30);
        // The callbacks run long after this function has returned, so each keeps its own copy of
        // the key name. Capturing `k` by reference would leave them pointing into a local array
        // that is gone.
        std::string key = k.key;
        b.onPress.push_back([key] {
            if (auto* in = InputSystem::current()) in->injectKey(key, true);
        });
        // Must send the same key as the press handler; without this the key would stay down after
        // the finger lifts. Both handlers do nothing when there is no current input system.
        b.onRelease.push_back([key] {
            if (auto* in = InputSystem::current()) in->injectKey(key, false);
        });
    }
    GameObject& fakeObj = e.createObject("FakeGui");
    auto& fake = fakeObj.addComponent<FakeGui>();
    Button& back = ui::button(canvas, "BackBtn", "BACK", {{1, 0}, {-90, 44}, {150, 58}}, pal::kRed, 26);
    back.addClickCall(fake, "Restart");
    // Comes last, once the references between objects, such as counter.Star and
    // starButtons.timeLabel, are in place.
    e.endBuild();
}

void registerPlaygroundTemplates(Engine& e) {
    // "RopeLink" stands for the whole set, so a repeated call returns at once. Keep all the
    // registrations in this function together, or this test no longer speaks for them.
    if (e.hasTemplate("RopeLink")) return;
    e.registerTemplate("RopeLink", [](Engine& eng) -> GameObject& {
        GameObject& l = eng.createObject("RopeLink");
        // Uses the rope builder's own constant, so the tag on the links cannot drift away from the
        // one that code knows.
        l.tag = RopeBuilder::kLinkTag;
        auto& r = l.addComponent<RoundedBoxRenderer>();
        r.size = {0.32f, 0.16f};
        r.cornerRadius = 0.07f;
        r.color = Color::hex(0xc8914a);
        r.outlineWidth = 0.03f;
        r.sortingOrder = 5;
        l.addComponent<Rigidbody2D>().setMass(0.08f);
        // A little thinner than the drawn link, 0.12 against 0.16, with the same length.
        l.addComponent<BoxCollider2D>().setSize({0.32f, 0.12f});
        // The joint is left unconnected here, since a template cannot know its neighbour; that is
        // settled when a rope is put together.
        l.addComponent<HingeJoint2D>();
        return l;
    });
    e.registerTemplate("CutSpark", [](Engine& eng) -> GameObject& {
        GameObject& fx = eng.createObject("CutSpark");
        auto& p = fx.addComponent<ParticleEmitter>();
        // No steady stream: the sparks come only from the single burst of 14 below, and each lives
        // 0.4 seconds while shrinking from 0.18 to 0.02.
        p.emissionRate = 0;
        p.lifetime = 0.4f;
        p.startSpeed = 4;
        p.spreadAngle = 180;
        p.startSize = 0.18f;
        p.endSize = 0.02f;
        p.startColor = pal::kYellow;
        p.sortingOrder = 35;
        p.emit(14);
        return fx;
    });
    e.registerTemplate("PlayCrate", [](Engine& eng) -> GameObject& {
        // The origin is only a placeholder, as the dispenser has a marker for where crates belong.
        // The box helper adds no physics, so the body and a collider of the same 1 by 1 size
        // follow.
        GameObject& c = box(eng, "PlayCrate", {0, 0}, {1, 1}, Color::hex(0xc98b4f));
        c.getComponent<RoundedBoxRenderer>()->outlineWidth = 0.08f;
        c.addComponent<Rigidbody2D>().setMass(1);
        c.addComponent<BoxCollider2D>().setSize({1, 1});
        c.addComponent<AddForce>();
        c.addComponent<DestroyTile>();
        return c;
    });
}

}  // namespace kestrava::content
