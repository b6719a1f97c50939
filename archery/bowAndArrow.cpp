/*
 * Turns mouse, key and gamepad input into an aim, a draw and a launched arrow, and switches the
 * screens around that. Each frame in the game state, input goes through aimAt, which sets the
 * bow's angle, the draw length, the string and the waiting arrow together; a release then hands
 * those values to shootArrow. The flying arrow reports back through setPoints and createArrow, so
 * the next arrow comes from the end of the last one, not from update. createArrow also ends the
 * game when the supply is used up. The score must outlive the game-over screen, because the high
 * score is compared and stored only afterwards.
 */
#include "archery/bowAndArrow.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "archery/archery_rules.h"
#include "archery/camMovement.h"
#include "archery/rotateArrow.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_system.h"
#include "runstate/keys.h"
#include "runstate/stored.h"

namespace kestrava {

namespace {

// An unset reference is skipped, so a scene may leave out a canvas.
void setActive(const kes::Ref<kes::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

void setText(const kes::Ref<kes::Text>& t, std::string s) {
    if (t) t->text = std::move(s);
}

/// Turns the keyboard aim per second, degrees, and changes the draw per second.
constexpr float kKeyTurnRate = 60;
// At full deflection the draw goes from none to full in 1.25 s, and the aim crosses its 178
// degrees in about 3 s.
constexpr float kKeyDrawRate = 0.8f;

}  // namespace

// Takes the first arrow out of the supply at once, so the counter stands at 19 before play begins.
// startGame relies on this arrow being there, since it makes none itself.
void bowAndArrow::start() {
    setActive(menuCanvas, true);
    setActive(instructionsCanvas, false);
    setActive(highscoreCanvas, false);
    setActive(gameCanvas, false);
    setActive(gameOverCanvas, false);
    initScore();
    createArrow(true);
    if (bowString) {
        auto* line = bowString->getComponent<kes::LineRenderer>();
        if (!line) line = &bowString->addComponent<kes::LineRenderer>();
        line->setPositionCount(3);
        line->setWidth(0.05f, 0.05f);
        // The points are in the string object's own space, so they stay valid when that object
        // moves or turns.
        line->useWorldSpace = false;
        line->setSharedMaterial(kes::Materials::load("Materials/bowStringMaterial"));
        bowStringLine = line;
    }
    // Upper end, middle and lower end. The middle equals stringRestPosition, and drawBowString
    // later replaces only that point.
    bowStringPosition = {{-0.44f, 1.43f, 2}, {-0.44f, -0.06f, 2}, {-0.43f, -1.32f, 2}};
    if (auto* line = bowStringLine.get())
        for (int i = 0; i < 3; ++i) line->setPosition(i, bowStringPosition[size_t(i)]);
    // Must match the 0.7 offset at which createArrow places the arrow, or the arrow would jump
    // when aimAt first moves it.
    arrowStartX = 0.7f;
    stringPullout = stringRestPosition;
}

// The order matters: input sets the aim first, a release then uses it, and the string is drawn
// last so that a shot shows it back at rest in the same frame.
void bowAndArrow::update() {
    auto* in = kes::InputSystem::current();
    if (gameState == GameStates::menu) {
        if (in && in->getKeyDown("Escape")) kes::engine().quit();
        return;
    }
    if (gameState != GameStates::game) return;
    showArrows();
    showScore();
    if (in && in->getKeyDown("Escape")) showMenu();
    bool released = false;
    if (in) {
        // A press that lands on a control (the menu button) is the interface's, not a draw.
        if (in->getMouseButtonDown(0)) {
            auto* ui = kes::UISystem::current();
            // Remembered for the whole press, so dragging off the control neither starts a draw
            // nor shoots on release.
            pressBeganOnInterface_ = ui && ui->controlAt(in->mousePosition());
        }
        if (in->getMouseButton(0) && !pressBeganOnInterface_) {
            playOnce(stringPull, stringPullSoundPlayed);
            prepareArrow();
        } else {
            float dt = kes::gameTime().deltaTime;
            // Staying short of 90 degrees keeps the cosine below positive, so the keyboard aim
            // never turns the bow backwards.
            keyAimAngle = std::clamp(keyAimAngle + in->getAxis("Vertical") * kKeyTurnRate * dt, -89.0f, 89.0f);
            keyAimDraw = std::clamp(keyAimDraw + in->getAxis("Horizontal") * kKeyDrawRate * dt, 0.0f, 1.0f);
            if (in->getButton("Jump")) {
                keyDrawing_ = true;
                playOnce(stringPull, stringPullSoundPlayed);
                if (!arrowShot) {
                    // The pointer position is worked backwards from the wanted shot, so keys and
                    // mouse share aimAt. With 30 degrees and full draw the point lies 3 units
                    // behind the bow, v is about (2.6, 1.5), and aimAt gets back 30 degrees and
                    // length 1.
                    float a = keyAimAngle / kArcheryDegPerRad, reach = keyAimDraw * kFullDrawDistance;
                    kes::Vec3 bow = transform().position();
                    aimAt(bow.x - std::cos(a) * reach, bow.y - std::sin(a) * reach);
                }
                arrowPrepared = true;
            }
        }
        released = in->getMouseButtonUp(0) && !pressBeganOnInterface_;
        // Only a key draw begun in the branch above counts, so letting go of the button after
        // pressing it during a mouse draw shoots nothing.
        if (keyDrawing_ && in->getButtonUp("Jump")) {
            keyDrawing_ = false;
            released = true;
        }
    }
    if (released && arrowPrepared) {
        playOnce(stringRelease, stringReleaseSoundPlayed);
        playOnce(arrowSwoosh, arrowSwooshSoundPlayed);
        shootArrow();
    }
    drawBowString();
}

void bowAndArrow::startGame() {
    setActive(menuCanvas, false);
    setActive(highscoreCanvas, false);
    setActive(instructionsCanvas, false);
    setActive(gameCanvas, true);
    gameState = GameStates::game;
}

// Leaving a game this way drops its score without comparing it to the stored one.
void bowAndArrow::showMenu() {
    setActive(menuCanvas, true);
    gameState = GameStates::menu;
    resetGame();
}

// Only the canvases change. gameState is left alone, so in the menu state Escape still quits from
// here.
void bowAndArrow::showInstructions() {
    setActive(menuCanvas, false);
    setActive(instructionsCanvas, true);
}

void bowAndArrow::hideInstructions() {
    setActive(menuCanvas, true);
    setActive(instructionsCanvas, false);
}

// The comparison is strict: equalling the record leads straight to the menu. On a new record
// resetGame has to wait for hideHighScore, because the score is still to be shown and stored.
void bowAndArrow::checkHighScore() {
    setActive(gameOverCanvas, false);
    if (kestrava::stored::read(kes::engine().store(), kestrava::keys::kArcheryScore) < score) {
        showHighscore();
    } else {
        setActive(menuCanvas, true);
        resetGame();
    }
}

// Reads the record before it is overwritten, so the old value appears beside the new score.
void bowAndArrow::showHighscore() {
    int stored = kestrava::stored::read(kes::engine().store(), kestrava::keys::kArcheryScore);
    setActive(menuCanvas, false);
    setActive(highscoreCanvas, true);
    setText(actualHighscoreText, "Actual Hiscore: " + std::to_string(stored) + " points");
    setText(newHighscoreText, "Your Score: " + std::to_string(score) + " points");
    if (newHighText) newHighText->gameObject().setActive(stored < score);
}

// The score has to be stored before resetGame sets it to zero.
void bowAndArrow::hideHighScore() {
    setActive(menuCanvas, true);
    setActive(highscoreCanvas, false);
    if (kestrava::stored::read(kes::engine().store(), kestrava::keys::kArcheryScore) < score)
        kes::engine().store().setInt(kestrava::keys::kArcheryScore, score);
    resetGame();
}

// The supply is refilled first, as createArrow would otherwise end the game again after a game
// over. An arrow still present is kept at no charge, leaving 20; a new one leaves 19.
void bowAndArrow::resetGame() {
    arrows = 20;
    score = 0;
    if (!kes::engine().find("arrow", true)) createArrow(true);
}

// Writes the zero only when the key is absent, so an earlier record survives.
void bowAndArrow::initScore() {
    if (!kes::engine().store().hasKey(kestrava::keys::kArcheryScore))
        kes::engine().store().setInt(kestrava::keys::kArcheryScore, 0);
}

// Puts the next arrow on the bow, or ends the game if none is left. The count excludes the arrow
// on the bow: starting from 20, twenty arrows are made without bonuses, and the twenty-first call
// shows the final score. With hitTarget false, as after hitting "Cube", the target stays where it
// is.
void bowAndArrow::createArrow(bool hitTarget) {
    resetMainCamera();
    stringPullSoundPlayed = stringReleaseSoundPlayed = arrowSwooshSoundPlayed = false;
    if (arrows < 1) {
        gameState = GameStates::over;
        setActive(gameOverCanvas, true);
        setText(endscoreText, "You shot all the arrows and scored " + std::to_string(score) + " points.");
        return;
    }
    if (hitTarget && target) {
        // The bow turns about z alone, so a shot starts with no speed in depth; the target keeps
        // its z to stay reachable.
        float z = target->transform().position().z;
        float x = kes::rng().range(-1.0f, 8.0f);
        float y = kes::rng().range(-3.0f, 3.0f);
        target->transform().setPosition({x, y, z});
    }
    // The bow is levelled first, so that the offset along world x also lies along the bow's own x
    // axis, on which aimAt pulls the arrow back.
    transform().setLocalRotation({});
    kes::GameObject* a = kes::engine().instantiate(arrowTemplate, {0, 0, 0});
    if (!a) return;  // the template is missing: logged by instantiate
    // resetGame searches for this exact name to decide whether an arrow is still there.
    a->name = "arrow";
    arrow = a;
    a->transform().setLocalScale(transform().localScale());
    a->transform().setPosition(transform().position() + kes::Vec3{0.7f, 0, 0});
    a->transform().setRotation(transform().localRotation());
    a->setParent(&gameObject(), true);
    if (auto* r = a->getComponent<rotateArrow>()) r->bow = &gameObject();
    arrowShot = false;
    arrowPrepared = false;
    arrows -= 1;
}

// Casts a ray from the camera through the pointer and aims at the point it hits. If it hits
// nothing, the previous aim stays but the arrow still counts as prepared, so a release shoots with
// that aim. Once the arrow is shot, the aim is frozen.
void bowAndArrow::prepareArrow() {
    auto* in = kes::InputSystem::current();
    kes::Camera* cam = kes::Camera::main();
    if (in && cam) {
        cam->screenPointToRay(in->mousePosition(), mouseRay1.origin, mouseRay1.direction);
        rayHit = kes::Physics3D::raycast(mouseRay1.origin, mouseRay1.direction, 1000);
        if (rayHit && !arrowShot) aimAt(rayHit.point.x, rayHit.point.y);
    }
    arrowPrepared = true;
}

void bowAndArrow::aimAt(float x, float y) {
    posX = x;
    posY = y;
    kes::Vec3 bow = transform().position();
    kes::Vec2 v{bow.x - posX, bow.y - posY};
    transform().setEulerAngles({0, 0, bowAngle(v)});
    length = drawLength(v);
    stringPullout = {-(length + 0.44f), -0.06f, 2};
    if (arrow) {
        kes::Vec3 p = arrow->transform().localPosition();
        arrow->transform().setLocalPosition({arrowStartX - length, p.y, p.z});
    }
}

void bowAndArrow::shootArrow() {
    // The rigid body doubles as the mark of a launched arrow: a second release during the flight
    // finds it and adds no further push.
    if (arrow && !arrow->getComponent<kes::Rigidbody3D>()) {
        arrowShot = true;
        auto& rb = arrow->addComponent<kes::Rigidbody3D>();
        rb.setMass(0.1f);
        rb.setCollisionDetection(kes::CollisionDetectionMode3D::Continuous);  // thin and fast
        // Taken off the bow before the push, so that turning the bow for the next arrow does not
        // drag this one along.
        arrow->setParent(gameManager.get(), true);
        // The vector is already a velocity, hence the mode; half a draw gives 12.5 units/s.
        rb.addForce(launchVelocity(transform().rotation(), length), kes::ForceMode3D::VelocityChange);
    }
    arrowPrepared = false;
    stringPullout = stringRestPosition;
    resetMainCamera();
    // The camera gets its arrow only here, so it stays at home while the player aims.
    if (kes::Camera* cam = kes::Camera::main())
        if (auto* follow = cam->gameObject().getComponent<camMovement>()) follow->arrow = arrow.get();
}

void bowAndArrow::drawBowString() {
    if (!bowString) return;
    bowStringLine = bowString->getComponent<kes::LineRenderer>();
    auto* line = bowStringLine.get();
    if (!line || bowStringPosition.size() < 3) return;
    line->setPosition(0, bowStringPosition[0]);
    line->setPosition(1, stringPullout);
    line->setPosition(2, bowStringPosition[2]);
}

// A 50 earns an extra arrow. The arrow that hit calls createArrow only after fading, so a 50 with
// the last arrow raises the supply from 0 to 1 in time and the game goes on.
void bowAndArrow::setPoints(int points) {
    score += points;
    if (points != 50) return;
    arrows += 1;
    if (kes::GameObject* rt = kes::engine().instantiate(risingText, transform().position())) {
        rt->name = "rt1";
        if (auto* t = rt->getComponentInChildren<kes::TextMesh>(true)) t->text = "Bonus arrow";
    }
}

void bowAndArrow::showArrows() { setText(arrowText, "Arrows: " + std::to_string(arrows)); }

void bowAndArrow::showScore() { setText(scoreText, "Score: " + std::to_string(score)); }

void bowAndArrow::backToDriving() { kes::engine().loadScene("Game"); }

void bowAndArrow::resetMainCamera() {
    if (kes::Camera* cam = kes::Camera::main())
        if (auto* follow = cam->gameObject().getComponent<camMovement>()) follow->resetCamera();
}

// Called every frame while the string is held, so the flag limits a sound to once per arrow until
// createArrow clears it. The flag is set even when there is no clip or source.
void bowAndArrow::playOnce(const kes::ClipPtr& clip, bool& played) {
    if (played) return;
    played = true;
    if (auto* src = gameObject().getComponent<kes::AudioSource>(); src && clip) src->playOneShot(clip);
}

void bowAndArrow::dumpState(nlohmann::json& j) const {
    // The order must follow the numbers of GameStates; the clamp keeps the index inside the table.
    static const char* const names[] = {"menu", "instructions", "game", "over", "hiscore"};
    j["gameState"] = names[std::clamp(int(gameState), 0, 4)];
    j["arrows"] = arrows;
    j["score"] = score;
}

void bowAndArrow::reflect(kes::ClassBuilder<bowAndArrow>& c) {
    // Looked up on each request, so no pointer to a component of an earlier scene is kept.
    c.instance([] { return kes::engine().findObjectOfType<bowAndArrow>(true); });
    c.field("gameState", &bowAndArrow::gameState);
    c.field("arrows", &bowAndArrow::arrows);
    c.field("score", &bowAndArrow::score);
    c.field("length", &bowAndArrow::length);
    c.field("arrowShot", &bowAndArrow::arrowShot);
    c.field("arrowPrepared", &bowAndArrow::arrowPrepared);
    c.field("posX", &bowAndArrow::posX);
    c.field("posY", &bowAndArrow::posY);
    c.field("stringPullout", &bowAndArrow::stringPullout);
    c.field("arrowStartX", &bowAndArrow::arrowStartX);
    c.field("arrow", &bowAndArrow::arrow);
    c.field("target", &bowAndArrow::target);
    c.field("keyAimAngle", &bowAndArrow::keyAimAngle);
    c.field("keyAimDraw", &bowAndArrow::keyAimDraw);
    c.op("startGame", &bowAndArrow::startGame);
    c.op("showMenu", &bowAndArrow::showMenu);
    c.op("showInstructions", &bowAndArrow::showInstructions);
    c.op("hideInstructions", &bowAndArrow::hideInstructions);
    c.op("checkHighScore", &bowAndArrow::checkHighScore);
    c.op("showHighscore", &bowAndArrow::showHighscore);
    c.op("hideHighScore", &bowAndArrow::hideHighScore);
    c.op("resetGame", &bowAndArrow::resetGame);
    c.op("initScore", &bowAndArrow::initScore);
    c.op("createArrow", &bowAndArrow::createArrow);
    c.op("setPoints", &bowAndArrow::setPoints);
    c.op("backToDriving", &bowAndArrow::backToDriving);
}

// Gives the number, so a running game is 2 here but "game" in dumpState.
kes::Json toJson(GameStates s) { return int(s); }
kes::Json toJson(const AimRay& r) { return {kes::toJson(r.origin), kes::toJson(r.direction)}; }

}  // namespace kestrava
