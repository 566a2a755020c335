// Colliders: the shapes of the physics world.
//
//   Collider         the base: trigger flag, attached body, world bounds
//   BoxCollider      a box (center, size)
//   SphereCollider   a sphere (center, radius)
//   CapsuleCollider  a capsule (center, radius, height, axis)
//   TerrainCollider  a heightfield from TerrainData (terrain.hpp)
//
// A collider is in the world while it is enabled on an active object. Its attached body is the
// Rigidbody on its object or the nearest parent; without one it is static. Sizes are in the
// object's local units and follow its scale (read when the collider joins or changes).
// A trigger is not solid: it reports the colliders inside it (enter / stay / exit, see
// physics_world.hpp) and rays pass through it unless asked otherwise.
// Disabling a collider, or deactivating its object, removes it from the world; the trigger
// exits that follow are delivered at once, before it goes.
#pragma once
#include <memory>

#include "engine/core/geometry.hpp"
#include "engine/core/object.hpp"

namespace engine {

template <typename T>
class TypeBuilder;
class Rigidbody;
class TerrainData;

namespace physics_detail {
struct ColliderEntry;
class WorldImpl;
}  // namespace physics_detail

class Collider : public Component {
public:
    static void Reflect(TypeBuilder<Collider>& t);

    ~Collider() override = default;

    [[nodiscard]] bool isTrigger() const noexcept { return isTrigger_; }
    /// Takes effect at once; pairs it is in carry on (stay) where they still touch.
    void SetIsTrigger(bool trigger);

    /// The Rigidbody this collider moves with, or nullptr for a static collider.
    [[nodiscard]] Rigidbody* attachedRigidbody() const;

    /// World-space box around the collider (zero size at the object when out of the world).
    [[nodiscard]] Bounds bounds() const;

    /// In a physics world (enabled on an active object, with a world installed).
    [[nodiscard]] bool IsInWorld() const noexcept { return entry_ != nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    /// Its physics entry, then the entry's Bullet object, then that object's broadphase entry:
    /// what leaving the world reads.
    void PrefetchUnload(int stage) const noexcept override;

protected:
    Collider() = default;
    /// The shape's dimensions changed: the world rebuilds it now.
    void ShapeChanged();

private:
    friend class physics_detail::WorldImpl;
    bool isTrigger_ = false;
    physics_detail::ColliderEntry* entry_ = nullptr;
};

class BoxCollider final : public Collider {
public:
    static void Reflect(TypeBuilder<BoxCollider>& t);

    /// Centre in the object's local space.
    [[nodiscard]] Vec3 center() const noexcept { return center_; }
    void SetCenter(Vec3 center);
    /// Full size along the local axes, local units.
    [[nodiscard]] Vec3 size() const noexcept { return size_; }
    void SetSize(Vec3 size);

private:
    Vec3 center_{0.0f};
    Vec3 size_{1.0f};
};

class SphereCollider final : public Collider {
public:
    static void Reflect(TypeBuilder<SphereCollider>& t);

    [[nodiscard]] Vec3 center() const noexcept { return center_; }
    void SetCenter(Vec3 center);
    /// Local units; the largest axis of the object's scale applies.
    [[nodiscard]] float radius() const noexcept { return radius_; }
    void SetRadius(float radius);

private:
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    static void Reflect(TypeBuilder<CapsuleCollider>& t);

    [[nodiscard]] Vec3 center() const noexcept { return center_; }
    void SetCenter(Vec3 center);
    /// Local units; may change at run time (a carcass's pick-up zone doubles it).
    [[nodiscard]] float radius() const noexcept { return radius_; }
    void SetRadius(float radius);
    /// Total height including both caps, local units; below 2 × radius it is a sphere.
    [[nodiscard]] float height() const noexcept { return height_; }
    void SetHeight(float height);
    /// Axis of the capsule in local space: 0 = X, 1 = Y, 2 = Z.
    [[nodiscard]] int direction() const noexcept { return direction_; }
    void SetDirection(int axis);

private:
    Vec3 center_{0.0f};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

/// A heightfield. Static always (a body above it is ignored); it lies along the world axes with
/// its (0, 0) corner at the object's position, whatever the object's rotation and scale.
class TerrainCollider final : public Collider {
public:
    static void Reflect(TypeBuilder<TerrainCollider>& t);

    /// The heights; when none, those of a Terrain component on the same object.
    [[nodiscard]] std::shared_ptr<TerrainData> terrainData() const { return data_; }
    void SetTerrainData(std::shared_ptr<TerrainData> data);

private:
    std::shared_ptr<TerrainData> data_;
};

}  // namespace engine
