// The weapon kit: first-person motor, gun handler and guns, hit handlers, touch zones,
// ragdolls and the action camera.
#pragma once
#include "engine/core/reflect.hpp"

namespace kits {

/// Registers FirstPersonMotor, GunHandler, Gun, HitHandler, TouchZone, Ragdoll and
/// ActionCamera with their fields and methods, for scene files.
void RegisterWeaponTypes(engine::TypeRegistry& registry);

}  // namespace kits
