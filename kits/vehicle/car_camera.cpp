/*
 * Runs a chase camera as four damped springs: heading, position, look point and ground lift. Snap
 * seeds them from the car and LateUpdate steps them once a frame. The heading goes first because
 * the wanted position is built from it, and the lift last because it corrects the finished
 * position. Clearing followed_ is how the other methods ask for a fresh Snap.
 */
#include "kits/vehicle/car_camera.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/physics/physics_world.hpp"

namespace kits {

using engine::Transform;
using engine::Vec3;
namespace math = engine::math;

namespace {

constexpr float kLookSmoothTime = 0.1f;  // seconds
constexpr float kLiftSmoothTime = 0.1f;  // seconds
constexpr float kLiftProbe = 5.0f;       // the ground is looked for this far above the camera

// Unit vector on the ground plane, opposite to the heading: yaw 0 gives (0, 0, -1), yaw 90 gives
// (-1, 0, 0).
Vec3 Behind(float yawDegrees) {
    const float yaw = yawDegrees * math::kDeg2Rad;
    return -Vec3(std::sin(yaw), 0.0f, std::cos(yaw));
}

}  // namespace

void CarCamera::Reflect(engine::TypeBuilder<CarCamera>& t) {
    t.Field(ENGINE_NAMED(&CarCamera::target))
        .Field(ENGINE_NAMED(&CarCamera::distance))
        .Field(ENGINE_NAMED(&CarCamera::height))
        .Field(ENGINE_NAMED(&CarCamera::lookHeight))
        .Field(ENGINE_NAMED(&CarCamera::lookAhead))
        .Field(ENGINE_NAMED(&CarCamera::positionSmoothTime))
        .Field(ENGINE_NAMED(&CarCamera::rotationSmoothTime))
        .Field(ENGINE_NAMED(&CarCamera::groundClearance));
}

void CarCamera::OnEnable() {
    followed_ = nullptr;  // in place again at the next frame
}

void CarCamera::SetTarget(Transform* car) {
    target = car;
    followed_ = nullptr;
    if (car != nullptr) Snap(*car);
}

// On false `degrees` is left untouched, so callers load it with their fallback first.
bool CarCamera::Yaw(const Transform& car, float& degrees) {
    const Vec3 f = car.forward();
    if (f.x * f.x + f.z * f.z < 1e-6f) return false;  // pointing straight up or down: keep it
    degrees = std::atan2(f.x, f.z) * math::kRad2Deg;
    return true;
}

Vec3 CarCamera::LookPoint(const Transform& car) const {
    if (const Transform* anchor = anchor_.Get()) return anchor->position();
    return car.position() + Vec3(0, lookHeight, 0);
}

Vec3 CarCamera::CarVelocity() const {
    const engine::Rigidbody* body = body_.Get();
    return body != nullptr ? body->velocity() : Vec3(0.0f);
}

void CarCamera::Snap(Transform& car) {
    followed_ = &car;
    anchor_ = car.Find("CameraAnchor");
    body_ = car.gameObject().GetComponent<engine::Rigidbody>();
    // The fallback heading for a car that points straight up or down; it must be set before
    // position_ is worked out from it.
    yaw_ = 0;
    (void)Yaw(car, yaw_);
    yawVelocity_ = 0;
    position_ = car.position() + Behind(yaw_) * distance + Vec3(0, height, 0);
    velocity_ = Vec3(0.0f);
    look_ = LookPoint(car);
    lookVelocity_ = Vec3(0.0f);
    lift_ = 0;
    liftVelocity_ = 0;
    transform().SetPositionAndRotation(position_, math::LookRotation(look_ - position_));
}

void CarCamera::LateUpdate() {
    Transform* car = target.Get();
    if (car == nullptr) return;
    // Also catches a `target` assigned directly, without SetTarget.
    if (followed_.Get() != car) Snap(*car);
    const float dt = engine::Time::DeltaTime();
    if (!(dt > 0.0f)) return;

    // Heading: the car's yaw through a spring, the short way round.
    float carYaw = yaw_;
    if (Yaw(*car, carYaw)) {
        // Damping the wrapped difference avoids the jump at 360: with the car at 10 and the camera
        // at 350 the offset is -20, not 340.
        const float offset = math::DeltaAngle(carYaw, yaw_);
        yaw_ = carYaw + math::SmoothDamp(offset, 0.0f, yawVelocity_, rotationSmoothTime, dt);
    }

    // Position: the spring is led by the car's velocity so it settles on the point itself.
    const Vec3 v = CarVelocity();
    const Vec3 wanted = car->position() + Behind(yaw_) * distance + Vec3(0, height, 0);
    position_ = math::SmoothDamp(position_, wanted + v * positionSmoothTime, velocity_,
                                 positionSmoothTime, dt);
    // The kLookSmoothTime share cancels the spring's own lag: at 20 units/s the goal is 8 units
    // ahead and the look point settles 6 ahead.
    const Vec3 lookWanted = LookPoint(*car) + v * (lookAhead + kLookSmoothTime);
    look_ = math::SmoothDamp(look_, lookWanted, lookVelocity_, kLookSmoothTime, dt);

    // Never below the ground (a hill behind the car).
    float liftWanted = 0;
    if (const auto* world = engine::PhysicsWorld::Current()) {
        // Starting above the camera finds ground that already covers it; the car's own body is
        // left out so that it cannot lift the camera.
        const auto hit = world->Raycast(position_ + Vec3(0, kLiftProbe, 0), Vec3(0, -1, 0),
                                        kLiftProbe + groundClearance, engine::kAllLayers,
                                        engine::QueryTriggers::Ignore, {.body = body_.Get()});
        if (hit) liftWanted = std::max(0.0f, hit->point.y + groundClearance - position_.y);
    }
    lift_ = math::SmoothDamp(lift_, liftWanted, liftVelocity_, kLiftSmoothTime, dt);
    // The floor equals the ground height minus position_.y: for ground 1 unit above, liftWanted is
    // 1.8 and at least 1.0 applies at once, while the spring eases in the rest.
    lift_ = std::max(lift_, liftWanted - groundClearance);  // never inside the ground

    const Vec3 at = position_ + Vec3(0, lift_, 0);
    const Vec3 view = look_ - at;
    // A view this short gives no usable direction, so the last rotation stays.
    if (math::SqrMagnitude(view) < 1e-8f) {
        transform().SetPosition(at);
        return;
    }
    transform().SetPositionAndRotation(at, math::LookRotation(view));
}

}  // namespace kits
