// A local game-services client: sign-in, a leaderboard and achievements kept in the stored
// settings, and their screens drawn by the game as full-screen panels.
//
//   kits::services::InstallGameServices(engine);
//   auto& gs = kits::services::GameServices::Get();
//   gs.Activate();
//   gs.Authenticate([](bool ok) { ... });                 // answered on a later frame
//   gs.ReportScore(1375, "hunt_score", [](bool ok) { ... });
//
// From the build configuration: "servicesSignIn" (default true) whether sign-in succeeds;
// "servicesPlayerName" the local player's name; "servicesLeaderboards" the boards as
// "id:Title,id:Title" (default: "leaderboardId" with the title "Leaderboard");
// "servicesAchievements" as "id:Title:steps,..." (steps: how many increments unlock it).
// Stored keys: "services.board.ID" (the board's ten best scores, "score@date;..."),
// "services.achievement.ID" (progress 0 to 100, float) and "services.steps.ID" (int).
// Answers arrive at the start of a later frame, inside the engine's failure containment.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/ref.hpp"

namespace kits::services {

struct Score {
    std::int64_t value = 0;
    std::string date;  // when it was reported, local time, ISO 8601
    std::string player;
};

struct Achievement {
    std::string id;
    std::string title;
    int steps = 1;  // increments that unlock it
};

struct Leaderboard {
    std::string id;
    std::string title;
};

class GameServices final : public engine::System {
public:
    using Done = std::function<void(bool success)>;
    static constexpr std::size_t kKept = 10;  // scores kept per board

    explicit GameServices(engine::Engine& engine);

    [[nodiscard]] static GameServices& Get();
    [[nodiscard]] static GameServices* Current() noexcept;

    void SetDebugLog(bool on) noexcept { debugLog_ = on; }
    [[nodiscard]] bool debugLog() const noexcept { return debugLog_; }
    void Activate() noexcept { active_ = true; }
    [[nodiscard]] bool active() const noexcept { return active_; }
    /// Signs the local player in; `done` gets the result on a later frame. Fails when not
    /// activated or when the configuration says so.
    void Authenticate(const Done& done);
    [[nodiscard]] bool IsAuthenticated() const noexcept { return signedIn_; }
    void SignOut();

    /// Reports `score` to `board`: kept when it is among the board's ten best.
    void ReportScore(std::int64_t score, const std::string& board, const Done& done);
    /// Sets the progress of an achievement (0 to 100; 100 or more unlocks it). Progress never
    /// goes back.
    void ReportProgress(const std::string& achievement, double progress, const Done& done);
    /// Adds `steps` to an incremental achievement.
    void IncrementAchievement(const std::string& achievement, int steps, const Done& done);
    void LoadScores(const std::string& board, const std::function<void(std::vector<Score>)>& done);

    /// The screens, drawn over the game until their CLOSE button (or CloseScreen).
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    void ShowLeaderboardUI(const std::string& board);
    [[nodiscard]] bool screenShowing() const noexcept { return static_cast<bool>(screen_); }
    void CloseScreen();

    // What is stored.
    [[nodiscard]] std::vector<Score> Scores(const std::string& board) const;
    /// Progress 0 to 100.
    [[nodiscard]] double Progress(const std::string& achievement) const;
    [[nodiscard]] const std::vector<Leaderboard>& leaderboards() const noexcept { return boards_; }
    [[nodiscard]] const std::vector<Achievement>& achievements() const noexcept {
        return achievements_;
    }
    /// Whether sign-in succeeds (tests and the configuration).
    void SetSignInSucceeds(bool succeeds) noexcept { signInSucceeds_ = succeeds; }

    void BeginFrame() override;

private:
    friend GameServices& InstallGameServices(engine::Engine& engine);
    struct Pending {
        double due;
        std::function<void()> call;
    };
    void Later(std::function<void()> call);
    void Answer(const Done& done, bool success);
    [[nodiscard]] const Achievement* FindAchievement(const std::string& id) const;
    [[nodiscard]] bool KnownBoard(const std::string& id) const;
    void ShowBoards(const std::vector<Leaderboard>& boards, std::size_t rows);
    void Trace(const std::string& line) const;

    engine::Engine& engine_;
    bool debugLog_ = false;
    bool active_ = false;
    bool signedIn_ = false;
    bool signInSucceeds_ = true;
    std::string player_ = "Player";
    std::vector<Leaderboard> boards_;
    std::vector<Achievement> achievements_;
    std::vector<Pending> pending_;
    engine::Ref<engine::GameObject> screen_;
};

GameServices& InstallGameServices(engine::Engine& engine);

}  // namespace kits::services
