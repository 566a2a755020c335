// The minimap: keeps its camera above the player, turned with the player's heading, shows the
// player's indicator, and shows the car at its place when near or on a ring around the player,
// on the car's side, when far.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {

class MiniMap : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<MiniMap>& t);

    engine::Ref<engine::Transform> playerFpsIndicatorTransform;
    engine::Ref<engine::Transform>
        playerCarIndicatorTransformNear;  // also the player's while driving
    engine::Ref<engine::Transform> playerCarIndicatorTransformFar;
    engine::Ref<engine::Transform> miniMapCamera;
    float carDistance = 0;  // world units: near radius and ring radius

    engine::Ref<engine::Transform> playerFpsTransform;  // the on-foot player's first child
    engine::Ref<engine::Transform> playerCarTransform;

    void Start() override;
    void Update() override;
};

}  // namespace game
