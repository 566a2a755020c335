// The audio module: clips, players, the listener and the system that advances them. The sounds
// themselves are the game's: it adds them to engine.assets() as "sound" assets.
//
//   RegisterAudioTypes(TypeRegistry::Global());   // AudioSource, AudioListener for scene files
//   AudioSystem& audio = InstallAudio(engine);    // the system
#pragma once
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/sounds.hpp"
#include "engine/audio/synth.hpp"

namespace engine {

class TypeRegistry;

/// Registers AudioSource and AudioListener. In scene files a source's `clip` is a sound's name.
void RegisterAudioTypes(TypeRegistry& registry);

/// Adds the AudioSystem to `engine`. Installing twice returns the system already there.
AudioSystem& InstallAudio(Engine& engine);

}  // namespace engine
