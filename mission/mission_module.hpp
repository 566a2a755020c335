// The mission levels' components: the mission controller, the courses, the race clock and HUD,
// the rollover watch, gauges, checkpoint voice and prize packs, car lights, the roaming creature.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {
void RegisterMissionTypes(engine::TypeRegistry& registry);
}
