// Registration and installation of the animation module.
#pragma once
#include "engine/anim/animation.hpp"
#include "engine/anim/animation_system.hpp"
#include "engine/anim/animator.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflect.hpp"

namespace engine {

/// Registers Animator and Animation with their fields and methods, for scene files.
/// StateBehaviour is a base: derived types add `t.Base<StateBehaviour>()` to their Reflect.
void RegisterAnimTypes(TypeRegistry& registry);

/// Adds the AnimationSystem to `engine`.
AnimationSystem& InstallAnim(Engine& engine);

}  // namespace engine
