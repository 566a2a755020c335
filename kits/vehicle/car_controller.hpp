// CarController: a four-wheel-drive car on Bullet's ray-cast vehicle.
//
// The car is the Rigidbody on this object; its solid child colliders make the chassis. Four
// wheel objects among the children are visual only: the physics casts a ray down from each
// wheel's mount, the suspension carries the chassis and the tyres grip where the rays land,
// and the controller turns, steers and lifts the wheel objects to match. A wheel object's pose
// in the template is the wheel at rest: hub centre with the suspension at its rest length,
// its mount `suspensionRestLength` above that.
//
// Each physics step (FixedUpdate):
//   1. input, read only while controlEnabled and engineRunning: forward is "Vertical" > 0 or
//      the analog "Throttle"; back is "Vertical" < 0 or the analog "Brake" — it brakes while
//      the car rolls forward and reverses once the car has (nearly) stopped; steering is
//      "Horizontal" plus the analog "Steer", limited more the faster the car goes; the button
//      "Handbrake" locks the rear wheels and loosens their grip;
//   2. the automatic gearbox picks a gear from the engine speed, and the engine's torque
//      drives all four wheels up to maxSpeedKmh (reverseSpeedKmh backwards), where the rev
//      limiter holds the car;
//   3. rolling resistance, air drag and, with the engine running, engine braking slow the car;
//      a car without input at a standstill holds still (parking brake), also on a slope, and
//      a car whose control is off (its driver got out) stands on that brake at any speed;
//   4. the vehicle steps: suspension, tyre grip and the anti-roll bars.
// Each frame (Update) the wheel objects follow, and the engine sound (an AudioSource, by
// default the "engine_idle" clip) plays while the engine runs, its pitch following the RPM.
// A body asleep with no input costs nothing: the vehicle wakes it when there is input.
#pragma once
#include <array>
#include <memory>

#include "engine/audio/audio_source.hpp"
#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/rigidbody.hpp"

namespace kits {

namespace vehicle_detail {
struct Simulation;
}

class CarController : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CarController>& t);

    CarController();
    ~CarController() override;

    // -- Control ----------------------------------------------------------------------------
    bool controlEnabled = true;  // input drives the car only when set
    bool engineRunning = true;   // settable directly; StartEngine / KillEngine set it too

    // -- Engine and gearbox -----------------------------------------------------------------
    float maxSpeedKmh = 110;     // top speed forward, km/h: the redline in top gear
    float reverseSpeedKmh = 25;  // top speed backwards, km/h
    float motorTorque = 300;     // the engine's peak torque, N·m
    float idleRpm = 900;
    float maxRpm = 6000;  // redline: the rev limiter cuts the torque just below it
    /// Forward gears, first to top; only their proportions matter (the final drive is derived
    /// from maxSpeedKmh).
    engine::List<float> gearRatios{3.4f, 2.2f, 1.55f, 1.15f, 0.9f};
    float engineBraking = 0.12f;  // with no throttle: share of the gear's drive force that brakes

    // -- Brakes and steering ----------------------------------------------------------------
    float brakeTorque = 2500;       // per wheel at full pedal, N·m
    float handbrakeTorque = 5000;   // per rear wheel, N·m
    float maxSteerAngle = 35;       // degrees, at a standstill
    float highSpeedSteerAngle = 9;  // degrees, at maxSpeedKmh
    float steerSpeed = 150;         // degrees per second the front wheels turn

    // -- Tyres and suspension ---------------------------------------------------------------
    float grip = 1.5f;           // tyre friction: a wheel holds up to grip × its load sideways
    float handbrakeGrip = 0.5f;  // rear grip factor while the handbrake is pulled
    float wheelRadius = 0.4f;    // world units
    float suspensionRestLength = 0.35f;  // from the mount to the hub at rest, world units
    float suspensionTravel = 0.25f;      // compression from rest, world units
    float suspensionStiffness = 22;      // spring, newtons per metre per kilogram of car
    float suspensionCompression = 2.6f;  // damper while compressing, per kilogram of car
    float suspensionRelaxation = 3.4f;   // damper while extending, per kilogram of car
    float antiRoll = 14;                 // anti-roll bars, newtons per metre per kilogram
    /// Height at which cornering forces act: 0 at the centre of mass (no body roll), 1 at the
    /// ground.
    float rollInfluence = 0.25f;
    /// The body's centre of mass in its local space: kept low so the car stays on its wheels.
    engine::Vec3 centerOfMass{0, 0, 0};
    /// How firmly the car levels itself while it flies with all four wheels off the ground
    /// (0: not at all), so it lands on its wheels after a jump.
    float airStability = 1;

    // -- Resistance -------------------------------------------------------------------------
    float rollingResistance = 0.03f;  // times the car's weight
    float airResistance = 0.8f;       // newtons per (metre per second)²

    // -- Parts ------------------------------------------------------------------------------
    engine::Ref<engine::Transform> frontLeftWheel;
    engine::Ref<engine::Transform> frontRightWheel;
    engine::Ref<engine::Transform> rearLeftWheel;
    engine::Ref<engine::Transform> rearRightWheel;
    /// The engine sound; none: the AudioSource on this object, if any.
    engine::Ref<engine::AudioSource> engineSound;
    float engineVolume = 0.8f;
    float idlePitch = 0.8f;     // at idle
    float redlinePitch = 2.2f;  // at maxRpm

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDisable() override;

    // -- Operations -------------------------------------------------------------------------
    /// engineRunning = true: the engine idles and its sound plays.
    void StartEngine();
    /// engineRunning = false: no drive force; the car rolls to a stop and holds there.
    void KillEngine();

    /// Forward speed along the car's heading, horizontal, km/h; negative when reversing.
    [[nodiscard]] float speedKmh() const;
    /// Velocity of the body, world units per second.
    [[nodiscard]] engine::Vec3 velocity() const;
    /// Engine speed, revolutions per minute; 0 with the engine killed.
    [[nodiscard]] float engineRpm() const noexcept { return rpm_; }
    /// 1 … gearRatios.size() forward, −1 reverse, 0 with the engine killed.
    [[nodiscard]] int gear() const noexcept { return gear_; }
    /// The pedals and the steering as the car applies them this step: 0..1, 0..1, −1..1.
    [[nodiscard]] float throttle() const noexcept { return throttle_; }
    [[nodiscard]] float brake() const noexcept { return brake_; }
    [[nodiscard]] float steering() const noexcept { return steerInput_; }
    /// The handbrake is pulled this step.
    [[nodiscard]] bool handbrakeOn() const noexcept { return handbrake_; }
    /// Front wheels' steering angle, degrees, positive to the right.
    [[nodiscard]] float steerAngle() const noexcept { return steerAngle_; }
    /// Wheels touching the ground at the last step (0..4).
    [[nodiscard]] int wheelsOnGround() const noexcept { return wheelsOnGround_; }

private:
    struct Inputs {
        float forward = 0, back = 0, steer = 0;
        bool handbrake = false;
    };
    struct WheelRest {
        engine::Vec3 position{0.0f};        // hub at rest, in the body's frame (unscaled)
        engine::Quat rotation{1, 0, 0, 0};  // relative to the body
    };

    [[nodiscard]] Inputs ReadInput();
    void ResolveInput(engine::InputSystem& input);
    [[nodiscard]] bool Prepare(engine::Rigidbody& body);
    /// Engine radians per wheel radian in gear `g` (−1 reverse).
    [[nodiscard]] float TotalRatio(int g) const;
    void RunGearbox(float forwardSpeed, float dt);
    void Drive(engine::Rigidbody& body, const Inputs& in, float forwardSpeed, float dt);
    void UpdateWheelObjects();
    void UpdateSound();
    void Report(const char* what);
    [[nodiscard]] engine::Transform* Wheel(int i) const;

    engine::Ref<engine::Rigidbody> body_;
    std::unique_ptr<vehicle_detail::Simulation> sim_;
    std::array<WheelRest, 4> rest_{};
    bool haveRest_ = false;
    engine::Vec3 appliedCenterOfMass_{0.0f};

    // Input ids, resolved once against one input system.
    const engine::InputSystem* inputFor_ = nullptr;
    engine::AxisId vertical_, horizontal_, throttleAxis_, brakeAxis_, steerAxis_;
    engine::ButtonId handbrakeButton_;

    // State of the last step.
    float speedKmh_ = 0;
    float rpm_ = 0;
    float wheelRpmShare_ = 0;  // engine speed the wheels turn it at, share of maxRpm
    int gear_ = 1;
    float shiftHold_ = 0;  // seconds before the gearbox may shift again
    bool reversing_ = false;
    float throttle_ = 0, brake_ = 0, steerInput_ = 0;
    bool handbrake_ = false;
    float steerAngle_ = 0;
    int wheelsOnGround_ = 0;
    bool reported_ = false;  // a set-up problem was logged once
};

}  // namespace kits
