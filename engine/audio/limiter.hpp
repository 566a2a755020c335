// A peak limiter for the final mix: sums louder than `ceiling` are turned down at once (no
// sample ever leaves [−ceiling, ceiling]) and the gain comes back smoothly over `releaseSeconds`
// once the peak has passed, so loud moments duck instead of clipping. Channels of a frame share
// one gain, so a stereo picture does not wander.
#pragma once
#include <span>

namespace engine {

class Limiter {
public:
    /// −1 dBFS: a little headroom under full scale for the device's own conversion.
    static constexpr float kDefaultCeiling = 0.891f;

    explicit Limiter(float ceiling = kDefaultCeiling, float releaseSeconds = 0.25f) noexcept;

    /// Limits interleaved `samples` (`channels` per frame, at `sampleRate` Hz) in place.
    void Process(std::span<float> samples, int channels, int sampleRate) noexcept;

    [[nodiscard]] float ceiling() const noexcept { return ceiling_; }
    /// The gain applied to the last frame, 0..1 (1: nothing turned down).
    [[nodiscard]] float gain() const noexcept { return gain_; }
    void Reset() noexcept { gain_ = 1; }

private:
    float ceiling_;
    float releaseSeconds_;
    float gain_ = 1;
};

}  // namespace engine
