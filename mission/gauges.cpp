/*
 * Turns the speed and engine revs of the player's car into needle rotations and keeps a marker
 * above the player. The scripts look the car up in Start, through the GameController on the object
 * tagged MAIN, and work from the stored reference afterwards. Both needles share one path:
 * NeedleAngle maps the reading to a clamped angle and PointNeedle writes it as a local rotation.
 * The marker instead copies its target's pose late in the frame.
 */
#include "mission/gauges.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/physics/rigidbody.hpp"
#include "kits/vehicle/car_controller.hpp"
#include "mission/game_controller.hpp"

namespace game {

using namespace engine;

namespace {
constexpr float kMsToKmh = 3.6f;
constexpr float kArrowHeight = 70;  // world units above the player

// The angle is negated on its way into the z rotation, so an angle of 45 sets z to -45.
void PointNeedle(Transform& needle, float value, float top, int minAngle, int maxAngle) {
    if (const std::optional<float> angle = NeedleAngle(value, top, minAngle, maxAngle))
        needle.SetLocalRotation(math::Euler(Vec3(0, 0, -*angle)));
}

// Null when nothing is tagged MAIN or the tagged object has no GameController; both callers that
// need the car and the marker test for it.
GameController* MissionController() {
    GameObject* main = FindWithTag("MAIN");
    return main != nullptr ? main->GetComponent<GameController>() : nullptr;
}
}  // namespace

// Linear between the stops, with the sign of the value dropped. With the default stops -90 and
// 180, 75 of 150 gives t = 0.5 and -90 + 270 * 0.5 = 45; 200 of 150 is clamped to 180.
std::optional<float> NeedleAngle(float value, float top, int minAngle, int maxAngle) {
    // The negated comparison also turns away a NaN top, which `top <= 0` would let through.
    if (!(top > 0)) return std::nullopt;  // no scale: nothing to show, nothing to divide by
    const float t = std::clamp(std::fabs(value) / top, 0.0f, 1.0f);
    return static_cast<float>(minAngle) + (static_cast<float>(maxAngle - minAngle)) * t;
}

// ---------------------------------------------------------------------------------------------
// Speedometr

void Speedometr::Reflect(TypeBuilder<Speedometr>& t) {
    t.Field(ENGINE_NAMED(&Speedometr::currentSpeed), FieldRole::Code)
        .Field(ENGINE_NAMED(&Speedometr::topSpeed))
        .Field(ENGINE_NAMED(&Speedometr::minAnglePointer))
        .Field(ENGINE_NAMED(&Speedometr::maxAnglePointer))
        .Field(ENGINE_NAMED(&Speedometr::image), FieldRole::Code)
        .Field(ENGINE_NAMED(&Speedometr::showSpeedCounter), FieldRole::Code)
        .Field(ENGINE_NAMED(&Speedometr::car), FieldRole::Code);
}

void Speedometr::Start() {
    image = GetComponent<SpriteRenderer>();
    const GameController* controller = MissionController();
    if (controller != nullptr && controller->playerCar) car = &controller->playerCar->transform();
}

void Speedometr::Update() {
    showSpeedCounter += 1;
    // The counter reaches 3 on every third call, and only then is the speed sampled. The needle is
    // still set each frame, from the last sample.
    if (showSpeedCounter > 2) {
        showSpeedCounter = 0;
        Transform& c = *car;
        if (const auto* body = c.gameObject().GetComponent<Rigidbody>()) {
            // Ground speed in the car's own frame: climbing or falling does not count.
            const Vec3 v = body->velocity();
            // Only motion along the car's own up axis is dropped. For example, 3 m/s forward and 4
            // m/s sideways make 5 m/s, shown as 18 km/h.
            const float along = glm::dot(v, c.forward());
            const float side = glm::dot(v, c.right());
            currentSpeed = std::sqrt(along * along + side * side) * kMsToKmh;
        }
    }
    PointNeedle(transform(), currentSpeed, topSpeed, minAnglePointer, maxAnglePointer);
}

// ---------------------------------------------------------------------------------------------
// Tachometr

void Tachometr::Reflect(TypeBuilder<Tachometr>& t) {
    t.Field(ENGINE_NAMED(&Tachometr::currentRPM))
        .Field(ENGINE_NAMED(&Tachometr::topRPM))
        .Field(ENGINE_NAMED(&Tachometr::minAnglePointer))
        .Field(ENGINE_NAMED(&Tachometr::maxAnglePointer))
        .Field(ENGINE_NAMED(&Tachometr::image), FieldRole::Code);
}

void Tachometr::Start() {
    image = GetComponent<SpriteRenderer>();
    const GameController* controller = MissionController();
    if (controller != nullptr && controller->playerCar)
        engine_ = controller->playerCar->GetComponent<kits::CarController>();
}

void Tachometr::Update() {
    // Without a controller the needle shows whatever currentRPM already holds.
    if (const kits::CarController* motor = engine_.Get()) currentRPM = motor->engineRpm();
    PointNeedle(transform(), currentRPM, topRPM, minAnglePointer, maxAnglePointer);
}

// ---------------------------------------------------------------------------------------------
// GPSArrow

void GPSArrow::Reflect(TypeBuilder<GPSArrow>& t) {
    t.Field(ENGINE_NAMED(&GPSArrow::player)).Field(ENGINE_NAMED(&GPSArrow::rot), FieldRole::Code);
}

void GPSArrow::Start() {
    // The marker's own starting rotation must be stored before the first LateUpdate overwrites it.
    rot = transform().rotation();
    // Left unset, the arrow follows the car the level kept.
    if (!player) {
        const GameController* controller = MissionController();
        if (controller != nullptr && controller->playerCar)
            player = &controller->playerCar->transform();
    }
}

void GPSArrow::LateUpdate() {
    const Transform& followed = *player;
    // The height is added in world axes, so a tilted car does not swing the marker aside. The
    // stored rotation is the right-hand factor, so it applies in the player's frame and turns with
    // it.
    transform().SetPositionAndRotation(followed.position() + Vec3(0, kArrowHeight, 0),
                                       followed.rotation() * rot);
}

}  // namespace game
