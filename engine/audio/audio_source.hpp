// Audio players and the listener: the model of what is sounding.
//
//   AudioSource   plays a clip (and one-shots) with a playback position in seconds; the
//                 AudioSystem advances it in real time, so it ends on time headless too and
//                 does not slow down with the game's time scale
//   AudioListener the ears, usually on the main camera (distance attenuation); its statics are
//                 the global pause and volume of all audio
//
// A source joins the AudioSystem when it is enabled and leaves it, stopped, when it is disabled
// or its object is deactivated.
#pragma once
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/object.hpp"

namespace engine {

template <typename T>
class TypeBuilder;
class AudioSystem;

/// One sounding clip of a source: the clip Play() started, or a one-shot.
struct AudioVoice {
    std::shared_ptr<AudioClip> clip;
    double position = 0;    // seconds into the clip
    float volumeScale = 1;  // a one-shot's own loudness factor
};

class AudioSource final : public Component {
private:
    // What the system's advance reads of a source, on one cache line.
    std::vector<AudioVoice> oneShots_;
    bool playing_ = false;  // the main clip has started and not ended
    bool paused_ = false;
    bool destroyWhenDone_ = false;  // the temporary object of PlayClipAtPoint

public:
    static void Reflect(TypeBuilder<AudioSource>& t);

    // -- Designer fields --------------------------------------------------------------------
    std::shared_ptr<AudioClip> clip;  // what Play() starts; changing it leaves a playing clip be
    float volume = 1;                 // 0..1
    float pitch = 1;                  // playback rate: 2 plays twice as fast; ≤ 0 holds still
    bool loop = false;
    bool mute = false;                 // a muted source plays on silently (its position advances)
    bool playOnAwake = true;           // plays when enabled, if it has a clip
    float spatialBlend = 0;            // 0 flat, 1 fully attenuated by the distance to the listener
    float minDistance = 1;             // world units: full loudness up to here
    float maxDistance = 500;           // world units: no further attenuation beyond
    bool music = false;                // heard at the music volume rather than the effects volume
    bool ignoreListenerPause = false;  // plays on through the global pause (interface clicks)

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // -- Playback ---------------------------------------------------------------------------
    /// Starts `clip` from the start (restarting it if it plays). Does nothing without a clip;
    /// a disabled source or one on an inactive object refuses with a warning.
    void Play();
    /// Stops the clip and every one-shot; the position returns to 0.
    void Stop();
    /// Holds the clip and the one-shots where they are; isPlaying reads false until UnPause.
    void Pause();
    void UnPause();
    /// Plays `oneShot` once over whatever plays, at volume × `volumeScale`; `clip` and the
    /// position are untouched. Stop() ends it too. Nothing for a null clip.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale);

    /// True while the clip or a one-shot sounds (also muted, also under the global pause).
    [[nodiscard]] bool isPlaying() const;
    /// Play() when true, Stop() when false (for scripts that set the field).
    void SetPlaying(bool playing);
    [[nodiscard]] bool isPaused() const noexcept { return paused_; }
    /// Playback position of the clip, in seconds of the clip; 0 when stopped.
    [[nodiscard]] float time() const;
    /// Seeks the playing (or paused) clip, clamped to its length; ignored when stopped.
    void SetTime(float seconds);

    /// Plays `clip` at a world position on a temporary object ("One shot audio") that destroys
    /// itself when the clip has ended (real time). Nothing for a null clip.
    static void PlayClipAtPoint(std::shared_ptr<AudioClip> clip, const Vec3& position,
                                float volume = 1);

    // -- Read by the mixer ------------------------------------------------------------------
    /// The clip started by Play() while it plays or is paused, else nullptr.
    [[nodiscard]] const AudioVoice* mainVoice() const noexcept {
        return playing_ ? &main_ : nullptr;
    }
    [[nodiscard]] std::span<const AudioVoice> oneShots() const noexcept { return oneShots_; }

private:
    friend class AudioSystem;
    /// Moves every voice on by `seconds` of real time; a voice whose clip ran out ends.
    void Advance(double seconds);
    [[nodiscard]] bool CanPlay(const char* what) const;

    AudioSystem* system_ = nullptr;
    std::size_t slot_ = 0;  // index in the system's list of sources
    AudioVoice main_;
};

class AudioListener final : public Component {
public:
    static void Reflect(TypeBuilder<AudioListener>& t);

    void OnEnable() override;
    void OnDisable() override;

    // -- All audio of the current engine ----------------------------------------------------
    /// While paused no source advances (except those ignoring the pause) and nothing is heard;
    /// playing sources keep reading isPlaying, and a source started now starts on release.
    static void SetPaused(bool paused);
    [[nodiscard]] static bool IsPaused();
    /// Overall loudness 0..1.
    static void SetVolume(float volume);
    [[nodiscard]] static float Volume();

private:
    // The statics as reflected properties, so scripts and dumps reach them.
    [[nodiscard]] bool ReadPause() const { return IsPaused(); }
    void WritePause(bool paused) { SetPaused(paused); }
    [[nodiscard]] float ReadVolume() const { return Volume(); }
    void WriteVolume(float volume) { SetVolume(volume); }

    AudioSystem* system_ = nullptr;
};

}  // namespace engine
