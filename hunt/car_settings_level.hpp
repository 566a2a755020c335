// Paints the parts of a car with one material: the colour chosen in the garage.
#pragma once
#include <memory>

#include "engine/core/reflect.hpp"
#include "engine/render/material.hpp"

namespace game {

class CarSettingsLevel : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<CarSettingsLevel>& t);

    engine::List<engine::Ref<engine::Transform>> colorableParts;

    /// Sets the material of every part that has a renderer to `mat`; other parts are skipped.
    void InitMaterial(const std::shared_ptr<engine::Material>& mat);
};

}  // namespace game
