/*
 * Collects spawn points and animals from the children of two transforms, scatters the animals, and
 * later finds far points and revives animals after a delay. Awake fills lasting lists and working
 * copies; Start draws random pairs and removes them from the copies, so the lasting lists stay
 * whole for later searches.
 */
#include "hunt/spawn_points.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "hunt/enemy2.hpp"

namespace game {

using namespace engine;

void SpawnPoints::Reflect(TypeBuilder<SpawnPoints>& t) {
    t.Field(ENGINE_NAMED(&SpawnPoints::animals))
        .Field(ENGINE_NAMED(&SpawnPoints::spawnPoints), FieldRole::Code)
        .Field(ENGINE_NAMED(&SpawnPoints::animalList), FieldRole::Code)
        .Field(ENGINE_NAMED(&SpawnPoints::spawnPointsTmp), FieldRole::Code)
        .Field(ENGINE_NAMED(&SpawnPoints::animalListTmp), FieldRole::Code)
        .Field(ENGINE_NAMED(&SpawnPoints::resurrectionDelay), FieldRole::Code)
        .Method(ENGINE_NAMED(&SpawnPoints::GetFarSpawnPoint))
        .Method(ENGINE_NAMED(&SpawnPoints::Resurrection));
}

void SpawnPoints::Awake() {
    for (Transform* point : transform().children()) {
        spawnPoints.push_back(point);
        spawnPointsTmp.push_back(point);
    }
    for (Transform* animal : animals->children()) {
        animalList.push_back(animal);
        animalListTmp.push_back(animal);
    }
}

void SpawnPoints::Start() {
    if (animalListTmp.Count() > spawnPointsTmp.Count()) {
        Log::Warning(
            "{0} has {1} animals but only {2} spawn points: the rest stay where they stand",
            gameObject().Path(), animalListTmp.Count(), spawnPointsTmp.Count());
    }
    while (!animalListTmp.empty() && !spawnPointsTmp.empty()) {
        // The index relies on the integer Range leaving out its upper bound: with 4 animals, a
        // runs from 0 to 3.
        const auto a = static_cast<std::size_t>(Random::Range(0, animalListTmp.Count()));
        const auto s = static_cast<std::size_t>(Random::Range(0, spawnPointsTmp.Count()));
        // A dead reference moves nothing, but its pair is still removed below, so both lists
        // shrink on each turn and the loop ends.
        if (Transform* animal = animalListTmp[a].Get(); animal != nullptr && spawnPointsTmp[s]) {
            animal->SetPosition(spawnPointsTmp[s]->position());
        }
        animalListTmp.RemoveAt(a);
        spawnPointsTmp.RemoveAt(s);
    }
    // With 5 animals and 3 points, the two animals left over are dropped from the working list
    // here.
    animalListTmp.clear();
}

Vec3 SpawnPoints::GetFarSpawnPoint(Ref<Transform> player) const {
    const Vec3 from = player->position();
    float best = 0;
    Vec3 result(0.0f);
    for (const Ref<Transform>& point : spawnPoints) {
        const Transform* p = point.Get();
        if (p == nullptr) continue;
        const Vec3 position = p->position();
        const float d = math::Distance(position, from);
        // Distances of 10, 25 and 25 pick the second point, since the third is not greater than
        // best.
        if (d > best) {
            best = d;
            result = position;
        }
    }
    return result;
}

Routine SpawnPoints::Resurrection(Ref<GameObject> animal) {
    co_await WaitForSeconds(resurrectionDelay);
    // The object is activated first, so the revival runs on an active object.
    animal->SetActive(true);
    Ref<Enemy2>(animal->GetComponent<Enemy2>())->Resurrection();
}

}  // namespace game
