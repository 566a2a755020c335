/*
 * Creates an engine's WebSystem on the first call and returns that one afterwards.
 */
#include "engine/platform/platform_module.hpp"

namespace engine {

WebSystem& InstallPlatform(Engine& engine) {
    if (WebSystem* existing = engine.GetSystem<WebSystem>()) return *existing;
    return engine.AddSystem(std::make_unique<WebSystem>());
}

}  // namespace engine
