// The level's music: plays its tracks one after another, forever, and swaps in the pause or the
// leaderboard music.
#pragma once
#include <memory>

#include "engine/audio/audio_source.hpp"
#include "engine/core/reflect.hpp"

namespace game {

class MusicPlayer : public engine::Behaviour {
public:
    static void Reflect(engine::TypeBuilder<MusicPlayer>& t);

    engine::List<std::shared_ptr<engine::AudioClip>> audioClipGame;  // in playing order
    std::shared_ptr<engine::AudioClip> audioClipPause;
    std::shared_ptr<engine::AudioClip> audioClipLeaderboard;
    engine::Ref<engine::AudioSource> gameMusic;
    engine::Ref<engine::AudioSource> pauseMusic;

    void Start() override;
    void Update() override;

    /// Plays the pause music over the muted game music, or stops it and unmutes the game music.
    void PlayPauseMusic(bool play);
    /// The same with the leaderboard music.
    void PlayLeaderboardMusic(bool play);
    /// Mutes or unmutes the game music; muted, the playlist goes on advancing.
    void MuteNatureSound(bool _mute);

private:
    void PlayOver(const std::shared_ptr<engine::AudioClip>& clip, bool play);

    int curClip = 0;  // the next track
};

}  // namespace game
