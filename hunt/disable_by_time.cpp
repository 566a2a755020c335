#include "hunt/disable_by_time.hpp"

namespace game {

using namespace engine;

void DisableByTime::Reflect(TypeBuilder<DisableByTime>& t) {
    t.Field(ENGINE_NAMED(&DisableByTime::delay));
}

void DisableByTime::OnEnable() {
    // Deactivating the object stops the wait; dropping a wait left from an earlier enabling of
    // the component alone keeps the rule of a fresh full delay for every enabling.
    StopAllCoroutines();
    StartCoroutine(DisableLater(), "DisableLater");
}

Routine DisableByTime::DisableLater() {
    co_await WaitForSeconds(delay);
    gameObject().SetActive(false);
}

}  // namespace game
