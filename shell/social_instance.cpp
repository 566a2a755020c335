/*
 * Connects the game to the game services: sign-in, scores, achievements and their screens.
 * SocialInstance works against the current GameServices client, and SocialHelper passes the same
 * operations on to the instance that Init registered last. The registered handle, the sign-in
 * listeners and the token counter belong to the whole program, not to one component. Scores and
 * achievements go out only while the client is authenticated, and their results come back through
 * callbacks.
 */
#include "shell/social_instance.hpp"

#include <cmath>
#include <optional>

#include "engine/core/config.hpp"
#include "engine/core/log.hpp"
#include "engine/core/ref.hpp"
#include "shell/ads_manager.hpp"

namespace game {

using kits::services::GameServices;

namespace {
// Set by Init, where a later caller replaces an earlier one, and cleared by the destructor of the
// instance it refers to.
engine::Ref<SocialInstance> g_instance;
constexpr const char* kDefaultLeaderboard = "hunt_score";

// Being a function-local static, the list is built on first use, whatever the order of static
// initialisation. It outlives any single SocialInstance, so listeners stay until they are removed
// by token.
std::vector<std::pair<int, SocialInstance::AuthResultDelegate>>& AuthListeners() {
    static std::vector<std::pair<int, SocialInstance::AuthResultDelegate>> listeners;
    return listeners;
}
// Counts up with each registration, so the token of a removed listener is not handed to a later
// one.
int g_nextListener = 1;

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// Whole seconds toward zero; none for NaN, infinities and values with no 64-bit form.
std::optional<std::int64_t> WholeSeconds(double seconds, const std::string& board) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63, exact in a double
    // The range test has to come before the cast: converting a double that does not fit in int64_t
    // is undefined behaviour. 2^63 itself is already one past the largest int64_t, hence >=.
    if (!std::isfinite(seconds) || seconds >= kLimit || seconds <= -kLimit) {
        engine::Log::Warning(
            "SocialInstance: {0} is not a score for leaderboard {1}; nothing is reported", seconds,
            board);
        return std::nullopt;
    }
    // 12.9 becomes 12 and -12.9 becomes -12.
    return static_cast<std::int64_t>(std::trunc(seconds));
}
}  // namespace

// The dereferenced value is an int64_t, so this picks the virtual integer overload and lands in
// the derived class.
void SocialBehaviour::ReportScore(const std::string& board, double timeInSeconds) {
    if (const auto whole = WholeSeconds(timeInSeconds, board)) ReportScore(board, *whole);
}

void SocialInstance::Reflect(engine::TypeBuilder<SocialInstance>& t) {
    // ReportScore is overloaded, so its address needs the cast to choose one form; the int64_t
    // form is the one bound to the name.
    t.Field(ENGINE_NAMED(&SocialInstance::autoConnect))
        .Method(ENGINE_NAMED(&SocialInstance::Init))
        .Method(ENGINE_NAMED(&SocialInstance::Connect))
        .Method("ReportScore",
                static_cast<void (SocialInstance::*)(const std::string&, std::int64_t)>(
                    &SocialInstance::ReportScore))
        .Method(ENGINE_NAMED(&SocialInstance::ReportProgress))
        .Method(ENGINE_NAMED(&SocialInstance::IncrementAchievement))
        .Method(ENGINE_NAMED(&SocialInstance::UnlockAchievement))
        .Method(ENGINE_NAMED(&SocialInstance::ShowLeaderboard))
        .Method(ENGINE_NAMED(&SocialInstance::ShowLeaderboards))
        .Method(ENGINE_NAMED(&SocialInstance::ShowAchievements))
        .Method(ENGINE_NAMED(&SocialInstance::SignOut));
}

// The ids are compared because an instance that never registered, or was replaced by another, must
// leave the current registration alone.
SocialInstance::~SocialInstance() {
    // A handle must not outlive its engine: the next engine may reuse the id.
    if (g_instance.id() == id()) g_instance = nullptr;
}

SocialInstance* SocialInstance::Instance() noexcept { return g_instance.Get(); }

// The first caller gets 1. Results that arrived before this call are not replayed to the new
// listener.
int SocialInstance::AddAuthListener(AuthResultDelegate listener) {
    AuthListeners().emplace_back(g_nextListener, std::move(listener));
    return g_nextListener++;
}

void SocialInstance::RemoveAuthListener(int token) {
    std::erase_if(AuthListeners(), [token](const auto& e) { return e.first == token; });
}

std::string SocialInstance::LeaderboardId() {
    return engine::BuildConfig::Current().GetString("leaderboardId", kDefaultLeaderboard);
}

GameServices* SocialInstance::Client() { return GameServices::Current(); }

// True implies a client exists, which is why callers use Client() after it without a null check.
bool SocialInstance::SignedIn() {
    GameServices* c = Client();
    return c != nullptr && c->IsAuthenticated();
}

// The market is read once, here. With no ads manager at this moment, or another market, the facade
// stays unregistered unless Init is called by other means.
void SocialInstance::Start() {
    const AdsManager* ads = AdsManager::Instance();
    if (ads != nullptr && ads->market == Market::GooglePlay) Init();
}

// Registration comes before Connect, so listeners told of the sign-in result can already find the
// facade through Instance().
void SocialInstance::Init() {
    g_instance = this;
    if (autoConnect) Connect();
}

void SocialInstance::Connect() {
    GameServices* c = Client();
    if (c == nullptr) {
        engine::Log::Warning("SocialInstance: no game-services client");
        return;
    }
    c->SetDebugLog(true);
    c->Activate();
    // Captures nothing, so it does not depend on this component still being alive when the answer
    // comes.
    c->Authenticate([](bool success) {
        engine::Log::Info("Connect to game services - result:{0}", TrueFalse(success));
        // Looping over a copy means that listeners added or removed during the round count from
        // the next result on.
        const auto listeners = AuthListeners();  // a listener may remove itself
        for (const auto& [token, listener] : listeners) listener(success);
    });
}

void SocialInstance::ReportScore(const std::string& board, std::int64_t score) {
    if (!SignedIn()) return;
    // The client takes score before board, the reverse of this method. The board is captured by
    // value because the answer may outlast the caller's string.
    Client()->ReportScore(score, board, [score, board](bool success) {
        engine::Log::Info("Report score {0} of leaderboard {1} - result:{2}", score, board,
                          TrueFalse(success));
    });
}

void SocialInstance::ReportScore(const std::string& board, float timeInSeconds) {
    if (const auto whole = WholeSeconds(timeInSeconds, board)) ReportScore(board, *whole);
}

void SocialInstance::ReportProgress(const std::string& achievement, double progress) {
    if (!SignedIn()) return;
    Client()->ReportProgress(achievement, progress, [achievement, progress](bool success) {
        engine::Log::Info("Report progress {0} of achievement {1} - result:{2}", progress,
                          achievement, TrueFalse(success));
    });
}

// The unnamed last parameter is the interface's max; it is ignored, and only steps reaches the
// client.
void SocialInstance::IncrementAchievement(const std::string& achievement, int steps, int) {
    if (!SignedIn()) return;
    Client()->IncrementAchievement(achievement, steps, [achievement, steps](bool success) {
        engine::Log::Info("Increment achievement {0} on {1} step(s) - result:{2}", achievement,
                          steps, TrueFalse(success));
    });
}

void SocialInstance::UnlockAchievement(const std::string& achievement) {
    if (!SignedIn()) return;
    // An unlock is sent as progress of 100 percent, with its own log line.
    Client()->ReportProgress(achievement, 100.0, [achievement](bool success) {
        engine::Log::Info("Unlock achievement {0} - result: {1}", achievement, TrueFalse(success));
    });
}

// True means that a sign-in was started, not that it succeeded.
bool SocialInstance::Initialize() {
    if (!autoConnect) return false;
    Connect();
    return true;
}

void SocialInstance::ShowAchievements() {
    if (SignedIn() || Initialize()) {
        // The check is needed because Initialize returns true even when Connect found no client.
        if (GameServices* c = Client()) c->ShowAchievementsUI();
    }
}

void SocialInstance::ShowLeaderboards() {
    if (SignedIn() || Initialize()) {
        if (GameServices* c = Client()) c->ShowLeaderboardUI();
    }
}

// Unlike the two screens above, this one does not start a sign-in: signed out, it does nothing.
void SocialInstance::ShowLeaderboard(const std::string& board) {
    if (SignedIn()) Client()->ShowLeaderboardUI(board);
}

void SocialInstance::SignOut() {
    if (SignedIn()) Client()->SignOut();
}

// When signed out the callback is not called at all, so callers must not wait for it.
void SocialInstance::LoadScores(const std::string& board, ScoresCallback callback) {
    if (!SignedIn() || !callback) return;
    Client()->LoadScores(
        board, [callback](const std::vector<kits::services::Score>& scores) { callback(scores); });
}

// ---------------------------------------------------------------------------------------------
// SocialHelper

void SocialHelper::Reflect(engine::TypeBuilder<SocialHelper>& t) {
    t.Method(ENGINE_NAMED(&SocialHelper::Connect))
        .Method("ReportScore",
                static_cast<void (SocialHelper::*)(const std::string&, std::int64_t)>(
                    &SocialHelper::ReportScore))
        .Method(ENGINE_NAMED(&SocialHelper::ReportProgress))
        .Method(ENGINE_NAMED(&SocialHelper::IncrementAchievement))
        .Method(ENGINE_NAMED(&SocialHelper::UnlockAchievement))
        .Method(ENGINE_NAMED(&SocialHelper::ShowLeaderboard))
        .Method(ENGINE_NAMED(&SocialHelper::ShowLeaderboards))
        .Method(ENGINE_NAMED(&SocialHelper::ShowAchievements))
        .Method(ENGINE_NAMED(&SocialHelper::SignOut));
}

// The facade is looked up on each call and not stored, so a helper can exist before one registers
// and after it is gone.
void SocialHelper::Connect() {
    if (auto* s = SocialInstance::Instance()) s->Connect();
}
void SocialHelper::ReportScore(const std::string& board, std::int64_t score) {
    if (auto* s = SocialInstance::Instance()) s->ReportScore(board, score);
}
// The time is passed on as it is; SocialInstance does the truncation and the range check.
void SocialHelper::ReportScore(const std::string& board, float timeInSeconds) {
    if (auto* s = SocialInstance::Instance()) s->ReportScore(board, timeInSeconds);
}
void SocialHelper::ReportProgress(const std::string& achievement, double progress) {
    if (auto* s = SocialInstance::Instance()) s->ReportProgress(achievement, progress);
}
void SocialHelper::IncrementAchievement(const std::string& achievement, int steps, int max) {
    if (auto* s = SocialInstance::Instance()) s->IncrementAchievement(achievement, steps, max);
}
void SocialHelper::UnlockAchievement(const std::string& achievement) {
    if (auto* s = SocialInstance::Instance()) s->UnlockAchievement(achievement);
}
void SocialHelper::ShowLeaderboard(const std::string& board) {
    if (auto* s = SocialInstance::Instance()) s->ShowLeaderboard(board);
}
void SocialHelper::ShowLeaderboards() {
    if (auto* s = SocialInstance::Instance()) s->ShowLeaderboards();
}
void SocialHelper::ShowAchievements() {
    if (auto* s = SocialInstance::Instance()) s->ShowAchievements();
}
void SocialHelper::SignOut() {
    if (auto* s = SocialInstance::Instance()) s->SignOut();
}
void SocialHelper::LoadScores(const std::string& board, ScoresCallback callback) {
    if (auto* s = SocialInstance::Instance()) s->LoadScores(board, std::move(callback));
}

}  // namespace game
