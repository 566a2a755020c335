// The first-person motor: walks, looks and jumps a capsule over the ground.
//
// The body is a kinematic Rigidbody with a CapsuleCollider on the motor's object, moved by its
// transform each frame (the physics world teleports it at the next step, so it still enters
// and leaves triggers). The motor does its own collision: sphere casts at knee and head height
// stop it at solid colliders and let it slide along them; a ray down from the head keeps the
// feet on the ground, steps up ledges up to `stepOffset` and refuses slopes steeper than
// `slopeLimit`. Triggers never block it.
//
// Commands are per frame: Move and SetJump hold for the motor's next Update and are then used
// up, so a controller that stops calling them leaves the player standing. SetLookInput turns
// at once: yaw on the body, pitch (clamped) on the head — by default the first child, the
// camera.
#pragma once
#include <memory>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/reflect.hpp"

namespace engine {
class Rigidbody;
class CapsuleCollider;
class AudioSource;
}  // namespace engine

namespace kits {

class FirstPersonMotor : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<FirstPersonMotor>& t);

    // -- Designer fields ----------------------------------------------------------------------
    float walkSpeed = 4.5f;               // world units per second at a full move command
    float acceleration = 25.0f;           // units/s² toward the commanded velocity on the ground
    float airAcceleration = 6.0f;         // units/s² while in the air
    float jumpSpeed = 5.0f;               // upward units/s at take-off
    float gravity = 15.0f;                // units/s² downward while in the air
    float minPitch = -80.0f;              // degrees; negative looks up
    float maxPitch = 80.0f;               // degrees; positive looks down
    float stepOffset = 0.35f;             // highest ledge walked up without a jump, world units
    float slopeLimit = 50.0f;             // steepest walkable slope, degrees
    float skinWidth = 0.02f;              // gap kept to solid colliders, world units
    int layerMask = -1;                   // layers the body collides with
    engine::Ref<engine::Transform> head;  // pitches; the first child when unset
    std::shared_ptr<engine::AudioClip> footstepSound;  // played every `stepLength` walked
    float stepLength = 1.7f;                           // world units between footsteps

    // -- Commands -----------------------------------------------------------------------------
    /// Degrees this frame: x yaw (positive turns right), y pitch (positive looks down, clamped).
    void SetLookInput(engine::Vec2 look);
    /// Move command for this frame: x strafe, z forward, each in −1..1 (longer is cut to 1).
    void Move(engine::Vec3 direction);
    /// Jump input for this frame (held): takes off when the body stands on the ground.
    void SetJump(bool jump);

    // -- State --------------------------------------------------------------------------------
    [[nodiscard]] bool grounded() const noexcept { return grounded_; }
    /// World units per second.
    [[nodiscard]] engine::Vec3 velocity() const noexcept { return velocity_; }
    /// Degrees, body yaw and head pitch.
    [[nodiscard]] float yaw() const noexcept { return yaw_; }
    [[nodiscard]] float pitch() const noexcept { return pitch_; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    struct Ground {
        bool found = false;
        float height = 0;
        engine::Vec3 normal{0, 1, 0};
    };

    [[nodiscard]] engine::Vec3 MoveHorizontally(engine::Vec3 feet, engine::Vec3 delta);
    [[nodiscard]] Ground ProbeGround(engine::Vec3 feet, float below) const;
    [[nodiscard]] bool Walkable(const engine::Vec3& normal) const noexcept;
    void ApplyLook();
    void Footsteps(float walked);
    void FindParts();

    engine::Vec3 moveCommand_{0.0f};
    bool jumpCommand_ = false;
    bool moveGiven_ = false;
    bool jumpGiven_ = false;
    bool grounded_ = false;
    engine::Vec3 velocity_{0.0f};
    float yaw_ = 0;
    float pitch_ = 0;
    float stride_ = 0;  // distance walked since the last footstep
    engine::Ref<engine::Rigidbody> body_;
    engine::Ref<engine::CapsuleCollider> capsule_;
    engine::Ref<engine::AudioSource> audio_;
};

}  // namespace kits
