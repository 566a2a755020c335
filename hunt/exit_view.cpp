/*
 * On the frame the controller's in-car flag drops, turns the walker to the car's heading by
 * handing its motor the difference from its present yaw and pitch.
 */
#include "hunt/exit_view.hpp"

#include <cmath>

#include "hunt/game_controller2.hpp"
#include "kits/weapons/fps_motor.hpp"

namespace game {

using namespace engine;

void ExitView::Reflect(TypeBuilder<ExitView>&) {}

void ExitView::Update() {
    GameController2* c = GameController2::Instance();
    if (c == nullptr) return;
    const bool inCar = c->playerInCar;
    if (wasInCar_ && !inCar && c->playerCar && c->playerFirstPerson) {
        if (auto* motor = c->playerFirstPerson->GetComponent<kits::FirstPersonMotor>()) {
            const Vec3 ahead = c->playerCar->transform().forward();
            // A car standing nearly on its nose or tail has no usable horizontal heading, so the
            // view stays.
            if (std::fabs(ahead.x) + std::fabs(ahead.z) > 1e-3f) {
                const float yaw = glm::degrees(std::atan2(ahead.x, ahead.z));
                motor->SetLookInput({math::DeltaAngle(motor->yaw(), yaw), -motor->pitch()});
            }
        }
    }
    wasInCar_ = inCar;
}

}  // namespace game
