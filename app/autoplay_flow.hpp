// The built-in player of the whole game (--autoplay from the start-up scene): it answers the
// consent prompt, waits for the splash, and in the menu walks the game's flow: the garage, the
// hunting level, back to the menu, the mission level. Each scene with play of its own is handed
// to that scene's player (a table: scene name → player); the driver itself answers only the
// start-up scene and the menu, and leaves a level for the menu when the level's share of the
// run is over. Parts of the flow whose scene (or player) does not exist yet are skipped with a
// line saying so.
//
// A player is any class with the shape of the hunt's Autoplay: a constructor taking the frame
// duration, BeforeFrame(), AfterFrame() and summary() returning something with ToJson(). Adding
// one is one entry of the table in autoplay_flow.cpp.
//
// Decisions go by the run's unscaled clock, which is the fixed frame step headless, and no
// random numbers are drawn, so a run repeats exactly for a seed.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

/// A player of one scene, seen through the shape every player has.
class ScenePlayer {
public:
    virtual ~ScenePlayer() = default;
    virtual void BeforeFrame() = 0;
    virtual void AfterFrame() = 0;
    [[nodiscard]] virtual nlohmann::json Summary() const = 0;
};

/// What happened during a whole-flow run.
struct FlowSummary {
    struct Visit {
        std::string scene;
        double at = 0;        // seconds of the run's clock when the scene opened
        long long money = 0;  // the stored balance then
        nlohmann::json play;  // the scene player's summary, when it had one
    };
    std::vector<Visit> visits;
    std::vector<std::string> skipped;  // parts of the flow that were left out, and why
    double seconds = 0;
    long long money = 0;     // the stored balance at the end
    int rewardsGranted = 0;  // rewarded videos that reached the garage
    int kills = 0;
    int checkpoints = 0;

    [[nodiscard]] nlohmann::json ToJson() const;
    /// One line: "autoplay: 900 s, scenes startup > menu > hunt > menu, money 0 > 0 > 0 > 364000 (now 364000), ...".
    [[nodiscard]] std::string ToText() const;
};

class AutoplayFlow {
public:
    using Factory = std::function<std::unique_ptr<ScenePlayer>(float frameSeconds)>;
    /// One row of the player table.
    struct Entry {
        std::string scene;
        Factory make;
        double share = 0;  // seconds of the run the player gets before the driver leaves; 0: the
                           // player leaves by itself
    };

    /// `frameSeconds`: the unscaled duration of the frames the run steps.
    explicit AutoplayFlow(float frameSeconds);
    ~AutoplayFlow();
    AutoplayFlow(const AutoplayFlow&) = delete;
    AutoplayFlow& operator=(const AutoplayFlow&) = delete;

    void BeforeFrame();
    void AfterFrame();
    [[nodiscard]] FlowSummary summary() const;

    /// The table of scene players.
    [[nodiscard]] static const std::vector<Entry>& Players();

private:
    void Enter(const std::string& scene);
    void Leave();
    void Startup();
    void Menu();
    void LeaveLevel();
    void Skip(const std::string& why);
    [[nodiscard]] bool Playable(const std::string& scene);
    [[nodiscard]] const Entry* EntryFor(const std::string& scene) const;

    float dt_;
    std::string scene_;  // the scene being played ("loading" never counts)
    double enteredAt_ = 0;
    std::unique_ptr<ScenePlayer> player_;
    const Entry* entry_ = nullptr;
    bool leaving_ = false;  // a change of scene has been asked for
    double leaveAskedAt_ = 0;
    int menuVisits_ = 0;
    bool answered_ = false;  // the consent prompt
    bool sawLeaderboard_ = false;
    double leaderboardUntil_ = -1;
    FlowSummary summary_;
};

}  // namespace app
