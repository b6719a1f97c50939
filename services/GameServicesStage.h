// The face of the local game-services platform: one surviving canvas over
// the game with its leaderboard and achievements screens and its pop-up
// notices, ticking the platform on unscaled time (sign-in goes on while the
// game is paused).
#pragma once

#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace kestrava {

class GameServicesStage : public kes::Component {
public:
    static constexpr const char* kClassName = "GameServices";
    /// Above every game canvas, below the ad overlay.
    static constexpr int kSortingOrder = 4800;
    /// Seconds a notice stays up.
    static constexpr float kNoticeSeconds = 2.5f;
    static constexpr int kLeaderboardRows = 8;

    /// The current engine's stage, made (and marked to survive loads) on first use; it also binds the
    /// platform to its file beside the settings store the first time.
    static GameServicesStage& ensure();
    static GameServicesStage* current();

    void update();
    void dumpState(nlohmann::json& j) const;

    /// The profile panel: type a name (on its keys or a keyboard) and sign in as that player.
    void openProfile();
    void closeProfile();
    bool profileOpen() const;
    /// What a key of the panel does: a letter or digit, " ", "DEL", "OK".
    void profileKey(const std::string& key);
    const std::string& draft() const { return draft_; }
    static void reflect(kes::ClassBuilder<GameServicesStage>& c);

private:
    struct Row {
        kes::Ref<kes::GameObject> root;
        kes::Ref<kes::Image> back, badge;
        kes::Ref<kes::Text> a, b, c, d;
    };
    void build();
    void buildScreen(kes::GameObject& root, kes::Ref<kes::GameObject>& screen, const std::string& name,
                     kes::Ref<kes::Text>& title, kes::Ref<kes::Text>& sub);
    void refreshScreens();
    void refreshNotice(float dt);
    void buildProfile(kes::GameObject& root);
    void typeFromKeyboard();

    kes::Ref<kes::GameObject> leaderboard_, achievements_, notice_, profile_;
    kes::Ref<kes::Text> draftText_;
    std::string draft_;
    kes::Ref<kes::Text> boardTitle_, boardSub_, achTitle_, achSub_, noticeTitle_, noticeText_, boardEmpty_;
    std::vector<Row> boardRows_, achRows_;
    float noticeLeft_ = 0;
    int noticeSession_ = 0;
};

/// "24 Dec 2026" in the device's time zone.
std::string servicesDate(int64_t secondsSince1970);

}  // namespace kestrava
