/*
 * Counts down in wall-clock time to a stored moment, readyAt_, and hands out the prizes of a list
 * in rotation. Waking registers the component as the live instance and loads its file; each frame
 * then cuts an overlong wait, refreshes the labels and flushes the file. A claim saves the new
 * state before it fires the static event, and the listener at the end looks the prize up by index
 * through the live instance. The event, clock offset and clock source are static, so they outlast
 * any one component.
 */
#include "services/TimedRewards.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

namespace kestrava {

namespace {
kes::Ref<TimedRewards>& live() {
    static kes::Ref<TimedRewards> instance;
    return instance;
}
}  // namespace

// --- the event

void ClaimEvent::add(const void* owner, std::function<void(int)> handler) {
    handlers_.emplace_back(owner, std::move(handler));
}

// Takes away the oldest subscription of this owner, so an owner added twice needs two calls. The
// owner is compared as an address and is not dereferenced.
bool ClaimEvent::remove(const void* owner) {
    auto it = std::find_if(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h.first == owner; });
    if (it == handlers_.end()) return false;
    handlers_.erase(it);
    return true;
}

void ClaimEvent::fire(int index) const {
    // A handler that subscribes or unsubscribes changes the next claim, not this one.
    auto now = handlers_;
    // Looping over the copy also keeps the iteration valid when a handler makes handlers_ grow or
    // shrink.
    for (auto& h : now) h.second(index);
}

// --- the component

ClaimEvent TimedRewards::OnClaimPrize;
int64_t TimedRewards::clockOffset = 0;
std::function<int64_t()> TimedRewards::wallClock;

TimedRewards* TimedRewards::Instance() {
    TimedRewards* r = live().get();
    // A component already marked destroyed counts as absent, even while the reference still yields
    // it.
    return r && !r->destroyed_ ? r : nullptr;
}

int64_t TimedRewards::now() {
    const int64_t wall =
        wallClock ? wallClock()
                  : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return wall + clockOffset;
}

// The pointer leads into the vector, so it holds only until the prize list is changed.
const TimedPrize* TimedRewards::prize(int index) const {
    return index >= 0 && size_t(index) < prizes.size() ? &prizes[size_t(index)] : nullptr;
}

// The exact second counts as ready, in step with secondsLeft, which reaches 0 at the same moment.
bool TimedRewards::ready() const { return now() >= readyAt_; }

int64_t TimedRewards::secondsLeft() const { return secondsLeftAt(now()); }

int64_t TimedRewards::secondsLeftAt(int64_t t) const { return std::max<int64_t>(0, readyAt_ - t); }

// Wraps round the list: with 3 prizes and 7 claims made, 7 % 3 gives index 1. The -1 for an empty
// list avoids a modulo by zero and tells Claim there is nothing to give.
int TimedRewards::nextPrizeIndex() const { return prizes.empty() ? -1 : claims_ % int(prizes.size()); }

void TimedRewards::awake() {
    live() = this;
    load();
}

void TimedRewards::onDestroy() {
    // If a later instance has already taken over the reference, destroying the older one must
    // leave it in place.
    if (live().get() == this) live().reset();
}

void TimedRewards::update() {
    // The clock is read once a frame: both steps see the same second.
    const int64_t t = now();
    keepWithinPeriod(t);
    refreshScreen(t);
    file_.flush();  // a write that failed before is tried again
}

void TimedRewards::keepWithinPeriod() { keepWithinPeriod(now()); }

void TimedRewards::keepWithinPeriod(int64_t t) {
    // With a period of 14400, readyAt_ at 20000 and t at 1000, the wait is 19000, so readyAt_
    // becomes 15400. A wait of exactly one period, as a claim has just set, passes untouched and
    // causes no extra write.
    if (readyAt_ - t <= periodSeconds) return;
    kes::debugLog().info("[timed rewards] the clock went back; next gift in one period");
    readyAt_ = t + periodSeconds;
    save();
}

void TimedRewards::Claim() {
    keepWithinPeriod();
    if (!ready()) {
        kes::debugLog().info("[timed rewards] no gift yet: " + clockText(secondsLeft()) + " to go");
        return;
    }
    // The index is taken before claims_ goes up, because raising claims_ moves nextPrizeIndex on
    // to the following prize.
    const int index = nextPrizeIndex();
    if (index < 0) {
        kes::debugLog().error("[timed rewards] the prize list is empty; nothing to claim");
        return;
    }
    const int64_t t = now();
    ++claims_;
    readyAt_ = t + periodSeconds;
    log_.push_back({index, t});
    // New entries go to the back, so the front one is the oldest and is dropped first.
    if (log_.size() > kLogLength) log_.erase(log_.begin());
    // This text is not among the saved values, so the result label starts out blank after a
    // restart.
    lastResult_ = prizeText(prizes[size_t(index)]);
    ++version_;
    save();  // kept before it is announced
    OnClaimPrize.fire(index);
    refreshScreen();
}

std::string TimedRewards::clockText(int64_t seconds) {
    seconds = std::max<int64_t>(0, seconds);
    // 3909 seconds give 3909 / 3600 = 1 hour, 65 % 60 = 5 minutes and 3909 % 60 = 9 seconds, shown
    // as 1:05:09. Hours are not wrapped into days.
    const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return std::to_string(h) + ":" + two(m) + ":" + two(s);
}

std::string TimedRewards::prizeText(const TimedPrize& p) { return std::to_string(p.amount) + " " + p.unit; }

void TimedRewards::refreshScreen() { refreshScreen(now()); }

void TimedRewards::refreshScreen(int64_t t) {
    const bool on = t >= readyAt_;
    // Set before the early return below, because that comparison does not notice a change in the
    // prize list.
    if (auto* b = claimButton.get()) b->interactable = on && !prizes.empty();
    const int64_t seconds = secondsLeftAt(t);
    // shownVersion_ starts at -1 and version_ at 0 or above, so the first call gets past this test
    // and fills the labels.
    if (on == shownReady_ && seconds == shownLeft_ && version_ == shownVersion_) return;
    shownReady_ = on, shownLeft_ = seconds, shownVersion_ = version_;
    const std::string left = clockText(seconds);
    // Inside these conditions t is the label and hides the time parameter, whose results are
    // already held in on and seconds.
    if (auto* t = countdownText.get()) t->text = on ? "READY!" : left;
    if (auto* t = statusText.get()) t->text = on ? "Your gift is ready to open." : "Next gift in";
    if (auto* t = menuTimerText.get()) t->text = on ? "OPEN" : left;
    if (auto* o = readyBadge.get(); o && o->activeSelf() != on) o->setActive(on);
    if (auto* t = resultText.get()) t->text = lastResult_.empty() ? "" : "Opened: " + lastResult_;
    if (auto* t = logText.get()) {
        std::string lines;
        const size_t shown = std::min<size_t>(3, log_.size());
        for (size_t i = 0; i < shown; ++i) {
            // Reads from the back, newest first: with 5 entries the positions are 4, 3 and 2. An
            // entry whose index is outside the current prize list is skipped, so fewer than three
            // may appear.
            const Claimed& c = log_[log_.size() - 1 - i];
            if (const TimedPrize* p = prize(c.index)) lines += (lines.empty() ? "" : "   \u00b7   ") + prizeText(*p);
        }
        t->text = lines.empty() ? "No gifts opened yet." : "Gift log: " + lines;
    }
}

// --- storage: the timer lives in a file of its own, never in the game's keys

void TimedRewards::load() {
    file_.open(ServicesFile::besideStore(kFileName));
    const nlohmann::json& d = file_.document();
    readyAt_ = now();  // a first start has a gift waiting
    claims_ = 0;
    log_.clear();
    ++version_;
    // Only readyAt decides whether the file is written back below; claims and log are each read if
    // they have the right type and otherwise keep their empty defaults.
    bool ok = d.contains("readyAt") && d["readyAt"].is_number_integer();
    if (ok) readyAt_ = d["readyAt"].get<int64_t>();
    // A negative count would make the modulo in nextPrizeIndex negative, so it is raised to 0.
    if (d.contains("claims") && d["claims"].is_number_integer()) claims_ = std::max(0, d["claims"].get<int>());
    if (d.contains("log") && d["log"].is_array())
        for (const auto& e : d["log"])
            if (e.is_object() && e.contains("index") && e["index"].is_number_integer() && e.contains("at") &&
                e["at"].is_number_integer())
                log_.push_back({e["index"].get<int>(), e["at"].get<int64_t>()});
    if (!ok) save();
}

void TimedRewards::save() {
    nlohmann::json d = {{"readyAt", readyAt_}, {"claims", claims_}, {"log", nlohmann::json::array()}};
    for (const Claimed& c : log_) d["log"].push_back({{"index", c.index}, {"at", c.at}});
    file_.replace(std::move(d));
    file_.flush();
}

void TimedRewards::dumpState(nlohmann::json& j) const {
    j["ready"] = ready();
    j["secondsLeft"] = secondsLeft();
    j["claims"] = claims_;
    j["nextPrize"] = nextPrizeIndex();
}

void TimedRewards::reflect(kes::ClassBuilder<TimedRewards>& c) {
    c.op("Claim", &TimedRewards::Claim);
    // Wraps a reader so that the live instance is looked up at each read, not at registration. The
    // value thus follows a newly awakened component, and is null while there is none.
    auto of = [](auto read) {
        return std::function<kes::Json()>([read] {
            const TimedRewards* r = TimedRewards::Instance();
            return r ? kes::Json(read(*r)) : kes::Json(nullptr);
        });
    };
    c.global("ready", of([](const TimedRewards& r) { return r.ready(); }));
    c.global("secondsLeft", of([](const TimedRewards& r) { return r.secondsLeft(); }));
    c.global("period", of([](const TimedRewards& r) { return r.periodSeconds; }));
    c.global("claims", of([](const TimedRewards& r) { return r.claims(); }));
    c.global("nextPrize", of([](const TimedRewards& r) { return r.nextPrizeIndex(); }));
    c.global("clockOffset", std::function<kes::Json()>([] { return kes::Json(TimedRewards::clockOffset); }));
    c.global("subscribers", std::function<kes::Json()>([] { return kes::Json(TimedRewards::OnClaimPrize.size()); }));
}

// --- the game's listener

void IntegrationTimedRewards::onEnable() {
    // The handler holds a reference instead of a bare this: fire works on a copy of the list, so
    // it can still call a listener that an earlier handler has removed.
    kes::Ref<IntegrationTimedRewards> self(this);
    TimedRewards::OnClaimPrize.add(this, [self](int index) {
        if (IntegrationTimedRewards* l = self.get()) l->OnClaimPrizeTimedRewards(index);
    });
}

// Takes away one subscription, the counterpart of the one that onEnable adds.
void IntegrationTimedRewards::onDisable() { TimedRewards::OnClaimPrize.remove(this); }

void IntegrationTimedRewards::onDestroy() {
    while (TimedRewards::OnClaimPrize.remove(this)) {
    }
}

void IntegrationTimedRewards::OnClaimPrizeTimedRewards(int index) {
    const TimedRewards* rewards = TimedRewards::Instance();
    // This method is also registered as an operation, so it can run with no live component or with
    // an index outside the list; both end quietly.
    const TimedPrize* p = rewards ? rewards->prize(index) : nullptr;
    if (!p) return;
    kes::debugLog().info(p->unit);
    kes::debugLog().info(std::to_string(p->amount));
}

void IntegrationTimedRewards::reflect(kes::ClassBuilder<IntegrationTimedRewards>& c) {
    c.op("OnClaimPrizeTimedRewards", &IntegrationTimedRewards::OnClaimPrizeTimedRewards);
}

}  // namespace kestrava
