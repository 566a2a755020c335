// Plays a sound when the animator on its object enters the state it belongs to.
#pragma once
#include <memory>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio_clip.hpp"

namespace game {

class PlaySoundScript : public engine::StateBehaviour {
public:
    static void Reflect(engine::TypeBuilder<PlaySoundScript>& t);

    std::shared_ptr<engine::AudioClip> soundClip;

    /// Gives the audio player on the animator's object `soundClip` and plays it from the start.
    void OnStateEnter(engine::Animator& animator) override;
};

}  // namespace game
