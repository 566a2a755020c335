// The game's sounds. The game ships no sound files: every clip is synthesized from a recipe of
// this table, on first request of its samples, so a headless run renders none of them.
#pragma once
#include <span>
#include <string_view>
#include <vector>

#include "engine/audio/synth.hpp"
#include "engine/core/assets.hpp"

namespace game {

namespace synth = engine::synth;
using engine::AssetLibrary;

/// Every recipe of the game's sounds, the music tracks composed; built once.
[[nodiscard]] const std::vector<synth::SoundRecipe>& GameSoundRecipes();

/// The names of the game's sounds, in table order.
[[nodiscard]] std::span<const std::string_view> GameSoundNames();

/// Adds a fresh (not yet rendered) clip of every game sound to `assets`, as "sound" assets.
void AddGameSounds(AssetLibrary& assets);

}  // namespace game
