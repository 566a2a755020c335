/*
 * Puts the kit's components into the type registry in one call; a component added to the kit needs
 * its own line here to be registered with the others.
 */
#include "kits/weapons/weapons_module.hpp"

#include "kits/weapons/fps_motor.hpp"
#include "kits/weapons/gun.hpp"
#include "kits/weapons/gun_handler.hpp"
#include "kits/weapons/hit_handler.hpp"
#include "kits/weapons/ragdoll.hpp"
#include "kits/weapons/touch_zone.hpp"

namespace kits {

void RegisterWeaponTypes(engine::TypeRegistry& registry) {
    registry.Register<FirstPersonMotor>();
    registry.Register<GunHandler>();
    registry.Register<Gun>();
    registry.Register<HitHandler>();
    registry.Register<TouchZone>();
    registry.Register<Ragdoll>();
    registry.Register<ActionCamera>();
}

}  // namespace kits
