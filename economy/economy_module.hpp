// The garage and economy's components: wallet, garage, paint, cameras, widgets.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {
void RegisterEconomyTypes(engine::TypeRegistry& registry);
}
