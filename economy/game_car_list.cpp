/*
 * Cuts a level's cars down to the one the player drives. Awake reads the stored index, collects
 * this object's children in child order, deactivates all but the chosen one and moves that one to
 * the start point; ChosenCar then hands it out. Both use currentCar as an index into carList, so
 * the two must stay in step.
 */
#include "economy/game_car_list.hpp"

#include "economy/settings_keys.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/settings/settings_module.hpp"

namespace game {

using namespace engine;

void GameCarList::Reflect(TypeBuilder<GameCarList>& t) {
    t.Field(ENGINE_NAMED(&GameCarList::carList), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameCarList::currentCar), FieldRole::Code)
        .Field(ENGINE_NAMED(&GameCarList::carStartPointT), FieldRole::Code);
}

void GameCarList::Awake() {
    if (GameObject* start = FindObject("StartPoint")) {
        carStartPointT = &start->transform();
    } else {
        carStartPointT = nullptr;
        Log::Warning("GameObject StartPoint not found: {0} keeps its cars where they stand",
                     gameObject().Path());
    }
    const Transform& self = transform();
    const int count = self.childCount();
    currentCar = Settings::HasKey(keys::kSelectedCarIndex)
                     ? Settings::GetInt(keys::kSelectedCarIndex, 0)
                     : 0;
    // With 3 cars, a stored 5 or -1 becomes 0, which keeps the indexing below and in ChosenCar in
    // range.
    if (count > 0 && (currentCar < 0 || currentCar >= count)) {
        // A list may hold fewer cars than the garage sells.
        Log::Warning("stored car {0} = {1} names none of the {2} cars of {3}: car 0 is used",
                     keys::kSelectedCarIndex, currentCar, count, gameObject().Path());
        currentCar = 0;
    }
    carList.clear();
    for (int i = 0; i < count; ++i) {
        Transform& car = self.GetChild(i);
        carList.push_back(&car);
        if (i != currentCar) car.gameObject().SetActive(false);
    }
    // With no cars the range check above is skipped, so currentCar may still be any stored number
    // and must not index carList.
    if (count == 0) return;
    if (const Transform* start = carStartPointT.Get()) {
        carList[static_cast<std::size_t>(currentCar)]->SetPositionAndRotation(start->position(),
                                                                              start->rotation());
    }
}

// Also gives nullptr before Awake has filled the list.
GameObject* GameCarList::ChosenCar() const {
    if (carList.empty()) return nullptr;
    Transform* car = carList[static_cast<std::size_t>(currentCar)].Get();
    return car != nullptr ? &car->gameObject() : nullptr;
}

}  // namespace game
