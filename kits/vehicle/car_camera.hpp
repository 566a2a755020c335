// CarCamera: the follow camera of the driving view, on the driving camera's object.
//
// After every frame's updates (LateUpdate) it trails its target car: it heads for a point
// `distance` behind and `height` above the car along the car's heading, through a critically
// damped spring (positionSmoothTime) that is led by the car's velocity so the camera keeps its
// distance at speed, and it looks at the car's look point (its child "CameraAnchor" when it has
// one, else `lookHeight` above its origin) led `lookAhead` seconds along the car's velocity.
// The heading follows the car's yaw through a spring of its own (rotationSmoothTime): turns
// swing the camera round, while the car's pitch, roll and bumps do not shake it. The springs
// also smooth out the car's motion in fixed physics steps, so the camera glides at any frame
// rate. It keeps `groundClearance` above the ground below it. A new target, the first frame
// with one and the first frame after the camera is enabled again (the player got back into the
// car) put the camera in place at once.
#pragma once
#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"
#include "engine/physics/rigidbody.hpp"

namespace kits {

class CarCamera : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CarCamera>& t);

    engine::Ref<engine::Transform> target;  // the car to follow
    float distance = 6.5f;                  // behind the car, world units
    float height = 2.3f;                    // above the car's origin, world units
    float lookHeight = 1.0f;                // look point above the car's origin (no anchor)
    float lookAhead = 0.3f;                 // seconds of the car's velocity the look point leads by
    float positionSmoothTime = 0.2f;        // seconds
    float rotationSmoothTime = 0.35f;       // seconds, for the heading
    float groundClearance = 0.8f;           // world units above the ground

    /// Follows `car` from now on (nullptr: none), placing the camera behind it at once.
    void SetTarget(engine::Transform* car);

    void OnEnable() override;
    void LateUpdate() override;

private:
    void Snap(engine::Transform& car);
    [[nodiscard]] engine::Vec3 LookPoint(const engine::Transform& car) const;
    [[nodiscard]] engine::Vec3 CarVelocity() const;
    [[nodiscard]] static bool Yaw(const engine::Transform& car, float& degrees);

    engine::Ref<engine::Transform> followed_;  // the target the springs were set for
    engine::Ref<engine::Transform> anchor_;
    engine::Ref<engine::Rigidbody> body_;
    engine::Vec3 position_{0.0f};  // the spring's position (before the ground lift)
    engine::Vec3 velocity_{0.0f};
    engine::Vec3 look_{0.0f};
    engine::Vec3 lookVelocity_{0.0f};
    float yaw_ = 0;  // degrees
    float yawVelocity_ = 0;
    float lift_ = 0;
    float liftVelocity_ = 0;
};

}  // namespace kits
