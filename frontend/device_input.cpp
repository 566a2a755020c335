/*
 * Turns SDL events into queued input for the engine's InputSystem. Handle sorts each event by
 * type; keys and mouse buttons go through Key, pad sticks and triggers through Axis and Button,
 * fingers through OnFinger. These remember what was last sent and queue only changes, and
 * ReleaseAll uses the same memory to let go of whatever is still held. Positions leave here in
 * pixels with y up, whereas SDL reports them with y down.
 */
#include "frontend/device_input.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"

namespace frontend {

using engine::Key;
using engine::TouchPhase;
using engine::Vec2;

namespace {

// Axis indexes this table with a PadAxis, so the order of the names must match that enumeration.
constexpr const char* kAxisNames[] = {"Horizontal", "Vertical", "Mouse X",
                                      "Mouse Y",    "Throttle", "Brake"};

/// A stick or trigger reading in [−1, 1] with the dead zone cut out and the rest stretched.
float Shape(Sint16 raw) noexcept {
    // A Sint16 reaches -32768, which would give slightly less than -1 without the clamp.
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    const float magnitude = std::fabs(v);
    if (magnitude <= DeviceInput::kDeadZone) return 0;
    // Stretching makes the value rise from 0 at the edge of the dead zone instead of jumping
    // there. If the zone were 0.2, a reading of 0.6 would give (0.6 - 0.2) / 0.8 = 0.5.
    return std::copysign((magnitude - DeviceInput::kDeadZone) / (1 - DeviceInput::kDeadZone), v);
}

}  // namespace

// Scancodes name a key's physical place, not the letter printed on it. The range cases add an
// offset (SDL_SCANCODE_C is two past A, so it gives Key::A + 2), which requires the engine's
// letters, digits 1 to 9 and F1 to F12 to be consecutive. Unmapped keys give Key::None, which
// DeviceInput::Key drops.
Key KeyFromScancode(SDL_Scancode sc) noexcept {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    }
    // SDL orders the digit row 1..9, 0.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (sc - SDL_SCANCODE_1));
    }
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
        return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    }
    switch (sc) {
        case SDL_SCANCODE_0: return Key::Alpha0;
        case SDL_SCANCODE_UP: return Key::UpArrow;
        case SDL_SCANCODE_DOWN: return Key::DownArrow;
        case SDL_SCANCODE_LEFT: return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT: return Key::RightArrow;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_AC_BACK: return Key::Escape;  // a tablet's back key
        case SDL_SCANCODE_RETURN: return Key::Return;
        case SDL_SCANCODE_KP_ENTER: return Key::Return;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftControl;
        case SDL_SCANCODE_RCTRL: return Key::RightControl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        default: return Key::None;
    }
}

// -- Screen mapping --------------------------------------------------------------------------

Vec2 ScreenMapping::Scale() const noexcept {
    // Pixels per window unit, which differs from 1 on high-density displays. A window size of 0
    // falls back to 1 instead of dividing by zero.
    return {
        windowWidth > 0 ? static_cast<float>(pixelWidth) / static_cast<float>(windowWidth) : 1.0f,
        windowHeight > 0 ? static_cast<float>(pixelHeight) / static_cast<float>(windowHeight)
                         : 1.0f};
}

// With a window of 800x600 units and 1600x1200 pixels the scale is 2, so the point (100, 100)
// becomes (200, 1200 - 200) = (200, 1000).
Vec2 ScreenMapping::ToScreen(float x, float y) const noexcept {
    const Vec2 s = Scale();
    return {x * s.x, static_cast<float>(pixelHeight) - y * s.y};
}

// -- DeviceInput -----------------------------------------------------------------------------

DeviceInput::DeviceInput(engine::InputSystem& input) : input_(input) {
    // Only these two axes are added here, and an existing definition is left as it is. The other
    // names in kAxisNames are not defined by this class.
    for (const char* name : {"Throttle", "Brake"}) {
        if (!input_.FindAxis(name).IsValid()) {
            input_.DefineAxis({.name = name, .source = engine::AxisSource::Analog});
        }
    }
    fingers_.reserve(10);
}

DeviceInput::~DeviceInput() {
    for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
}

// Serves keyboard keys and mouse buttons alike. A repeated state queues nothing, nor does a
// release whose press was not recorded. The parameter is written engine::Key because inside the
// class the plain name means this method; before :: functions are ignored, so Key::None still
// finds the enumeration.
void DeviceInput::Key(engine::Key key, bool down) {
    const auto i = static_cast<std::size_t>(key);
    if (key == Key::None || i >= held_.size() || held_[i] == down) return;
    held_[i] = down;
    input_.QueueKey(key, down);
}

// The exact comparison is enough to keep a resting stick quiet, because Shape returns exactly 0
// throughout the dead zone. The values are not kept per pad: with several pads the last report
// wins.
void DeviceInput::Axis(PadAxis axis, float value) {
    if (axes_[axis] == value) return;
    axes_[axis] = value;
    input_.QueueAxis(kAxisNames[axis], value, true);
}

void DeviceInput::Button(const char* name, bool& held, bool down) {
    if (held == down) return;
    held = down;
    input_.QueueButton(name, down);
}

// Returns true for every event type it knows, even when the event is then ignored; false means the
// type is not handled here.
bool DeviceInput::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is not a new press.
            if (e.key.repeat == 0)
                Key(KeyFromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            return true;

        case SDL_MOUSEMOTION:
            // SDL also makes mouse events out of touches, marked with this id. Fingers already
            // arrive through OnFinger, so letting these pass would report one touch twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            if (captured_) {
                const Vec2 s = screen_.Scale();
                // While captured only relative motion counts and pointer_ adds it up, with no
                // limit at the screen edges. At scale 2, a motion of (3, 2) moves it by (6, -4).
                pointer_ += Vec2(static_cast<float>(e.motion.xrel) * s.x,
                                 -static_cast<float>(e.motion.yrel) * s.y);
            } else {
                pointer_ = screen_.ToScreen(static_cast<float>(e.motion.x),
                                            static_cast<float>(e.motion.y));
            }
            input_.QueueMouseMove(pointer_);
            return true;

        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            // SDL counts the middle button as 2 and the right one as 3, while here right is 1 and
            // middle is 2, so the numbers cannot simply be shifted. Further buttons are swallowed.
            int button = -1;
            if (e.button.button == SDL_BUTTON_LEFT) button = 0;
            if (e.button.button == SDL_BUTTON_RIGHT) button = 1;
            if (e.button.button == SDL_BUTTON_MIDDLE) button = 2;
            if (button < 0) return true;
            if (!captured_) {
                // The press lands where it happened, even without a motion event before it.
                const Vec2 at = screen_.ToScreen(static_cast<float>(e.button.x),
                                                 static_cast<float>(e.button.y));
                if (at != pointer_) {
                    pointer_ = at;
                    // Queued before the button, so that the press follows the move to its
                    // position.
                    input_.QueueMouseMove(pointer_);
                }
            }
            Key(engine::MouseButtonKey(button), e.type == SDL_MOUSEBUTTONDOWN);
            return true;
        }

        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
            // A flipped wheel reports the opposite sign; negating it gives the same direction on
            // both settings.
            input_.QueueMouseWheel(static_cast<float>(
                e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y));
            return true;

        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: OnFinger(e.tfinger); return true;

        case SDL_CONTROLLERDEVICEADDED: OpenController(e.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: CloseController(e.cdevice.which); return true;
        case SDL_CONTROLLERAXISMOTION: OnControllerAxis(e.caxis); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: OnControllerButton(e.cbutton); return true;

        default: return false;
    }
}

void DeviceInput::OnFinger(const SDL_TouchFingerEvent& e) {
    // Finger coordinates are fractions of the window, so they are multiplied by the pixel size
    // directly instead of going through ToScreen. On 1920x1080, (0.25, 0.25) becomes (480, 810).
    const Vec2 at{e.x * static_cast<float>(screen_.pixelWidth),
                  (1.0f - e.y) * static_cast<float>(screen_.pixelHeight)};
    auto it = std::find_if(fingers_.begin(), fingers_.end(),
                           [&](const Finger& f) { return f.sdl == e.fingerId; });
    if (e.type == SDL_FINGERDOWN) {
        if (it != fingers_.end()) return;  // already down: SDL repeats nothing, ignore doubles
        // The smallest id no finger holds now, as fingers are numbered on a phone.
        int id = 0;
        // With ids 0 and 2 held, the next finger gets 1. SDL's own finger ids are used only to
        // recognise a finger again.
        while (std::any_of(fingers_.begin(), fingers_.end(),
                           [id](const Finger& f) { return f.id == id; }))
            ++id;
        fingers_.push_back({e.fingerId, id, at});
        input_.QueueTouch(id, TouchPhase::Began, at);
        return;
    }
    if (it == fingers_.end()) return;  // went down before the window had the focus
    it->position = at;
    if (e.type == SDL_FINGERMOTION) {
        input_.QueueTouch(it->id, TouchPhase::Moved, at);
        return;
    }
    // The touch is queued before the erase, which invalidates the iterator and frees the id for
    // the next finger.
    input_.QueueTouch(it->id, TouchPhase::Ended, at);
    fingers_.erase(it);
}

DeviceInput::Pad* DeviceInput::FindPad(SDL_JoystickID id) noexcept {
    for (Pad& p : pads_) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

// An added event carries a device index, a removed event an instance id. The pad is therefore
// stored under its instance id, which CloseController can look up. Joysticks that SDL has no
// controller mapping for are skipped.
void DeviceInput::OpenController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (c == nullptr) {
        engine::Log::Warning("the game controller {0} cannot be opened: {1}", deviceIndex,
                             SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (FindPad(id) != nullptr) {
        // SDL counts opens of the same controller, so this undoes the second open and leaves the
        // stored one valid.
        SDL_GameControllerClose(c);  // SDL reports pads present at start-up twice
        return;
    }
    pads_.push_back({id, c});
    const char* name = SDL_GameControllerName(c);
    engine::Log::Info("game controller connected: {0}", name != nullptr ? name : "unnamed");
}

void DeviceInput::CloseController(SDL_JoystickID id) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->controller);
    pads_.erase(it);
    ReleaseControllers();  // whatever the pad held lets go
    engine::Log::Info("game controller disconnected");
}

// Pad state is shared by all controllers, so all of it is let go, not just one pad's part. Axis
// and Button skip what is already at rest; the pad buttons are checked in the loop.
void DeviceInput::ReleaseControllers() {
    for (int a = 0; a < kPadAxisCount; ++a) Axis(static_cast<PadAxis>(a), 0);
    for (int b = 0; b < engine::kPadButtonCount; ++b) {
        if (!padHeld_[static_cast<std::size_t>(b)]) continue;
        padHeld_[static_cast<std::size_t>(b)] = false;
        input_.QueuePadButton(static_cast<engine::PadButton>(b), false);
    }
    Button("Fire1", fire1Held_, false);
    Button("Fire2", fire2Held_, false);
}

void DeviceInput::OnControllerAxis(const SDL_ControllerAxisEvent& e) {
    const float v = Shape(e.value);
    switch (e.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: Axis(kHorizontal, v); break;
        case SDL_CONTROLLER_AXIS_LEFTY: Axis(kVertical, -v); break;  // SDL's y grows downward
        case SDL_CONTROLLER_AXIS_RIGHTX: Axis(kLookX, v); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: Axis(kLookY, -v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            // Each trigger drives an analog axis and a button together. The button is compared
            // with the shaped value, after the dead zone has been cut out, not with the raw
            // reading.
            Axis(kThrottle, std::max(v, 0.0f));
            Button("Fire1", fire1Held_, v > kTriggerPress);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            Axis(kBrake, std::max(v, 0.0f));
            Button("Fire2", fire2Held_, v > kTriggerPress);
            break;
        default: break;
    }
}

void DeviceInput::OnControllerButton(const SDL_ControllerButtonEvent& e) {
    const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
    // Count is only a starting value: a button without a case returns in default, so it does not
    // reach the padHeld_ index below.
    engine::PadButton b = engine::PadButton::Count;
    switch (e.button) {
        case SDL_CONTROLLER_BUTTON_A: b = engine::PadButton::A; break;
        case SDL_CONTROLLER_BUTTON_B: b = engine::PadButton::B; break;
        case SDL_CONTROLLER_BUTTON_X: b = engine::PadButton::X; break;
        case SDL_CONTROLLER_BUTTON_Y: b = engine::PadButton::Y; break;
        case SDL_CONTROLLER_BUTTON_START: b = engine::PadButton::Start; break;
        case SDL_CONTROLLER_BUTTON_BACK: b = engine::PadButton::Back; break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: b = engine::PadButton::LeftShoulder; break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: b = engine::PadButton::RightShoulder; break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: b = engine::PadButton::DPadUp; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: b = engine::PadButton::DPadDown; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: b = engine::PadButton::DPadLeft; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: b = engine::PadButton::DPadRight; break;
        default: return;
    }
    // The input model binds the button to its key (the options can change which).
    const auto i = static_cast<std::size_t>(b);
    if (padHeld_[i] == down) return;
    padHeld_[i] = down;
    input_.QueuePadButton(b, down);
}

// Lets go of everything held, mouse buttons included since they live in held_ too. Touches end as
// Canceled, not Ended, at their last known position. With fingers_ empty, later motion or release
// events of a finger still on the glass are ignored until it goes down again.
void DeviceInput::ReleaseAll() {
    for (std::size_t i = 0; i < held_.size(); ++i) {
        if (held_[i]) Key(static_cast<engine::Key>(i), false);
    }
    for (const Finger& f : fingers_) input_.QueueTouch(f.id, TouchPhase::Canceled, f.position);
    fingers_.clear();
    ReleaseControllers();
}

}  // namespace frontend
