// AudioSystem: moves every enabled audio source along in real time, holds the global pause and
// volume, and mixes what is audible for an output device.
//
// Each frame (at its start) every playing source advances by the frame's unscaled duration, so
// sound keeps real time whatever the game's time scale; while the global pause holds, nothing
// advances. A window mixes with Mix(): it reads the samples from each voice's position without
// moving it, typically one frame's worth after the frame, queued to the device.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/limiter.hpp"
#include "engine/core/engine.hpp"

namespace engine {

class AudioSystem final : public System {
public:
    explicit AudioSystem(Engine& engine) : engine_(engine) {}

    /// The audio system of the current engine, or nullptr when none is installed.
    [[nodiscard]] static AudioSystem* Current() noexcept;

    /// Step 1 of the frame: Advance by the frame's unscaled duration.
    void BeginFrame() override;
    /// Advances every playing source by `seconds` of real time (only those ignoring the pause
    /// while it holds), then destroys the temporary objects whose sound has ended.
    void Advance(double seconds);

    void SetPaused(bool paused) noexcept { paused_ = paused; }
    [[nodiscard]] bool paused() const noexcept { return paused_; }
    /// Overall loudness, clamped to 0..1.
    void SetVolume(float volume) noexcept;
    [[nodiscard]] float volume() const noexcept { return volume_; }
    /// The player's loudness of music sources and of every other source, each 0..1, on top of
    /// the overall volume.
    void SetMusicVolume(float volume) noexcept;
    void SetEffectsVolume(float volume) noexcept;
    [[nodiscard]] float musicVolume() const noexcept { return musicVolume_; }
    [[nodiscard]] float effectsVolume() const noexcept { return effectsVolume_; }

    /// Every enabled source, playing or not, in no particular order.
    [[nodiscard]] std::span<AudioSource* const> sources() const noexcept { return sources_; }
    /// The first enabled listener, or nullptr.
    [[nodiscard]] AudioListener* listener() const noexcept {
        return listeners_.empty() ? nullptr : listeners_.front();
    }

    /// How loud `source` is heard, 0..1: its volume (0 when muted) × the global volume × the
    /// music or effects volume × its distance attenuation (minDistance / distance to the
    /// listener, blended by spatialBlend).
    [[nodiscard]] float GainOf(const AudioSource& source) const;

    /// Replaces `out` (interleaved, `channels` per frame) with the next out.size() / channels
    /// frames of every audible voice at `sampleRate` Hz, resampled by clip rate and pitch, each
    /// read from its current position; positions do not move. Samples end up in [-1, 1]; with a
    /// `limiter` (which keeps its state from call to call) within its ceiling, turned down
    /// rather than clipped.
    void Mix(std::span<float> out, int sampleRate, int channels, Limiter* limiter = nullptr) const;

    // -- Used by the components --------------------------------------------------------------
    void Add(AudioSource& source);
    void Remove(AudioSource& source);
    /// The source may have something to advance now (it started playing, or is to go when done).
    void Wake(const AudioSource& source) noexcept;
    void Add(AudioListener& listener);
    void Remove(AudioListener& listener);

private:
    Engine& engine_;
    std::vector<AudioSource*> sources_;
    // Beside each source: 0 once an advance found it silent (not playing, no one-shots, not to
    // go when done) and nothing woke it since. The advance skips those without reading them:
    // a herd's thousand silent sources cost a thousand bytes, not a thousand cache lines.
    std::vector<std::uint8_t> sounding_;
    std::vector<AudioListener*> listeners_;
    std::vector<Ref<GameObject>> ended_;  // temporary objects to destroy after an advance
    bool paused_ = false;
    float volume_ = 1;
    float musicVolume_ = 1;
    float effectsVolume_ = 1;
};

}  // namespace engine
