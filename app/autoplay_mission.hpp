// The built-in player of the headless runner (--autoplay) for the mission levels.
//
// In a lap course it drives the car round the cubes, both laps, along the curve they lie on;
// in a timed race it waits for "GO !!!" and drives through the gates in their order to the
// finish. It steers with the pedals' analog axes ("Throttle", "Brake", "Steer"), backs off
// when it is stuck, and presses the HUD's reset button when the car lies on its roof.
//
// Call BeforeFrame before every engine frame and AfterFrame after it. The player keeps handles
// only and draws no random numbers, so a run stays exactly repeatable for a seed.
#pragma once
#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/ref.hpp"

namespace kits {
class CarController;
}

namespace game {
class Checkpoints2;
class FinishTrigger;
class RaceMission;
class Timer;
}  // namespace game

namespace app {

/// What happened during a mission autoplay run.
struct MissionAutoplaySummary {
    std::string level;   // "laps" or "race"
    double seconds = 0;  // game time played
    int laps = 0;        // laps of the cube course completed
    int cubes = 0;       // cubes taken over both laps
    int cubesPerLap = 0;
    long long prizeMoney = 0;   // paid by the cube course
    long long moneyEarned = 0;  // the balance now minus the balance at the start
    double courseSeconds = 0;   // game time when the last cube (or the finish) was reached
    bool paused = false;        // the level paused after the course
    int resets = 0;             // times the car was put back on its wheels
    bool finished = false;      // the race's finish was reached in time
    double raceSeconds = 0;     // from "GO !!!" to the finish
    double timeLeft = 0;        // on the race clock at the finish
    int gates = 0;              // race gates counted
    bool timedOut = false;

    [[nodiscard]] nlohmann::json ToJson() const;
    /// One line: "autoplay: laps, 2 lap(s), 14 cube(s), prize money 18750, ...".
    [[nodiscard]] std::string ToText() const;
};

class MissionAutoplay {
public:
    /// Whether the loaded scene is a mission level this player plays.
    [[nodiscard]] static bool Plays();

    /// `frameSeconds`: the unscaled duration of the frames the run steps.
    explicit MissionAutoplay(float frameSeconds);

    void BeforeFrame();
    void AfterFrame();
    [[nodiscard]] MissionAutoplaySummary summary() const;

private:
    bool Bind();
    void Drive();
    /// The point on the course `ahead` degrees beyond where the car is, around its middle.
    [[nodiscard]] engine::Vec3 Ahead(engine::Vec3 from, float ahead) const;
    void SetAxis(int axis, float value);
    void Recover();

    float dt_;
    bool bound_ = false;
    bool race_ = false;
    engine::Ref<kits::CarController> car_;
    engine::Ref<game::Checkpoints2> course_;
    engine::Ref<game::FinishTrigger> finish_;
    engine::Ref<game::RaceMission> mission_;
    engine::Ref<game::Timer> timer_;
    engine::Vec3 center_{0.0f};
    // The course as angles around its middle (visiting order) and radii.
    std::vector<float> angles_;
    std::vector<float> radii_;
    float direction_ = 1;  // +1: angles grow along the course
    std::array<float, 3> axes_{};
    engine::Vec3 stuckPosition_{0.0f};
    double stuckSince_ = 0;
    double backOffUntil_ = 0;
    double upsideDownSince_ = -1;
    bool done_ = false;
    MissionAutoplaySummary totals_;
    long long startBalance_ = 0;
    bool haveStartBalance_ = false;
    double goTime_ = -1;
};

}  // namespace app
