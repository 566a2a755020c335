// The mission levels' own sounds: the indicators' relay tick, synthesized like the rest, and the
// checkpoint voice's spoken words, read from the sound files under assets/sounds/.
#pragma once
#include <filesystem>

#include "engine/core/assets.hpp"

namespace game {

/// Adds the mission sounds to `assets`: the synthesized ones, and every "voice_*.wav" of
/// `soundsFolder` under its file name (a bad file is skipped with a warning).
void AddMissionSounds(engine::AssetLibrary& assets, const std::filesystem::path& soundsFolder);

}  // namespace game
