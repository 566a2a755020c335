// A touch zone: an area of the screen that works as a button, a joystick or a drag pad.
//
// Per frame (read any time during the frame; worked out once):
//   Pressed()         a touch inside the area has just begun or rests without moving — a
//                     finger held still on the zone reports a press every frame;
//   Released()        a touch inside the area has ended or was canceled (its last frame);
//   TouchDirection()  where the zone's finger is, from the area's centre to its edges, −1..1
//                     per axis (clamped outside the area);
//   DragDirection()   pixels the zone's finger moved this frame.
// The zone's finger, for the two directions: without `fixedDrag`, the first touch inside the
// area now (a finger that slides out stops counting, one that slides in starts); with
// `fixedDrag`, the first touch that began inside the area, followed wherever it goes until it
// lifts (a look swipe that wanders off the zone keeps turning; a swipe that began elsewhere
// never counts).
//
// Desktop bindings make keyboard, mouse and gamepad drive the same zones while no finger is on
// the screen (a window may turn touches into mouse events as well, which must not count
// twice): `button` (a named input button) and `key` (a key name) press and release the zone;
// `horizontalAxis` / `verticalAxis` give the touch direction; `dragAxisX` / `dragAxisY` give
// the drag direction, in pixels at `dragAxisPixels` per axis unit ("Mouse X" reads 0.1 per
// pixel by default, so 10 gives pixels back).
//
// The area is a rectangle in shares of the screen, origin bottom-left, y up (as touches are).
// Draw() records the zone into the immediate-mode list; call it from OnGUI. A `touchOnly` zone
// is drawn only while touches are the input in use (InputSystem::touchInUse); it works the
// same either way.
#pragma once
#include <string>

#include "engine/core/reflect.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/rect.hpp"

namespace kits {

class TouchZone : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<TouchZone>& t);

    // -- Designer fields ----------------------------------------------------------------------
    engine::Rect area{0, 0, 0.25f, 0.25f};  // shares of the screen, bottom-left origin
    bool fixedDrag = false;
    std::string label;                    // drawn in the zone
    engine::Color color{1, 1, 1, 0.35f};  // of the drawing; full alpha while touched
    bool showBox = true;                  // a box, or only the label
    std::string button;                   // e.g. "Fire1"
    std::string key;                      // e.g. "R"
    std::string horizontalAxis;           // e.g. "Horizontal"
    std::string verticalAxis;             // e.g. "Vertical"
    std::string dragAxisX;                // e.g. "Mouse X"
    std::string dragAxisY;                // e.g. "Mouse Y"
    float dragAxisPixels = 10.0f;
    bool touchOnly = false;  // drawn only while the player uses the touch screen

    [[nodiscard]] bool Pressed() const;
    [[nodiscard]] bool Released() const;
    [[nodiscard]] engine::Vec2 TouchDirection() const;
    [[nodiscard]] engine::Vec2 DragDirection() const;
    /// The zone's rectangle in screen pixels, bottom-left origin.
    [[nodiscard]] engine::Rect PixelRect() const;
    /// Immediate-mode drawing, called from OnGUI. Nothing while disabled.
    void Draw();

    void OnDisable() override;
    void Update() override;

private:
    void Evaluate() const;
    void ResolveBindings() const;

    mutable std::int64_t evaluatedFrame_ = -1;
    mutable bool pressed_ = false;
    mutable bool released_ = false;
    mutable bool touched_ = false;  // some finger counts for the zone this frame
    mutable engine::Vec2 touchDirection_{0.0f};
    mutable engine::Vec2 dragDirection_{0.0f};
    mutable int ownedFinger_ = -1;  // fixedDrag: the finger that began inside
    mutable bool resolved_ = false;
    mutable engine::ButtonId buttonId_;
    mutable engine::Key keyId_ = engine::Key::None;
    mutable engine::AxisId horizontalId_, verticalId_, dragXId_, dragYId_;
};

}  // namespace kits
