// The cars of a level that holds every drivable car: on creation only the one the player chose
// in the garage stays, moved onto the level's start point.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {

class GameCarList : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<GameCarList>& t);

    engine::List<engine::Ref<engine::Transform>> carList;  // the children, in garage order
    int currentCar = 0;
    engine::Ref<engine::Transform> carStartPointT;

    void Awake() override;

    /// The kept car, or nullptr when the list is empty.
    [[nodiscard]] engine::GameObject* ChosenCar() const;
};

}  // namespace game
