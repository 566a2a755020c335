// The application shell's components: scene loading, consent and splash, menu, ads, services.
#pragma once
#include "engine/core/reflect.hpp"

namespace game {
void RegisterShellTypes(engine::TypeRegistry& registry);
}
