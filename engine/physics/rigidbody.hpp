// Rigidbody: a simulated body. The colliders on its object and on its children (down to the
// next Rigidbody) move with it; a collider with no body above it is static.
//
// The body and its transform: after each physics step the world writes the body's pose to the
// transform; a transform moved by code between steps teleports the body at the next step
// (velocity kept). A kinematic body is not moved by forces; move it with MovePosition /
// MoveRotation (it then pushes dynamic bodies with the velocity of that move) or by setting
// its transform (a teleport).
#pragma once
#include <cstdint>

#include "engine/core/object.hpp"

namespace engine {

template <typename T>
class TypeBuilder;

namespace physics_detail {
struct BodyEntry;
class WorldImpl;
}  // namespace physics_detail

/// How AddForce / AddTorque apply their vector.
enum class ForceMode {
    Force,           // newtons (newton-metres), spread over the next step
    Acceleration,    // units/s² (rad/s²) over the next step, whatever the mass
    Impulse,         // newton-seconds, at once
    VelocityChange,  // units/s (rad/s) added at once, whatever the mass
};

/// Degrees of freedom the simulation leaves alone, in world axes. Combine with |.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = (1 << 1) | (1 << 2) | (1 << 3),
    FreezeRotation = (1 << 4) | (1 << 5) | (1 << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};

[[nodiscard]] constexpr RigidbodyConstraints operator|(RigidbodyConstraints a,
                                                       RigidbodyConstraints b) noexcept {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
[[nodiscard]] constexpr RigidbodyConstraints operator&(RigidbodyConstraints a,
                                                       RigidbodyConstraints b) noexcept {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
[[nodiscard]] constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) noexcept {
    return static_cast<RigidbodyConstraints>(~static_cast<int>(a) &
                                             static_cast<int>(RigidbodyConstraints::FreezeAll));
}
/// True when every flag of `flags` is set in `c`.
[[nodiscard]] constexpr bool HasAll(RigidbodyConstraints c, RigidbodyConstraints flags) noexcept {
    return (static_cast<int>(c) & static_cast<int>(flags)) == static_cast<int>(flags);
}

class Rigidbody final : public Component {
public:
    static void Reflect(TypeBuilder<Rigidbody>& t);

    Rigidbody() = default;
    ~Rigidbody() override = default;

    /// Mass in kilograms (kept above a tiny minimum).
    [[nodiscard]] float mass() const noexcept { return mass_; }
    void SetMass(float kilograms);
    /// Linear drag per second: each step the velocity is scaled by max(0, 1 − drag·dt).
    [[nodiscard]] float drag() const noexcept { return drag_; }
    void SetDrag(float drag);
    /// Angular drag per second, applied like `drag`.
    [[nodiscard]] float angularDrag() const noexcept { return angularDrag_; }
    void SetAngularDrag(float drag);
    [[nodiscard]] bool useGravity() const noexcept { return useGravity_; }
    void SetUseGravity(bool use);
    /// A kinematic body ignores forces and gravity and pushes dynamic bodies aside.
    [[nodiscard]] bool isKinematic() const noexcept { return isKinematic_; }
    void SetIsKinematic(bool kinematic);
    /// The same for the body behind a handle (MissingReferenceError for none). When the body
    /// already is so, only the handle's table entry is read (it carries the flag), not the
    /// body: an animal that asserts its stance every frame costs no wait on its body.
    static void SetIsKinematic(const Ref<Rigidbody>& body, bool kinematic);
    /// A body that stands on the terrain: it does not collide with heightfields and has no
    /// gravity; after each step a dynamic one is put on the surface of the highest heightfield
    /// under its origin (plus groundOffset), with no vertical speed. It collides with every other
    /// collider except other ground-following bodies (a herd would make contact pairs that grow
    /// with the square of its size). Off every heightfield it keeps its height.
    [[nodiscard]] bool followGround() const noexcept { return followGround_; }
    void SetFollowGround(bool follow);
    /// Height of the body's origin above the surface while it follows the ground, world units.
    [[nodiscard]] float groundOffset() const noexcept { return groundOffset_; }
    void SetGroundOffset(float offset);
    [[nodiscard]] RigidbodyConstraints constraints() const noexcept { return constraints_; }
    void SetConstraints(RigidbodyConstraints constraints);
    /// Shorthand for the three rotation flags of `constraints`.
    [[nodiscard]] bool freezeRotation() const noexcept {
        return HasAll(constraints_, RigidbodyConstraints::FreezeRotation);
    }
    void SetFreezeRotation(bool freeze);

    /// Velocity of the centre of mass, world units per second.
    [[nodiscard]] Vec3 velocity() const;
    void SetVelocity(Vec3 velocity);
    /// Angular velocity in world axes, radians per second.
    [[nodiscard]] Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 radiansPerSecond);
    /// Velocity of a world point moving with the body, world units per second.
    [[nodiscard]] Vec3 GetPointVelocity(Vec3 worldPoint) const;

    /// Centre of mass in the body's local space. Until set, it is the volume-weighted centre of
    /// the body's solid colliders.
    [[nodiscard]] Vec3 centerOfMass() const;
    void SetCenterOfMass(Vec3 local);
    /// Back to the centre computed from the colliders.
    void ResetCenterOfMass();
    [[nodiscard]] Vec3 worldCenterOfMass() const;

    /// Pose of the body's object as the simulation has it (equals the transform after a step).
    [[nodiscard]] Vec3 position() const;
    [[nodiscard]] Quat rotation() const;

    /// Adds a force (or impulse, see ForceMode) at the centre of mass, world axes.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    /// AddForce in the body's local axes.
    void AddRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
    /// Adds a force at a world point: it also turns the body.
    void AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    /// Adds a torque in world axes (newton-metres, or see ForceMode).
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

    /// Moves the body to a world position during the next step. A kinematic body moves there
    /// with the velocity that takes; a dynamic body is placed there.
    void MovePosition(Vec3 worldPosition);
    /// Turns the body to a world rotation during the next step, like MovePosition.
    void MoveRotation(Quat worldRotation);

    /// A body at rest is put to sleep by the simulation and costs nothing until touched.
    [[nodiscard]] bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    /// In a physics world (enabled on an active object, with a world installed).
    [[nodiscard]] bool IsInWorld() const noexcept { return entry_ != nullptr; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class physics_detail::WorldImpl;

    [[nodiscard]] int constraintFlags() const noexcept { return static_cast<int>(constraints_); }
    void SetConstraintFlags(int flags) { SetConstraints(static_cast<RigidbodyConstraints>(flags)); }
    void ApplyForce(Vec3 force, Vec3 relativePoint, bool atPoint, ForceMode mode);

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool centerOfMassSet_ = false;
    bool followGround_ = false;
    float groundOffset_ = 0.0f;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    // Kept while the body is out of a world; the world's values rule while it is in one.
    Vec3 velocity_{0.0f};
    Vec3 angularVelocity_{0.0f};
    Vec3 centerOfMass_{0.0f};
    physics_detail::BodyEntry* entry_ = nullptr;
};

}  // namespace engine
