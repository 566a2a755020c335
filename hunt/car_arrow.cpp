/*
 * Start takes the car's transform from the hunt controller and fixes the offset; FixedUpdate then
 * copies the car's position and yaw on each physics step.
 */
#include "hunt/car_arrow.hpp"

#include "hunt/game_controller2.hpp"

namespace game {

using namespace engine;

void CarArrow::Reflect(TypeBuilder<CarArrow>& t) {
    t.Field(ENGINE_NAMED(&CarArrow::offsetY))
        .Field(ENGINE_NAMED(&CarArrow::target), FieldRole::Code)
        .Field(ENGINE_NAMED(&CarArrow::offset), FieldRole::Code);
}

void CarArrow::Start() {
    GameController2* controller = GameController2::Instance();
    if (controller == nullptr) return;
    offset = Vec3(0, offsetY, 0);
    target = &controller->playerCar->transform();
}

void CarArrow::FixedUpdate() {
    const Transform* car = target.Get();
    if (car == nullptr) return;  // no hunt controller, or its car is gone
    // Only yaw is copied, so the marker stays level when the car pitches or rolls.
    transform().SetPositionAndRotation(car->position() + offset,
                                       math::Euler(0, car->eulerAngles().y, 0));
}

}  // namespace game
