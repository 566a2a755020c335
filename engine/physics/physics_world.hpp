// The physics world: Bullet under the engine's bodies and colliders.
//
// Each fixed step (FixedStep, after every FixedUpdate):
//   1. bodies and colliders whose transforms were moved by code since the world last wrote
//      them are teleported there; pending MovePosition / MoveRotation are applied;
//   2. the simulation advances by the step (one substep);
//   3. the poses of moving bodies are written to their transforms;
//   4. trigger notices are delivered: for every pair of colliders in which one is a trigger and
//      at least one has a body, OnTriggerEnter the first step they touch, OnTriggerStay each
//      later step, OnTriggerExit the step they part. Enters come first, then stays, then exits;
//      within each, pairs go in the order their colliders joined the world. A notice reaches
//      every behaviour on the collider's object and, when the collider's body sits on another
//      object, on the body's object, with the other collider as argument; each call runs in
//      failure containment.
// A collider that leaves the world (disabled, object deactivated or destroyed) gets its exits
// at once. Everything is built and walked in the order components joined, so two identical
// runs give identical poses.
//
// Queries (Raycast, SphereCast, OverlapSphere) see the world as of the last step, with joins,
// leaves and shape changes applied at once; call SyncTransforms first to see transforms moved
// by code since then.
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"

namespace engine {

namespace physics_detail {
class WorldImpl;
}

/// Every layer.
inline constexpr int kAllLayers = ~0;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// Whether a query reports triggers.
enum class QueryTriggers { Ignore, Collide };

/// One hit of a query. `collider` is valid for this frame; keep a Ref<Collider> to hold it.
struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0.0f};       // world position of the hit
    Vec3 normal{0.0f};      // unit surface normal at the hit, world space
    float distance = 0.0f;  // from the origin along the direction, world units

    [[nodiscard]] Rigidbody* rigidbody() const {
        return collider ? collider->attachedRigidbody() : nullptr;
    }
    [[nodiscard]] Transform& transform() const { return collider->transform(); }
};

/// What a query skips besides the layer mask: one collider, or every collider of one body.
struct QueryIgnore {
    const Collider* collider = nullptr;
    const Rigidbody* body = nullptr;
};

class PhysicsWorld final : public System {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The world of the live engine, or nullptr when none is installed.
    [[nodiscard]] static PhysicsWorld* Current() noexcept;

    /// One fixed step of `dt` seconds (see the header comment).
    void FixedStep(float dt) override;
    /// While a scene unloads, static colliders that leave are out of every query and pair at
    /// once; their broadphase entries go together at the end, walked in tree order.
    void BeginUnload() override;
    void EndUnload() override;

    /// World units per second², default (0, −9.81, 0).
    [[nodiscard]] Vec3 gravity() const noexcept;
    void SetGravity(Vec3 gravity);

    /// Teleports bodies and colliders moved by code now rather than at the next step.
    void SyncTransforms();

    /// For drawing only: puts every moving dynamic body's transform at `alpha` (0 to 1) of the
    /// way between its last two step poses, so motion looks smooth when frames and physics steps
    /// do not line up. A body moved by code since its last step is left where the code put it.
    /// EndPresent puts every transform back; nothing may run between the two calls.
    void BeginPresent(float alpha);
    void EndPresent();
    /// Joins the enabled bodies and colliders of active objects that are not in the world yet
    /// (objects made before the world was installed).
    void AdoptExisting(Engine& engine);

    /// The nearest hit along a ray within maxDistance, or none. `direction` need not be unit; a
    /// ray starting inside a collider does not hit that collider; rays are cut at 100 km.
    [[nodiscard]] std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction,
                                                    float maxDistance = kInfinity,
                                                    int layerMask = kAllLayers,
                                                    QueryTriggers triggers = QueryTriggers::Ignore,
                                                    QueryIgnore ignore = {}) const;
    /// Every collider the ray crosses (its nearest hit each), nearest first.
    [[nodiscard]] List<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction,
                                              float maxDistance = kInfinity,
                                              int layerMask = kAllLayers,
                                              QueryTriggers triggers = QueryTriggers::Ignore,
                                              QueryIgnore ignore = {}) const;
    /// The first collider a sphere of `radius` moving along the ray touches.
    [[nodiscard]] std::optional<RaycastHit> SphereCast(
        Vec3 origin, float radius, Vec3 direction, float maxDistance = kInfinity,
        int layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore,
        QueryIgnore ignore = {}) const;
    /// Colliders overlapping a sphere, in the order they joined the world.
    [[nodiscard]] List<Collider*> OverlapSphere(
        Vec3 center, float radius, int layerMask = kAllLayers,
        QueryTriggers triggers = QueryTriggers::Ignore) const;

    /// Bodies, colliders and touching trigger pairs in the world now.
    [[nodiscard]] int bodyCount() const noexcept;
    [[nodiscard]] int colliderCount() const noexcept;
    [[nodiscard]] int triggerPairCount() const noexcept;

    /// Used by Rigidbody and Collider.
    [[nodiscard]] physics_detail::WorldImpl& impl() noexcept { return *impl_; }

private:
    std::unique_ptr<physics_detail::WorldImpl> impl_;
};

/// Queries on the current engine's world; without a world nothing is hit.
namespace Physics {
[[nodiscard]] std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction,
                                                float maxDistance = kInfinity,
                                                int layerMask = kAllLayers,
                                                QueryTriggers triggers = QueryTriggers::Ignore,
                                                QueryIgnore ignore = {});
[[nodiscard]] List<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction,
                                          float maxDistance = kInfinity, int layerMask = kAllLayers,
                                          QueryTriggers triggers = QueryTriggers::Ignore,
                                          QueryIgnore ignore = {});
[[nodiscard]] std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction,
                                                   float maxDistance = kInfinity,
                                                   int layerMask = kAllLayers,
                                                   QueryTriggers triggers = QueryTriggers::Ignore,
                                                   QueryIgnore ignore = {});
[[nodiscard]] List<Collider*> OverlapSphere(Vec3 center, float radius, int layerMask = kAllLayers,
                                            QueryTriggers triggers = QueryTriggers::Ignore);
[[nodiscard]] Vec3 gravity();
void SetGravity(Vec3 gravity);
}  // namespace Physics

}  // namespace engine
