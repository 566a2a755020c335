#include "hunt/enemy_icon.hpp"

#include "engine/core/prefetch.hpp"
#include "engine/scene/blueprint.hpp"
#include "hunt/game_controller2.hpp"
#include "hunt/mini_map.hpp"

namespace game {

using namespace engine;

namespace {
constexpr float kIndicatorHeight = 250;
constexpr int kFramesPerPlacement = 3;

// The scene's minimap. A scene being created enables its objects one after another, so the
// minimap counts when it is set to be active, whether or not its turn has come yet. The
// minimaps keep a list of themselves: no walk over every object for each marker.
MiniMap* FindMiniMap() {
    for (MiniMap* map : MiniMap::All()) {
        if (!map->enabled() || map->IsDestroyed()) continue;
        bool active = true;
        for (const Transform* t = &map->transform(); t != nullptr && active; t = t->parent()) {
            active = t->gameObject().activeSelf();
        }
        if (active) return map;
    }
    return nullptr;
}
}  // namespace

void EnemyIcon::Reflect(TypeBuilder<EnemyIcon>& t) {
    t.Field(ENGINE_NAMED(&EnemyIcon::iconPrefabNear))
        .Field(ENGINE_NAMED(&EnemyIcon::iconPrefabFar))
        .Field(ENGINE_NAMED(&EnemyIcon::objectsDistance))
        .Field(ENGINE_NAMED(&EnemyIcon::maxDistance))
        .Field(ENGINE_NAMED(&EnemyIcon::miniMap), FieldRole::Code)
        .Field(ENGINE_NAMED(&EnemyIcon::indicatorNear), FieldRole::Code)
        .Field(ENGINE_NAMED(&EnemyIcon::indicatorFar), FieldRole::Code)
        .Field(ENGINE_NAMED(&EnemyIcon::counter), FieldRole::Code)
        .Method(ENGINE_NAMED(&EnemyIcon::OnDead));
}

void EnemyIcon::OnEnable() {
    miniMap = FindMiniMap();
    if (miniMap) {
        StartCoroutine(CreateIndicators(), "CreateIndicators");
    } else {
        Destroy(*this);
    }
}

Routine EnemyIcon::CreateIndicators() {
    co_await WaitForSeconds(1.0f);
    indicatorNear = Instantiate(iconPrefabNear, Vec3(0.0f), math::Identity());
    m_transformIndicatorNear = indicatorNear->transform();
    if (iconPrefabFar) {
        indicatorFar = Instantiate(iconPrefabFar, Vec3(0.0f), math::Identity());
        m_transformIndicatorFar = indicatorFar->transform();
        farAhead_ = indicatorFar.Get();
    }
}

// Between placements only the near indicator's handle is looked at. A placement looks at both
// handles (which carry the indicators' active flags) and mostly moves the far indicator (the
// near one only for the few animals close to the player): in a big herd those are waits on
// memory, asked for ahead.
void EnemyIcon::PrefetchUpdate() const noexcept {
    indicatorNear.PrefetchEntry();
    if (counter + 1 < kFramesPerPlacement) return;
    indicatorFar.PrefetchEntry();
    if (farAhead_ != nullptr) Prefetch(&farAhead_->transform(), Transform::kHotBytes);
}

void EnemyIcon::Update() {
    const MiniMap* map = miniMap.Get();
    if (map == nullptr || !indicatorNear) return;
    if (++counter < kFramesPerPlacement) return;
    counter = 0;

    // Outside a hunt level there is no player to measure from: the marker shows nothing.
    GameController2* controller = GameController2::Instance();
    if (controller == nullptr) {
        Show(indicatorFar, false);
        Show(indicatorNear, false);
        return;
    }
    const bool inCar = controller->playerInCar;
    const Transform& reference = inCar ? *map->playerCarTransform : *map->playerFpsTransform;
    const Transform& playerIndicator =
        inCar ? *map->playerCarIndicatorTransformNear : *map->playerFpsIndicatorTransform;

    const Vec3 animal = transform().position();
    const Vec3 d = animal - reference.position();
    const float q = math::SqrMagnitude(d);
    if (q < objectsDistance * objectsDistance) {
        Show(indicatorFar, false);
        Show(indicatorNear, true);
        Transform& near = *m_transformIndicatorNear;
        const Vec3 euler = near.eulerAngles();
        near.SetPositionAndRotation(Vec3(animal.x, kIndicatorHeight, animal.z),
                                    math::Euler(90, euler.y, euler.z));
    } else if (q < maxDistance * maxDistance) {
        Show(indicatorFar, true);
        Show(indicatorNear, false);
        Vec3 p = playerIndicator.position() + objectsDistance * math::Normalized(d);
        p.y = playerIndicator.position().y;
        if (Transform* far = m_transformIndicatorFar.Get()) {
            far->SetPosition(p);
            far->LookAt(playerIndicator);
        }
    } else {
        Show(indicatorFar, false);
        Show(indicatorNear, false);
    }
}

void EnemyIcon::OnDead() {
    if (GameObject* far = indicatorFar.Get()) Destroy(*far);
    if (GameObject* near = indicatorNear.Get()) Destroy(*near);
    SetEnabled(false);
}

void EnemyIcon::Show(const Ref<GameObject>& indicator, bool shown) {
    GameObject::SetActive(indicator, shown);
}

}  // namespace game
