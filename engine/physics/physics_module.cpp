/*
 * Registers the physics component types for reflection and sets up an engine's physics world, at
 * most once per engine.
 */
#include "engine/physics/physics_module.hpp"
#include "engine/physics/terrain_snap.hpp"

namespace engine {

void RegisterPhysicsTypes(TypeRegistry& registry) {
    registry.Register<Rigidbody>();
    registry.Register<BoxCollider>();
    registry.Register<SphereCollider>();
    registry.Register<CapsuleCollider>();
    registry.Register<TerrainCollider>();
    registry.Register<Terrain>();
    registry.Register<TerrainSnap>();
}

PhysicsWorld& InstallPhysics(Engine& engine, const std::filesystem::path& dataRoot) {
    // A repeated call ends here: its dataRoot is ignored and no objects are adopted again.
    if (PhysicsWorld* existing = engine.GetSystem<PhysicsWorld>()) return *existing;
    PhysicsWorld& world = engine.AddSystem(std::make_unique<PhysicsWorld>());
    if (!dataRoot.empty()) InstallTerrainLoader(engine, TerrainFolder(dataRoot));
    // Joins bodies before colliders, passing over inactive components and those already in the
    // world.
    world.AdoptExisting(engine);
    return world;
}

}  // namespace engine
