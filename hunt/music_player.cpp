/*
 * Runs a playlist by polling: whenever the game source is silent, Update gives it the next clip
 * and moves a wrapping index on. The pause and leaderboard tracks share a second source and one
 * helper, PlayOver, which also switches the engine of the car the player sits in.
 */
#include "hunt/music_player.hpp"

#include "engine/core/log.hpp"
#include "hunt/level_controller.hpp"
#include "kits/vehicle/car_controller.hpp"

namespace game {

using namespace engine;

void MusicPlayer::Reflect(TypeBuilder<MusicPlayer>& t) {
    t.Field(ENGINE_NAMED(&MusicPlayer::audioClipGame))
        .Field(ENGINE_NAMED(&MusicPlayer::audioClipPause))
        .Field(ENGINE_NAMED(&MusicPlayer::audioClipLeaderboard))
        .Field(ENGINE_NAMED(&MusicPlayer::gameMusic))
        .Field(ENGINE_NAMED(&MusicPlayer::pauseMusic))
        .Field(ENGINE_NAMED(&MusicPlayer::curClip), FieldRole::Code)
        .Method(ENGINE_NAMED(&MusicPlayer::PlayPauseMusic))
        .Method(ENGINE_NAMED(&MusicPlayer::PlayLeaderboardMusic))
        .Method(ENGINE_NAMED(&MusicPlayer::MuteNatureSound));
}

void MusicPlayer::Start() {
    if (audioClipGame.empty()) Log::Warning("{0} has no music tracks to play", gameObject().Path());
}

void MusicPlayer::Update() {
    // Leaving on an empty list also keeps the modulo below from dividing by zero.
    if (audioClipGame.empty() || gameMusic->isPlaying()) return;
    gameMusic->clip = audioClipGame[static_cast<std::size_t>(curClip)];
    gameMusic->Play();
    // With three tracks the index runs 0, 1, 2, 0.
    curClip = (curClip + 1) % audioClipGame.Count();
}

void MusicPlayer::PlayPauseMusic(bool play) { PlayOver(audioClipPause, play); }

void MusicPlayer::PlayLeaderboardMusic(bool play) { PlayOver(audioClipLeaderboard, play); }

void MusicPlayer::MuteNatureSound(bool _mute) { gameMusic->mute = _mute; }

void MusicPlayer::PlayOver(const std::shared_ptr<AudioClip>& clip, bool play) {
    if (play) {
        pauseMusic->clip = clip;
        pauseMusic->Play();
        gameMusic->mute = true;
    } else {
        // Both kinds of music use this source, so stopping either one stops whichever is playing.
        pauseMusic->Stop();
        gameMusic->mute = false;
    }
    LevelController* controller = LevelController::Current();
    if (controller != nullptr && controller->PlayerInCar()) {
        Ref<GameObject> car = controller->PlayerCarObject();
        // The engine is the opposite of the music: off while it plays. Stopping the music sets it
        // running whatever it was before.
        Ref<kits::CarController>(car->GetComponent<kits::CarController>())->engineRunning = !play;
    }
}

}  // namespace game
