// The bow-and-arrow game: game state, the arrow supply, aiming and shooting,
// the bow string and the five screens. The arrow's own flight and scoring
// live in rotateArrow, the following camera in camMovement.
#pragma once

#include <vector>

#include "engine/audio/clip.h"
#include "engine/core/engine.h"
#include "engine/physics3d/physics3d.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"

namespace kestrava {

enum class GameStates : int32_t { menu = 0, instructions = 1, game = 2, over = 3, hiscore = 4 };
kes::Json toJson(GameStates s);

/// A ray: where it starts and where it goes.
struct AimRay {
    kes::Vec3 origin, direction;
};
kes::Json toJson(const AimRay& r);

class bowAndArrow : public kes::Component {
public:
    static constexpr const char* kClassName = "bowAndArrow";

    AimRay mouseRay1;
    kes::RaycastHit3D rayHit;
    float posX = 0, posY = 0;
    kes::Ref<kes::GameObject> bowString;
    kes::Ref<kes::GameObject> arrow;
    kes::TemplateRef arrowTemplate;
    kes::Ref<kes::GameObject> gameManager;
    kes::TemplateRef risingText;
    kes::Ref<kes::GameObject> target;
    kes::ClipPtr stringPull, stringRelease, arrowSwoosh;
    bool stringPullSoundPlayed = false, stringReleaseSoundPlayed = false, arrowSwooshSoundPlayed = false;
    std::vector<kes::Vec3> bowStringPosition;
    kes::Ref<kes::LineRenderer> bowStringLine;
    float arrowStartX = 0;
    float length = 0;
    bool arrowShot = false;
    bool arrowPrepared = false;
    kes::Vec3 stringPullout;
    kes::Vec3 stringRestPosition{-0.44f, -0.06f, 2};
    GameStates gameState = GameStates::menu;
    kes::Ref<kes::GameObject> menuCanvas, instructionsCanvas, highscoreCanvas, gameCanvas, gameOverCanvas;
    kes::Ref<kes::Text> arrowText, scoreText, endscoreText, actualHighscoreText, newHighscoreText, newHighText;
    int arrows = 20;
    int score = 0;

    // Keys and gamepad: Up/Down (stick) turn the aim, Left/Right set the draw,
    // Space (pad A) held draws, released looses.
    /// Aim angle of the keyboard draw, degrees (the way the arrow will fly).
    float keyAimAngle = 30;
    /// Draw of the keyboard aim, 0..1.
    float keyAimDraw = 1;

    void start();
    void update();

    void startGame();
    void showMenu();
    void showInstructions();
    void hideInstructions();
    void checkHighScore();
    void showHighscore();
    void hideHighScore();
    void resetGame();
    void initScore();
    void createArrow(bool hitTarget);
    void prepareArrow();
    void shootArrow();
    void drawBowString();
    void setPoints(int points);
    void showArrows();
    void showScore();
    /// Leaves archery for the driving game.
    void backToDriving();

    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<bowAndArrow>& c);

private:
    /// Turns the bow away from the aim point and pulls string and arrow back.
    void aimAt(float x, float y);
    void resetMainCamera();
    void playOnce(const kes::ClipPtr& clip, bool& played);
    bool pressBeganOnInterface_ = false;
    bool keyDrawing_ = false;
};

}  // namespace kestrava
