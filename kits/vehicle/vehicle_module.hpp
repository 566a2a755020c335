// The vehicle package: a car on Bullet's ray-cast vehicle (car_controller.hpp) and its follow
// camera (car_camera.hpp).
//
//   kits::RegisterVehicleTypes(engine::TypeRegistry::Global());  // for scene and template files
//
// Cars read the input model's "Vertical" and "Horizontal" axes, the button "Handbrake" and the
// analog axes "Throttle", "Brake" and "Steer" (on-screen pedals, gamepads); the first car to
// wake defines the last four on the input system when they are missing.
#pragma once
#include "engine/core/reflect.hpp"
#include "engine/input/input.hpp"

namespace kits {

/// Registers CarController and CarCamera with their fields and methods.
void RegisterVehicleTypes(engine::TypeRegistry& registry);

/// Defines what is missing of the car's input on `input`: the button "Handbrake" (Space) and
/// the analog axes "Throttle" (0..1), "Brake" (0..1) and "Steer" (−1..1), which only take the
/// values the window or a script queues. Names already defined are left as they are.
void DefineVehicleInput(engine::InputSystem& input);

}  // namespace kits
