// Sound resources by name: the plain way for behaviours to get a clip.
//
//   source.clip = Sounds::Load("click");      // nullptr, with a warning, when there is none
#pragma once
#include <memory>
#include <string_view>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/assets.hpp"

namespace engine::Sounds {

/// The sound named `name` among `assets`; when there is none, one warning naming it and nullptr
/// (a player given no clip then plays nothing).
[[nodiscard]] std::shared_ptr<AudioClip> Load(AssetLibrary& assets, std::string_view name);
/// The same among the current engine's assets.
[[nodiscard]] std::shared_ptr<AudioClip> Load(std::string_view name);

}  // namespace engine::Sounds
