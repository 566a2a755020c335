#include "hunt/music_player.hpp"

#include "engine/core/log.hpp"
#include "hunt/level_controller.hpp"
#include "kits/vehicle/car_controller.hpp"

namespace game {

using namespace engine;

void MusicPlayer::Reflect(TypeBuilder<MusicPlayer>& t) {
    t.Field("audioClipGame", &MusicPlayer::audioClipGame)
        .Field("audioClipPause", &MusicPlayer::audioClipPause)
        .Field("audioClipLeaderboard", &MusicPlayer::audioClipLeaderboard)
        .Field("gameMusic", &MusicPlayer::gameMusic)
        .Field("pauseMusic", &MusicPlayer::pauseMusic)
        .Field("curClip", &MusicPlayer::curClip, FieldRole::Code)
        .Method("PlayPauseMusic", &MusicPlayer::PlayPauseMusic)
        .Method("PlayLeaderboardMusic", &MusicPlayer::PlayLeaderboardMusic)
        .Method("MuteNatureSound", &MusicPlayer::MuteNatureSound);
}

void MusicPlayer::Start() {
    if (audioClipGame.empty()) Log::Warning("{0} has no music tracks to play", gameObject().Path());
}

void MusicPlayer::Update() {
    if (audioClipGame.empty() || gameMusic->isPlaying()) return;
    gameMusic->clip = audioClipGame[static_cast<std::size_t>(curClip)];
    gameMusic->Play();
    curClip = (curClip + 1) % audioClipGame.Count();
}

void MusicPlayer::PlayPauseMusic(bool play) {
    PlayOver(audioClipPause, play);
}

void MusicPlayer::PlayLeaderboardMusic(bool play) {
    PlayOver(audioClipLeaderboard, play);
}

void MusicPlayer::MuteNatureSound(bool _mute) {
    gameMusic->mute = _mute;
}

void MusicPlayer::PlayOver(const std::shared_ptr<AudioClip>& clip, bool play) {
    if (play) {
        pauseMusic->clip = clip;
        pauseMusic->Play();
        gameMusic->mute = true;
    } else {
        pauseMusic->Stop();
        gameMusic->mute = false;
    }
    LevelController* controller = LevelController::Current();
    if (controller != nullptr && controller->PlayerInCar()) {
        Ref<GameObject> car = controller->PlayerCarObject();
        Ref<kits::CarController>(car->GetComponent<kits::CarController>())->engineRunning = !play;
    }
}

}  // namespace game
