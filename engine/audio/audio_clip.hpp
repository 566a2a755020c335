// AudioClip: a sound resource of PCM float samples, interleaved by channel.
//
// A clip either holds its samples from the start or renders them on first request from a
// generator. Its length is known at once either way, so playback can be timed headless without
// ever paying for synthesis nobody hears.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/core/value.hpp"

namespace engine {

class AudioClip final : public Asset {
public:
    static constexpr const char* kAssetKind = "sound";

    /// Fills `out` (frames × channels interleaved samples, zeroed) for a clip of `sampleRate` Hz.
    using Generator = std::function<void(std::span<float> out, int sampleRate)>;

    /// A clip of the given interleaved samples. `sampleRate` in Hz, `channels` ≥ 1.
    [[nodiscard]] static std::shared_ptr<AudioClip> FromSamples(std::string name,
                                                                std::vector<float> samples,
                                                                int sampleRate, int channels = 1);
    /// A clip of `frames` frames whose samples `generate` renders on first request.
    [[nodiscard]] static std::shared_ptr<AudioClip> Generated(std::string name, std::int64_t frames,
                                                              int sampleRate, int channels,
                                                              Generator generate);

    /// Prefer FromSamples / Generated. Raises std::invalid_argument for a rate or channel count
    /// below 1, a negative frame count, or samples that are not frames × channels long.
    AudioClip(std::string name, std::int64_t frames, int sampleRate, int channels,
              std::vector<float> samples, Generator generate);

    /// Seconds of sound at the clip's own rate.
    [[nodiscard]] float length() const noexcept { return static_cast<float>(lengthSeconds()); }
    [[nodiscard]] double lengthSeconds() const noexcept {
        return static_cast<double>(frames_) / sampleRate_;
    }
    /// Sample rate in Hz.
    [[nodiscard]] int frequency() const noexcept { return sampleRate_; }
    [[nodiscard]] int channels() const noexcept { return channels_; }
    /// Samples per channel.
    [[nodiscard]] std::int64_t frames() const noexcept { return frames_; }

    /// The interleaved samples (frames × channels), rendered now if they were not yet.
    /// Safe to call from any thread.
    [[nodiscard]] std::span<const float> samples() const;
    /// Whether the samples exist already (a generated clip nobody asked for has none).
    [[nodiscard]] bool IsRendered() const noexcept;

private:
    std::int64_t frames_;
    int sampleRate_;
    int channels_;
    mutable std::vector<float> samples_;
    mutable Generator generate_;
    mutable std::once_flag rendered_;
    mutable std::atomic<bool> ready_{false};
};

}  // namespace engine
