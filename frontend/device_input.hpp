// Device input: SDL's keyboard, mouse, touch and game-controller events written into the
// engine's input model (InputSystem::Queue…), which applies them at the start of the next frame.
//
//   keyboard     by key position (scancode): WASD/arrows, Q, E, Escape… as engine keys
//   mouse        position in screen pixels (bottom-left origin), buttons 0 left, 1 right,
//                2 middle (so the left button is "Fire1" and the right one "Fire2"); while the
//                pointer is captured (relative look) the motion moves a virtual pointer, so
//                "Mouse X" / "Mouse Y" read the motion even though the real pointer stands still
//   touch        SDL fingers as touches with small ids (0, 1, … in order of going down);
//                mouse events SDL synthesises from touches are dropped, the touch is the event
//   controllers  left stick "Horizontal"/"Vertical", right stick "Mouse X"/"Mouse Y", right
//                trigger "Throttle" (and "Fire1" past half way), left trigger "Brake" (and
//                "Fire2"); the buttons as engine pad buttons, which act as their bound keys (at
//                first A Space, B and Start Escape, X E, Y Q, the shoulders F / R, the pad's
//                arrows the arrow keys); plugged in and out while the game runs
//
// Nothing here needs a window: tests feed synthesized SDL events to Handle().
#pragma once
#include <SDL.h>

#include <array>
#include <vector>

#include "engine/input/input.hpp"

namespace frontend {

/// The engine key at a keyboard position, or Key::None for keys the game has no name for.
[[nodiscard]] engine::Key KeyFromScancode(SDL_Scancode scancode) noexcept;

/// Window points (SDL's mouse and window coordinates, top-left origin, y down) against the
/// drawable's pixels (the screen the behaviours see, bottom-left origin, y up). They differ on
/// high-density displays.
struct ScreenMapping {
    int windowWidth = 1280;  // points
    int windowHeight = 720;
    int pixelWidth = 1280;  // pixels
    int pixelHeight = 720;

    /// A window point → screen pixels.
    [[nodiscard]] engine::Vec2 ToScreen(float x, float y) const noexcept;
    /// Pixels per window point, x and y.
    [[nodiscard]] engine::Vec2 Scale() const noexcept;
};

class DeviceInput {
public:
    /// Feeds `input`; defines the analog axes "Throttle" and "Brake" when they are missing.
    explicit DeviceInput(engine::InputSystem& input);
    ~DeviceInput();
    DeviceInput(const DeviceInput&) = delete;
    DeviceInput& operator=(const DeviceInput&) = delete;

    void SetScreen(const ScreenMapping& mapping) noexcept { screen_ = mapping; }
    [[nodiscard]] const ScreenMapping& screen() const noexcept { return screen_; }

    /// Writes one SDL event into the input model. True when it was a device input event
    /// (handled or deliberately dropped), false for every other event.
    bool Handle(const SDL_Event& event);

    /// Relative look: while captured, mouse motion moves a virtual pointer from where the real
    /// one was. The caller switches SDL's relative mouse mode.
    void SetPointerCaptured(bool captured) noexcept { captured_ = captured; }
    [[nodiscard]] bool pointerCaptured() const noexcept { return captured_; }

    /// Releases every key and button these devices hold, cancels every touch and returns the
    /// sticks and triggers to rest (the window lost the focus).
    void ReleaseAll();

    /// Game controllers open now.
    [[nodiscard]] int controllerCount() const noexcept { return static_cast<int>(pads_.size()); }

    /// Stick and trigger readings below this share of the travel read 0.
    static constexpr float kDeadZone = 0.2f;
    /// A trigger beyond this share of its travel holds its fire button.
    static constexpr float kTriggerPress = 0.5f;

private:
    struct Pad {
        SDL_JoystickID id = -1;
        SDL_GameController* controller = nullptr;
    };
    struct Finger {
        SDL_FingerID sdl = 0;
        int id = 0;
        engine::Vec2 position{0, 0};  // screen pixels, where it was last
    };

    /// The analog axes the controllers feed, in the order of kAxisNames.
    enum PadAxis { kHorizontal, kVertical, kLookX, kLookY, kThrottle, kBrake, kPadAxisCount };

    void Key(engine::Key key, bool down);
    void Axis(PadAxis axis, float value);
    void Button(const char* name, bool& held, bool down);
    void ReleaseControllers();
    void OnControllerAxis(const SDL_ControllerAxisEvent& e);
    void OnControllerButton(const SDL_ControllerButtonEvent& e);
    void OnFinger(const SDL_TouchFingerEvent& e);
    void OpenController(int deviceIndex);
    void CloseController(SDL_JoystickID id);
    Pad* FindPad(SDL_JoystickID id) noexcept;

    engine::InputSystem& input_;
    ScreenMapping screen_;
    bool captured_ = false;
    engine::Vec2 pointer_{0, 0};  // screen pixels: the real pointer, or the virtual one
    std::array<bool, engine::kKeyCount> held_{};
    std::vector<Finger> fingers_;
    std::vector<Pad> pads_;
    std::array<float, kPadAxisCount> axes_{};     // last value queued, to skip repeats
    bool fire1Held_ = false, fire2Held_ = false;  // by a controller's triggers
    std::array<bool, engine::kPadButtonCount> padHeld_{};
};

}  // namespace frontend
