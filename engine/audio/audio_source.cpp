/*
 * Plays one main clip and overlapping one-shots as voices, each holding a clip and a position in
 * seconds that Advance moves until the clip runs out. Enabling a source joins the current
 * AudioSystem, starting a sound wakes the source there, and disabling stops its sounds and leaves.
 * Pausing holds all voices of a source together. The listener's static functions forward to the
 * current system and, without one, warn or return a neutral value.
 */
#include "engine/audio/audio_source.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflect.hpp"

namespace engine {
namespace {

// Sums of float frame durations land a hair short of a clip's end; this much counts as there.
constexpr double kEndTolerance = 1e-6;

// For a 1 s clip, a position of 0.9999995 already counts as the end. A clip without frames runs
// out at its first step.
bool RunsOut(const AudioVoice& v) noexcept {
    return v.position + kEndTolerance >= v.clip->lengthSeconds();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// AudioSource

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field(ENGINE_NAMED(&AudioSource::clip))
        .Field(ENGINE_NAMED(&AudioSource::volume))
        .Field(ENGINE_NAMED(&AudioSource::pitch))
        .Field(ENGINE_NAMED(&AudioSource::loop))
        .Field(ENGINE_NAMED(&AudioSource::mute))
        .Field(ENGINE_NAMED(&AudioSource::playOnAwake))
        .Field(ENGINE_NAMED(&AudioSource::spatialBlend))
        .Field(ENGINE_NAMED(&AudioSource::minDistance))
        .Field(ENGINE_NAMED(&AudioSource::maxDistance))
        .Field(ENGINE_NAMED(&AudioSource::ignoreListenerPause))
        .Field(ENGINE_NAMED(&AudioSource::music))
        .Property("isPlaying", &AudioSource::isPlaying, &AudioSource::SetPlaying, FieldRole::Code)
        .Property("time", &AudioSource::time, &AudioSource::SetTime, FieldRole::Code)
        .Method(ENGINE_NAMED(&AudioSource::Play))
        .Method(ENGINE_NAMED(&AudioSource::Stop))
        .Method(ENGINE_NAMED(&AudioSource::Pause))
        .Method(ENGINE_NAMED(&AudioSource::UnPause))
        .Method(ENGINE_NAMED(&AudioSource::PlayOneShot));
}

void AudioSource::Awake() { oneShots_.reserve(4); }

void AudioSource::OnEnable() {
    system_ = AudioSystem::Current();
    // Joins before playing, so that Play finds the system and can wake the source in it.
    if (system_ != nullptr) system_->Add(*this);
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
    // Leaves the system stored by OnEnable, even if another has become current since.
    if (system_ != nullptr) system_->Remove(*this);
    system_ = nullptr;
}

bool AudioSource::CanPlay(const char* what) const {
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSource on \"{0}\" cannot {1}: it is disabled or its object is inactive",
                     gameObject().Path(), what);
        return false;
    }
    // A missing system only warns; the sound still starts, but its position has nothing to move
    // it.
    if (system_ == nullptr) {
        Log::Warning(
            "AudioSource on \"{0}\" plays without an AudioSystem (InstallAudio was not "
            "called): it will never end",
            gameObject().Path());
    }
    return true;
}

void AudioSource::Play() {
    if (!clip || !CanPlay("play")) return;
    // Restarts the main voice from 0 and leaves one-shots running. The voice has its own clip,
    // which Advance measures instead of the source's field. Clearing paused_ also resumes
    // one-shots that were held.
    main_ = AudioVoice{clip, 0.0, 1.0f};
    playing_ = true;
    paused_ = false;
    if (system_ != nullptr) system_->Wake(*this);
}

void AudioSource::Stop() {
    main_ = AudioVoice{};
    oneShots_.clear();
    playing_ = false;
    paused_ = false;
}

void AudioSource::Pause() {
    // A silent source is not marked, so a pause cannot hold back a one-shot that is started later.
    if (isPlaying()) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot || !CanPlay("play a one-shot")) return;
    // paused_ is left alone, so a one-shot added to a paused source waits for UnPause or Play.
    oneShots_.push_back(AudioVoice{std::move(oneShot), 0.0, volumeScale});
    if (system_ != nullptr) system_->Wake(*this);
}

// One-shots alone count as playing, although time() then returns 0.
bool AudioSource::isPlaying() const { return !paused_ && (playing_ || !oneShots_.empty()); }

void AudioSource::SetPlaying(bool playing) {
    if (playing) {
        Play();
    } else {
        Stop();
    }
}

float AudioSource::time() const { return playing_ ? static_cast<float>(main_.position) : 0.0f; }

void AudioSource::SetTime(float seconds) {
    // main_ has a clip only while playing_ is true, so this check must come before its length is
    // read.
    if (!playing_) return;
    main_.position = std::clamp(static_cast<double>(seconds), 0.0, main_.clip->lengthSeconds());
}

void AudioSource::Advance(double seconds) {
    if (paused_ || (!playing_ && oneShots_.empty())) return;  // silent: nothing moves
    // A pitch of 2 moves 1 s for each 0.5 s passed. A negative pitch counts as 0, so voices stand
    // still instead of running backwards.
    const double step = seconds * std::max(static_cast<double>(pitch), 0.0);
    if (playing_) {
        main_.position += step;
        const double length = main_.clip->lengthSeconds();
        if (loop && length > 0) {
            // The remainder keeps the overshoot, so the loop stays in time: position 5.5 in a 2 s
            // clip becomes 1.5. A looping clip without length takes the other branch and ends,
            // which avoids a remainder by zero.
            if (main_.position >= length) main_.position = std::fmod(main_.position, length);
        } else if (RunsOut(main_)) {
            main_ = AudioVoice{};
            playing_ = false;
        }
    }
    for (std::size_t i = 0; i < oneShots_.size();) {
        AudioVoice& v = oneShots_[i];
        v.position += step;
        if (RunsOut(v)) {
            // Fills the gap with the last voice, so order is not kept. The index stays put because
            // the voice moved in has not had its step yet.
            v = std::move(oneShots_.back());
            oneShots_.pop_back();
        } else {
            ++i;
        }
    }
}

void AudioSource::PlayClipAtPoint(std::shared_ptr<AudioClip> clip, const Vec3& position,
                                  float volume) {
    if (!clip) return;
    // Checked before the object is created, so that a refused sound leaves nothing behind in the
    // scene.
    if (AudioSystem::Current() == nullptr) {
        Log::Warning("sound \"{0}\" cannot play at a point: no AudioSystem is installed",
                     clip->name());
        return;
    }
    GameObject& object = Engine::Current().CreateObject("One shot audio");
    object.transform().SetPosition(position);
    AudioSource& source = object.AddComponent<AudioSource>();
    source.clip = std::move(clip);
    source.volume = volume;
    source.spatialBlend = 1;
    source.destroyWhenDone_ = true;
    // Play wakes the source only if it is able to play; this call reaches the system even when
    // Play refuses.
    if (source.system_ != nullptr) source.system_->Wake(source);
    source.Play();
}

// ---------------------------------------------------------------------------------------------
// AudioListener

void AudioListener::Reflect(TypeBuilder<AudioListener>& t) {
    t.Property("pause", &AudioListener::ReadPause, &AudioListener::WritePause, FieldRole::Code)
        .Property("volume", &AudioListener::ReadVolume, &AudioListener::WriteVolume,
                  FieldRole::Code);
}

void AudioListener::OnEnable() {
    system_ = AudioSystem::Current();
    if (system_ != nullptr) system_->Add(*this);
}

void AudioListener::OnDisable() {
    // Uses the system joined in OnEnable, which need not be the current one any more.
    if (system_ != nullptr) system_->Remove(*this);
    system_ = nullptr;
}

void AudioListener::SetPaused(bool paused) {
    if (AudioSystem* s = AudioSystem::Current()) {
        s->SetPaused(paused);
    } else {
        Log::Warning("audio cannot be {0}: no AudioSystem is installed",
                     paused ? "paused" : "resumed");
    }
}

bool AudioListener::IsPaused() {
    const AudioSystem* s = AudioSystem::Current();
    // Without a system, audio counts as not paused, and Volume() likewise reports full volume.
    return s != nullptr && s->paused();
}

void AudioListener::SetVolume(float volume) {
    if (AudioSystem* s = AudioSystem::Current()) {
        s->SetVolume(volume);
    } else {
        Log::Warning("the audio volume cannot be set: no AudioSystem is installed");
    }
}

float AudioListener::Volume() {
    const AudioSystem* s = AudioSystem::Current();
    return s != nullptr ? s->volume() : 1.0f;
}

}  // namespace engine
