// The on-foot controls: turns the touch zones into the weapon kit's motor and gun commands,
// and draws the zones and the zoom level.
#pragma once
#include "engine/core/reflect.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/rect.hpp"

namespace kits {
class FirstPersonMotor;
class GunHandler;
class TouchZone;
}  // namespace kits

namespace game {

class FPSInputController : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<FPSInputController>& t);

    engine::Ref<kits::TouchZone> touchMove;
    engine::Ref<kits::TouchZone> touchAim;
    engine::Ref<kits::TouchZone> touchShoot;
    engine::Ref<kits::TouchZone> touchZoom;
    engine::Ref<kits::TouchZone> touchZoomUp;    // shown only while zoomed
    engine::Ref<kits::TouchZone> touchZoomDown;  // shown only while zoomed
    float TouchSensMult = 0.05f;
    /// The zoom label: offsets from the bottom-right corner and its width, in 0.0009 of the
    /// screen width (x, width) or height (y); the label is square.
    engine::Rect text;
    int font = 0;  // label font size, in 0.0009 of the screen width

    void Awake() override;
    void Update() override;
    void OnGUI() override;

    /// The gun handler switches to its next gun.
    void SwitchGun();

    /// The zoom label's rectangle (pixels, top-left origin) and font size on a screen of
    /// `width` × `height` pixels.
    [[nodiscard]] engine::Rect ZoomLabelRect(float width, float height) const noexcept;
    [[nodiscard]] int ZoomLabelFontSize(float width) const noexcept;

private:
    engine::Ref<kits::FirstPersonMotor> FPSmotor;
    engine::Ref<kits::GunHandler> gunHanddle;
    engine::ButtonId jump_;
};

}  // namespace game
