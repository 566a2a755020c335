// The hunting levels' components: the level controller, animals and their spawn points, hit
// zones and relays, the kill tally, on-foot controls, the HUD, markers, minimap and music.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {
void RegisterHuntTypes(engine::TypeRegistry& registry);
}
