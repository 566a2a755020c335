// The minimap: keeps its camera above the player, turned with the player's heading, shows the
// player's indicator, and shows the car at its place when near or on a ring around the player,
// on the car's side, when far.
#pragma once
#include <vector>

#include "engine/core/reflect.hpp"

namespace game {

class MiniMap : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<MiniMap>& t);

    MiniMap();
    ~MiniMap() override;
    MiniMap(const MiniMap&) = delete;
    MiniMap& operator=(const MiniMap&) = delete;
    /// Every minimap that exists, in the order they were made (markers look here instead of
    /// walking every object of the scene).
    [[nodiscard]] static const std::vector<MiniMap*>& All() noexcept;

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
