// The claw-mark overlay: on each enabling a red tint flashes and two claw marks appear, half a
// second apart.
#pragma once
#include "engine/core/reflect.hpp"
#include "engine/ui/widgets.hpp"

namespace game {

class LionClaw : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<LionClaw>& t);

    engine::List<engine::Ref<engine::GameObject>> image;  // the claw marks; 0 and 1 are used

    void OnEnable() override;

private:
    engine::Routine Claw();

    engine::Ref<engine::Image> redImage;
    float delay = 0.5f;  // seconds of game time between the steps
};

}  // namespace game
