#include "economy/economy_module.hpp"

#include "economy/game_car_list.hpp"
#include "economy/player_money.hpp"

namespace game {

void RegisterEconomyTypes(engine::TypeRegistry& registry) {
    registry.Register<PlayerMoney>("PlayerMoney");
    registry.Register<Patches>("Patches");
    registry.Register<GameCarList>("GameCarList");
}

}  // namespace game
