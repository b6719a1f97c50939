/*
 * Plays the part of an online game service on the device itself: sign-in, achievements, a
 * leaderboard and notices, all kept in one JSON file. authenticate() only queues its callback;
 * tick() counts the delay down and finishSignIn() then names the player and answers the callers.
 * Reports made while signed out wait in the pending lists and pass to whoever signs in next.
 * Changes to stored data set changed_, and save(), run on each tick, writes the file only when
 * that flag is set. Nothing reaches disk until attach() has opened a file.
 */
#include "services/GameServicesPlatform.h"

#include <algorithm>
#include <chrono>

#include "engine/core/engine.h"
#include "services/GameServicesConsole.h"
#include "services/GameServicesStage.h"

namespace kestrava {

namespace {

void note(const std::string& text) { servicesLog("[game services] " + text); }

std::string trimmed(const std::string& s) {
    const auto from = s.find_first_not_of(" \t");
    if (from == std::string::npos) return {};
    return s.substr(from, s.find_last_not_of(" \t") - from + 1);
}

}  // namespace

GameServicesPlatform::GameServicesPlatform() { configureGameServicesConsole(*this); }

GameServicesPlatform& GameServicesPlatform::get() {
    static GameServicesPlatform platform;
    return platform;
}

// Assigning over the object keeps references from get() valid. Sign-in callbacks still waiting are
// dropped without an answer.
void GameServicesPlatform::reset() { *this = GameServicesPlatform(); }

// Seconds since the epoch, unless a clock function has been set to supply the time instead.
int64_t GameServicesPlatform::now() const {
    if (clock) return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void GameServicesPlatform::configure(std::vector<AchievementDef> achievements, std::string leaderboardId,
                                     std::string leaderboardTitle) {
    achievements_ = std::move(achievements);
    leaderboardId_ = std::move(leaderboardId);
    leaderboardTitle_ = std::move(leaderboardTitle);
}

// The pointer leads into achievements_, so the next configure() makes it invalid. An unknown id
// gives nullptr.
const AchievementDef* GameServicesPlatform::achievement(const std::string& id) const {
    for (const auto& a : achievements_)
        if (a.id == id) return &a;
    return nullptr;
}

bool GameServicesPlatform::setProfileName(const std::string& name) {
    // A blank name is refused and the old one stays. The new name counts from the next sign-in,
    // because player_ is copied from profile_ only in finishSignIn().
    std::string n = trimmed(name);
    if (n.empty()) return false;
    if (n.size() > 24) n.resize(24);
    profile_ = n;
    changed_ = true;
    save();
    return true;
}

// --- sign-in

void GameServicesPlatform::initialize() {
    initialized_ = true;
    // The platform's face: its screens, notices and clock, on the running game.
    if (kes::Engine::exists()) GameServicesStage::ensure();
}

// Calls made during a running sign-in join it and are answered together, without restarting the
// delay. A player already signed in gets the answer before this returns.
void GameServicesPlatform::authenticate(const std::function<void(bool)>& done) {
    ++signInAttempts;
    if (authenticated()) {
        if (done) done(true);
        return;
    }
    if (done) waiting_.push_back(done);
    if (signingIn_) return;
    signingIn_ = true;
    signInLeft_ = signInDelay_;
    note("signing in as " + profile_ + "...");
}

void GameServicesPlatform::tick(float seconds) {
    if (signingIn_) {
        signInLeft_ -= seconds;
        // The small tolerance stops a rounding remainder from the repeated subtraction from
        // costing one more tick.
        if (signInLeft_ <= 1e-6f) finishSignIn();
    }
    // Reports only set changed_, so however many arrive between two ticks, they cost one write
    // here.
    save();
}

void GameServicesPlatform::finishSignIn() {
    signingIn_ = false;
    // The list is emptied and signingIn_ cleared before any callback runs, so a callback may call
    // authenticate() again without disturbing the loop over the old list.
    auto callbacks = std::move(waiting_);
    waiting_.clear();
    // The offline state is read when the delay ends, not when sign-in began. On failure the
    // pending reports stay for a later attempt.
    const bool ok = !offline_;
    if (ok) {
        player_ = profile_;
        unlocks_[player_];  // a new player exists from the first sign-in
        changed_ = true;
        note("signed in as " + player_);
        // What arrived while nobody was signed in goes to this player, once.
        auto pending = std::move(pendingUnlocks_);
        pendingUnlocks_.clear();
        for (auto& [board, s] : pendingScores_) {
            // Best goes first, then latest. With best 500 and latest 200, a new player gets
            // 500/500 and then 500/200; the other order would leave latest at 500.
            postScore(boards_[board], player_, s.best);
            postScore(boards_[board], player_, s.latest);
        }
        pendingScores_.clear();
        // The time of the original report is kept. Notices are held back here because they must
        // follow the callbacks.
        for (const auto& p : pending) unlockFor(player_, p.id, p.at, false);
        save();
        // The callback sets where notices appear; the welcome and the delivered unlocks come after it.
        for (auto& cb : callbacks) cb(true);
        notify("Signed in", "Welcome, " + player_);
        for (const auto& p : pending)
            if (const AchievementDef* a = achievement(p.id)) notify("Achievement unlocked", a->title);
    } else {
        note("sign-in failed: the device is offline");
        for (auto& cb : callbacks) cb(false);
    }
}

// Cancels a sign-in in progress by answering its callers with false. Unlocks and scores stay
// stored under the player's name for the next time.
void GameServicesPlatform::signOut() {
    if (signingIn_) {
        signingIn_ = false;
        auto callbacks = std::move(waiting_);
        waiting_.clear();
        for (auto& cb : callbacks) cb(false);
    }
    if (!player_.empty()) note("signed out " + player_);
    player_.clear();
    screen_ = Screen::None;
    notices_.clear();  // what was still to be shown was for the player who left
    // Each notice carries the session number it was made in, so those from before this point can
    // be told apart.
    ++session_;
}

// --- screens

void GameServicesPlatform::showLeaderboardUI(const std::string& leaderboardId) {
    if (!authenticated()) {
        note("leaderboard not shown: not signed in");
        return;
    }
    if (leaderboardId != leaderboardId_) {
        note("leaderboard " + leaderboardId + " not shown: no such leaderboard");
        return;
    }
    screen_ = Screen::Leaderboard;
}

void GameServicesPlatform::showAchievementsUI() {
    if (!authenticated()) {
        note("achievements not shown: not signed in");
        return;
    }
    screen_ = Screen::Achievements;
}

// --- reports

void GameServicesPlatform::reportProgress(const std::string& achievementId, double progress,
                                          const std::function<void(bool)>& done) {
    // Recorded before any check, so the list also holds unknown ids, repeats and partial progress.
    // The callback gets false only for an unknown id; a report kept for later counts as success.
    reportedAchievements.push_back(achievementId);
    bool ok = true;
    if (!achievement(achievementId)) {
        note("achievement " + achievementId + " is not one of this game's; ignored");
        ok = false;
    } else if (progress < 100.0) {
        // Standard achievements are all or nothing: progress below 100 reveals nothing here.
    } else if (authenticated()) {
        unlockFor(player_, achievementId, now(), true);
    } else {
        // A repeat is not queued again, so the time of the first report stands.
        const bool known = std::any_of(pendingUnlocks_.begin(), pendingUnlocks_.end(),
                                       [&](const PendingUnlock& p) { return p.id == achievementId; });
        if (!known) {
            pendingUnlocks_.push_back({achievementId, now()});
            changed_ = true;
        }
        note("achievement " + achievementId + " reported while signed out; kept for the next sign-in");
    }
    if (done) done(ok);
}

// Every achievement here is all or nothing, so steps are never counted and the callback always
// gets false.
void GameServicesPlatform::incrementAchievement(const std::string& achievementId, int steps,
                                                const std::function<void(bool)>& done) {
    note("achievement " + achievementId + " +" + std::to_string(steps) + " refused: not an incremental achievement");
    if (done) done(false);
}

void GameServicesPlatform::reportScore(int64_t score, const std::string& leaderboardId,
                                       const std::function<void(bool)>& done) {
    // Every frame posts the balance, so this one stays out of the log.
    lastScore = score;
    ++scoreReports;
    const bool ok = leaderboardId == leaderboardId_;
    if (ok) {
        if (authenticated()) {
            postScore(boards_[leaderboardId], player_, score);
        } else {
            // The same routine serves both maps: pendingScores_ is keyed by leaderboard, while a
            // board in boards_ is keyed by player.
            postScore(pendingScores_, leaderboardId, score);
        }
    }
    if (done) done(ok);
}

void GameServicesPlatform::postScore(std::map<std::string, Score>& board, const std::string& who, int64_t score) {
    auto [it, fresh] = board.try_emplace(who, Score{score, score});
    if (fresh) {
        changed_ = true;
        return;
    }
    Score& s = it->second;
    // An unchanged balance must not set changed_, or reporting on every frame would rewrite the
    // file on every tick. From best 500, latest 300: posting 300 does nothing, 400 gives 500/400,
    // and 600 gives 600/600.
    if (s.latest == score && s.best >= score) return;
    s.best = std::max(s.best, score);
    s.latest = score;
    changed_ = true;
}

void GameServicesPlatform::unlockFor(const std::string& player, const std::string& id, int64_t at, bool notifyNow) {
    auto& mine = unlocks_[player];
    // The first unlock wins; a later report changes neither the time nor the file, and shows no
    // notice.
    if (mine.count(id)) return;
    mine[id] = at;
    changed_ = true;
    note(player + " unlocked achievement " + id);
    if (notifyNow)
        if (const AchievementDef* a = achievement(id)) notify("Achievement unlocked", a->title);
}

void GameServicesPlatform::notify(const std::string& title, const std::string& text) {
    notices_.push_back({title, text, popupsAtTop_, session_});
    // posted_ is a separate history of the last 20 notices, which signOut() leaves alone.
    posted_.push_back(notices_.back());
    if (posted_.size() > 20) posted_.pop_front();
}

// --- reading back

std::vector<LeaderboardRow> GameServicesPlatform::leaderboard(const std::string& leaderboardId) const {
    std::vector<LeaderboardRow> rows;
    auto it = boards_.find(leaderboardId);
    if (it == boards_.end()) return rows;
    for (const auto& [who, s] : it->second) rows.push_back({0, who, s.best, s.latest, who == player_});
    std::stable_sort(rows.begin(), rows.end(), [](const LeaderboardRow& a, const LeaderboardRow& b) { return a.best > b.best; });
    // Equal bests share a rank and the next one skips: 900, 700, 700, 500 rank 1, 2, 2, 4. The
    // stable sort leaves ties in name order.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].rank = i > 0 && rows[i].best == rows[i - 1].best ? rows[i - 1].rank : int(i) + 1;
    return rows;
}

std::optional<int64_t> GameServicesPlatform::unlockedAt(const std::string& player, const std::string& id) const {
    auto p = unlocks_.find(player);
    if (p == unlocks_.end()) return std::nullopt;
    auto a = p->second.find(id);
    if (a == p->second.end()) return std::nullopt;
    return a->second;
}

std::map<std::string, int64_t> GameServicesPlatform::unlocked() const {
    auto p = unlocks_.find(player_);
    return p == unlocks_.end() ? std::map<std::string, int64_t>{} : p->second;
}

// --- storage

void GameServicesPlatform::attach(const std::string& path) {
    file_.open(path);
    attached_ = true;
    // Loading replaces the profile, unlocks, scores and pending reports in memory, so attach
    // before anything is reported. Clearing changed_ afterwards avoids writing back what was just
    // read.
    load();
    changed_ = false;
}

void GameServicesPlatform::load() {
    profile_ = kDefaultProfile;
    unlocks_.clear();
    boards_.clear();
    pendingUnlocks_.clear();
    pendingScores_.clear();
    const nlohmann::json& d = file_.document();
    // Entries of the wrong shape are skipped one by one; the rest still counts.
    auto integer = [](const nlohmann::json& v, int64_t& out) {
        // Only whole JSON numbers pass; 5.0 or "5" is skipped.
        if (!v.is_number_integer()) return false;
        out = v.get<int64_t>();
        return true;
    };
    if (auto p = d.find("profile"); p != d.end() && p->is_string() && !trimmed(p->get<std::string>()).empty())
        profile_ = trimmed(p->get<std::string>());
    if (auto players = d.find("players"); players != d.end() && players->is_object())
        for (auto& [who, rec] : players->items()) {
            // Made before the record is checked, so a player with a malformed record still exists,
            // with no unlocks.
            auto& mine = unlocks_[who];
            if (!rec.is_object()) continue;
            if (auto a = rec.find("achievements"); a != rec.end() && a->is_object())
                for (auto& [id, at] : a->items())
                    if (int64_t t; integer(at, t)) mine[id] = t;
        }
    auto readScore = [&](const nlohmann::json& v, Score& s) {
        // The contains() tests must come first, since operator[] on a const JSON object requires
        // the key to exist.
        return v.is_object() && v.contains("best") && v.contains("latest") && integer(v["best"], s.best) &&
               integer(v["latest"], s.latest);
    };
    if (auto boards = d.find("leaderboards"); boards != d.end() && boards->is_object())
        for (auto& [board, entries] : boards->items()) {
            if (!entries.is_object()) continue;
            for (auto& [who, v] : entries.items())
                if (Score s; readScore(v, s)) boards_[board][who] = s;
        }
    if (auto pending = d.find("pending"); pending != d.end() && pending->is_object()) {
        if (auto a = pending->find("achievements"); a != pending->end() && a->is_array())
            for (auto& p : *a)
                if (p.is_object() && p.contains("id") && p["id"].is_string())
                    if (int64_t t; p.contains("at") && integer(p["at"], t)) pendingUnlocks_.push_back({p["id"], t});
        if (auto s = pending->find("scores"); s != pending->end() && s->is_object())
            for (auto& [board, v] : s->items())
                if (Score sc; readScore(v, sc)) pendingScores_[board] = sc;
    }
}

void GameServicesPlatform::save() {
    // changed_ stays set here, so changes made without a file are not marked as saved.
    if (!attached_) return;
    if (!changed_) {
        file_.flush();  // a write that failed before is tried again
        return;
    }
    changed_ = false;
    // The document is rebuilt whole from memory, in the layout load() reads; a field added to one
    // must be added to the other.
    nlohmann::json d = nlohmann::json::object();
    d["profile"] = profile_;
    nlohmann::json players = nlohmann::json::object();
    for (const auto& [who, mine] : unlocks_) players[who]["achievements"] = mine;
    d["players"] = std::move(players);
    nlohmann::json boards = nlohmann::json::object();
    for (const auto& [board, entries] : boards_)
        for (const auto& [who, s] : entries) boards[board][who] = {{"best", s.best}, {"latest", s.latest}};
    d["leaderboards"] = std::move(boards);
    nlohmann::json pending = {{"achievements", nlohmann::json::array()}, {"scores", nlohmann::json::object()}};
    for (const auto& p : pendingUnlocks_) pending["achievements"].push_back({{"id", p.id}, {"at", p.at}});
    for (const auto& [board, s] : pendingScores_) pending["scores"][board] = {{"best", s.best}, {"latest", s.latest}};
    d["pending"] = std::move(pending);
    file_.replace(std::move(d));
    file_.flush();
}

}  // namespace kestrava
