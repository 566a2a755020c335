// The audio module: clips, players, the listener, the system that advances them, and the game's
// synthesized sounds.
//
//   RegisterAudioTypes(TypeRegistry::Global());   // AudioSource, AudioListener for scene files
//   AudioSystem& audio = InstallAudio(engine);    // the system, and every game sound as an asset
#pragma once
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/sound_library.hpp"
#include "engine/audio/sounds.hpp"

namespace engine {

class TypeRegistry;

/// Registers AudioSource and AudioListener. In scene files a source's `clip` is a sound's name.
void RegisterAudioTypes(TypeRegistry& registry);

/// Adds the AudioSystem to `engine` and every game sound (not yet rendered) to its assets.
/// Installing twice returns the system already there.
AudioSystem& InstallAudio(Engine& engine);

}  // namespace engine
