// Carries out the steps of a headless script against the running game.
#pragma once
#include "app/script.hpp"
#include "engine/core/math.hpp"

namespace engine {
class InputSystem;
}

namespace app {

class ScriptRunner {
public:
    explicit ScriptRunner(Script script) : script_(std::move(script)), done_(script_.steps.size(), false) {}

    /// Runs every step that is due before frame `frame` (1-based). False once `quit` ran.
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

    Script script_;
    std::vector<bool> done_;
    std::size_t remaining_ = script_.steps.size();
    int failures_ = 0;
    bool quit_ = false;
};

}  // namespace app
