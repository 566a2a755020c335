// The car: input → gearbox → wheel forces and brakes → Bullet's ray-cast vehicle → wheel objects.
//
// Sections: the simulation (wheel rays, the Bullet vehicle) · reflection · lifecycle · input ·
// the step (gearbox, drive, brakes, anti-roll bars) · wheel objects and sound · queries.
#include "kits/vehicle/car_controller.hpp"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/bullet_access.hpp"
#include "engine/physics/physics_world.hpp"
#include "kits/vehicle/vehicle_module.hpp"

namespace kits {

using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

namespace {

constexpr float kGravity = 9.81f;
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * engine::math::kPi);
constexpr float kStopSpeed = 0.5f;   // m/s: below this "back" reverses and "forward" goes ahead
constexpr float kHoldSpeed = 0.35f;  // m/s: below this a car without input holds still
constexpr float kParkSpeed = 0.5f;   // m/s: below this a car nobody drives stands on its brake
constexpr float kUpshift = 0.92f;    // share of maxRpm
constexpr float kDownshift = 0.42f;
constexpr float kShiftHold = 0.3f;      // seconds between shifts
constexpr float kLimiterStart = 0.97f;  // share of maxRpm where the rev limiter begins to cut
constexpr float kLaunchRpm = 0.45f;     // share of maxRpm the clutch lets the engine reach
constexpr float kFlyingSpeed = 1.5f;    // m/s: a car off its wheels and slower is lying still

btVector3 ToBt(const Vec3& v) noexcept { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) noexcept { return {v.x(), v.y(), v.z()}; }

// The engine's torque over its speed (share of maxRpm), as a share of motorTorque: strong in
// the middle, softer at both ends.
float TorqueCurve(float x) noexcept {
    x = std::clamp(x, 0.0f, 1.0f);
    return 0.62f + 0.8f * x - 0.62f * x * x;
}

// The rev limiter: full torque below kLimiterStart, none at the redline and above.
float Limiter(float x) noexcept {
    return std::clamp((1.0f - x) / (1.0f - kLimiterStart), 0.0f, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The simulation

namespace vehicle_detail {

// Wheel rays hit the nearest solid collider that is not the car's own: triggers (the car's
// entrance, checkpoints) carry no wheel.
class WheelRaycaster final : public btVehicleRaycaster {
public:
    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        if (world == nullptr) return nullptr;
        const Vec3 origin = FromBt(from);
        const Vec3 ray = FromBt(to) - origin;
        const float length = glm::length(ray);
        if (!(length > 0.0f)) return nullptr;
        const auto hit = world->Raycast(origin, ray, length, engine::kAllLayers,
                                        engine::QueryTriggers::Ignore, {.body = chassis});
        if (!hit) return nullptr;
        result.m_hitPointInWorld = ToBt(hit->point);
        result.m_hitNormalInWorld = ToBt(hit->normal);
        result.m_distFraction = hit->distance / length;
        return hit->collider;
    }

    const engine::PhysicsWorld* world = nullptr;
    const Rigidbody* chassis = nullptr;
};

struct Simulation {
    WheelRaycaster raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    btRigidBody* body = nullptr;  // the chassis the vehicle was built on
};

}  // namespace vehicle_detail

// ---------------------------------------------------------------------------------------------
// Reflection

void CarController::Reflect(engine::TypeBuilder<CarController>& t) {
    using engine::FieldRole;
    t.Field(ENGINE_NAMED(&CarController::controlEnabled))
        .Field(ENGINE_NAMED(&CarController::engineRunning))
        .Field(ENGINE_NAMED(&CarController::maxSpeedKmh))
        .Field(ENGINE_NAMED(&CarController::reverseSpeedKmh))
        .Field(ENGINE_NAMED(&CarController::motorTorque))
        .Field(ENGINE_NAMED(&CarController::idleRpm))
        .Field(ENGINE_NAMED(&CarController::maxRpm))
        .Field(ENGINE_NAMED(&CarController::gearRatios))
        .Field(ENGINE_NAMED(&CarController::engineBraking))
        .Field(ENGINE_NAMED(&CarController::brakeTorque))
        .Field(ENGINE_NAMED(&CarController::handbrakeTorque))
        .Field(ENGINE_NAMED(&CarController::maxSteerAngle))
        .Field(ENGINE_NAMED(&CarController::highSpeedSteerAngle))
        .Field(ENGINE_NAMED(&CarController::steerSpeed))
        .Field(ENGINE_NAMED(&CarController::grip))
        .Field(ENGINE_NAMED(&CarController::handbrakeGrip))
        .Field(ENGINE_NAMED(&CarController::wheelRadius))
        .Field(ENGINE_NAMED(&CarController::suspensionRestLength))
        .Field(ENGINE_NAMED(&CarController::suspensionTravel))
        .Field(ENGINE_NAMED(&CarController::suspensionStiffness))
        .Field(ENGINE_NAMED(&CarController::suspensionCompression))
        .Field(ENGINE_NAMED(&CarController::suspensionRelaxation))
        .Field(ENGINE_NAMED(&CarController::antiRoll))
        .Field(ENGINE_NAMED(&CarController::rollInfluence))
        .Field(ENGINE_NAMED(&CarController::centerOfMass))
        .Field(ENGINE_NAMED(&CarController::airStability))
        .Field(ENGINE_NAMED(&CarController::rollingResistance))
        .Field(ENGINE_NAMED(&CarController::airResistance))
        .Field(ENGINE_NAMED(&CarController::frontLeftWheel))
        .Field(ENGINE_NAMED(&CarController::frontRightWheel))
        .Field(ENGINE_NAMED(&CarController::rearLeftWheel))
        .Field(ENGINE_NAMED(&CarController::rearRightWheel))
        .Field(ENGINE_NAMED(&CarController::engineSound))
        .Field(ENGINE_NAMED(&CarController::engineVolume))
        .Field(ENGINE_NAMED(&CarController::idlePitch))
        .Field(ENGINE_NAMED(&CarController::redlinePitch))
        .Field("currentSpeedKmh", &CarController::speedKmh_, FieldRole::Code)
        .Field("currentRpm", &CarController::rpm_, FieldRole::Code)
        .Field("currentGear", &CarController::gear_, FieldRole::Code)
        .Method(ENGINE_NAMED(&CarController::StartEngine))
        .Method(ENGINE_NAMED(&CarController::KillEngine));
}

CarController::CarController() : sim_(std::make_unique<vehicle_detail::Simulation>()) {}
CarController::~CarController() = default;

// ---------------------------------------------------------------------------------------------
// Lifecycle

void CarController::Awake() {
    body_ = GetComponent<Rigidbody>();
    if (!body_) {
        Report("needs a Rigidbody on its own object");
        return;
    }
    body_->SetCenterOfMass(centerOfMass);
    appliedCenterOfMass_ = centerOfMass;
    if (!engineSound) engineSound = GetComponent<engine::AudioSource>();
    if (auto* input = engine::InputSystem::Current()) ResolveInput(*input);
}

void CarController::Start() {
    // The wheel objects' poses now are their rest poses (the creator has placed the car).
    const Transform& root = transform();
    const Quat inverse = glm::inverse(root.rotation());
    haveRest_ = true;
    for (int i = 0; i < 4; ++i) {
        const Transform* wheel = Wheel(i);
        if (wheel == nullptr) {
            haveRest_ = false;
            continue;
        }
        rest_[static_cast<std::size_t>(i)] = {inverse * (wheel->position() - root.position()),
                                              inverse * wheel->rotation()};
    }
    if (!haveRest_) Report("needs its four wheel objects (frontLeftWheel … rearRightWheel)");

    if (engine::AudioSource* sound = engineSound.Get(); sound != nullptr && !sound->clip) {
        if (engine::Engine* e = engine::Engine::TryCurrent())
            sound->clip = e->assets().Find<engine::AudioClip>("engine_idle");
    }
    rpm_ = engineRunning ? idleRpm : 0.0f;
    gear_ = engineRunning ? 1 : 0;
}

void CarController::OnDisable() {
    sim_->vehicle.reset();
    sim_->body = nullptr;
    if (engine::AudioSource* sound = engineSound.Get();
        sound != nullptr && sound->isActiveAndEnabled() && sound->isPlaying()) {
        sound->Stop();
    }
}

void CarController::Report(const char* what) {
    if (reported_) return;
    reported_ = true;
    engine::Log::Error("CarController on \"{0}\" {1}: the car does not drive", gameObject().Path(),
                       what);
}

Transform* CarController::Wheel(int i) const {
    switch (i) {
        case 0: return frontLeftWheel.Get();
        case 1: return frontRightWheel.Get();
        case 2: return rearLeftWheel.Get();
        default: return rearRightWheel.Get();
    }
}

// ---------------------------------------------------------------------------------------------
// Operations

void CarController::StartEngine() {
    engineRunning = true;
    UpdateSound();
}

void CarController::KillEngine() {
    engineRunning = false;
    UpdateSound();
}

// ---------------------------------------------------------------------------------------------
// Input

void CarController::ResolveInput(engine::InputSystem& input) {
    DefineVehicleInput(input);
    inputFor_ = &input;
    vertical_ = input.FindAxis("Vertical");
    horizontal_ = input.FindAxis("Horizontal");
    throttleAxis_ = input.FindAxis("Throttle");
    brakeAxis_ = input.FindAxis("Brake");
    steerAxis_ = input.FindAxis("Steer");
    handbrakeButton_ = input.FindButton("Handbrake");
}

CarController::Inputs CarController::ReadInput() {
    Inputs in;
    engine::InputSystem* input = engine::InputSystem::Current();
    if (!controlEnabled || !engineRunning || input == nullptr) return in;
    if (input != inputFor_) ResolveInput(*input);
    const float vertical = input->GetAxis(vertical_);
    in.forward = std::clamp(std::max(vertical, input->GetAxis(throttleAxis_)), 0.0f, 1.0f);
    in.back = std::clamp(std::max(-vertical, input->GetAxis(brakeAxis_)), 0.0f, 1.0f);
    in.steer = std::clamp(input->GetAxis(horizontal_) + input->GetAxis(steerAxis_), -1.0f, 1.0f);
    in.handbrake = input->GetButton(handbrakeButton_);
    return in;
}

// ---------------------------------------------------------------------------------------------
// The step

void CarController::FixedUpdate() {
    Rigidbody* body = body_.Get();
    if (body == nullptr || !Prepare(*body)) {
        wheelsOnGround_ = 0;
        return;
    }
    const float dt = engine::Time::DeltaTime();
    const Inputs in = ReadInput();
    const bool anyInput = in.forward > 0 || in.back > 0 || in.steer != 0 || in.handbrake;
    if (body->IsSleeping()) {
        if (!anyInput) {  // parked: only the engine's state changes until someone drives
            throttle_ = brake_ = steerInput_ = 0;
            handbrake_ = false;
            RunGearbox(0, dt);
            return;
        }
        body->WakeUp();
    }

    const btRigidBody& chassis = *sim_->body;
    const btVector3 v = chassis.getLinearVelocity();
    Vec3 heading = transform().forward();
    heading.y = 0;
    const float headingLength = glm::length(heading);
    const float forwardSpeed =
        headingLength > 1e-4f ? glm::dot(FromBt(v), heading / headingLength) : 0.0f;
    speedKmh_ = forwardSpeed * 3.6f;

    Drive(*body, in, forwardSpeed, dt);

    sim_->raycaster.world = engine::PhysicsWorld::Current();
    sim_->raycaster.chassis = body;
    btRaycastVehicle& vehicle = *sim_->vehicle;
    vehicle.updateVehicle(dt);

    // Anti-roll bars: the more compressed side of an axle is lifted, the other pressed down.
    btRigidBody& mutableChassis = *sim_->body;
    const btVector3 up = mutableChassis.getCenterOfMassTransform().getBasis().getColumn(1);
    const btVector3 centre = mutableChassis.getCenterOfMassPosition();
    const float barStiffness = antiRoll * body->mass();
    wheelsOnGround_ = 0;
    for (int axle = 0; axle < 2; ++axle) {
        btWheelInfo& left = vehicle.getWheelInfo(axle * 2);
        btWheelInfo& right = vehicle.getWheelInfo(axle * 2 + 1);
        auto compression = [this](const btWheelInfo& w) {
            return w.m_raycastInfo.m_isInContact
                       ? suspensionRestLength - w.m_raycastInfo.m_suspensionLength
                       : 0.0f;
        };
        const float force = (compression(left) - compression(right)) * barStiffness;
        if (left.m_raycastInfo.m_isInContact) {
            mutableChassis.applyImpulse(up * (force * dt),
                                        left.m_raycastInfo.m_hardPointWS - centre);
            ++wheelsOnGround_;
        }
        if (right.m_raycastInfo.m_isInContact) {
            mutableChassis.applyImpulse(up * (-force * dt),
                                        right.m_raycastInfo.m_hardPointWS - centre);
            ++wheelsOnGround_;
        }
    }
    // In the air the car slowly levels itself, so it lands on its wheels after a jump; a car
    // come to rest on its side or roof stays there.
    const bool flying = mutableChassis.getLinearVelocity().length2() > kFlyingSpeed * kFlyingSpeed;
    if (wheelsOnGround_ == 0 && airStability > 0 && flying) {
        const btVector3 worldUp(0, 1, 0);
        const btVector3 w = mutableChassis.getAngularVelocity();
        const btVector3 tumble = w - worldUp * w.dot(worldUp);
        const float stiffness = 8.0f * airStability;
        const float damping = 3.0f * airStability;
        mutableChassis.setAngularVelocity(w +
                                          (up.cross(worldUp) * stiffness - tumble * damping) * dt);
    }
    // Keep the wheels' spin angles small.
    constexpr float kTurn = 2.0f * engine::math::kPi;
    for (int i = 0; i < 4; ++i) {
        btWheelInfo& w = vehicle.getWheelInfo(i);
        w.m_rotation = std::fmod(w.m_rotation, kTurn);
    }

    // Left by its driver and at rest on its wheels: held on the parking brake. The ray-cast
    // tyres answer each step's pull of gravity a step late, which lets a car creep down a slope
    // by centimetres a second; the brake takes this step's pull along the ground at once.
    const btVector3 rest = mutableChassis.getLinearVelocity();
    if (!controlEnabled && wheelsOnGround_ >= 3 && rest.length2() < kParkSpeed * kParkSpeed &&
        mutableChassis.getInvMass() > 0) {
        const btVector3 g = mutableChassis.getGravity();
        const btVector3 pull = g - up * g.dot(up);
        const btVector3 slide = rest - up * rest.dot(up);
        mutableChassis.applyCentralImpulse(-(pull * dt + slide) / mutableChassis.getInvMass());
    }
}

bool CarController::Prepare(Rigidbody& body) {
    btRigidBody* chassis = engine::BulletBody(body);
    if (chassis == nullptr || body.isKinematic() || !haveRest_) {
        sim_->vehicle.reset();
        sim_->body = nullptr;
        return false;
    }
    if (centerOfMass != appliedCenterOfMass_) {
        body.SetCenterOfMass(centerOfMass);
        appliedCenterOfMass_ = centerOfMass;
    }

    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = suspensionStiffness;
    tuning.m_suspensionCompression = suspensionCompression;
    tuning.m_suspensionDamping = suspensionRelaxation;
    tuning.m_maxSuspensionTravelCm = suspensionTravel * 100.0f;
    tuning.m_frictionSlip = grip;
    // Enough for one wheel to carry the whole car hard on a bump.
    tuning.m_maxSuspensionForce = body.mass() * kGravity * 4.0f;

    if (chassis != sim_->body || !sim_->vehicle) {
        sim_->body = chassis;
        sim_->vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, &sim_->raycaster);
        sim_->vehicle->setCoordinateSystem(0, 1, 2);  // x right, y up, z forward
        for (int i = 0; i < 4; ++i) {
            sim_->vehicle->addWheel(btVector3(0, 0, 0), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                    suspensionRestLength, wheelRadius, tuning, i < 2);
        }
        sim_->vehicle->resetSuspension();
    }

    // Designer values are live: applied to the wheels every step.
    const Vec3 com = body.centerOfMass();
    for (int i = 0; i < 4; ++i) {
        btWheelInfo& w = sim_->vehicle->getWheelInfo(i);
        const Vec3 mount =
            rest_[static_cast<std::size_t>(i)].position + Vec3(0, suspensionRestLength, 0);
        w.m_chassisConnectionPointCS = ToBt(mount - com);
        w.m_suspensionRestLength1 = suspensionRestLength;
        w.m_maxSuspensionTravelCm = tuning.m_maxSuspensionTravelCm;
        w.m_wheelsRadius = wheelRadius;
        w.m_suspensionStiffness = suspensionStiffness;
        w.m_wheelsDampingCompression = suspensionCompression;
        w.m_wheelsDampingRelaxation = suspensionRelaxation;
        w.m_maxSuspensionForce = tuning.m_maxSuspensionForce;
        w.m_rollInfluence = rollInfluence;
    }
    return true;
}

float CarController::TotalRatio(int g) const {
    // The final drive puts the redline at the top speed in top gear, and at reverseSpeedKmh in
    // reverse: engine radians per wheel radian.
    const float redline = maxRpm / kRadPerSecToRpm;
    const float radius = std::max(wheelRadius, 0.01f);
    if (g < 0) return redline * radius / std::max(reverseSpeedKmh / 3.6f, 0.1f);
    float share = 1.0f;
    if (!gearRatios.empty() && gearRatios.back() > 0.0f) {
        const auto index =
            static_cast<std::size_t>(std::clamp(g, 1, static_cast<int>(gearRatios.size())) - 1);
        share = gearRatios[index] / gearRatios.back();
    }
    return redline * radius / std::max(maxSpeedKmh / 3.6f, 0.1f) * share;
}

void CarController::RunGearbox(float forwardSpeed, float dt) {
    if (!engineRunning) {
        gear_ = 0;
        rpm_ = std::max(rpm_ - dt * maxRpm, 0.0f);  // winds down
        wheelRpmShare_ = 0;
        return;
    }
    const int gears = std::max(static_cast<int>(gearRatios.size()), 1);
    if (reversing_) {
        gear_ = -1;
    } else if (gear_ < 1 || gear_ > gears) {
        gear_ = 1;
    }
    const float wheelRpm = std::fabs(forwardSpeed) / std::max(wheelRadius, 0.01f) * kRadPerSecToRpm;
    const float span = std::max(maxRpm, 1.0f);

    shiftHold_ = std::max(shiftHold_ - dt, 0.0f);
    if (gear_ > 0 && shiftHold_ <= 0.0f) {
        const float x = wheelRpm * TotalRatio(gear_) / span;
        if (x > kUpshift && gear_ < gears) {
            ++gear_;
            shiftHold_ = kShiftHold;
        } else if (x < kDownshift && gear_ > 1) {
            --gear_;
            shiftHold_ = kShiftHold;
        }
    }
    wheelRpmShare_ = wheelRpm * TotalRatio(gear_) / span;
    // In first gear and reverse the clutch slips: the engine revs with the throttle.
    const float clutch =
        gear_ == 1 || gear_ == -1 ? idleRpm + throttle_ * (kLaunchRpm * maxRpm - idleRpm) : idleRpm;
    const float target = std::clamp(std::max(wheelRpmShare_ * span, clutch), idleRpm, maxRpm);
    rpm_ += (target - rpm_) * std::min(1.0f, dt * 12.0f);
}

void CarController::Drive(Rigidbody& body, const Inputs& in, float forwardSpeed, float dt) {
    btRaycastVehicle& vehicle = *sim_->vehicle;
    const float mass = body.mass();
    const float radius = std::max(wheelRadius, 0.01f);
    const float topSpeed = std::max(maxSpeedKmh / 3.6f, 0.1f);

    // Steering: less lock the faster the car goes.
    const float speedShare = engine::math::Clamp01(std::fabs(forwardSpeed) / topSpeed);
    const float lock = engine::math::Lerp(maxSteerAngle, highSpeedSteerAngle, speedShare);
    steerInput_ = in.steer;
    handbrake_ = in.handbrake;
    steerAngle_ = engine::math::MoveTowards(steerAngle_, in.steer * lock, steerSpeed * dt);
    const float steer = steerAngle_ * engine::math::kDeg2Rad;
    vehicle.setSteeringValue(steer, 0);
    vehicle.setSteeringValue(steer, 1);
    vehicle.setSteeringValue(0, 2);
    vehicle.setSteeringValue(0, 3);

    // "Back" brakes a car rolling forward and reverses a stopped one; "forward" the other way.
    if (reversing_) {
        if (in.forward > 0 && forwardSpeed > -kStopSpeed) reversing_ = false;
    } else if (in.back > 0 && in.forward == 0 && forwardSpeed < kStopSpeed) {
        reversing_ = true;
    }
    throttle_ = reversing_ ? in.back : in.forward;
    brake_ = reversing_ ? in.forward : in.back;
    if (brake_ > 0) throttle_ = 0;  // both pedals: the brake wins
    RunGearbox(forwardSpeed, dt);

    // Engine force at the ground, all wheels together, newtons.
    float drive = 0;
    float engineBrake = 0;
    if (engineRunning && gear_ != 0) {
        const float full = motorTorque * TotalRatio(gear_) / radius;  // at peak torque
        const float x = wheelRpmShare_;
        drive = throttle_ * full * TorqueCurve(std::max(x, rpm_ / maxRpm)) * Limiter(x);
        if (reversing_) drive = -drive;
        engineBrake = engineBraking * full * engine::math::Clamp01(x);
    }

    const float rolling = rollingResistance * mass * kGravity;  // all wheels together
    const float pedal = brake_ * brakeTorque / radius;          // per wheel
    const float handbrake = in.handbrake ? handbrakeTorque / radius : 0.0f;
    // A car nobody drives stands on its parking brake, whatever its speed when it was left.
    const bool hold =
        !controlEnabled || (throttle_ == 0 && brake_ == 0 && std::fabs(forwardSpeed) < kHoldSpeed);
    const float parking = hold ? mass * kGravity : 0.0f;  // per wheel: never the limit
    const float direction = drive >= 0 ? 1.0f : -1.0f;
    const float net = std::fabs(drive) > rolling ? drive - direction * rolling : 0.0f;

    for (int i = 0; i < 4; ++i) {
        const bool rear = i >= 2;
        // The handbrake takes the rear wheels off the drive.
        const float force = in.handbrake ? (rear ? 0.0f : net * 0.5f) : net * 0.25f;
        float resist = pedal + parking + (rear ? handbrake : 0.0f);
        if (force == 0) resist += 0.25f * (rolling + (throttle_ == 0 ? engineBrake : 0.0f));
        vehicle.applyEngineForce(force, i);
        vehicle.setBrake(force == 0 ? resist * dt : 0.0f, i);  // Bullet takes an impulse cap
        vehicle.getWheelInfo(i).m_frictionSlip =
            grip * (rear && in.handbrake ? handbrakeGrip : 1.0f);
    }

    // Air drag against the body's motion.
    btRigidBody& chassis = *sim_->body;
    const btVector3 v = chassis.getLinearVelocity();
    chassis.applyCentralImpulse(-v * (airResistance * v.length() * dt));
}

// ---------------------------------------------------------------------------------------------
// Wheel objects and sound

void CarController::Update() {
    UpdateWheelObjects();
    UpdateSound();
}

void CarController::UpdateWheelObjects() {
    if (!sim_->vehicle) return;
    const Transform& root = transform();
    const Vec3 origin = root.position();
    const Quat turn = root.rotation();
    for (int i = 0; i < 4; ++i) {
        Transform* wheel = Wheel(i);
        if (wheel == nullptr) continue;
        const btWheelInfo& w = sim_->vehicle->getWheelInfo(i);
        const WheelRest& rest = rest_[static_cast<std::size_t>(i)];
        const float drop = w.m_raycastInfo.m_suspensionLength - suspensionRestLength;
        const Vec3 hub = rest.position - Vec3(0, drop, 0);
        const Quat spin =
            engine::math::AngleAxis(w.m_rotation * engine::math::kRad2Deg, engine::math::kRight);
        const Quat steer =
            engine::math::AngleAxis(w.m_steering * engine::math::kRad2Deg, engine::math::kUp);
        wheel->SetPositionAndRotation(origin + turn * hub, turn * (steer * spin * rest.rotation));
    }
}

void CarController::UpdateSound() {
    engine::AudioSource* sound = engineSound.Get();
    if (sound == nullptr || !sound->isActiveAndEnabled()) return;
    if (!engineRunning) {
        if (sound->isPlaying()) sound->Stop();
        return;
    }
    const float span = std::max(maxRpm - idleRpm, 1.0f);
    const float x = engine::math::Clamp01((rpm_ - idleRpm) / span);
    sound->pitch = engine::math::Lerp(idlePitch, redlinePitch, x);
    sound->volume = engineVolume * (0.55f + 0.45f * throttle_);
    if (!sound->isPlaying() && sound->clip) {
        sound->loop = true;
        sound->Play();
    }
}

// ---------------------------------------------------------------------------------------------
// Queries

Vec3 CarController::velocity() const {
    const Rigidbody* body = body_.Get();
    return body != nullptr ? body->velocity() : Vec3(0.0f);
}

float CarController::speedKmh() const {
    Vec3 heading = transform().forward();
    heading.y = 0;
    const float length = glm::length(heading);
    if (length < 1e-4f) return 0.0f;
    return glm::dot(velocity(), heading / length) * 3.6f;
}

}  // namespace kits
