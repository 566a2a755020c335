/*
 * Finds a clip by name among the assets and warns on a miss, while still handing the null pointer
 * back to the caller.
 */
#include "engine/audio/sounds.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

namespace engine::Sounds {

std::shared_ptr<AudioClip> Load(AssetLibrary& assets, std::string_view name) {
    std::shared_ptr<AudioClip> clip = assets.Find<AudioClip>(name);
    if (!clip) Log::Warning("sound \"{0}\" not found: the audio player gets no clip", name);
    return clip;
}

std::shared_ptr<AudioClip> Load(std::string_view name) {
    return Load(Engine::Current().assets(), name);
}

}  // namespace engine::Sounds
