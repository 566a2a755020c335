// An on-screen pedal: while a pointer holds its widget down, a named analog axis of the input
// model reads `value` (the car's "Throttle", "Brake" or "Steer"); when the last pointer lifts,
// or the pedal is hidden while held, the axis goes back to 0.
//
// The widget needs a graphic that catches presses (an Image) on the same object or a child.
// The axis value is queued, so it takes effect at the next frame's input sampling, like any
// device input.
#pragma once
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/reflect.hpp"
#include "engine/ui/widgets.hpp"

namespace engine {

class AxisPedal : public Behaviour, public PointerPressHandler {
public:
    static void Reflect(TypeBuilder<AxisPedal>& t);

    std::string axisName;  // an analog axis of the input model, e.g. "Throttle"
    float value = 1;       // the axis value while held, −1..1

    /// Pointers holding the pedal down now.
    [[nodiscard]] int pressCount() const noexcept { return presses_; }

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void OnDisable() override;

private:
    void Send(float axisValue) const;

    int presses_ = 0;
};

}  // namespace engine
