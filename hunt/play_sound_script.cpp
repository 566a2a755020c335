/*
 * When the animator enters the state, puts the configured clip on the audio source of the
 * animator's object, which must have one, and plays it.
 */
#include "hunt/play_sound_script.hpp"

#include "engine/audio/audio_source.hpp"

namespace game {

using namespace engine;

void PlaySoundScript::Reflect(TypeBuilder<PlaySoundScript>& t) {
    t.Base<StateBehaviour>().Field(ENGINE_NAMED(&PlaySoundScript::soundClip));
}

void PlaySoundScript::OnStateEnter(Animator& animator) {
    Ref<AudioSource> source = animator.gameObject().GetComponent<AudioSource>();
    source->clip = soundClip;
    source->Play();
}

}  // namespace game
