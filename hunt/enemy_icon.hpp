// An animal's minimap marker: a near indicator at the animal's own map position when it is
// close to the player, a far indicator on a ring around the player's indicator (on the animal's
// side, facing the player) when it is farther, nothing beyond the maximum distance.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {

class MiniMap;

class EnemyIcon : public engine::Behaviour {
    // Declared in the order a frame reads them: every frame reads the object's first two cache
    // lines, a placement nothing more of it.
private:
    int counter = 0;
    engine::Ref<MiniMap> miniMap;
    engine::Ref<engine::GameObject> indicatorNear;
    engine::Ref<engine::GameObject> indicatorFar;
    engine::Ref<engine::Transform> m_transformIndicatorNear;
    engine::Ref<engine::Transform> m_transformIndicatorFar;

public:
    float objectsDistance = 0;  // world units: near radius and ring radius
    float maxDistance = 0;      // world units: nothing shown beyond

private:
    const engine::GameObject* farAhead_ = nullptr;  // as created: only asked for ahead, never read

public:
    static void Reflect(engine::TypeBuilder<EnemyIcon>& t);

    engine::TemplateRef iconPrefabNear;
    engine::TemplateRef iconPrefabFar;  // optional

    /// Creates a fresh pair of indicators 1 s later (on creation and on every revival); without
    /// a minimap in the scene the marker removes itself.
    void OnEnable() override;
    void Update() override;
    void PrefetchUpdate() const noexcept override;

    /// The animal was collected: its indicators go and the marker rests until re-enabled.
    void OnDead();

private:
    engine::Routine CreateIndicators();
    void Show(const engine::Ref<engine::GameObject>& indicator, bool shown);
};

}  // namespace game
