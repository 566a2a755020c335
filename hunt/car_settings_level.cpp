#include "hunt/car_settings_level.hpp"

#include "engine/render/renderer.hpp"

namespace game {

using namespace engine;

void CarSettingsLevel::Reflect(TypeBuilder<CarSettingsLevel>& t) {
    t.Field("colorableParts", &CarSettingsLevel::colorableParts)
        .Method("InitMaterial", &CarSettingsLevel::InitMaterial);
}

void CarSettingsLevel::InitMaterial(const std::shared_ptr<Material>& mat) {
    for (const Ref<Transform>& part : colorableParts) {
        Transform* t = part.Get();
        if (t == nullptr) continue;
        if (Renderer* renderer = t->gameObject().GetComponent<Renderer>())
            renderer->SetMaterial(mat);
    }
}

}  // namespace game
