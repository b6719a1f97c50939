// The local timed-reward component: a gift on a wall-clock timer that goes on
// across restarts, a prize list, and a class-wide event that announces every
// claimed prize by its index. What a prize is worth is up to the listeners;
// this component only hands it out and keeps the gift log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "services/ServicesFile.h"

namespace kestrava {

/// One prize: what is given and how much.
struct TimedPrize {
    std::string unit;
    int amount = 0;
};

/// A class-wide event with one integer; every add is one subscription, every remove takes one away.
class ClaimEvent {
public:
    void add(const void* owner, std::function<void(int)> handler);
    /// Removes one subscription of `owner`; false if it had none.
    bool remove(const void* owner);
    /// Calls the subscribers as they stood when the claim was made.
    void fire(int index) const;
    size_t size() const { return handlers_.size(); }
    void clear() { handlers_.clear(); }

private:
    std::vector<std::pair<const void*, std::function<void(int)>>> handlers_;
};

class TimedRewards : public kes::Component {
public:
    static constexpr const char* kClassName = "TimedRewards";
    static constexpr const char* kFileName = "timed_rewards.json";
    /// A gift every four hours.
    static constexpr int64_t kDefaultPeriod = 4 * 3600;
    /// Claimed gifts kept in the log.
    static constexpr size_t kLogLength = 20;

    // --- scene data
    std::vector<TimedPrize> prizes;
    int64_t periodSeconds = kDefaultPeriod;
    /// The screen's labels and controls (any may be missing).
    kes::Ref<kes::Text> countdownText, statusText, resultText, logText, menuTimerText;
    kes::Ref<kes::Button> claimButton;
    kes::Ref<kes::GameObject> readyBadge;

    /// Announces each claim with the prize's index in `prizes`.
    static ClaimEvent OnClaimPrize;
    /// The one live instance, or nullptr.
    static TimedRewards* Instance();
    /// The prize at `index`, nullptr outside the list.
    const TimedPrize* prize(int index) const;

    /// Seconds the automation has moved this component's clock (forward or back).
    static int64_t clockOffset;
    /// Wall-clock seconds since 1970 before the offset; tests set their own.
    static std::function<int64_t()> wallClock;
    static int64_t now();

    bool ready() const;
    int64_t secondsLeft() const;
    int64_t readyAt() const { return readyAt_; }
    int claims() const { return claims_; }
    /// The prize the next claim gives.
    int nextPrizeIndex() const;
    /// Claims the gift if the timer has run out: the timer starts again, the claim is logged and announced.
    void Claim();

    void awake();
    void onDestroy();
    void update();
    void dumpState(nlohmann::json& j) const;
    static void reflect(kes::ClassBuilder<TimedRewards>& c);

    /// "1:05:09" for a count of seconds.
    static std::string clockText(int64_t seconds);
    /// "100 coins".
    static std::string prizeText(const TimedPrize& p);

private:
    /// A clock set back by more than a period would stall the timer: the wait is cut to one period.
    void keepWithinPeriod();
    void keepWithinPeriod(int64_t t);
    void refreshScreen();
    void refreshScreen(int64_t t);
    int64_t secondsLeftAt(int64_t t) const;
    void load();
    void save();

    ServicesFile file_;
    int64_t readyAt_ = 0;
    int claims_ = 0;
    struct Claimed {
        int index = 0;
        int64_t at = 0;
    };
    std::vector<Claimed> log_;
    std::string lastResult_;
    // What the screen was last written for: its texts change only with these.
    int version_ = 0, shownVersion_ = -1;
    int64_t shownLeft_ = -1;
    bool shownReady_ = false;
};

/// The game's listener on the claim event: it writes each claimed prize's unit and amount to the debug log,
/// and credits nothing.
class IntegrationTimedRewards : public kes::Component {
public:
    static constexpr const char* kClassName = "IntegrationTimedRewards";

    void onEnable();
    void onDisable();
    /// A listener removed without being disabled first leaves nothing behind.
    void onDestroy();
    void OnClaimPrizeTimedRewards(int index);

    static void reflect(kes::ClassBuilder<IntegrationTimedRewards>& c);
};

}  // namespace kestrava
