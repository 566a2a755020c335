// Routines: cooperative sequences written as C++20 coroutines, owned by a component.
//
//   Routine Blink() {
//       co_await WaitForSeconds(0.5f);   // game time: stands still at time scale 0
//       co_await NextFrame();            // resumes next frame, after the Updates
//       co_await WaitForEndOfFrame();    // resumes at the end of this frame
//       co_await WaitUntil([&] { return done; });
//       co_await Other();                // runs another routine to its end
//   }
//   StartCoroutine(Blink(), "Blink");
//
// A routine stops when its object is deactivated or its component destroyed. An error thrown
// inside it is logged with the object, the component and the routine's name.
#pragma once
#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, Until, FixedStep };
/// How many kinds of wait there are (FixedStep is the last).
inline constexpr std::size_t kWaitKindCount = static_cast<std::size_t>(WaitKind::FixedStep) + 1;

namespace detail {
struct RoutineEntry;
}

class Routine {
public:
    struct promise_type {
        detail::RoutineEntry* entry = nullptr;
        std::coroutine_handle<promise_type> parent;  // the routine awaiting this one
        std::exception_ptr error;

        Routine get_return_object() noexcept {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() noexcept = default;
    explicit Routine(Handle h) noexcept : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    [[nodiscard]] bool IsValid() const noexcept { return static_cast<bool>(handle_); }
    /// Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle Release() noexcept { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it inside the awaiting one until it ends.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume();

private:
    void Reset() noexcept {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
/// What a suspended routine waits for. Filled by the awaitables, read by the scheduler.
struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0;  // game or real time at which the wait ends
    std::function<bool()> condition;
};
/// Records the wait on the routine's scheduler entry and makes `h` the frame to resume.
void Suspend(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> condition);
}  // namespace detail

/// Waits `seconds` of game time (scaled by the time scale).
struct WaitForSeconds {
    explicit WaitForSeconds(float s) noexcept : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::Suspend(h, WaitKind::GameSeconds, seconds, {});
    }
    void await_resume() const noexcept {}
};

/// Waits `seconds` of real (unscaled) time.
struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(float s) noexcept : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::Suspend(h, WaitKind::RealSeconds, seconds, {});
    }
    void await_resume() const noexcept {}
};

/// Waits one frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::Suspend(h, WaitKind::NextFrame, 0, {}); }
    void await_resume() const noexcept {}
};

/// Waits until the end of the current frame.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::Suspend(h, WaitKind::EndOfFrame, 0, {}); }
    void await_resume() const noexcept {}
};

/// Waits for the next physics step.
struct WaitForFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::Suspend(h, WaitKind::FixedStep, 0, {}); }
    void await_resume() const noexcept {}
};

/// Waits until `condition` holds, tested once per frame.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Routine::Handle h) { detail::Suspend(h, WaitKind::Until, 0, condition); }
    void await_resume() const noexcept {}
};

}  // namespace engine
