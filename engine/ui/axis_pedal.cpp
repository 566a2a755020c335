#include "engine/ui/axis_pedal.hpp"

#include "engine/input/input.hpp"

namespace engine {

void AxisPedal::Reflect(TypeBuilder<AxisPedal>& t) {
    t.Field(ENGINE_NAMED(&AxisPedal::axisName)).Field(ENGINE_NAMED(&AxisPedal::value));
}

void AxisPedal::OnPointerDown(const PointerEventData& /*data*/) {
    if (presses_++ == 0) Send(value);
}

void AxisPedal::OnPointerUp(const PointerEventData& /*data*/) {
    // An up may still come for a press that OnDisable has already let go of.
    if (presses_ == 0) return;
    if (--presses_ == 0) Send(0);
}

void AxisPedal::OnDisable() {
    // A pedal hidden under a finger must not leave the car driving.
    if (presses_ == 0) return;
    presses_ = 0;
    Send(0);
}

void AxisPedal::Send(float axisValue) const {
    if (InputSystem* input = InputSystem::Current()) input->QueueAxis(axisName, axisValue);
}

}  // namespace engine
