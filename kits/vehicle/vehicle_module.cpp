/*
 * Registers the vehicle behaviours with a type registry and defines the car input that is still
 * missing.
 */
#include "kits/vehicle/vehicle_module.hpp"

#include "kits/vehicle/car_camera.hpp"
#include "kits/vehicle/car_controller.hpp"
#include "kits/vehicle/car_lamps.hpp"

namespace kits {

void RegisterVehicleTypes(engine::TypeRegistry& registry) {
    registry.Register<CarController>();
    registry.Register<CarCamera>();
    registry.Register<CarLamps>();
}

void DefineVehicleInput(engine::InputSystem& input) {
    using engine::AxisSource;
    // Looking each name up first makes repeated calls harmless and keeps a "Handbrake" already
    // bound to another key.
    if (!input.FindButton("Handbrake").IsValid())
        input.DefineButton("Handbrake", {engine::Key::Space});
    for (const char* name : {"Throttle", "Brake", "Steer"}) {
        if (!input.FindAxis(name).IsValid())
            input.DefineAxis({.name = name, .source = AxisSource::Analog});
    }
}

}  // namespace kits
