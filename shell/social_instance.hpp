// The game-services facade. On the GooglePlay build it registers itself as
// SocialInstance::Instance() and signs the player in; callers test for it and skip their call
// when there is none, so other builds (and scenes without one) report nothing.
//
// Reports made while the player is not signed in are dropped without a trace; completed reports
// write one log line with their result (True or False).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/reflect.hpp"
#include "kits/services/game_services.hpp"

namespace game {

/// The operations of the game services.
class SocialBehaviour : public engine::Behaviour {
public:
    using ScoresCallback = std::function<void(const std::vector<kits::services::Score>&)>;

    virtual void Connect() = 0;
    /// Reports `score` to the leaderboard `board` (an id issued by the services' console).
    virtual void ReportScore(const std::string& board, std::int64_t score) = 0;
    /// Reports a time, truncated toward zero to whole seconds; NaN, infinities and values past
    /// the 64-bit range are refused with a warning.
    virtual void ReportScore(const std::string& board, float timeInSeconds) = 0;
    virtual void ReportProgress(const std::string& achievement, double progress) = 0;
    virtual void IncrementAchievement(const std::string& achievement, int steps, int max) = 0;
    virtual void UnlockAchievement(const std::string& achievement) = 0;
    virtual void ShowLeaderboard(const std::string& board) = 0;
    virtual void ShowLeaderboards() = 0;
    virtual void ShowAchievements() = 0;
    virtual void SignOut() = 0;
    virtual void LoadScores(const std::string& board, ScoresCallback callback) = 0;

    // Literals pick their form without ambiguity: whole numbers are scores, fractions are times.
    void ReportScore(const std::string& board, int score) {
        ReportScore(board, static_cast<std::int64_t>(score));
    }
    void ReportScore(const std::string& board, double timeInSeconds);
};

class SocialInstance : public SocialBehaviour {
public:
    using AuthResultDelegate = std::function<void(bool)>;

    static void Reflect(engine::TypeBuilder<SocialInstance>& t);
    ~SocialInstance() override;

    /// Sign in by itself when registered.
    bool autoConnect = true;

    /// The registered facade, or nullptr until one registers (and again once it is destroyed).
    [[nodiscard]] static SocialInstance* Instance() noexcept;
    /// Listeners of every sign-in result; returns a token for RemoveAuthListener.
    static int AddAuthListener(AuthResultDelegate listener);
    static void RemoveAuthListener(int token);

    /// The leaderboard the hunt score goes to: the build configuration's "leaderboardId".
    [[nodiscard]] static std::string LeaderboardId();

    void Start() override;
    /// Registers this facade and, with autoConnect, signs in.
    void Init();

    using SocialBehaviour::ReportScore;
    void Connect() override;
    void ReportScore(const std::string& board, std::int64_t score) override;
    void ReportScore(const std::string& board, float timeInSeconds) override;
    void ReportProgress(const std::string& achievement, double progress) override;
    void IncrementAchievement(const std::string& achievement, int steps, int max) override;
    void UnlockAchievement(const std::string& achievement) override;
    void ShowLeaderboard(const std::string& board) override;
    void ShowLeaderboards() override;
    void ShowAchievements() override;
    void SignOut() override;
    void LoadScores(const std::string& board, ScoresCallback callback) override;

private:
    /// Signs in on demand for the screens: false when autoConnect is off.
    bool Initialize();
    [[nodiscard]] static kits::services::GameServices* Client();
    [[nodiscard]] static bool SignedIn();
};

/// Button bindings for the services: each operation forwards to the registered facade, and
/// does nothing when there is none.
class SocialHelper : public SocialBehaviour {
public:
    static void Reflect(engine::TypeBuilder<SocialHelper>& t);

    using SocialBehaviour::ReportScore;
    void Connect() override;
    void ReportScore(const std::string& board, std::int64_t score) override;
    void ReportScore(const std::string& board, float timeInSeconds) override;
    void ReportProgress(const std::string& achievement, double progress) override;
    void IncrementAchievement(const std::string& achievement, int steps, int max) override;
    void UnlockAchievement(const std::string& achievement) override;
    void ShowLeaderboard(const std::string& board) override;
    void ShowLeaderboards() override;
    void ShowAchievements() override;
    void SignOut() override;
    void LoadScores(const std::string& board, ScoresCallback callback) override;
};

}  // namespace game
