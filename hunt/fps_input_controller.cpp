/*
 * Update passes the touch zones' state on to the motor and gun handler that Awake finds on the
 * same object, and OnGUI draws those zones. While the current gun is zoomed, OnGUI adds the two
 * zoom-step zones and a label with the zoom level, placed and sized by the two label methods from
 * the screen's pixels.
 */
#include "hunt/fps_input_controller.hpp"

#include <fmt/format.h>

#include "engine/ui/gui.hpp"
#include "engine/ui/ui_system.hpp"
#include "kits/weapons/fps_motor.hpp"
#include "kits/weapons/gun.hpp"
#include "kits/weapons/gun_handler.hpp"
#include "kits/weapons/touch_zone.hpp"

namespace game {

using namespace engine;

namespace {
constexpr float kScreenUnit = 0.0009f;  // layout unit: a share of the screen's width or height
// The sign flips vertical drag and the size makes pitch slower than yaw: with the default
// sensitivity a drag of (10, 10) becomes a look input of (0.5, −0.35).
constexpr float kLookPitchFactor = -0.7f;
}  // namespace

void FPSInputController::Reflect(TypeBuilder<FPSInputController>& t) {
    t.Field(ENGINE_NAMED(&FPSInputController::touchMove))
        .Field(ENGINE_NAMED(&FPSInputController::touchAim))
        .Field(ENGINE_NAMED(&FPSInputController::touchShoot))
        .Field(ENGINE_NAMED(&FPSInputController::touchZoom))
        .Field(ENGINE_NAMED(&FPSInputController::touchZoomUp))
        .Field(ENGINE_NAMED(&FPSInputController::touchZoomDown))
        .Field(ENGINE_NAMED(&FPSInputController::TouchSensMult))
        .Field(ENGINE_NAMED(&FPSInputController::text))
        .Field(ENGINE_NAMED(&FPSInputController::font))
        .Field(ENGINE_NAMED(&FPSInputController::FPSmotor), FieldRole::Code)
        .Field(ENGINE_NAMED(&FPSInputController::gunHanddle), FieldRole::Code)
        .Method(ENGINE_NAMED(&FPSInputController::SwitchGun));
}

void FPSInputController::Awake() {
    // Update uses both components without a check, so they must sit on this object.
    FPSmotor = GetComponent<kits::FirstPersonMotor>();
    gunHanddle = GetComponent<kits::GunHandler>();
    jump_ = Input::FindButton("Jump");
}

void FPSInputController::Update() {
    touchAim->fixedDrag = true;
    const Vec2 drag = touchAim->DragDirection();
    FPSmotor->SetLookInput(Vec2(drag.x, kLookPitchFactor * drag.y) * TouchSensMult);

    touchMove->fixedDrag = false;
    const Vec2 move = touchMove->TouchDirection();
    FPSmotor->Move(Vec3(move.x, 0, move.y));

    FPSmotor->SetJump(Input::GetButton(jump_));

    if (touchShoot->Pressed()) gunHanddle->Shoot();
    if (touchZoom->Released()) gunHanddle->ZoomToggle();
    if (touchZoomUp->Released()) gunHanddle->ZoomStep(1);
    if (touchZoomDown->Released()) gunHanddle->ZoomStep(-1);
}

void FPSInputController::OnGUI() {
    touchMove->Draw();
    touchAim->Draw();
    touchShoot->Draw();
    touchZoom->Draw();

    const kits::GunHandler* hands = gunHanddle.Get();
    const kits::Gun* gun = hands != nullptr ? hands->currentGun() : nullptr;
    // With no gun in hand, or one that is not zoomed, the step zones and label stay undrawn.
    if (gun == nullptr || !gun->zooming()) return;
    touchZoomUp->Draw();
    touchZoomDown->Draw();

    const auto width = static_cast<float>(Screen::Width());
    const auto height = static_cast<float>(Screen::Height());
    GuiStyle style;
    style.fontSize = ZoomLabelFontSize(width);
    style.textColor = Color::White();
    char label[16];
    // The zoom index counts from 0, so index 0 reads "x1". The formatter adds no terminator and
    // returns the untruncated length, so the view below is cut to the buffer's size.
    const auto written = fmt::format_to_n(label, sizeof label, "x{0}", gun->zoomIndex() + 1);
    Gui::Label(ZoomLabelRect(width, height),
               std::string_view(label, std::min(written.size, sizeof label)), style);
}

// The height comes from the width, so text.height plays no part. On a 1000 × 500 screen a width of
// 100 with zero offsets gives a square of about 90 pixels at (910, 410).
Rect FPSInputController::ZoomLabelRect(float width, float height) const noexcept {
    const float x = text.x * kScreenUnit * width;
    const float y = text.y * kScreenUnit * height;
    const float w = text.width * kScreenUnit * width;
    const float h = w;
    return Rect{width - w + x, height - h + y, w, h};
}

int FPSInputController::ZoomLabelFontSize(float width) const noexcept {
    // The fraction is dropped: a font of 20 on a screen 1280 wide gives 23.04, so 23.
    return static_cast<int>(static_cast<float>(font) * kScreenUnit * width);
}

// GameController2 calls this when the player is first struck.
void FPSInputController::SwitchGun() { gunHanddle->SwitchGun(); }

}  // namespace game
