/*
 * Makes the animation components known to scene files and gives the engine the system that
 * advances them.
 */
#include "engine/anim/anim_module.hpp"

namespace engine {

void RegisterAnimTypes(TypeRegistry& registry) {
    registry.Register<Animator>();
    registry.Register<Animation>();
}

AnimationSystem& InstallAnim(Engine& engine) {
    return engine.AddSystem(std::make_unique<AnimationSystem>(engine));
}

}  // namespace engine
