// The driving gauges and the GPS arrow.
//   Speedometr  needle of the speedometer: the car's ground speed, refreshed every third frame
//   Tachometr   needle of the tachometer: the engine speed of the player's car
//   GPSArrow    a marker 70 units above the player that turns with the player
#pragma once
#include <optional>

#include "engine/core/reflect.hpp"
#include "engine/render/renderer.hpp"

namespace kits {
class CarController;
}

namespace game {

/// The needle's angle in degrees for `value` of `top` between the two stops; `top` ≤ 0 gives
/// nothing (the needle stays where it is).
[[nodiscard]] std::optional<float> NeedleAngle(float value, float top, int minAngle, int maxAngle);

class Speedometr : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Speedometr>& t);

    float currentSpeed = 0;  // km/h
    float topSpeed = 150;    // km/h
    int minAnglePointer = -90;
    int maxAnglePointer = 180;
    engine::Ref<engine::SpriteRenderer> image;
    int showSpeedCounter = 0;
    engine::Ref<engine::Transform> car;

    void Start() override;
    void Update() override;
};

class Tachometr : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<Tachometr>& t);

    float currentRPM = 0;
    float topRPM = 8000;
    int minAnglePointer = -90;
    int maxAnglePointer = 180;
    engine::Ref<engine::SpriteRenderer> image;

    void Start() override;
    void Update() override;

private:
    engine::Ref<kits::CarController> engine_;  // the player's car, which feeds currentRPM
};

class GPSArrow : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<GPSArrow>& t);

    engine::Ref<engine::Transform> player;
    engine::Quat rot{1, 0, 0, 0};

    void Start() override;
    void LateUpdate() override;
};

}  // namespace game
