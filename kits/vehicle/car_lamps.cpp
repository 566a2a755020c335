/*
 * Turns two groups of lamps on or off by swapping their materials, from the car's engine, brake
 * and gear state. Update works out both states each frame and hands them to Light, which keeps one
 * record per listed lamp and swaps only when that lamp's state differs.
 */
#include "kits/vehicle/car_lamps.hpp"

#include "engine/input/input.hpp"
#include "kits/vehicle/car_controller.hpp"

namespace kits {

using namespace engine;

void CarLamps::Reflect(TypeBuilder<CarLamps>& t) {
    t.Field(ENGINE_NAMED(&CarLamps::brakeLamps))
        .Field(ENGINE_NAMED(&CarLamps::reverseLamps))
        .Field(ENGINE_NAMED(&CarLamps::brakeOnMaterial))
        .Field(ENGINE_NAMED(&CarLamps::reverseOnMaterial))
        .Field(ENGINE_NAMED(&CarLamps::brakeThreshold));
}

void CarLamps::Light(std::vector<Lamp>& lamps, const List<Ref<Transform>>& from,
                     const std::shared_ptr<Material>& on, bool lit) {
    // Records pair with the list by index, so both must be equally long before the loop.
    if (lamps.size() != from.size()) lamps.assign(from.size(), Lamp{});
    for (std::size_t i = 0; i < from.size(); ++i) {
        Lamp& lamp = lamps[i];
        if (lamp.renderer.IsNone()) {
            Transform* t = from[i].Get();
            if (t == nullptr) continue;
            // The renderer may come later, with the car's model.
            if (Renderer* r = t->gameObject().GetComponent<Renderer>()) lamp.renderer = r;
        }
        Renderer* r = lamp.renderer.Get();
        if (r == nullptr || lit == lamp.lit) continue;
        if (lit) {
            // Saved at each lighting, so a material set while the lamp was dark comes back
            // afterwards.
            lamp.off = r->material();
            if (on) r->SetMaterial(on);
        } else if (lamp.off) {
            r->SetMaterial(lamp.off);
        }
        lamp.lit = lit;
    }
}

void CarLamps::Update() {
    if (car_.IsNone()) car_ = GetComponent<CarController>();
    const CarController* car = car_.Get();
    if (car == nullptr) return;
    // A stopped engine darkens both groups, whatever the pedal or handbrake says.
    braking_ = car->engineRunning && (car->brake() > brakeThreshold || car->handbrakeOn());
    reversing_ = car->engineRunning && car->gear() < 0;
    Light(brake_, brakeLamps, brakeOnMaterial, braking_);
    Light(reverse_, reverseLamps, reverseOnMaterial, reversing_);
}

}  // namespace kits
