/*
 * Turns touches, or keyboard, mouse and gamepad input, into a press, a release and two directions
 * for a rectangle of the screen. The public queries, Update and Draw go through Evaluate, which
 * does the work on the first call in a frame and leaves the results in mutable fields for the
 * rest. The names of buttons, keys and axes are resolved on the first evaluation that finds an
 * input system and an enabled zone. The followed finger's id is the state carried from one frame
 * to the next, which is why Update evaluates even when nobody asks.
 */
#include "kits/weapons/touch_zone.hpp"

#include "engine/core/log.hpp"
#include "engine/input/key.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/ui_system.hpp"

namespace kits {

using namespace engine;

namespace {

Vec2 ScreenSizeNow() {
    if (const UiSystem* ui = UiSystem::Current()) return ui->screenSize();
    return {static_cast<float>(UiSystem::kDefaultWidth),
            static_cast<float>(UiSystem::kDefaultHeight)};
}

bool Ending(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

}  // namespace

void TouchZone::Reflect(TypeBuilder<TouchZone>& t) {
    t.Field(ENGINE_NAMED(&TouchZone::area))
        .Field(ENGINE_NAMED(&TouchZone::fixedDrag))
        .Field(ENGINE_NAMED(&TouchZone::label))
        .Field(ENGINE_NAMED(&TouchZone::color))
        .Field(ENGINE_NAMED(&TouchZone::showBox))
        .Field(ENGINE_NAMED(&TouchZone::button))
        .Field(ENGINE_NAMED(&TouchZone::key))
        .Field(ENGINE_NAMED(&TouchZone::horizontalAxis))
        .Field(ENGINE_NAMED(&TouchZone::verticalAxis))
        .Field(ENGINE_NAMED(&TouchZone::dragAxisX))
        .Field(ENGINE_NAMED(&TouchZone::dragAxisY))
        .Field(ENGINE_NAMED(&TouchZone::dragAxisPixels))
        .Field(ENGINE_NAMED(&TouchZone::touchOnly))
        .Method(ENGINE_NAMED(&TouchZone::Pressed))
        .Method(ENGINE_NAMED(&TouchZone::Released))
        .Method(ENGINE_NAMED(&TouchZone::Draw));
}

bool TouchZone::Pressed() const {
    Evaluate();
    return pressed_;
}

bool TouchZone::Released() const {
    Evaluate();
    return released_;
}

Vec2 TouchZone::TouchDirection() const {
    Evaluate();
    return touchDirection_;
}

Vec2 TouchZone::DragDirection() const {
    Evaluate();
    return dragDirection_;
}

Rect TouchZone::PixelRect() const {
    const Vec2 screen = ScreenSizeNow();
    return {area.x * screen.x, area.y * screen.y, area.width * screen.x, area.height * screen.y};
}

// Keeps the finger it follows up to date even on frames nobody asks.
void TouchZone::Update() { Evaluate(); }

void TouchZone::OnDisable() {
    ownedFinger_ = -1;
    // Dropping the frame stamp makes the next query evaluate again, even in a frame that was
    // already worked out.
    evaluatedFrame_ = -1;
    pressed_ = released_ = touched_ = false;
    touchDirection_ = dragDirection_ = Vec2(0.0f);
}

void TouchZone::ResolveBindings() const {
    // Set once, so the lookups and their warnings do not repeat every frame; names changed
    // afterwards are not looked up again.
    resolved_ = true;
    const InputSystem* input = InputSystem::Current();
    if (input == nullptr) return;
    const std::string path = gameObject().Path();
    auto axis = [&](const std::string& name) {
        if (name.empty()) return AxisId{};
        const AxisId id = input->FindAxis(name);
        if (!id.IsValid()) Log::Warning("TouchZone {0}: no input axis \"{1}\"", path, name);
        return id;
    };
    if (!button.empty()) {
        buttonId_ = input->FindButton(button);
        if (!buttonId_.IsValid())
            Log::Warning("TouchZone {0}: no input button \"{1}\"", path, button);
    }
    if (!key.empty()) {
        const auto parsed = ParseKey(key);
        if (!parsed) Log::Warning("TouchZone {0}: no key \"{1}\"", path, key);
        // An unknown key name ends as Key::None, which Evaluate skips.
        keyId_ = parsed.value_or(Key::None);
    }
    horizontalId_ = axis(horizontalAxis);
    verticalId_ = axis(verticalAxis);
    dragXId_ = axis(dragAxisX);
    dragYId_ = axis(dragAxisY);
}

void TouchZone::Evaluate() const {
    const std::int64_t frame = Time::FrameCount();
    if (frame == evaluatedFrame_) return;
    evaluatedFrame_ = frame;
    // Results are cleared before the early return below, so a disabled zone reads as idle instead
    // of keeping old values.
    pressed_ = released_ = touched_ = false;
    touchDirection_ = dragDirection_ = Vec2(0.0f);
    const InputSystem* input = InputSystem::Current();
    if (input == nullptr || !isActiveAndEnabled()) return;
    if (!resolved_) ResolveBindings();

    const Rect rect = PixelRect();
    const std::span<const Touch> touches = input->touches();

    // The finger the zone follows with fixedDrag: the first that began inside, until it lifts.
    const Touch* owned = nullptr;
    for (const Touch& t : touches) {
        if (t.fingerId == ownedFinger_) owned = &t;
    }
    // The followed finger has left the touch list, so its id is given up and a touch beginning
    // inside this frame may take over.
    if (owned == nullptr) {
        ownedFinger_ = -1;
        for (const Touch& t : touches) {
            if (t.phase == TouchPhase::Began && rect.Contains(t.position)) {
                owned = &t;
                ownedFinger_ = t.fingerId;
                break;
            }
        }
    }

    // With fixedDrag the directions come from the owned finger alone, while the loop below still
    // lets any touch inside press or release the zone.
    const Touch* follow = fixedDrag ? owned : nullptr;
    for (const Touch& t : touches) {
        if (!rect.Contains(t.position)) continue;
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Stationary) pressed_ = true;
        if (Ending(t.phase)) released_ = true;
        if (!fixedDrag && follow == nullptr) follow = &t;
    }
    if (follow != nullptr) {
        touched_ = true;
        const Vec2 half = rect.size() * 0.5f;
        const Vec2 off = follow->position - rect.center();
        // A zone 200 pixels wide has half.x 100: a finger 50 right of centre gives 0.5, and one
        // 160 right gives 1.6, clamped to 1. A zone without width or height gives 0 on that axis
        // instead of dividing by zero.
        touchDirection_ = {half.x > 0 ? math::Clamp(off.x / half.x, -1.0f, 1.0f) : 0.0f,
                           half.y > 0 ? math::Clamp(off.y / half.y, -1.0f, 1.0f) : 0.0f};
        if (follow->phase != TouchPhase::Began) dragDirection_ = follow->deltaPosition;
    }
    // Ownership ends after the directions are taken, so the finger still counts in its last frame.
    if (owned != nullptr && Ending(owned->phase)) ownedFinger_ = -1;

    // Keyboard, mouse and gamepad, while no finger is down.
    if (!touches.empty()) return;
    if (buttonId_.IsValid()) {
        pressed_ |= input->GetButton(buttonId_);
        released_ |= input->GetButtonUp(buttonId_);
    }
    if (keyId_ != Key::None) {
        pressed_ |= input->GetKey(keyId_);
        released_ |= input->GetKeyUp(keyId_);
    }
    const Vec2 stick{horizontalId_.IsValid() ? input->GetAxis(horizontalId_) : 0.0f,
                     verticalId_.IsValid() ? input->GetAxis(verticalId_) : 0.0f};
    touchDirection_ = {math::Clamp(stick.x, -1.0f, 1.0f), math::Clamp(stick.y, -1.0f, 1.0f)};
    // An axis reading of 0.3 at 10 pixels per unit gives a drag of 3 pixels.
    dragDirection_ = Vec2{dragXId_.IsValid() ? input->GetAxis(dragXId_) : 0.0f,
                          dragYId_.IsValid() ? input->GetAxis(dragYId_) : 0.0f} *
                     dragAxisPixels;
    // Drag axes are left out, so mere mouse movement does not highlight the zone.
    touched_ = pressed_ || touchDirection_ != Vec2(0.0f);
}

void TouchZone::Draw() {
    if (!isActiveAndEnabled()) return;
    const UiSystem* ui = UiSystem::Current();
    if (ui == nullptr) return;
    if (touchOnly) {
        const InputSystem* input = InputSystem::Current();
        if (input != nullptr && !input->touchInUse()) return;
    }
    Evaluate();
    const Rect r = PixelRect();
    // The GUI rectangle is measured from the top, the zone from the bottom: on a screen 600 high,
    // a zone at y 0 with height 150 is drawn at y 450.
    const Rect gui{r.x, ui->screenSize().y - r.y - r.height, r.width, r.height};
    GuiStyle style = showBox ? GuiStyle::DefaultBox() : GuiStyle::DefaultLabel();
    style.alignment = TextAnchor::MiddleCenter;
    style.textColor = color;
    if (touched_ || pressed_) style.textColor.a = 1.0f;
    if (showBox) {
        Gui::Box(gui, label, style);
    } else if (!label.empty()) {
        Gui::Label(gui, label, style);
    }
}

}  // namespace kits
