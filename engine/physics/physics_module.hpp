// The physics module: bodies, colliders, triggers, rays and terrains on Bullet.
#pragma once
#include <filesystem>

#include "engine/core/engine.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/terrain.hpp"

namespace engine {

/// Registers Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, TerrainCollider and
/// Terrain with their fields, for scene files and dumps.
void RegisterPhysicsTypes(TypeRegistry& registry);

/// Adds the physics world to the engine (once: a second call returns the first world), joins
/// bodies and colliders that already exist, and loads terrains by name from
/// TerrainFolder(dataRoot); with no data root, terrains are only those added by code.
PhysicsWorld& InstallPhysics(Engine& engine, const std::filesystem::path& dataRoot = {});

}  // namespace engine
