// Clears the tags of listed objects when the scene is created, so lookups by tag pass them by.
#pragma once
#include <string>

#include "engine/core/reflect.hpp"

namespace game {

class InteractiveTagSetter : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<InteractiveTagSetter>& t);

    engine::List<engine::Ref<engine::Transform>> objects;

    void Awake() override;

private:
    std::string gameObjectTag = "Untagged";
};

}  // namespace game
