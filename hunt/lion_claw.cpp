/*
 * Runs a short image sequence whenever its object is enabled. After one, two and three equal
 * delays its own image shows, hides and shows again; `image` must hold two entries, switched on at
 * the first and third.
 */
#include "hunt/lion_claw.hpp"

namespace game {

using namespace engine;

void LionClaw::Reflect(TypeBuilder<LionClaw>& t) {
    t.Field(ENGINE_NAMED(&LionClaw::image))
        .Field(ENGINE_NAMED(&LionClaw::redImage), FieldRole::Code)
        .Field(ENGINE_NAMED(&LionClaw::delay), FieldRole::Code);
}

void LionClaw::OnEnable() {
    redImage = GetComponent<Image>();
    StartCoroutine(Claw(), "Claw");
    redImage->SetEnabled(false);
}

Routine LionClaw::Claw() {
    co_await WaitForSeconds(delay);
    redImage->SetEnabled(true);
    image[0]->SetActive(true);
    co_await WaitForSeconds(delay);
    redImage->SetEnabled(false);
    co_await WaitForSeconds(delay);
    image[1]->SetActive(true);
    redImage->SetEnabled(true);
}

}  // namespace game
