#include "economy/economy_module.hpp"

#include "economy/player_money.hpp"

namespace game {

void RegisterEconomyTypes(engine::TypeRegistry& registry) {
    registry.Register<PlayerMoney>("PlayerMoney");
    registry.Register<Patches>("Patches");
}

}  // namespace game
