// CarLamps: the brake and reversing lamps lit from the CarController on the same object.
//
// Each frame the brake lamps show `brakeOnMaterial` while the car brakes (the pedal past a
// touch, or the handbrake) and the reversing lamps `reverseOnMaterial` while it drives
// backwards; otherwise each lamp shows the material it had before it was first lit (its model's
// own). A lamp is an object with a Renderer (or whose model gives it one); lamps that are none
// or have no renderer are skipped. Materials are swapped only when a lamp's state changes.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"

namespace kits {

class CarController;

class CarLamps : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CarLamps>& t);

    engine::List<engine::Ref<engine::Transform>> brakeLamps;
    engine::List<engine::Ref<engine::Transform>> reverseLamps;
    std::shared_ptr<engine::Material> brakeOnMaterial;
    std::shared_ptr<engine::Material> reverseOnMaterial;
    /// Brake pedal share (0..1) above which the brake lamps light.
    float brakeThreshold = 0.05f;

    [[nodiscard]] bool braking() const noexcept { return braking_; }
    [[nodiscard]] bool reversing() const noexcept { return reversing_; }

    void Update() override;

private:
    struct Lamp {
        engine::Ref<engine::Renderer> renderer;
        std::shared_ptr<engine::Material> off;
        bool lit = false;
    };
    static void Light(std::vector<Lamp>& lamps,
                      const engine::List<engine::Ref<engine::Transform>>& from,
                      const std::shared_ptr<engine::Material>& on, bool lit);

    engine::Ref<CarController> car_;
    std::vector<Lamp> brake_, reverse_;
    bool braking_ = false, reversing_ = false;
};

}  // namespace kits
