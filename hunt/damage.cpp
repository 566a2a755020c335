/*
 * Relays a touch by a collider tagged PlayerFPS to GetAnimal of the Enemy2 on rootObject, ignoring
 * other colliders.
 */
#include "hunt/damage.hpp"

#include "hunt/enemy2.hpp"

namespace game {

using namespace engine;

void Damage::Reflect(TypeBuilder<Damage>& t) { t.Field(ENGINE_NAMED(&Damage::rootObject)); }

void Damage::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("PlayerFPS")) return;
    Ref<Enemy2>(rootObject->GetComponent<Enemy2>())->GetAnimal();
}

}  // namespace game
