/*
 * Shows the enter-car button when a collider with the player's tag enters the trigger and hides it
 * when one leaves. Both events go through ShowEnterButton, which does nothing for other colliders
 * or without a controller.
 */
#include "hunt/car_entrance.hpp"

#include "hunt/game_controller2.hpp"

namespace game {

using namespace engine;

void CarEntrance::Reflect(TypeBuilder<CarEntrance>& t) {
    t.Field(ENGINE_NAMED(&CarEntrance::playerTag), FieldRole::Code);
}

void CarEntrance::OnTriggerEnter(Collider& other) { ShowEnterButton(other, true); }

void CarEntrance::OnTriggerExit(Collider& other) { ShowEnterButton(other, false); }

void CarEntrance::ShowEnterButton(const Collider& other, bool shown) {
    if (!other.gameObject().CompareTag(playerTag)) return;
    GameController2* controller = GameController2::Instance();
    if (controller == nullptr) return;
    controller->enterCarBtn->SetActive(shown);
}

}  // namespace game
