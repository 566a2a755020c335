// The input model: keys, named buttons, axes, the mouse and touches, sampled once per frame.
//
// The window and the headless script queue device events (Queue…); the InputSystem applies
// them in order at the start of the next frame (step 1), and behaviours read one consistent
// state for the whole frame through the Input facade:
//   - a key, named button or mouse button is "down this frame" / "up this frame" for exactly
//     one frame; a held key stays held until its release is applied;
//   - a touch is Began on its first frame, Moved on a frame it moved, Stationary on a frame it
//     rested, Ended or Canceled on its last frame, and gone the frame after;
//   - each key, button, finger and the mouse changes at most once per frame: a release queued
//     in the frame of its press (or a move queued after a press) waits for the next frame,
//     together with every event queued after it, so a quick tap is never lost.
// Screen coordinates are pixels with the origin at the bottom-left corner and y up.
//
// Named buttons and axes are resolved to ids once (FindButton, FindAxis); the id overloads do
// no string work, the name overloads do a short search over the few defined names.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/errors.hpp"
#include "engine/core/math.hpp"
#include "engine/input/key.hpp"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// "Began", "Moved", "Stationary", "Ended", "Canceled".
[[nodiscard]] std::string_view TouchPhaseName(TouchPhase phase) noexcept;
/// Parses a phase name, ignoring case; empty when unknown.
[[nodiscard]] std::optional<TouchPhase> ParseTouchPhase(std::string_view name) noexcept;

/// A gamepad's buttons. Each acts as a key (its binding), which reaches the game as it is:
/// keyboard remapping does not touch it.
enum class PadButton : std::uint8_t {
    A,
    B,
    X,
    Y,
    Start,
    Back,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Count
};
inline constexpr int kPadButtonCount = static_cast<int>(PadButton::Count);
/// "A", "B", "X", "Y", "Start", "Back", "LeftShoulder", "RightShoulder", "DPadUp", …
[[nodiscard]] std::string_view PadButtonName(PadButton button) noexcept;
/// Parses a pad button name, ignoring case; empty when unknown.
[[nodiscard]] std::optional<PadButton> ParsePadButton(std::string_view name) noexcept;
/// The key a pad button acts as at first: A Space, B and Start Escape, X E, Y Q, the
/// shoulders F and R (zoom out, in), the pad's arrows the arrow keys, Back nothing.
[[nodiscard]] Key DefaultPadKey(PadButton button) noexcept;

/// One finger on the screen during this frame.
struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0, 0};       // pixels
    Vec2 deltaPosition{0, 0};  // pixels moved since the previous frame
};

/// A named button resolved once; invalid when the name is not defined.
struct ButtonId {
    int index = -1;
    [[nodiscard]] bool IsValid() const noexcept { return index >= 0; }
};

/// A named axis resolved once; invalid when the name is not defined.
struct AxisId {
    int index = -1;
    [[nodiscard]] bool IsValid() const noexcept { return index >= 0; }
};

enum class AxisSource {
    Keys,    // a negative and a positive key, smoothed toward −1, 0 or 1
    MouseX,  // horizontal mouse movement this frame × scale
    MouseY,  // vertical mouse movement this frame × scale
    Analog,  // only the value queued by the window or the script (gamepad stick, pedal)
};

/// How a named axis is read. Every axis also takes a queued analog value (QueueAxis): the
/// axis reads whichever of that value and its own source is larger in magnitude.
struct AxisDef {
    std::string name;
    AxisSource source = AxisSource::Keys;
    Key negative = Key::None;
    Key positive = Key::None;
    Key altNegative = Key::None;
    Key altPositive = Key::None;
    float sensitivity = 3;  // units per second toward the pressed direction (Keys)
    float gravity = 3;      // units per second back to 0 when nothing is pressed (Keys)
    bool snap = true;       // pressing the opposite direction jumps to 0 first (Keys)
    float scale = 0.1f;     // axis units per pixel of movement (MouseX, MouseY)
};

/// The input model of one engine. Defaults: buttons "Jump" (Space), "Fire1" (LeftControl,
/// Mouse0), "Fire2" (LeftAlt, Mouse1), "Fire3" (LeftShift, Mouse2), "Submit" (Return),
/// "Cancel" (Escape); axes "Horizontal" (LeftArrow/A, RightArrow/D), "Vertical"
/// (DownArrow/S, UpArrow/W), "Mouse X", "Mouse Y".
class InputSystem final : public System {
public:
    explicit InputSystem(Engine& engine);
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    /// The input system of the live engine, or nullptr when none is installed.
    [[nodiscard]] static InputSystem* Current() noexcept;

    /// Applies the queued events (step 1 of the frame).
    void BeginFrame() override;

    // -- Feeding (window and script); applied at the next BeginFrame, in order --------------
    void QueueKeyDown(Key key) { QueueKey(key, true); }
    void QueueKeyUp(Key key) { QueueKey(key, false); }
    void QueueKey(Key key, bool down);
    /// Presses or releases a named button directly (an on-screen button, a script step).
    void QueueButton(std::string_view name, bool down);
    /// Sets the analog value of a named axis, clamped to [−1, 1]; it stays until changed.
    /// `fromDevice`: a stick or trigger moved it (not an on-screen pedal or a script).
    void QueueAxis(std::string_view name, float value, bool fromDevice = false);
    /// A finger event at `position` (pixels). Stationary events change nothing: a finger
    /// that gets no event in a frame rests.
    void QueueTouch(int fingerId, TouchPhase phase, Vec2 position);
    void QueueMouseMove(Vec2 position);
    /// Mouse button 0 (left), 1 (right) or 2 (middle).
    void QueueMouseButton(int button, bool down);
    /// Wheel notches turned (positive away from the player); adds up within a frame.
    void QueueMouseWheel(float notches);
    /// Events waiting for a later frame.
    [[nodiscard]] std::size_t pendingEvents() const noexcept { return queue_.size(); }

    /// Key remapping for rebinding: a press of `pressed` reaches the game as `means` (and
    /// `means` itself takes what `pressed` meant, so the two swap). Key::None for either is
    /// ignored. ResetKeyMap() makes every key mean itself again.
    void SwapKeyMeaning(Key pressed, Key means);
    void ResetKeyMap() noexcept;
    /// A gamepad button went down or up: the key it is bound to does, without remapping.
    void QueuePadButton(PadButton button, bool down);
    /// Binds a pad button to a key (Key::None: the button does nothing).
    void BindPadButton(PadButton button, Key key) noexcept;
    void ResetPadBindings() noexcept;
    [[nodiscard]] Key PadBinding(PadButton button) const noexcept;
    /// The pad button pressed this frame (the first one), or empty.
    [[nodiscard]] std::optional<PadButton> padButtonDown() const noexcept { return padDown_; }
    /// What a press of `pressed` reaches the game as.
    [[nodiscard]] Key KeyMeaning(Key pressed) const noexcept;
    /// The key whose press reaches the game as `means`.
    [[nodiscard]] Key KeyFor(Key means) const noexcept;

    /// True while the last device input applied was a touch, false after a key, a mouse button,
    /// a mouse move or a stick: the on-screen controls meant for fingers show only while true.
    /// True at the start.
    [[nodiscard]] bool touchInUse() const noexcept { return touchInUse_; }

    // -- Definitions ---------------------------------------------------------------------------
    /// Defines (or redefines) a named button held by any of `keys`.
    ButtonId DefineButton(std::string_view name, std::span<const Key> keys);
    ButtonId DefineButton(std::string_view name, std::initializer_list<Key> keys) {
        return DefineButton(name, std::span<const Key>(keys.begin(), keys.size()));
    }
    /// Defines (or redefines) a named axis.
    AxisId DefineAxis(AxisDef def);
    [[nodiscard]] ButtonId FindButton(std::string_view name) const noexcept;
    [[nodiscard]] AxisId FindAxis(std::string_view name) const noexcept;

    // -- State of this frame -------------------------------------------------------------------
    [[nodiscard]] bool GetKey(Key key) const noexcept { return Read(held_, key); }
    [[nodiscard]] bool GetKeyDown(Key key) const noexcept { return Read(down_, key); }
    [[nodiscard]] bool GetKeyUp(Key key) const noexcept { return Read(up_, key); }

    [[nodiscard]] bool GetButton(ButtonId id) const noexcept;
    [[nodiscard]] bool GetButtonDown(ButtonId id) const noexcept;
    [[nodiscard]] bool GetButtonUp(ButtonId id) const noexcept;
    /// By name; an unknown name reads false and is reported once.
    [[nodiscard]] bool GetButton(std::string_view name) const { return GetButton(Resolve(name)); }
    [[nodiscard]] bool GetButtonDown(std::string_view name) const {
        return GetButtonDown(Resolve(name));
    }
    [[nodiscard]] bool GetButtonUp(std::string_view name) const {
        return GetButtonUp(Resolve(name));
    }

    /// The smoothed value of an axis (about −1..1 for keys and sticks).
    [[nodiscard]] float GetAxis(AxisId id) const noexcept;
    /// The unsmoothed value: −1, 0 or 1 for keys.
    [[nodiscard]] float GetAxisRaw(AxisId id) const noexcept;
    /// By name; an unknown name reads 0 and is reported once.
    [[nodiscard]] float GetAxis(std::string_view name) const { return GetAxis(ResolveAxis(name)); }
    [[nodiscard]] float GetAxisRaw(std::string_view name) const {
        return GetAxisRaw(ResolveAxis(name));
    }

    /// Pixels, bottom-left origin.
    [[nodiscard]] Vec2 mousePosition() const noexcept { return mouse_; }
    /// Pixels moved since the previous frame.
    [[nodiscard]] Vec2 mouseDelta() const noexcept { return mouseDelta_; }
    /// Wheel notches turned this frame (positive away from the player).
    [[nodiscard]] float mouseScrollDelta() const noexcept { return wheel_; }
    [[nodiscard]] bool GetMouseButton(int button) const noexcept {
        return GetKey(MouseButtonKey(button));
    }
    [[nodiscard]] bool GetMouseButtonDown(int button) const noexcept {
        return GetKeyDown(MouseButtonKey(button));
    }
    [[nodiscard]] bool GetMouseButtonUp(int button) const noexcept {
        return GetKeyUp(MouseButtonKey(button));
    }

    [[nodiscard]] int touchCount() const noexcept { return static_cast<int>(touches_.size()); }
    /// Touch i of this frame, in the order the fingers went down; raises IndexOutOfRangeError
    /// outside [0, touchCount).
    [[nodiscard]] Touch GetTouch(int index) const;
    [[nodiscard]] std::span<const Touch> touches() const noexcept { return touches_; }

private:
    enum class EventKind : std::uint8_t { Key, Button, Axis, Touch, MouseMove, Wheel };
    struct Event {
        EventKind kind;
        bool down = false;
        TouchPhase phase = TouchPhase::Began;
        int index = 0;  // key, button, axis or finger
        float value = 0;
        bool fromDevice = false;  // an axis moved by a stick
        int pad = -1;             // a key event from this pad button
        Vec2 position{0, 0};
    };
    struct ButtonState {
        std::string name;
        std::vector<Key> keys;
        bool virtualHeld = false;
        bool virtualChanged = false;  // pressed or released through QueueButton this frame
        bool held = false, down = false, up = false;
    };
    struct AxisState {
        AxisDef def;
        float value = 0;  // smoothed (keys) or scaled (mouse)
        float raw = 0;
        float analog = 0;  // queued value
    };
    using KeyFlags = std::array<bool, kKeyCount>;

    [[nodiscard]] static bool Read(const KeyFlags& flags, Key key) noexcept {
        const auto i = static_cast<std::size_t>(key);
        return i < flags.size() && flags[i];
    }
    /// False when the event must wait for the next frame.
    bool Apply(const Event& e);
    bool ApplyTouch(const Event& e);
    void UpdateButtonsAndAxes();
    [[nodiscard]] int FindTouch(int fingerId) const noexcept;
    [[nodiscard]] ButtonId Resolve(std::string_view name) const;
    [[nodiscard]] AxisId ResolveAxis(std::string_view name) const;
    void WarnUnknown(std::string_view what, std::string_view name) const;

    Engine& engine_;
    KeyFlags held_{}, down_{}, up_{}, changed_{};
    std::vector<ButtonState> buttons_;
    std::vector<AxisState> axes_;
    Vec2 mouse_{0, 0}, mousePrev_{0, 0}, mouseDelta_{0, 0};
    bool mouseChanged_ = false;  // a mouse button went down or up this frame
    float wheel_ = 0;
    bool touchInUse_ = true;
    std::array<Key, kKeyCount> keyMap_{};  // pressed → meant; filled with identity
    std::array<Key, kPadButtonCount> padKeys_{};
    std::optional<PadButton> padDown_;
    std::vector<Touch> touches_;
    std::vector<char> touchChanged_;  // began, ended or was canceled this frame
    std::vector<Event> queue_;
    mutable std::vector<std::string> reported_;  // unknown names already reported
};

/// The input of the current frame, read by behaviours. Raises std::logic_error when no input
/// system is installed (inside a callback that is a contained, logged failure).
namespace Input {
[[nodiscard]] bool GetKey(Key key);
[[nodiscard]] bool GetKeyDown(Key key);
[[nodiscard]] bool GetKeyUp(Key key);
[[nodiscard]] bool GetButton(std::string_view name);
[[nodiscard]] bool GetButtonDown(std::string_view name);
[[nodiscard]] bool GetButtonUp(std::string_view name);
[[nodiscard]] bool GetButton(ButtonId id);
[[nodiscard]] bool GetButtonDown(ButtonId id);
[[nodiscard]] bool GetButtonUp(ButtonId id);
[[nodiscard]] ButtonId FindButton(std::string_view name);
[[nodiscard]] float GetAxis(std::string_view name);
[[nodiscard]] float GetAxisRaw(std::string_view name);
[[nodiscard]] float GetAxis(AxisId id);
[[nodiscard]] float GetAxisRaw(AxisId id);
[[nodiscard]] AxisId FindAxis(std::string_view name);
/// Pixels, bottom-left origin.
[[nodiscard]] Vec2 MousePosition();
[[nodiscard]] Vec2 MouseDelta();
/// Wheel notches turned this frame.
[[nodiscard]] float MouseScrollDelta();
[[nodiscard]] bool GetMouseButton(int button);
[[nodiscard]] bool GetMouseButtonDown(int button);
[[nodiscard]] bool GetMouseButtonUp(int button);
[[nodiscard]] int TouchCount();
/// Raises IndexOutOfRangeError outside [0, TouchCount).
[[nodiscard]] Touch GetTouch(int index);
[[nodiscard]] std::span<const Touch> Touches();
}  // namespace Input

}  // namespace engine
