/*
 * Passes one shared material to the renderer of each listed part, so a later call with another
 * material repaints the same set.
 */
#include "hunt/car_settings_level.hpp"

#include "engine/render/renderer.hpp"

namespace game {

using namespace engine;

void CarSettingsLevel::Reflect(TypeBuilder<CarSettingsLevel>& t) {
    t.Field(ENGINE_NAMED(&CarSettingsLevel::colorableParts))
        .Method(ENGINE_NAMED(&CarSettingsLevel::InitMaterial));
}

void CarSettingsLevel::InitMaterial(const std::shared_ptr<Material>& mat) {
    for (const Ref<Transform>& part : colorableParts) {
        Transform* t = part.Get();
        // An empty reference skips only that part.
        if (t == nullptr) continue;
        if (Renderer* renderer = t->gameObject().GetComponent<Renderer>())
            renderer->SetMaterial(mat);
    }
}

}  // namespace game
