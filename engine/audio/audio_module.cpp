/*
 * Registers the two audio component types and adds the audio system to an engine, reusing one
 * already there.
 */
#include "engine/audio/audio_module.hpp"

#include "engine/core/reflect.hpp"

namespace engine {

void RegisterAudioTypes(TypeRegistry& registry) {
    registry.Register<AudioSource>();
    registry.Register<AudioListener>();
}

AudioSystem& InstallAudio(Engine& engine) {
    if (AudioSystem* existing = engine.GetSystem<AudioSystem>()) return *existing;
    return engine.AddSystem(std::make_unique<AudioSystem>(engine));
}

}  // namespace engine
