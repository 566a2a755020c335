/*
 * Looks the input system up by type and builds one when the lookup finds none.
 */
#include "engine/input/input_module.hpp"

namespace engine {

InputSystem& InstallInput(Engine& engine) {
    if (InputSystem* existing = engine.GetSystem<InputSystem>()) return *existing;
    return engine.AddSystem(std::make_unique<InputSystem>(engine));
}

}  // namespace engine
