// The input module: keys, named buttons, axes, mouse and touches (input.hpp). It has no
// components of its own, so there is nothing to register for scene files.
#pragma once
#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"

namespace engine {

/// Adds the input system to `engine` and returns it; a second call returns the first one.
/// Install it before every system that reads input in its BeginFrame (the UI system does).
InputSystem& InstallInput(Engine& engine);

}  // namespace engine
