// Carries out the steps of a headless script against the running game.
#pragma once
#include <vector>

#include "app/script.hpp"
#include "engine/core/math.hpp"

namespace engine {
class InputSystem;
}

namespace app {

class ScriptRunner {
public:
    explicit ScriptRunner(Script script);

    /// Runs every step that is due before frame `frame` (1-based), in file order. False once
    /// `quit` ran. Looks only at the next step of each clock: the cost does not grow with the
    /// script's length.
    bool BeforeFrame(long long frame);
    /// True when every step has run.
    [[nodiscard]] bool Finished() const noexcept { return remaining_ == 0 && drags_.empty(); }
    /// Steps that failed (missing objects, failed expectations…).
    [[nodiscard]] int failures() const noexcept { return failures_; }
    [[nodiscard]] bool quitRequested() const noexcept { return quit_; }

private:
    void Run(const ScriptStep& step);
    void Fail(const ScriptStep& step, const std::string& what);
    static engine::InputSystem& Input();
    void AdvanceDrags();

    // A scripted finger moving from one point to another over some frames.
    struct Drag {
        int finger = 0;
        engine::Vec2 from{0}, to{0};
        int frames = 1;
        int step = 0;
    };
    std::vector<Drag> drags_;

    // The steps of one clock (frames, game time, real time) in the order they fall due.
    struct Queue {
        std::vector<std::size_t> steps;  // indices into script_.steps
        std::size_t next = 0;
    };

    Script script_;
    Queue queues_[3];
    std::vector<std::size_t> due_;  // this frame's steps, reused
    std::size_t remaining_ = script_.steps.size();
    int failures_ = 0;
    bool quit_ = false;
};

}  // namespace app
