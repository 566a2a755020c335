/*
 * Turns device events into one input state that stays fixed for a frame. Producers append to a
 * queue through the Queue methods, which check and translate their arguments first; BeginFrame
 * then clears last frame's transitions, applies events in order until one has to wait, and derives
 * the named buttons and axes from the result. Readers therefore see nothing of an event until the
 * next BeginFrame. The free functions in the Input namespace forward to the system held in a
 * single global pointer, which the constructor sets and the destructor clears.
 */
#include "engine/input/input.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "engine/core/log.hpp"

namespace engine {
namespace {

// Not owned. It is null until a system is constructed, and again once the system it points to is
// destroyed.
InputSystem* g_input = nullptr;

// Indexed by the numeric value of TouchPhase, so the order must match the enum. The same holds for
// kPadNames and PadButton below.
constexpr std::array<std::string_view, 5> kPhaseNames = {"Began", "Moved", "Stationary", "Ended",
                                                         "Canceled"};
constexpr std::array<std::string_view, kPadButtonCount> kPadNames = {
    "A",      "B",        "X",        "Y",        "Start", "Back", "LeftShoulder", "RightShoulder",
    "DPadUp", "DPadDown", "DPadLeft", "DPadRight"};

// The sizes are compared first because this form of std::equal reads b for as many characters as a
// has.
bool SameIgnoringCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, and a plain char
               // may be negative, hence the casts to unsigned char.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Keeps NaN and infinity out of the stored positions, where they would spread into the deltas of
// later frames.
bool Finite(Vec2 v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y); }
bool IsOver(TouchPhase p) noexcept { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

// Gives the facade a reference or an exception, so none of its functions has to test for null.
InputSystem& Require() {
    InputSystem* input = InputSystem::Current();
    if (input == nullptr) throw std::logic_error("no input system is installed");
    return *input;
}

}  // namespace

std::string_view PadButtonName(PadButton button) noexcept {
    const auto i = static_cast<std::size_t>(button);
    return i < kPadNames.size() ? kPadNames[i] : "None";
}

// The position in the table is the enum value. The text "None", which PadButtonName gives for an
// out-of-range button, is not in the table and so does not parse back.
std::optional<PadButton> ParsePadButton(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kPadNames.size(); ++i) {
        if (SameIgnoringCase(name, kPadNames[i])) return static_cast<PadButton>(i);
    }
    return std::nullopt;
}

Key DefaultPadKey(PadButton button) noexcept {
    switch (button) {
        case PadButton::A: return Key::Space;  // jump on foot, handbrake in the car
        case PadButton::B: return Key::Escape;
        case PadButton::Start: return Key::Escape;
        case PadButton::X: return Key::E;
        case PadButton::Y: return Key::Q;
        case PadButton::LeftShoulder: return Key::F;
        case PadButton::RightShoulder: return Key::R;
        case PadButton::DPadUp: return Key::UpArrow;
        case PadButton::DPadDown: return Key::DownArrow;
        case PadButton::DPadLeft: return Key::LeftArrow;
        case PadButton::DPadRight: return Key::RightArrow;
        default: return Key::None;
    }
}

// An out-of-range value reads as "Began", so the result alone does not show that the phase was
// valid.
std::string_view TouchPhaseName(TouchPhase phase) noexcept {
    const auto i = static_cast<std::size_t>(phase);
    return i < kPhaseNames.size() ? kPhaseNames[i] : "Began";
}

std::optional<TouchPhase> ParseTouchPhase(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kPhaseNames.size(); ++i) {
        const std::string_view n = kPhaseNames[i];
        if (n.size() != name.size()) continue;
        if (std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return static_cast<TouchPhase>(i);
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Construction and definitions

InputSystem::InputSystem(Engine& engine) : engine_(engine) {
    if (g_input != nullptr)
        Log::Warning("a second input system was created; the first is replaced");
    // The newest system wins, even while an older one is still alive.
    g_input = this;
    DefineButton("Jump", {Key::Space});
    DefineButton("Fire1", {Key::LeftControl, Key::Mouse0});
    DefineButton("Fire2", {Key::LeftAlt, Key::Mouse1});
    DefineButton("Fire3", {Key::LeftShift, Key::Mouse2});
    DefineButton("Submit", {Key::Return});
    DefineButton("Cancel", {Key::Escape});
    // With the default sensitivity of 3 units per second, a held key takes a third of a second to
    // bring the axis from 0 to full deflection.
    DefineAxis({.name = "Horizontal",
                .negative = Key::LeftArrow,
                .positive = Key::RightArrow,
                .altNegative = Key::A,
                .altPositive = Key::D});
    DefineAxis({.name = "Vertical",
                .negative = Key::DownArrow,
                .positive = Key::UpArrow,
                .altNegative = Key::S,
                .altPositive = Key::W});
    DefineAxis({.name = "Mouse X", .source = AxisSource::MouseX});
    DefineAxis({.name = "Mouse Y", .source = AxisSource::MouseY});
    // keyMap_ starts zero-filled, so without this call every press would be translated to the key
    // whose value is 0.
    ResetKeyMap();
    ResetPadBindings();
    // These calls only set aside capacity to avoid early reallocations. They are not limits: more
    // events or fingers still fit.
    queue_.reserve(64);
    touches_.reserve(10);
    touchChanged_.reserve(10);
}

InputSystem::~InputSystem() {
    // A system that has been replaced must not clear the pointer, since by then it belongs to the
    // newer one.
    if (g_input == this) g_input = nullptr;
}

InputSystem* InputSystem::Current() noexcept { return g_input; }

// Redefining a name keeps its index, so ids handed out earlier stay usable. Only the key list is
// replaced; the held and virtual state carries over, and the next UpdateButtonsAndAxes works out
// held again from the new keys.
ButtonId InputSystem::DefineButton(std::string_view name, std::span<const Key> keys) {
    ButtonId id = FindButton(name);
    if (!id.IsValid()) {
        id.index = static_cast<int>(buttons_.size());
        buttons_.push_back(ButtonState{std::string(name), {}});
    }
    ButtonState& b = buttons_[static_cast<std::size_t>(id.index)];
    b.keys.clear();
    for (Key k : keys) {
        // Unusable keys are left out silently. A button left with no keys can still be pressed
        // through QueueButton.
        if (k != Key::None && k < Key::Count) b.keys.push_back(k);
    }
    return id;
}

// An existing name keeps its index, but unlike DefineButton this resets the state: the smoothed,
// raw and queued analog values all return to 0.
AxisId InputSystem::DefineAxis(AxisDef def) {
    AxisId id = FindAxis(def.name);
    if (!id.IsValid()) {
        id.index = static_cast<int>(axes_.size());
        axes_.push_back(AxisState{});
    }
    // The name is moved into the slot here, so the FindAxis lookup has to come before this line.
    axes_[static_cast<std::size_t>(id.index)] = AxisState{std::move(def)};
    return id;
}

// The match is exact, including case, and a missing name gives an invalid id without logging.
// Resolve adds the warning for callers that read by name.
ButtonId InputSystem::FindButton(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].name == name) return ButtonId{static_cast<int>(i)};
    }
    return {};
}

AxisId InputSystem::FindAxis(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        if (axes_[i].def.name == name) return AxisId{static_cast<int>(i)};
    }
    return {};
}

// One list serves buttons and axes alike, so a name already reported as a button is not reported
// again as an axis. The list is mutable because the const read methods end up here.
void InputSystem::WarnUnknown(std::string_view what, std::string_view name) const {
    for (const std::string& r : reported_) {
        if (r == name) return;
    }
    reported_.emplace_back(name);
    Log::Warning("input {0} \"{1}\" is not defined", what, name);
}

ButtonId InputSystem::Resolve(std::string_view name) const {
    const ButtonId id = FindButton(name);
    if (!id.IsValid()) WarnUnknown("button", name);
    return id;
}

AxisId InputSystem::ResolveAxis(std::string_view name) const {
    const AxisId id = FindAxis(name);
    if (!id.IsValid()) WarnUnknown("axis", name);
    return id;
}

// ---------------------------------------------------------------------------------------------
// Feeding

void InputSystem::QueueKey(Key key, bool down) {
    // The range check must come before the lookup below, which uses the key as an index into
    // keyMap_.
    if (key == Key::None || key >= Key::Count) {
        Log::Warning("input: key {0} cannot be pressed or released", static_cast<int>(key));
        return;
    }
    // Translation happens when the event is queued, so a later change to the map does not alter
    // events already waiting.
    key = keyMap_[static_cast<std::size_t>(key)];
    queue_.push_back(Event{.kind = EventKind::Key, .down = down, .index = static_cast<int>(key)});
}

// The key comes from padKeys_ and bypasses keyMap_. It is read now, so rebinding the button
// affects only events queued afterwards.
void InputSystem::QueuePadButton(PadButton button, bool down) {
    const auto b = static_cast<std::size_t>(button);
    if (b >= padKeys_.size()) return;
    const Key key = padKeys_[b];
    // A button bound to nothing still counts as the pad in use, and for rebinding.
    queue_.push_back(Event{.kind = EventKind::Key,
                           .down = down,
                           .index = static_cast<int>(key),
                           .pad = static_cast<int>(b)});
}

// Key::None passes the test and unbinds the button, while Key::Count and above leave the old
// binding in place.
void InputSystem::BindPadButton(PadButton button, Key key) noexcept {
    const auto b = static_cast<std::size_t>(button);
    if (b < padKeys_.size() && key < Key::Count) padKeys_[b] = key;
}

void InputSystem::ResetPadBindings() noexcept {
    for (int b = 0; b < kPadButtonCount; ++b)
        padKeys_[static_cast<std::size_t>(b)] = DefaultPadKey(static_cast<PadButton>(b));
}

Key InputSystem::PadBinding(PadButton button) const noexcept {
    const auto b = static_cast<std::size_t>(button);
    return b < padKeys_.size() ? padKeys_[b] : Key::None;
}

void InputSystem::ResetKeyMap() noexcept {
    for (std::size_t i = 0; i < keyMap_.size(); ++i) keyMap_[i] = static_cast<Key>(i);
}

Key InputSystem::KeyMeaning(Key pressed) const noexcept {
    const auto i = static_cast<std::size_t>(pressed);
    return i < keyMap_.size() ? keyMap_[i] : Key::None;
}

// The reverse of KeyMeaning, found by searching the map. Swaps only exchange entries, so at most
// one key matches.
Key InputSystem::KeyFor(Key means) const noexcept {
    for (std::size_t i = 0; i < keyMap_.size(); ++i) {
        if (keyMap_[i] == means) return static_cast<Key>(i);
    }
    return Key::None;
}

void InputSystem::SwapKeyMeaning(Key pressed, Key means) {
    if (pressed == Key::None || means == Key::None || pressed >= Key::Count || means >= Key::Count)
        return;
    // The key that meant `means` so far takes over what `pressed` meant: a swap keeps every
    // meaning reachable from exactly one key.
    const Key previous = KeyFor(means);
    // Both the old meaning and the key found above must be read before the next line overwrites
    // the entry. Example from the identity map: swapping E with Q makes E mean Q and Q mean E.
    // Swapping E with R next finds R as the previous holder and Q as the old meaning, so E means
    // R, R means Q, and Q still means E.
    const Key old = keyMap_[static_cast<std::size_t>(pressed)];
    keyMap_[static_cast<std::size_t>(pressed)] = means;
    if (previous != Key::None && previous != pressed)
        keyMap_[static_cast<std::size_t>(previous)] = old;
}

// Uses FindButton rather than Resolve, so an undefined name is logged for each dropped event
// instead of once.
void InputSystem::QueueButton(std::string_view name, bool down) {
    const ButtonId id = FindButton(name);
    if (!id.IsValid()) {
        Log::Warning("input: button \"{0}\" is not defined; the event is dropped", name);
        return;
    }
    queue_.push_back(Event{.kind = EventKind::Button, .down = down, .index = id.index});
}

void InputSystem::QueueAxis(std::string_view name, float value, bool fromDevice) {
    const AxisId id = FindAxis(name);
    if (!id.IsValid()) {
        Log::Warning("input: axis \"{0}\" is not defined; the value is dropped", name);
        return;
    }
    // Tested before clamping, because NaN fails every ordered comparison and clamping cannot be
    // relied on to remove it.
    if (!std::isfinite(value)) {
        Log::Warning("input: axis \"{0}\" was given a value that is not a number", name);
        return;
    }
    queue_.push_back(Event{.kind = EventKind::Axis,
                           .index = id.index,
                           .value = math::Clamp(value, -1.0f, 1.0f),
                           .fromDevice = fromDevice});
}

void InputSystem::QueueTouch(int fingerId, TouchPhase phase, Vec2 position) {
    if (!Finite(position)) {
        Log::Warning("input: touch {0} was given a position that is not a number", fingerId);
        return;
    }
    // Dropped before it is queued, so it can neither wait for a frame nor mark touch as the input
    // in use.
    if (phase == TouchPhase::Stationary) return;
    queue_.push_back(
        Event{.kind = EventKind::Touch, .phase = phase, .index = fingerId, .position = position});
}

void InputSystem::QueueMouseMove(Vec2 position) {
    if (!Finite(position)) {
        Log::Warning("input: the mouse was given a position that is not a number");
        return;
    }
    queue_.push_back(Event{.kind = EventKind::MouseMove, .position = position});
}

void InputSystem::QueueMouseWheel(float notches) {
    if (!std::isfinite(notches)) {
        Log::Warning("input: the mouse wheel was given a turn that is not a number");
        return;
    }
    queue_.push_back(Event{.kind = EventKind::Wheel, .value = notches});
}

// Mouse buttons travel as ordinary keys, so they pass through keyMap_ and share the key flags that
// GetMouseButton reads.
void InputSystem::QueueMouseButton(int button, bool down) {
    const Key key = MouseButtonKey(button);
    if (key == Key::None) {
        Log::Warning("input: mouse button {0} does not exist (0, 1 or 2)", button);
        return;
    }
    QueueKey(key, down);
}

// ---------------------------------------------------------------------------------------------
// The frame

void InputSystem::BeginFrame() {
    // Last frame's transitions are over.
    down_.fill(false);
    // held_ is not cleared with the others: a key remains held across frames until its release is
    // applied.
    up_.fill(false);
    changed_.fill(false);
    for (ButtonState& b : buttons_) b.virtualChanged = false;
    mouseChanged_ = false;
    padDown_.reset();
    // Taken before the queue is applied, so that the delta covers all the moves this frame
    // accepts.
    mousePrev_ = mouse_;
    wheel_ = 0;

    // Fingers lifted last frame are gone; the others rest unless an event moves them.
    std::size_t kept = 0;
    // Compacts the list in place and keeps its order. With fingers 3, 5 and 7 where 5 ended last
    // frame, 3 and 7 remain, at indices 0 and 1. An index is therefore not a lasting identity for
    // a finger; fingerId is.
    for (std::size_t i = 0; i < touches_.size(); ++i) {
        if (IsOver(touches_[i].phase)) continue;
        touches_[kept] = touches_[i];
        touches_[kept].phase = TouchPhase::Stationary;
        touches_[kept].deltaPosition = Vec2(0, 0);
        ++kept;
    }
    touches_.resize(kept);
    // touchChanged_ runs parallel to touches_, so it must be resized along with it.
    touchChanged_.assign(kept, 0);

    // Stops at the first refused event instead of skipping it, which preserves the order across
    // devices. For Space down, Space up, mouse move, this frame applies the press and the next
    // applies the other two. The flags were cleared above, so the first event in the queue is
    // always accepted and the queue cannot get stuck.
    std::size_t applied = 0;
    while (applied < queue_.size() && Apply(queue_[applied])) ++applied;
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(applied));

    mouseDelta_ = mouse_ - mousePrev_;
    // Must come last, since it reads the key flags and the mouse delta settled above.
    UpdateButtonsAndAxes();
}

// True means the event is finished with, including when it changed nothing; BeginFrame then
// removes it from the queue.
bool InputSystem::Apply(const Event& e) {
    switch (e.kind) {
        case EventKind::Key: {
            if (e.pad >= 0) {
                // Keeps the first pad press of the frame; later ones do not replace it.
                if (e.down && !padDown_) padDown_ = static_cast<PadButton>(e.pad);
                touchInUse_ = false;
                if (e.index == static_cast<int>(Key::None)) return true;
            }
            const auto k = static_cast<std::size_t>(e.index);
            // Comes before the repeat test, so a repeat queued in the same frame as its press
            // waits as well.
            if (changed_[k]) return false;
            if (held_[k] == e.down) return true;  // a repeat, or a release of a key not held
            held_[k] = e.down;
            (e.down ? down_ : up_)[k] = true;
            touchInUse_ = false;
            changed_[k] = true;
            const Key key = static_cast<Key>(e.index);
            // Relies on the three mouse keys being consecutive in the enum. The flag makes later
            // moves wait, so the position read during the frame of a click is where the click
            // happened.
            if (key >= Key::Mouse0 && key <= Key::Mouse2) mouseChanged_ = true;
            return true;
        }
        case EventKind::Button: {
            ButtonState& b = buttons_[static_cast<std::size_t>(e.index)];
            // Tracks only the virtual press, apart from the button's keys. touchInUse_ is left
            // alone because an on-screen button may be the source.
            if (b.virtualChanged) return false;
            if (b.virtualHeld == e.down) return true;
            b.virtualHeld = e.down;
            b.virtualChanged = true;
            return true;
        }
        case EventKind::Axis:
            // Axis values never wait: with several in one frame, the last one wins.
            axes_[static_cast<std::size_t>(e.index)].analog = e.value;
            // A stick returning to rest reports 0, which does not count as a switch away from
            // touch.
            if (e.fromDevice && e.value != 0) touchInUse_ = false;
            return true;
        case EventKind::MouseMove:
            if (mouseChanged_) return false;
            // A move event that repeats the current position does not count as using the mouse.
            if (mouse_ != e.position) touchInUse_ = false;
            mouse_ = e.position;
            return true;
        case EventKind::Touch:
            if (!ApplyTouch(e)) return false;
            touchInUse_ = true;
            return true;
        case EventKind::Wheel: wheel_ += e.value; return true;
    }
    return true;
}

int InputSystem::FindTouch(int fingerId) const noexcept {
    for (std::size_t i = 0; i < touches_.size(); ++i) {
        if (touches_[i].fingerId == fingerId) return static_cast<int>(i);
    }
    return -1;
}

bool InputSystem::ApplyTouch(const Event& e) {
    const int found = FindTouch(e.index);
    // When nothing was found this wraps to a huge value, so i may be used only after found has
    // been checked.
    const auto i = static_cast<std::size_t>(found);
    if (found >= 0 && touchChanged_[i]) return false;  // began or ended this frame already

    TouchPhase phase = e.phase;
    if (phase == TouchPhase::Began) {
        if (found < 0) {
            // The new entry and its flag are pushed together to keep the two vectors parallel. The
            // flag makes a move or lift queued in the same frame wait, so Began is visible for a
            // whole frame.
            touches_.push_back(Touch{e.index, TouchPhase::Began, e.position, Vec2(0, 0)});
            touchChanged_.push_back(1);
            return true;
        }
        Log::Warning("input: finger {0} went down while already down; taken as a move", e.index);
        phase = TouchPhase::Moved;
    }
    if (found < 0) {
        Log::Warning("input: finger {0} is not down; its {1} event is dropped", e.index,
                     TouchPhaseName(phase));
        return true;
    }
    Touch& t = touches_[i];
    // Adds up over the frame and must run before the position is overwritten. A finger going from
    // x 10 to 12 and then 15 gets 2 + 3 = 5.
    t.deltaPosition += e.position - t.position;
    t.position = e.position;
    if (phase == TouchPhase::Moved) {
        // A move does not set the changed flag, so further moves merge into this frame and a lift
        // can still follow them. With no net movement the phase stays as it was.
        if (t.deltaPosition != Vec2(0, 0)) t.phase = TouchPhase::Moved;
    } else {
        // The finger stays in the list for the rest of this frame with its final position and
        // delta; the next BeginFrame removes it.
        t.phase = phase;
        touchChanged_[i] = 1;
    }
    return true;
}

void InputSystem::UpdateButtonsAndAxes() {
    for (ButtonState& b : buttons_) {
        const bool was = b.held;
        // Transitions are worked out on the combined state, not per key. If LeftControl already
        // holds Fire1, pressing Mouse0 as well gives no second down, and up comes only after both
        // are released.
        b.held = b.virtualHeld ||
                 std::any_of(b.keys.begin(), b.keys.end(), [&](Key k) { return GetKey(k); });
        b.down = b.held && !was;
        b.up = !b.held && was;
    }
    const float dt = engine_.clock().unscaledDeltaTime;
    for (AxisState& a : axes_) {
        const AxisDef& d = a.def;
        switch (d.source) {
            case AxisSource::Keys: {
                // Opposite keys cancel to 0, and the axis then falls back by gravity. Pressing
                // both the main and the alternative key for one direction still counts as 1.
                float target = 0;
                if (GetKey(d.positive) || GetKey(d.altPositive)) target += 1;
                if (GetKey(d.negative) || GetKey(d.altNegative)) target -= 1;
                a.raw = target;
                // A negative product means the value and the target lie on opposite sides of 0. At
                // value 0.6 with target -1 and a step of 0.06, snapping gives 0 and then -0.06 in
                // this same frame; without it the value would be 0.54.
                if (d.snap && target * a.value < 0) a.value = 0;
                a.value = target != 0 ? math::MoveTowards(a.value, target, d.sensitivity * dt)
                                      : math::MoveTowards(a.value, 0, d.gravity * dt);
                break;
            }
            // Neither smoothed nor clamped: 25 pixels at the default scale of 0.1 read as 2.5. The
            // delta is already a per-frame amount, so it is not multiplied by dt.
            case AxisSource::MouseX: a.value = a.raw = mouseDelta_.x * d.scale; break;
            case AxisSource::MouseY: a.value = a.raw = mouseDelta_.y * d.scale; break;
            // Leaves its own source at 0, so the queued analog value decides what GetAxis and
            // GetAxisRaw return.
            case AxisSource::Analog: a.value = a.raw = 0; break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

bool InputSystem::GetButton(ButtonId id) const noexcept {
    // A default or failed id has index -1 and must be rejected before the cast, which would turn
    // it into a huge index. Such ids read as not pressed.
    return id.IsValid() && static_cast<std::size_t>(id.index) < buttons_.size() &&
           buttons_[static_cast<std::size_t>(id.index)].held;
}
bool InputSystem::GetButtonDown(ButtonId id) const noexcept {
    return id.IsValid() && static_cast<std::size_t>(id.index) < buttons_.size() &&
           buttons_[static_cast<std::size_t>(id.index)].down;
}
bool InputSystem::GetButtonUp(ButtonId id) const noexcept {
    return id.IsValid() && static_cast<std::size_t>(id.index) < buttons_.size() &&
           buttons_[static_cast<std::size_t>(id.index)].up;
}

float InputSystem::GetAxis(AxisId id) const noexcept {
    if (!id.IsValid() || static_cast<std::size_t>(id.index) >= axes_.size()) return 0;
    const AxisState& a = axes_[static_cast<std::size_t>(id.index)];
    // Compares magnitudes but returns the signed value: a stick at -0.4 beats keys at 0.3. On a
    // tie the axis's own source is used.
    return std::fabs(a.analog) > std::fabs(a.value) ? a.analog : a.value;
}

float InputSystem::GetAxisRaw(AxisId id) const noexcept {
    if (!id.IsValid() || static_cast<std::size_t>(id.index) >= axes_.size()) return 0;
    const AxisState& a = axes_[static_cast<std::size_t>(id.index)];
    // On a key axis with one direction pressed, raw is 1 or -1, and the clamped analog value
    // cannot exceed that, so the keys win.
    return std::fabs(a.analog) > std::fabs(a.raw) ? a.analog : a.raw;
}

// Returns a copy, so the caller's touch does not change when the next frame rewrites the list.
Touch InputSystem::GetTouch(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= touches_.size()) {
        ThrowIndexOutOfRange(static_cast<std::size_t>(index), touches_.size());
    }
    return touches_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------------------------
// Facade

namespace Input {
// Each facade call looks up the current system afresh, so callers follow a replacement without
// holding a pointer to it.
bool GetKey(Key key) { return Require().GetKey(key); }
bool GetKeyDown(Key key) { return Require().GetKeyDown(key); }
bool GetKeyUp(Key key) { return Require().GetKeyUp(key); }
bool GetButton(std::string_view name) { return Require().GetButton(name); }
bool GetButtonDown(std::string_view name) { return Require().GetButtonDown(name); }
bool GetButtonUp(std::string_view name) { return Require().GetButtonUp(name); }
bool GetButton(ButtonId id) { return Require().GetButton(id); }
bool GetButtonDown(ButtonId id) { return Require().GetButtonDown(id); }
bool GetButtonUp(ButtonId id) { return Require().GetButtonUp(id); }
// An undefined name gives an invalid id without a warning, and reads through that id return false.
// Reading by name is what logs it.
ButtonId FindButton(std::string_view name) { return Require().FindButton(name); }
float GetAxis(std::string_view name) { return Require().GetAxis(name); }
float GetAxisRaw(std::string_view name) { return Require().GetAxisRaw(name); }
float GetAxis(AxisId id) { return Require().GetAxis(id); }
float GetAxisRaw(AxisId id) { return Require().GetAxisRaw(id); }
AxisId FindAxis(std::string_view name) { return Require().FindAxis(name); }
Vec2 MousePosition() { return Require().mousePosition(); }
Vec2 MouseDelta() { return Require().mouseDelta(); }
float MouseScrollDelta() { return Require().mouseScrollDelta(); }
// A number with no matching mouse key maps to Key::None, whose flags are never set, so it reads
// false.
bool GetMouseButton(int button) { return Require().GetMouseButton(button); }
bool GetMouseButtonDown(int button) { return Require().GetMouseButtonDown(button); }
bool GetMouseButtonUp(int button) { return Require().GetMouseButtonUp(button); }
int TouchCount() { return Require().touchCount(); }
Touch GetTouch(int index) { return Require().GetTouch(index); }
// The span views the system's own list, which BeginFrame compacts and may reallocate. Use it
// within the frame; copy the touches to keep them longer.
std::span<const Touch> Touches() { return Require().touches(); }
}  // namespace Input

}  // namespace engine
