// The behaviours that help a player find their way in a level: hit feedback, touch-only
// controls, the pause and options panels, first-run hints and the loadout line.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {

void RegisterPlayerAidTypes(engine::TypeRegistry& registry);

}  // namespace game
