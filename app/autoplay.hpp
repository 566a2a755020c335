// The built-in player of the headless runner (--autoplay) for the hunt level.
//
// It plays as a person would, through the same inputs: it drives the car toward the herd with
// the analog axes the on-screen pedals fill ("Throttle", "Brake", "Steer"), gets out with Q
// near an animal, walks with the "Horizontal" / "Vertical" axes that the walking zone reads,
// turns the first-person motor toward its quarry (the motor's look input, the call the
// on-foot controller itself makes), fires with the "Fire1" button once the animal is in the
// crosshair, walks into the carcass to collect it, and goes back to the car (E) when the rest
// of the herd is far. A game over is answered with the game-over screen's restart button.
//
// Call BeforeFrame before every engine frame and AfterFrame after it. The player keeps no
// pointer across frames (handles only) and draws no random numbers, so a run stays exactly
// repeatable for a seed.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/ref.hpp"
#include "engine/input/key.hpp"

namespace kits {
class CarController;
class FirstPersonMotor;
class GunHandler;
}  // namespace kits

namespace game {
class Enemy2;
class GameController2;
}  // namespace game

namespace app {

/// What happened during an autoplay run.
struct AutoplaySummary {
    static constexpr int kKinds = 16;  // the animal kinds of the tally

    double seconds = 0;  // game time played
    int kills = 0;       // animals killed, every level played
    int collected = 0;   // carcasses collected
    std::array<int, kKinds> collectedByKind{};
    long long moneyEarned = 0;  // the balance now minus the balance at the start
    long long balance = 0;
    int score = 0;        // the tally's score, summed over the levels played
    int shots = 0;        // shots that left the gun
    bool struck = false;  // an animal reached the player
    int restarts = 0;     // levels restarted from the game-over screen

    [[nodiscard]] nlohmann::json ToJson() const;
    /// One line: "autoplay: 600 s, 9 kills, 8 collected (stag 3, ...), ...".
    [[nodiscard]] std::string ToText() const;
};

class Autoplay {
public:
    /// `frameSeconds`: the unscaled duration of the frames the run steps.
    explicit Autoplay(float frameSeconds);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    /// Looks at the game and queues this frame's input.
    void BeforeFrame();
    /// Takes note of what the frame did (collections, strikes, a level that ended).
    void AfterFrame();

    /// The summary so far.
    [[nodiscard]] AutoplaySummary summary() const;

private:
    enum class Mode {
        Driving,
        Stopping,
        GettingOut,
        Hunting,
        Collecting,
        Returning,
        GettingIn,
        GameOver
    };

    // One animal of the herd as the player keeps track of it.
    struct Quarry {
        engine::Ref<game::Enemy2> enemy;
        engine::Ref<engine::Transform> head;  // its head zone
        engine::Vec3 lastPosition{0.0f};
        engine::Vec3 velocity{0.0f};  // world units per second, measured
        double ignoreUntil = 0;       // given up on until this game time
    };

    // The level as seen by the player; rebuilt when a level starts.
    struct Level {
        engine::Ref<game::GameController2> controller;
        engine::Ref<kits::CarController> car;
        engine::Ref<kits::FirstPersonMotor> motor;
        engine::Ref<kits::GunHandler> hands;
        engine::Ref<engine::Transform> camera;
        std::vector<Quarry> herd;
        // Tallies of this level, read after every frame.
        int kills = 0;
        int score = 0;
        std::array<int, AutoplaySummary::kKinds> collectedByKind{};
    };

    bool Bind();
    void EndLevel();
    void Track();
    void Drive(game::GameController2& controller);
    void OnFoot(game::GameController2& controller);
    void AnswerGameOver(game::GameController2& controller);

    /// The nearest animal worth going after from `from`: a carcass when `dead`, else a living
    /// one not given up on; -1 when there is none within `radius`.
    [[nodiscard]] int Nearest(engine::Vec3 from, bool dead, float radius) const;
    /// A predator allowed to attack that is close enough to be dangerous, or -1.
    [[nodiscard]] int Threat(const game::GameController2& controller, engine::Vec3 from) const;
    [[nodiscard]] engine::Vec3 AimPoint(const Quarry& q) const;
    /// The animal the crosshair (the camera's forward ray) rests on now, or -1.
    [[nodiscard]] int InCrosshair() const;
    [[nodiscard]] bool InSight(const Quarry& q, engine::Vec3 point) const;

    void Hunt(game::GameController2& controller, int target);
    /// Turns the view toward `point` at a person's speed; true once it points there.
    bool LookAt(engine::Vec3 point, float toleranceDegrees);
    /// Walks toward `point` (turning first); `stop` world units short of it.
    void WalkTo(engine::Vec3 point, float stop);
    void StandStill();

    // Input, queued only when it changes (an axis keeps its value until the next change).
    void SetAxis(int axis, float value);
    void PressKey(engine::Key key);

    float dt_;
    Level level_;
    bool bound_ = false;  // a level has been played
    Mode mode_ = Mode::Driving;
    int target_ = -1;
    double targetSince_ = 0;  // game time the current quarry was chosen
    double nextChoice_ = 0;   // game time of the next choice of quarry while driving
    static constexpr int kObstacleCheckFrames = 4;
    std::int64_t nextObstacleCheck_ =
        0;                  // frame of the next look ahead for obstacles while driving
    float avoidSteer_ = 0;  // the steer that the last look ahead chose, 0 for none
    static constexpr int kSightCheckFrames = 3;
    int sightTarget_ = -1;             // the quarry the last line-of-sight check was for
    std::int64_t nextSightCheck_ = 0;  // frame of the next one
    bool inSight_ = false;
    // Stuck detection: where the car or the walker was, and when.
    engine::Vec3 stuckPosition_{0.0f};
    double stuckSince_ = 0;
    double recoverUntil_ = 0;  // reversing or side-stepping until then
    float recoverSide_ = 1;
    int recoveries_ = 0;               // back-offs of the car without getting anywhere
    bool carAbandoned_ = false;        // the car is stuck for good in this level
    bool firing_ = false;              // Fire1 is down this frame
    std::int64_t gameOverFrame_ = -1;  // frame the game-over screen was first seen
    bool restartClicked_ = false;
    std::array<float, 5> axes_{};  // last queued Throttle, Brake, Steer, Horizontal, Vertical

    AutoplaySummary totals_;  // levels that have ended
    long long startBalance_ = 0;
    bool haveStartBalance_ = false;
    long long balance_ = 0;
    bool struck_ = false;
    int shots_ = 0;
    int restarts_ = 0;
};

}  // namespace app
