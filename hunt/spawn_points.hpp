// The herd and its spawn points: scatters the animals over distinct spawn points when the level
// starts, and brings each collected animal back 5 s later at the point farthest from the player.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {

class SpawnPoints : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<SpawnPoints>& t);

    engine::Ref<engine::Transform> animals;  // its direct children are the herd

    engine::List<engine::Ref<engine::Transform>> spawnPoints;  // this object's direct children
    engine::List<engine::Ref<engine::Transform>> animalList;   // the direct children of `animals`

    void Awake() override;
    void Start() override;

    /// The world position of the spawn point farthest from `player` (the first of equals);
    /// (0, 0, 0) when none lies farther than 0.
    [[nodiscard]] engine::Vec3 GetFarSpawnPoint(engine::Ref<engine::Transform> player) const;

private:
    /// Waits the revival delay, then reactivates `animal` and revives its Enemy2.
    engine::Routine Resurrection(engine::Ref<engine::GameObject> animal);

    engine::List<engine::Ref<engine::Transform>> spawnPointsTmp;
    engine::List<engine::Ref<engine::Transform>> animalListTmp;
    float resurrectionDelay = 5;  // seconds of game time
};

}  // namespace game
